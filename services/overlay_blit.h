// Drawing primitives for overlay images: 0xAARRGGBB sources onto 0x00RRGGBB
// host pictures (alpha 0 skipped, 255 copied, others blended).
#pragma once

#include <cstdint>

void snes_ovl_blit_panel_rect(uint32_t* dst, int dst_pitch, int dst_width, int dst_height, const uint32_t* src,
                              int src_width, int src_height, int x, int y, int width, int height);
void snes_ovl_blit_panel(uint32_t* dst, int dst_pitch, int dst_width, int dst_height, const uint32_t* src,
                         int src_width, int src_height);
void snes_ovl_upscale_frame(uint32_t* dst, int dst_pitch, int dst_width, int dst_height, const uint32_t* src,
                            int src_pitch, int src_width, int src_height);
