// Widescreen, overlay and capture settings of the PPU, the margin fills of
// the background layers and the overlay line writer. Everything here stays
// inert until a host binds extra columns or calls a setter: with no extra
// columns and no setting the picture is the plain 256-column one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "snes/video/ppu.h"

// ---- Configuration (all setters take the record first) ----
void PpuSetExtraSpaceCentered(Ppu* ppu, uint32_t width);
Ppu* PpuSetExtraSideSpace(Ppu* ppu, int left, int right, int inset);
int PpuWsExtraOverride();
void PpuSetWidescreenHudSplit(Ppu* ppu, uint8_t lines, uint8_t left_x, uint8_t right_x);
void PpuSetWidescreenHudAlwaysVisible(Ppu* ppu, int flag);
void PpuSetWsHudOamBand(Ppu* ppu, uint8_t band, uint8_t left_x, uint8_t right_x);
void PpuSetWsHudOamShift(Ppu* ppu, int count);
void PpuSetWsHudOamShiftRange(Ppu* ppu, int first, int count);
void PpuSetWsHudOamShiftRange2(Ppu* ppu, int first, int count);
void PpuSetWidescreenBg3Widen(Ppu* ppu, int flag);
void PpuWsSetOamLeftHints(Ppu* ppu, const uint8_t* bits16);
void PpuWsSetOamRightHints(Ppu* ppu, const uint8_t* bits16);
void PpuSetWidescreenLayerMask(Ppu* ppu, int mask);
void PpuSetMode2LayerCapture(Ppu* ppu, int layer);
const uint8_t* PpuGetMode2LayerCapture(const Ppu* ppu);  // 224 x 256 bytes, null when off
const uint8_t* PpuGetMode2Bg1Palette(const Ppu* ppu);    // 224 x 256 bytes
void PpuSetWidescreenLayerClamp(Ppu* ppu, int value);
void PpuSetWidescreenLayerMirror(Ppu* ppu, int value);
void PpuSetWidescreenLayerRepeat(Ppu* ppu, int value);
void PpuSetWidescreenWindowExpansion(Ppu* ppu, int width, int mode);
void PpuSetWidescreenLayerClampBand(Ppu* ppu, int layer, uint8_t a, uint8_t b);
void PpuSetWidescreenLayerRepeatBand(Ppu* ppu, int layer, uint8_t a, uint8_t b);
void PpuSetWidescreenLayerStretchBand(Ppu* ppu, int layer, uint8_t a, uint8_t b);
void PpuSetWidescreenLayerMarginGap(Ppu* ppu, int layer, uint8_t left, uint8_t right);
void PpuSetWidescreenLayerViewportInset(Ppu* ppu, int layer, uint8_t left, uint8_t right);
void PpuSetWidescreenLayerAnchorBand(Ppu* ppu, int layer, uint8_t first, uint8_t end, uint8_t m, uint8_t n);
void PpuSetWidescreenLayerAnchorBandSlot(Ppu* ppu, int slot, int layer, uint8_t first, uint8_t end, uint8_t m,
                                         uint8_t n);
void PpuSetWidescreenLayerWorldMirrorBand(Ppu* ppu, int layer, uint8_t first, uint8_t end, uint16_t lo, uint16_t hi);
void PpuSetWidescreenLayerWorldMirrorBandSlot(Ppu* ppu, int slot, int layer, uint8_t first, uint8_t end, uint16_t lo,
                                              uint16_t hi);
void PpuSetWidescreenLayerElasticBand(Ppu* ppu, int layer, uint8_t first, uint8_t end, const PpuElasticSegment* segs,
                                      int count);
void PpuSetWidescreenLayerElasticBandSlot(Ppu* ppu, int slot, int layer, uint8_t first, uint8_t end,
                                          const PpuElasticSegment* segs, int count);
bool PpuSetWidescreenLayerElasticSplitBandSlot(Ppu* ppu, int slot, int layer, uint8_t first, uint8_t end, int16_t x1,
                                               int16_t x2, int16_t x3, int16_t x4);
int PpuSetWidescreenLineEnhancer(Ppu* ppu, PpuLineEnhancer cb, void* user);
int PpuBindMode7HdSurface(Ppu* ppu, void* pixels, size_t size, size_t pitch, uint32_t width, uint32_t height,
                          uint32_t scale);
void PpuClearOverlayCaptures(Ppu* ppu);
void PpuClearOverlayBindings(Ppu* ppu);
int PpuBindOverlaySurface(Ppu* ppu, int index, void* pixels, uint32_t pitch);
int PpuSetOverlayCapture(Ppu* ppu, int index, int x, int y, int width, int height, int option);
int PpuSetOverlayOamRange(Ppu* ppu, int first, int count);

// ---- Margin fills and span split ----
// A span list with one horizontal shift per span (added to the scroll).
struct PpuSpanShifts { int16_t shift[8]; };
void PpuWindowsSplit(PpuWindows* spans, PpuSpanShifts* shifts, int x);
void PpuApplyMarginGap(const Ppu* ppu, int layer, PpuWindows* spans, PpuSpanShifts* shifts);
void PpuMergePaddedBackground(const Ppu* ppu, uint16_t* target, const uint16_t* scratch, bool repeat,
                              bool full_width);
void PpuMergeWorldMirroredBackground(const Ppu* ppu, uint16_t* target, const uint16_t* scratch, int band_start,
                                     int band_end, int hscroll);
void PpuMergeElasticBackground(const Ppu* ppu, uint16_t* target, const uint16_t* scratch,
                               const PpuElasticSegment* segs, int count);
void PpuMergeStretchedBackground(const Ppu* ppu, uint16_t* target, const uint16_t* scratch);

// ---- Overlay line writer and layer capture ----
void PpuWriteOverlayRenderLine(Ppu* ppu, int layer, int line);
void PpuCaptureBackground_4bpp(Ppu* ppu, int line, int which, int layer);
