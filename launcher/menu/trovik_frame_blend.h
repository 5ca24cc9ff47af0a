// Frame blending: each presented picture becomes the even mix of the current
// game frame and the one before it.
#pragma once

#include <cstdint>

struct TrovikFrameBlend;

TrovikFrameBlend* trovik_frame_blend_create();
void trovik_frame_blend_destroy(TrovikFrameBlend* blend);
void trovik_frame_blend_reset(TrovikFrameBlend* blend);
// Mixes in place and keeps the new frame; 1 when the picture was mixed.
int trovik_frame_blend_apply(TrovikFrameBlend* blend, uint32_t* pixels, int width, int height, int stride);
// Mixes in place without keeping the frame; 1 when mixed.
int trovik_frame_blend_apply_holding(TrovikFrameBlend* blend, uint32_t* pixels, int width, int height, int stride);
