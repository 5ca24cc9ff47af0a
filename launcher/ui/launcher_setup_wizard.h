// The first-run setup window of a source-tree build: the toolchain step, the
// media step with the generate-and-rebuild step, the confirmation of the
// source tree before its generator first runs, and the progress window that
// replaces the wizard while a setup job runs.
#pragma once

#include <cstddef>

struct LauncherModel;
struct LauncherTheme;

// Every frame, after the footer; returns at once unless setup is wired and
// needed or a setup job runs.
void draw_setup_wizard_modal(LauncherModel* m, const LauncherTheme& theme);
void draw_setup_progress_modal(LauncherModel* m, const LauncherTheme& theme);

// The longest prefix of text (cut on a UTF-8 boundary) that, with "…"
// appended, measures at most max_height; text itself when it fits.
int setup_fit_status(const char* text, float max_height, char* out, size_t size, float (*measure)(const char*));

// Where the wizard drew a button in its last frame (window coordinates);
// false when it was not drawn. Lets the launcher script click it in tests.
bool setup_wizard_button_rect(const char* id, float* x, float* y, float* w, float* h);
