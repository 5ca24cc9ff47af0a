// The launcher's Dear ImGui front end: theme and fonts, shared widgets, the
// view switch with its header and modals, the panel registry with the
// dashboard and settings layouts, the footer, the launch-time mod
// preparation and the run loop that drives them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "launcher/platform/launcher_pick.h"
#include "launcher/platform/launcher_platform.h"

struct LauncherModel;
struct ImVec2;

// ---- theme ----

enum LauncherThemeColour {
  kThBackground = 0,
  kThBackdropMid,
  kThSurface,
  kThRaised,
  kThControl,
  kThControlHovered,
  kThBorder,
  kThAccent,
  kThAccentDeep,
  kThOnAccent,
  kThLink,
  kThText,
  kThDimText,
  kThSuccess,
  kThWarning,
  kThFocus,
  kThScanline,
  kThColourCount
};

enum LauncherThemeMetric {
  kThGapSmall = 0,
  kThSpacingY,
  kThSpacingX,
  kThWindowPadding,
  kThControlRounding,
  kThWindowRounding,
  kThRowHeight,
  kThFontSize,
  kThMetric8,
  kThMetric9,
  kThFocusRing,
  kThMetricCount
};

struct LauncherTheme {
  float colours[kThColourCount][4];  // RGBA, 0..1
  float metrics[kThMetricCount];
  int32_t scanlines;
};

// Fills out with the preset named by the first letters of name (no case).
LauncherTheme* launcher_theme_by_name(LauncherTheme* out, const char* name);
// folder + "/" + name with backslashes turned into slashes; absolute names
// stay as they are.
std::string launcher_asset_join(const char* folder, const char* name);
// The asset path beside the executable.
std::string asset(const char* relative);
// The bundled font when it opens, else the first of the system's fonts that
// opens, else the bundled path (which then falls back to the built-in font).
std::string launcher_font_path(const char* bundled, const char* const* system, int count);
// Rebuilds the font atlas and the style for a display scale.
void apply_scale(const LauncherTheme& theme, float scale, const char* main_font, const char* jp_font,
                 const char* symbol_font, const char* emoji_font);

// Colour emoji sprites (launcher/widgets/emoji_display.h) are merged into the main
// font as custom glyphs.

// ---- shared widgets ----

extern const LauncherTheme* g_th;
void draw_crt_background(const ImVec2& pos, const ImVec2& size);
bool neon_cta(const char* id, const char* label, const ImVec2& size, bool enabled, bool arrow);
void eyebrow_tracked(const char* text);
void state_mark(bool ok, const LauncherTheme& theme);
void image_fit(uint32_t texture, int width, int height, float box_w, float box_h);
// Box for a picture fitted into a box: its drawn width and height.
void launcher_fit_size(int width, int height, float box_w, float box_h, float* out_w, float* out_h);
int elide_left(const char* text, float max_width, char* out, size_t size);
// snprintf that cuts on a UTF-8 character boundary when the text does not
// fit; returns the length written.
int launcher_format(char* out, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// The same rule with a caller's width measure (tests).
int elide_left_with(const char* text, float max_width, char* out, size_t size, float (*measure)(const char*));

// ---- pictures loaded by the run loop ----

extern LauncherTexture g_boxart, g_pad, g_pad_analog, g_pad_digital, g_brand, g_about_image, g_wordmark;
extern LauncherTexture g_cart[5], g_tpak;
extern LauncherTexture g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none, g_memcard;
extern LauncherPadInfo g_pads[8];
extern int g_pad_count;

// ---- panels ----

struct LauncherPanel {
  const char* id;
  int surface;  // 0 dashboard, 1 settings, 2 controller view
  int column;   // 0 left, 1 right, 2 full width
  bool (*available)(const LauncherModel* m);
  void (*draw)(LauncherModel* m, const LauncherTheme* theme);
};

extern const LauncherPanel kPanelRegistry[];
extern float g_game_visible_h;
extern bool g_game_fill_h, g_save_fill_h, g_settings_two_col;

const LauncherPanel* find_composed(const char* const* list, const char* id, const LauncherModel* m);
void draw_dashboard(LauncherModel* m, const LauncherTheme& theme, int logical_width);
void draw_settings(LauncherModel* m, const LauncherTheme& theme);
const char* launcher_backend_name();
const LauncherPanel* launcher_panels_all();
const LauncherPanel* launcher_panel_find(const char* id);
bool launcher_panel_available(const LauncherPanel* row, const LauncherModel* m);
// The dashboard's layout for a logical width: 1 or 2 columns.
int launcher_dashboard_columns(int logical_width);

// Panels of the screens; each is a bordered region.
void panel_game_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_controller_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_identity_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_save_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_tpak_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_video_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_audio_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_input_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_system_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_solar_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme* theme);
void panel_controller_config_draw(LauncherModel* m, const LauncherTheme* theme);

// ---- game panel, game page ----

void draw_game_panel(LauncherModel* m, const LauncherTheme& theme, bool fill);
// The disc verification header and disc choice, centred in width.
void draw_verdict_block(LauncherModel* m, const LauncherTheme& theme, float width);
// An open-file request for the game image, starting at the current image
// (or TROVIK_DISC_HINT); no callback.
PickRequest rom_pick_request(LauncherModel* m, const char* title, const char* const* patterns, int count,
                             const char* filter_label, bool inline_setup);
// The same request, its choice applied as the game image, through ui_pick.
void request_rom_picker(LauncherModel* m, const char* title, const char* const* patterns, int count,
                        const char* filter_label, bool inline_setup);
void draw_rom_patch(LauncherModel* m, const LauncherTheme& theme);
// The battery-save (and save-password) row of the saves panel.
void draw_save_row(LauncherModel* m, const LauncherTheme& theme);
// The title's own options, one row per item, written through at once.
void draw_game_page(LauncherModel* m, const LauncherTheme& theme);

// ---- view switch, footer ----

void draw_ui(LauncherModel* m, const LauncherTheme& theme, int logical_width);
void draw_footer(LauncherModel* m, const LauncherTheme& theme);
// The header's right-side buttons for view 0: how many and where the row
// starts left of the right edge.
int launcher_header_buttons(const LauncherModel* m, const char** labels, int* views, int capacity);
// Where "< Back" leads from a view (-1: no back button).
int launcher_back_target(int view);

// ---- launch-time mod preparation ----

struct LauncherModCommitJob {
  std::thread thread;
  std::atomic<bool> done;
  std::atomic<bool> active;
  bool start_requested;
  std::atomic<bool> succeeded;
  int (*commit)(void* user, const char* path);
  const char* (*error_text)(void* user);
  void* user;
  std::string path;
  char error[1024];
  const void* check_provider;
  std::string check_path;
  uint64_t check_revision;
  bool check_valid;
  bool launch_when_done;
  bool check_raised;
  char message[1024];
  bool close_pending;
};

extern LauncherModCommitJob* s_launch_commit;

void launcher_mod_job_reset(LauncherModCommitJob* job);
// Fills the job as a preparation of path with the model's provider.
void launcher_mod_job_fill(LauncherModCommitJob* job, const LauncherModel* m, const char* path);
// Starts the worker; a thread that cannot start reports through the job.
void launcher_mod_job_start(LauncherModCommitJob* job);
// The launch check of one frame (nothing when the provider offers none).
void launcher_mod_launch_check(LauncherModCommitJob* job, LauncherModel* m);
// The commit on the launcher thread (closing in game, or no job record).
bool launcher_mod_commit_now(LauncherModel* m, char* error, size_t size);
void draw_launch_commit_progress(const LauncherModCommitJob& job, const LauncherTheme& theme);
// Sets the model's status text (cut to its 256 bytes).
void launcher_set_status(LauncherModel* m, const char* text);
// The provider's last error, or the fixed failure text.
const char* launcher_mod_error_text(const LauncherModel* m);

// ---- run loop ----

int launcher_backend_run(LauncherPlatform* platform, LauncherModel* m, const LauncherTheme* theme);
// Divides an event's mouse coordinates by the pixel ratio.
union SDL_Event;
void launcher_scale_mouse_event(SDL_Event* e, float pixel_ratio);
// One event while a button, hotkey or camera capture runs; sets *close on a
// quit request. Every event is swallowed.
void launcher_capture_event(LauncherModel* m, const SDL_Event& e, bool* close);
