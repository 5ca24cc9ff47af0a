// The launcher's shared drawing pieces: CRT backdrop, glowing call to action,
// letter-spaced heading, tick or cross, fitted picture, left-elided text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/widgets/launcher_theme.h"

struct ImVec2;

// The running window's theme; while it is null the widgets draw with the
// default preset.
extern const LauncherTheme* g_th;
void draw_crt_background(const ImVec2& pos, const ImVec2& size);
bool neon_cta(const char* id, const char* label, const ImVec2& size, bool enabled, bool arrow);
void eyebrow_tracked(const char* text);
void state_mark(bool ok, const LauncherTheme& theme);
void image_fit(uintptr_t texture, int width, int height, float box_w, float box_h);
// Box for a picture fitted into a box: its drawn width and height.
void launcher_fit_size(int width, int height, float box_w, float box_h, float* out_w, float* out_h);
int elide_left(const char* text, float max_width, char* out, size_t size);
// A tooltip of the text wrapped at wrap pixels (a long reason stays on the
// screen instead of running past its edges), shown now.
void launcher_wrapped_tooltip(const char* text, float wrap);
// A drop-down list (Dear ImGui's combo, flags as its ImGuiComboFlags) whose
// list keeps a row's padding above its first choice: the window's padding
// there reads as an empty first row. End it with ImGui::EndCombo.
bool launcher_begin_list(const char* id, const char* preview, int flags = 0);
// snprintf that cuts on a UTF-8 character boundary when the text does not
// fit; returns the length written.
int launcher_format(char* out, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// The same rule with a caller's width measure (tests).
int elide_left_with(const char* text, float max_width, char* out, size_t size, float (*measure)(const char*));
// Dear ImGui's recoverable errors of the current context (a view's layout
// mistake) also go to standard error, "[imgui-error] <message>", where a
// report or a test finds them.
void launcher_imgui_report_errors();
