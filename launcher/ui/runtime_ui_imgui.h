// The in-game settings menu drawn with Dear ImGui into the caller's frame.
#pragma once

#include <cstddef>

struct TrovikRuntimeUi;
struct TrovikRuntimeUiItem;

// A line drawing of a drawing entry: its size in drawing units and its
// strokes: a point count n, then n (x, y) pairs, then the next count; a
// count below 2 ends the list. A stroke holds at most 512 points.
struct TrovikRuntimeUiDrawing {
  float width, height;
  const float* strokes;
};

// One frame of the menu (and its toast) into the current ImGui frame; the
// caller begins and ends the frame and renders its draw data. Nothing
// without a model, a context or a display size.
void trovik_runtime_ui_render_imgui(TrovikRuntimeUi* ui);

// The value text of an entry as the drawing shows it (up to size - 1
// characters): "OPEN", "On"/"Off", a choice label, a number, or "Unavailable".
void trovik_runtime_ui_value_text(const TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item, char* out,
                                  size_t size);
// The status count-down by real time: frames run at 60 Hz; false once it ran out.
bool trovik_runtime_ui_status_tick(TrovikRuntimeUi* ui, float seconds);
