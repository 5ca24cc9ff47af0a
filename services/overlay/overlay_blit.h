// Overlay drawing primitives. Pictures are ARGB8888 words; the drawing
// primitives take packed images (rows `width` pixels long) and clip every
// pixel, never writing outside the image; the upscale and the blits take
// pitched destinations so they can write into a locked renderer surface.
//
// The play services hand their pictures to the host as "overlay images":
// an operation with out-parameters for the pixels, width and height (each
// may be null) that returns true while the picture is shown, pointing into
// a buffer the service owns, valid until the service's next call.
#pragma once

#include <cstdint>

// Hands an overlay image over: writes the pixels and size (or null, 0, 0
// when `pixels_in` is null) to the out-parameters that are not null, and
// returns whether there is a picture.
int snes_ovl_hand_over(const uint32_t* pixels_in, int w, int h, const uint32_t** pixels, int* width, int* height);

// The 8x8 glyphs of codes 32..126; row bytes top first, bit 0 the leftmost
// column. The panels' font covers 32..90 and '_', and folds lower case to
// upper.
extern const uint8_t FONT8X8[95][8];
// The panels' glyph for a character: 'a'-'z' as 'A'-'Z', 32..90 and '_' as
// themselves, anything else '?'.
const uint8_t* snes_ovl_glyph(uint8_t ch);

void snes_ovl_fill_rect(uint32_t* px, int width, int height, int x, int y, int w, int h, uint32_t colour);
void snes_ovl_stroke_rect(uint32_t* px, int width, int height, int x, int y, int w, int h, uint32_t colour);
void snes_ovl_fill_disc(uint32_t* px, int width, int height, int cx, int cy, int r, uint32_t colour);
void snes_ovl_draw_char(uint32_t* px, int width, int height, int x, int y, uint8_t ch, uint32_t colour, int scale);
void snes_ovl_draw_text(uint32_t* px, int width, int height, int x, int y, const char* text, uint32_t colour,
                        int scale);
// A round 19x19 pad-button face with its top-left corner at (x, y).
void snes_ovl_draw_button(uint32_t* px, int width, int height, int x, int y, uint8_t ch, uint32_t colour);
// The same at twice the size (27x27), for panels in large letters.
void snes_ovl_draw_big_button(uint32_t* px, int width, int height, int x, int y, uint8_t ch, uint32_t colour);
// text broken into lines of at most `letters` (a longer word is cut), at
// most `lines` of them, drawn `step` apart from y: between the groups that
// two blanks part ("X KEY: LOAD  S KEY: SAVE") where they fit, else between
// words.
void snes_ovl_draw_wrapped(uint32_t* px, int width, int height, int x, int y, int step, int letters,
                           int lines, const char* text, uint32_t colour, int scale);

// Alpha 0 leaves the destination, 255 copies, others blend to an opaque word.
void snes_ovl_blit_panel_rect(uint32_t* dst, int dst_pitch, int dst_width, int dst_height, const uint32_t* src,
                              int src_width, int src_height, int x, int y, int width, int height);
// The whole source fitted, aspect kept and centred.
void snes_ovl_blit_panel(uint32_t* dst, int dst_pitch, int dst_width, int dst_height, const uint32_t* src,
                         int src_width, int src_height);
// The rectangle snes_ovl_blit_panel fills; all zero for an empty size.
void snes_ovl_fit_panel(int src_width, int src_height, int dst_width, int dst_height, int* x, int* y, int* width,
                        int* height);
void snes_ovl_upscale_frame(uint32_t* dst, int dst_pitch, int dst_width, int dst_height, const uint32_t* src,
                            int src_pitch, int src_width, int src_height);
// A thumbnail of a packed frame: pixel (x, y) is the frame's pixel at row
// y * height / th, column x * width / tw, made opaque.
void snes_ovl_sample_thumb(uint32_t* dst, int tw, int th, const uint32_t* src, int width, int height);
