// Widescreen hooks shared by the PPU's renderers; not part of the surface.
#pragma once

#include "snes/video/widescreen.h"

// Margin method of a layer on a line (layer policies).
enum PpuWsMethod { kPpuWsDirect, kPpuWsRepeat, kPpuWsMirror, kPpuWsStretch, kPpuWsWorldMirror, kPpuWsElastic };
struct PpuWsChoice {
  int method;
  int slot;         // elastic or world-mirror slot
  bool full_width;  // padding over the full extra width on both sides
};
PpuWsChoice ppu_ws_choose(const Ppu* ppu, int layer, int line, bool bg3_widen_rule);
void ppu_ws_merge(const Ppu* ppu, const PpuWsChoice& c, int layer, uint16_t* target, const uint16_t* scratch);

// True when an elastic band that the layer may use covers the line.
bool ppu_ws_elastic_covers(const Ppu* ppu, int layer, int line);

// Five-span set-ups that move the outer parts of the picture into the margins.
void ppu_ws_edge_spans(PpuWindows* spans, PpuSpanShifts* shifts, int d, int e, int sl, int sr);
// Anchor band of a layer covering the line: slot columns, false when none.
bool ppu_ws_anchor_for(const Ppu* ppu, int layer, int line, int* d, int* e);

// Cuts the spans to [lo, hi).
void ppu_ws_clip_spans(PpuWindows* spans, PpuSpanShifts* shifts, int lo, int hi);

// Overlay capture rectangle of overlay layer i covering row line - 1.
bool ppu_overlay_covers(const Ppu* ppu, int i, int line);

// Layer capture of one run of columns [x0, x1) at scroll (hs, vs).
void ppu_capture_run(Ppu* ppu, int line, int layer, int x0, int x1, int hs, int vs);
// Clears the capture rows of line as the captured layer / BG1 require.
void ppu_capture_begin_line(Ppu* ppu, int line, int layer);
