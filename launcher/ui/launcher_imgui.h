// The launcher's Dear ImGui shell: the view switch with its header and
// modals, the panel registry with the dashboard and settings layouts, the
// game panel, the footer, the built-in file browser's drawing and the run
// loop that drives them. The theme, fonts and shared widgets they draw with
// are launcher/widgets/launcher_theme.h and launcher_widgets.h; the
// launch-time mod preparation is launcher/mods/launcher_mod_commit.h.
#pragma once

#include "launcher/platform/launcher_platform.h"

struct LauncherModel;
struct LauncherTheme;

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
void draw_rom_patch(LauncherModel* m, const LauncherTheme& theme);
// The battery-save (and save-password) row of the saves panel.
void draw_save_row(LauncherModel* m, const LauncherTheme& theme);
// The title's own options, one row per item, written through at once.
void draw_game_page(LauncherModel* m, const LauncherTheme& theme);

// ---- view switch, footer ----

void draw_ui(LauncherModel* m, const LauncherTheme& theme, int logical_width);
void draw_footer(LauncherModel* m, const LauncherTheme& theme);
// The view this frame began with (the header's Back may change the model's
// view before the footer is drawn).
int launcher_frame_view();
// The header's right-side buttons for view 0: how many and where the row
// starts left of the right edge.
int launcher_header_buttons(const LauncherModel* m, const char** labels, int* views, int capacity);
// Where "< Back" leads from a view (-1: no back button).
int launcher_back_target(int view);
// The BIOS and FMV rebuild confirmations, each open while its model flag is
// set; called once a frame by the view switch.
void draw_rebuild_prompts(LauncherModel* m, const LauncherTheme& theme);

// ---- built-in file browser ----

// The browser's contents in the current window; modal: the caller opened
// the browser's own popup, which Accept and Cancel close.
void draw_builtin_rom_picker_contents(LauncherModel* m, const LauncherTheme& theme, bool modal);
// Hosts the browser in its own modal popup while it is open outside the
// first-run setup; called once a frame by the view switch.
void draw_builtin_picker_modal(LauncherModel* m, const LauncherTheme& theme);

// ---- run loop ----

int launcher_backend_run(LauncherPlatform* platform, LauncherModel* m, const LauncherTheme* theme);
// The font atlas and style for a display scale: the bundled fonts, else the
// desktop's.
void launcher_apply_fonts(const LauncherTheme& theme, float scale);
// Divides an event's mouse coordinates by the pixel ratio.
union SDL_Event;
void launcher_scale_mouse_event(SDL_Event* e, float pixel_ratio);
// One event while a button, hotkey or camera capture runs; sets *close on a
// quit request. Every event is swallowed.
void launcher_capture_event(LauncherModel* m, const SDL_Event& e, bool* close);
