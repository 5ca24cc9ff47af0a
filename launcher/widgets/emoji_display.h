// Colour emoji in player texts: each emoji sequence is shown as one private
// code point (U+F0000 + n) backed by a sprite the shell puts into the font
// atlas; the reverse turns them back into the real sequences before sending.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/platform/trovik_emoji.h"

struct EmojiSprite {
  std::string sequence;
  int32_t code_point;
  int32_t width, height;
  std::vector<uint8_t> pixels;  // RGBA rows top to bottom
  bool rendered;
  int32_t glyph_id;  // -1 until the shell places it
};

// Shared with the shell's atlas build.
extern std::vector<EmojiSprite> g_emoji_sprites;
extern std::unordered_map<std::string, int32_t> g_emoji_lookup;
extern int32_t g_emoji_px;
extern int64_t g_emoji_sprite_bytes;
extern std::atomic<bool> g_emoji_atlas_dirty;

constexpr int32_t kEmojiFirstCodePoint = 0xF0000;
constexpr size_t kEmojiMaxSprites = 1024;
constexpr int64_t kEmojiMaxSpriteBytes = 0x7FFFFF;
constexpr size_t kEmojiRestoreBytes = 1024;

// How sequences are found and drawn; the default is the launcher's emoji
// renderer.
struct EmojiRenderer {
  int (*scan)(const char* text, size_t length, size_t start, size_t* offset, size_t* length_out);
  int (*render)(const char* text, size_t length, int pixel_size, TrovikEmojiImage* out);
  void (*release)(TrovikEmojiImage* image);
};
const EmojiRenderer& emoji_default_renderer();

void emoji_display(const char* text, char* out, size_t capacity);
void emoji_display_with(const EmojiRenderer& renderer, const char* text, char* out, size_t capacity);
// out holds kEmojiRestoreBytes.
void emoji_restore(const char* text, char* out);

// The text-input callback's work on one buffer: returns true when it rewrote
// the buffer, with the new cursor position.
bool emoji_input_rewrite(char* buffer, int buffer_size, int* buffer_length, int cursor, int* new_cursor);
struct ImGuiInputTextCallbackData;
int emoji_input_callback(ImGuiInputTextCallbackData* data);

// Drops every sprite (a new run; tests).
void emoji_reset();
