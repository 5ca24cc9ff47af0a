// Colour emoji: finding emoji sequences in UTF-8 text and drawing one
// sequence as a colour bitmap (flags from the flag sheet, the rest through a
// colour emoji font).
#pragma once

#include <cstddef>
#include <cstdint>

// Rows top to bottom, each pixel R, G, B, A with straight alpha.
struct TrovikEmojiImage {
  int32_t width;
  int32_t height;
  uint8_t* pixels;
};

// 1 and the byte offset and length of the first emoji sequence at or after start.
int trovik_emoji_scan(const char* text, size_t length, size_t start, size_t* out_offset, size_t* out_length);
const char* trovik_emoji_backend_name();  // "freetype" when the font backend works, else "none"
int trovik_emoji_backend_available();
// 1 and a filled image of the given height; 0 with the image zeroed.
int trovik_emoji_render(const char* text, size_t length, int pixel_size, TrovikEmojiImage* out);
void trovik_emoji_free(TrovikEmojiImage* image);

// The font backend (FreeType with a colour font from fontconfig).
int trovik_emoji_render_freetype(const char* text, size_t length, int pixel_size, TrovikEmojiImage* out);
const char* trovik_emoji_freetype_name();  // "freetype", or "none" in a build without it

// One UTF-8 code point and its byte length; anything malformed is U+FFFD
// taking one byte.
uint32_t trovik_emoji_utf8_decode(const uint8_t* p, size_t n, size_t* len);

// ---- flag sheet: a 26 x 26 grid of country flags ----

int trovik_emoji_flags_load(const char* path);
int trovik_emoji_flags_available();
int trovik_emoji_flags_has(char first, char second);
// 1 and the two upper-case letters when text is exactly one regional-indicator pair.
int trovik_emoji_flags_code(const char* text, size_t length, char* first, char* second);
int trovik_emoji_flags_render(char first, char second, int height, TrovikEmojiImage* out);
