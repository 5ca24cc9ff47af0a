// The settings screens, the saves panels, the controller configuration view
// and the player cards: the rules they share and the pieces tests reach
// without drawing a whole window.
#pragma once

#include <string>
#include <vector>

#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_theme.h"

struct ImVec2;
struct LauncherModel;
struct SystemProfile;

// ---- settings rows ----

// A row label in the dim-text colour, aligned to frame padding; the next
// widget of width w then ends flush with the panel's right edge, or starts
// 16 units after a label too long for that.
void settings_row_label(const char* label, const LauncherTheme& theme);
void settings_row_widget(float w, const LauncherTheme& theme);
// A button that shows a running capture in the accent colour, hovered or not.
bool capture_button(const char* label, const ImVec2& size, bool armed, const LauncherTheme& theme);
// A check box with its caption, the folder left-elided in the dim-text
// colour (or "(not set)") and a Browse button flush right whose pick goes to
// store; answers whether the box was toggled.
bool settings_folder_row(LauncherModel* m, const LauncherTheme& theme, const char* caption, bool on, const char* dir,
                         const char* pick_title, void (*store)(LauncherModel*, const char*));

// ---- display panel ----

void draw_display_controls(LauncherModel* m, const LauncherTheme& theme);
void row_window_scale(LauncherModel* m, const LauncherTheme& theme);
void row_fullscreen(LauncherModel* m, const LauncherTheme& theme);
void row_run_ahead(LauncherModel* m, const LauncherTheme& theme);
void draw_aspect_row(LauncherModel* m, const LauncherTheme& theme);
// The window-scale list's preview for a stored scale ("" outside the list).
const char* display_scale_preview(int scale);

// ---- shader presets ----

struct ShaderPresetEntry {
  std::string label;
  std::string path;  // full path, forward slashes
};

extern std::vector<ShaderPresetEntry> g_shader_presets;

void draw_shader_row(LauncherModel* m, const LauncherTheme& theme);
// Rebuilds g_shader_presets from the preset root now.
void refresh_shader_presets();
// Rebuilds the list when it was never built, when the root folder changed
// or when the last walk is older than the refresh period; answers whether
// it walked.
bool shader_presets_refresh_if_stale(double now_seconds);
// Seconds between walks while the shader row stays on screen.
constexpr double kShaderPresetRefreshSeconds = 2.0;
bool shader_path_matches(const char* preset_path, const char* stored);
// The text stored for a chosen preset (relative to the preset root's
// parent for the SNES label, else to the working folder).
std::string shader_stored_text(const LauncherModel* m, const std::string& preset_path);
// Puts another folder in the preset root's place (tests); null restores it.
void shader_presets_set_root(const char* root);
const std::string& shader_presets_root();

// ---- audio and hotkeys panels ----

void draw_audio_controls(LauncherModel* m, const LauncherTheme& theme);
// The hotkeys shown: the profile's mask, the solar keys when offered.
unsigned hotkeys_shown_mask(const LauncherModel* m);
// Columns of the hotkey table for an available width: 1..3.
int hotkeys_columns(float avail_width);

// ---- saves and online-name panels ----

void draw_save_row(LauncherModel* m, const LauncherTheme& theme);
void draw_memcard_slot(LauncherModel* m, const LauncherTheme& theme, int slot);
// The battery-save actions ask first: a request opens the confirmation,
// the answer carries it out. An import whose size does not fit the
// cartridge is refused before it is offered.
void save_panel_request_clear(LauncherModel* m);
void save_panel_request_import(LauncherModel* m, const char* path);
void save_panel_answer(LauncherModel* m, bool accept);
// 0 nothing asked, 1 clear asked, 2 import asked.
int save_panel_pending();
// The last refusal or failure ("" when none).
const char* save_panel_message();
void save_panel_reset();
// The file name cut with "…" to fit max_w ("…" alone when nothing fits).
std::string save_name_fit(const char* name, float max_w, float (*measure)(const char*));

// ---- controller configuration view ----

void draw_controller_config_view(LauncherModel* m, const LauncherTheme& theme);
const char* settings_pad_button_label(int button);
int settings_pad_label(int code, char* buf, size_t size);
// The button cell k of the bindings grid shows, and the grid's columns
// (0 when the grid has no layout and follows the width).
int controller_grid_button(const SystemProfile* profile, int count, int k);
int controller_grid_columns(const SystemProfile* profile, int count);
// The auto map's state: the step (-1 none) and the player it runs for.
void controller_automap_start(int player);
void controller_automap_stop();
int controller_automap_step();
// The status line of a running auto map.
std::string controller_automap_status(const LauncherModel* m, int player, bool pad_grid, bool* warning);

// ---- player cards ----

void draw_player_panel(LauncherModel* m, const LauncherTheme& theme, int player, float width);
// The keyboard plays this seat (its source, or standing in for player 1's
// missing pad), so its bindings are the keys.
bool launcher_seat_keys_drive(const LauncherModel* m, int player);
void draw_source_selectables(LauncherModel* m, int player);

struct SourceCandidate {
  char guid[40];
  char name[64];
  unsigned id;
  bool connected;
};
// The pads the source list offers a player (every profile but NES).
int source_candidates(const LauncherModel* m, int player, SourceCandidate* out, int capacity);
// Whether another visible player already uses the pad with this GUID.
bool source_taken_by_other(const LauncherModel* m, int player, const char* guid);
int player_tab();
