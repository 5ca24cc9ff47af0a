// One launcher run's state and the operations the launcher's views call on
// it. The entry builds the model on its stack, initialises it, lets the views
// change it only through these operations and commits it when the window
// closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/model/launcher_config.h"
#include "launcher/model/system_profile.h"

namespace RERIReriru {
struct TrovikLauncherCModProvider;
}
struct TrovikLauncherCNetplayCallbacks;

struct LauncherModel {
  // Descriptor copies, read-only after init.
  const TrovikLauncherCConfig* config;
  const char* title;
  const char* subtitle;
  const char* system_label;
  const char* rom_cache_name;
  const char* media_noun;
  uint8_t widescreen_offered, scaling_filter_offered, affine_filter_offered, frame_blend_offered;
  uint8_t run_ahead_offered, shader_offered, renderer_offered, internal_res_offered;
  uint8_t window_size_offered, frame_interp_offered, fmv_filter_offered, screen_kind_offered;
  uint8_t scanlines_offered, rewind_offered, vsync_offered, deadzone_offered;
  uint8_t adaptive_view_offered, pipeline_offered, setup_wizard, rom_patch_offered;
  uint8_t msu1_offered, mouse_source_offered, gyro_offered, binds_in_settings;
  uint8_t pad_modes_switchable, pad_modes_per_player;
  uint8_t antialiasing_offered, perspective_offered, skip_fmv_offered, dynamic_res_offered, spu_hq_offered;
  int32_t pad_mode_default;
  const char* const* renderer_labels;
  const char* const* renderer_ids;
  int32_t renderer_count;
  const char* renderer_note;
  const char* const* internal_res_labels;
  const int32_t* internal_res_values;
  int32_t internal_res_count;
  const char* internal_res_note;
  const char* const* aspect_labels;
  int32_t aspect_count;
  int32_t aspect_mask;
  const char* const* display_layouts;
  int32_t layout_count;
  const char* const* languages;
  int32_t language_count;
  const char* const* audio_devices;
  int32_t audio_device_count;
  const char* const* game_patterns;
  int32_t game_pattern_count;
  const char* game_filter_desc;
  const char* const* bios_patterns;
  int32_t bios_pattern_count;
  uint32_t expected_crc32;
  uint8_t crc32_expected;
  const uint8_t (*expected_sha256)[32];
  uint64_t sha256_count;
  const char* const* expected_sha1;
  uint64_t sha1_count;
  int32_t quality_mask;
  int32_t quality_detected;
  int32_t player_limit;
  int32_t netplay_min_players, netplay_max_players;

  // System.
  const SystemProfile* profile;
  int32_t player_count;

  // Media.
  uint8_t rom_selected;
  // An image the player just picked: the footer hands PLAY the keyboard's
  // focus on the next frame (the picker gave it back to Browse).
  uint8_t rom_picked;
  char rom_path[512];
  char rom_display_name[128];
  char rom_size_label[48];
  char rom_sha1[41];
  uint8_t crc32_ok, sha256_ok, sha1_ok;
  int32_t disc_count;
  int32_t disc_selected;
  char patched_rom_path[512];
  char patched_rom_sha1[41];
  uint8_t msu1_offer_open, msu1_offer_answered;

  // Settings.
  TrovikLauncherCSettings settings;
  TrovikLauncherCSettings defaults;
  uint8_t defaults_available;
  TrovikLauncherCSettings quality_baseline;
  uint8_t quality_baseline_valid;

  // View state.
  int32_t view;
  int32_t exit_action;  // 0 none, 1 launch, 2 quit, 3 relaunch
  int32_t current_player;
  uint8_t restore_confirm_open;
  uint8_t skip_confirm_open;
  uint8_t lobby_entry;
  char lobby_list_text[256];

  // Jobs.
  uint8_t job_busy;
  float job_spinner;
  float job_progress;
  char job_title[128];
  char job_status[256];
  char job_error[256];
  uint8_t pgo_confirm_open, fmv_timing_confirm_open;
  uint8_t toolchain_auto_download, toolchain_present, toolchain_update_available, toolchain_update_skipped;
  char toolchain_zip_path[512];
  char toolchain_installed_version[32], toolchain_latest_version[32];
  uint8_t generate_confirm_open, generate_root_confirmed;
  char generate_pending_path[512];
  int32_t toolchain_step_done;
  uint8_t setup_open;
  uint8_t media_prepared;
  char prepared_output_path[512];

  // Discs and BIOS (the descriptor's callbacks are read through `config`).
  const DiscSetEntry* disc_set;
  char disc_paths[8][512];
  char disc_label_buf[8][32];
  int32_t disc_verdict;  // 0 not verified, 1 accepted, 2 accepted with warnings, 3 rejected
  // What the disc check found: the checklist under the verdict.
  char disc_serial[16];
  char disc_region[8];
  uint8_t disc_iso_header;
  int32_t disc_track_count;
  int32_t disc_tracks_ok;
  char disc_verify_message[160];
  int32_t disc_sbi_status;  // 0 not needed, 1 missing, 2 found
  uint8_t disc_netplay_ok;
  char disc_netplay_id[64];
  char disc_status_text[160];  // why the media check for online play fails, or empty
  uint8_t bios_step;
  const char* bios_required_name;
  uint8_t bios_usable, bios_warning, bios_needs_prepare, bios_builtin, bios_rejected;
  char bios_status[256];
  uint8_t bios_confirm_open;
  char bios_pending_path[512];
  uint8_t bios_regen_from_setup, bios_restore_pending;
  char bios_previous_path[512];
  uint8_t bios_play_prompt_open;

  // Devices and saves.
  uint8_t solar_offered, integer_scale_offered, hdpack_offered, zapper_offered, virtual_stylus_offered;
  uint8_t identity_offered, tpak_offered;
  const char* identity_note;  // the configuration's online-name note
  uint8_t zapper_mouse, zapper_crosshair;
  char password_text[128];
  uint16_t memcard_used_mask[2];
  uint8_t memcard_new[2], memcard_formatted[2], memcard_inspected[2];
  uint8_t tpak_info[4][kTpakInfoBytes];
  uint8_t tpak_info_valid[4];

  // ROM patch (output in patched_rom_path / patched_rom_sha1).
  char rom_patch_message[256];

  // Bindings and capture.
  int32_t pad_device_index[8];
  char pad_name[8][64];
  char key_labels[8][24][32];
  char alt_key_labels[8][24][32];
  char pad_labels[8][24][32];
  char hotkey_labels[18][32];
  char camera_labels[12][32];  // NES camera keys
  uint8_t capture_active;
  int32_t capture_index;
  int32_t capture_alt_slot;
  uint8_t capture_pad;
  uint8_t map_all_active;
  uint8_t map_all_pad;
  int32_t map_all_step;
  uint8_t capture_mouse_ok;
  uint8_t camera_capture_active;
  int32_t camera_capture_index;
  uint8_t capture_assist;
  uint8_t hotkey_capture_active;
  int32_t hotkey_capture_index;
  char hotkey_note[160];  // why the last key pressed in the capture was not taken
  int32_t assist_bind_count;
  int32_t assist_pad_player;
  int32_t assist_default_binds[16];  // 8 keys then 8 pads

  // Online play and mods (idle for this title).
  uint8_t online_active;  // descriptor flag set and table present
  uint8_t online_panel_open;
  void (*online_panel)(void* user, int32_t open);
  void* online_panel_user;
  int32_t room_size;
  int32_t lobby_room_size;     // 6 until a room the table reports at start
  int32_t lobby_second_limit;  // 10
  uint8_t lobby_ready;
  uint8_t lobby_spectators;
  char lobby_name[96];
  char lobby_port[16];
  char lobby_public_address[64];
  char lobby_direct_host[64];

  // Launcher shell: entry, run loop, header, footer.
  uint8_t config_rows;  // this console keeps its launcher rows in config.ini
  uint8_t in_game;      // opened from the running game
  uint8_t assist_tools_offered;
  uint8_t mods_show_features;
  char relaunch_exe[512];  // set by a rebuild that built a new executable
  char status_text[512];  // a refusal with what the player can do about it
  // config.ini lines the game ignores and what start-up turned off, shown
  // while no refusal is
  char config_note[4096];
  // The battery-save file of the image selected, asked of the title's host
  // when the selection changes (launcher_model_sram_file).
  mutable char sram_asked_for[512];
  mutable char sram_file[1024];
  mutable uint32_t sram_file_bytes;
  mutable uint8_t sram_file_known;  // the host answered for sram_asked_for
  mutable char sram_note[512];      // what the row says beside it (sram_note_for)
  const char* box_art_path;
  const char* about_text;
  const char* about_image;
  const char* about_url;
  const char* about_label;
  char about_url_note[640];  // why the link did not open, said under its button
  const char* credits_text;
  const TrovikRuntimeUiItem* game_items;
  int32_t game_item_count;
  const TrovikLauncherCGameOptions* game_options;
  const char* region_label;

  // Online-play views (they act only through the title's table, which this
  // title does not supply).
  const struct TrovikLauncherCNetplayCallbacks* netplay;
  const char* const* netplay_view_labels;
  int32_t netplay_view_count;  // 0..16
  int32_t netplay_view_index;
  int32_t configured_players;
  char display_name[64];
  char name_edit[64];
  uint8_t name_modal_open, name_prompted;
  char name_error[128];
  char lobby_name_error[128];
  uint8_t host_modal_open, network_settings_open, join_password_open, moderation_list_open;
  uint8_t report_open, join_direct_open, automatch_open, match_found_shown, host_lan_only;
  char report_message_id[40];
  char report_sender[64];
  int32_t report_reason;
  char report_note[512];
  char report_error[160];
  int32_t netplay_mode;  // 1 LAN / Direct IP, 2 lobby server
  int32_t selected_lobby;  // -1 none
  char host_lobby_name[96];
  char host_password[64];
  char host_port[16];
  char host_ip[64];
  char preferred_ip[64];
  int32_t host_ip_count;
  struct {
    char address[64];
    char label[64];
  } host_ips[8];
  char direct_host_ip[64];
  char direct_port[16];
  char join_password[64];
  int32_t host_max_players;
  char server_chat_input[256];
  int32_t server_chat_serial;
  uint8_t server_chat_focus;
  uint8_t direct_lobby;
  char direct_endpoint[96];
  char lobby_url[256];
  uint8_t lobby_list_requested;
  char netplay_status[160];
  int32_t room_max_players;  // 0 unknown
  uint8_t lobby_settings_open, lobby_mods_open;
  int32_t match_input_delay;  // 2..20
  uint8_t match_manual_delay;
  int32_t match_input_prediction;  // 2..16
  uint8_t match_manual_prediction, match_rollback;
  char public_ip[64];
  uint8_t public_ip_queried;
  char relay_text[200];
  char lobby_chat_input[256];
  int32_t lobby_chat_serial;
  uint8_t lobby_chat_focus;
  uint8_t netplay_launch[248];

  // Mods views (off for this title: no provider).
  const RERIReriru::TrovikLauncherCModProvider* mod_provider;
  int32_t mod_feature_selected;
  int32_t mod_package_selected;
  char mod_search[96];
  char mod_status[256];
};

// Start-up and commit: launcher/jobs/launcher_model_init.h.
// The online-play and mods fields; part of start-up.
void launcher_model_netplay_init(LauncherModel* m, const TrovikLauncherCConfig* config);

// Online play: launcher_model_can_launch, launcher_model_netplay_disc_ok
// (launcher_media.h) and launcher_model_netplay_room_max_players
// (launcher_device_options.h).

// Fixed name tables.
extern const char* const kButtonNames[12];
extern const char* const kHotkeyNames[18];
extern const char* const kViewNames[8];
const char* launcher_button_name(int index);
const char* launcher_hotkey_name(int index);
const char* launcher_view_name(int index);

// Display settings.
void launcher_model_cycle_scale(LauncherModel* m);
void launcher_model_set_scale(LauncherModel* m, int scale);
const char* launcher_model_scale_label(const LauncherModel* m);
void launcher_model_toggle_filter(LauncherModel* m);
void launcher_model_cycle_scaling_filter(LauncherModel* m);
const char* launcher_model_scaling_filter_label(const LauncherModel* m);
void launcher_model_toggle_affine_filter(LauncherModel* m);
void launcher_model_toggle_frame_blend(LauncherModel* m);
void launcher_model_set_run_ahead(LauncherModel* m, int frames);
void launcher_model_toggle_widescreen(LauncherModel* m);
void launcher_model_toggle_adaptive_view(LauncherModel* m);
void launcher_model_cycle_view_mode(LauncherModel* m);
const char* launcher_model_view_mode_label(const LauncherModel* m);
void launcher_model_cycle_display_layout(LauncherModel* m);
const char* launcher_model_display_layout_label(const LauncherModel* m);
int launcher_model_ws_cells_delta(LauncherModel* m, int delta);
const char* launcher_model_ws_cells_label(const LauncherModel* m);
int launcher_model_aspect_offered(const LauncherModel* m, int type);
void launcher_model_cycle_aspect(LauncherModel* m);
const char* launcher_model_aspect_label(const LauncherModel* m);
void launcher_model_cycle_window_size(LauncherModel* m);
const char* launcher_model_window_size_label(const LauncherModel* m);
void launcher_model_cycle_supersampling(LauncherModel* m);
const char* launcher_model_supersampling_label(const LauncherModel* m);
void launcher_model_cycle_aa(LauncherModel* m);
const char* launcher_model_aa_label(const LauncherModel* m);
void launcher_model_toggle_texture_filter(LauncherModel* m);
const char* launcher_model_texture_filter_label(const LauncherModel* m);
void launcher_model_cycle_fmv_filter(LauncherModel* m);
const char* launcher_model_fmv_filter_label(const LauncherModel* m);
int launcher_model_set_shader_path(LauncherModel* m, const char* path);
void launcher_model_clear_shader_path(LauncherModel* m);
int launcher_model_toggle_geometry_correction(LauncherModel* m);
void launcher_model_toggle_perspective_texturing(LauncherModel* m);
int launcher_model_geometry_correction_inert(const LauncherModel* m);
int launcher_model_cycle_screen_kind(LauncherModel* m);
const char* launcher_model_screen_kind_label(const LauncherModel* m);
void launcher_model_toggle_scanlines(LauncherModel* m);
void launcher_model_set_scanline_strength_pct(LauncherModel* m, int percent);
int launcher_model_scanline_strength_pct(const LauncherModel* m);
int launcher_model_toggle_frame_interp(LauncherModel* m);
void launcher_model_cycle_interp_fps(LauncherModel* m);
const char* launcher_model_interp_fps_label(const LauncherModel* m);
void launcher_model_cycle_vsync(LauncherModel* m);
void launcher_model_set_vsync(LauncherModel* m, int mode);
const char* launcher_model_vsync_label(const LauncherModel* m);
void launcher_model_toggle_vsync(LauncherModel* m);
int launcher_model_cycle_fullscreen(LauncherModel* m);
const char* launcher_model_fullscreen_label(const LauncherModel* m);
void launcher_model_set_fullscreen(LauncherModel* m, int mode);
int launcher_model_toggle_fullscreen(LauncherModel* m);

// Renderer, internal resolution and quality presets.
void launcher_model_toggle_renderer(LauncherModel* m);
int launcher_model_renderer_count(const LauncherModel* m);
int launcher_model_renderer_offered(const LauncherModel* m);
const char* launcher_model_renderer_id(const LauncherModel* m);
void launcher_model_set_renderer_id(LauncherModel* m, const char* id);
const char* launcher_model_renderer_note(const LauncherModel* m);
const char* launcher_model_renderer_label_at(const LauncherModel* m, int index);
const char* launcher_model_renderer_label(const LauncherModel* m);
void launcher_model_set_renderer(LauncherModel* m, int index);
void launcher_model_apply_renderer_settings(LauncherModel* m);
int launcher_model_render_pipeline_offered(const LauncherModel* m);
int launcher_model_render_pipeline_children_enabled(const LauncherModel* m);
int launcher_model_quality_offered(const LauncherModel* m);
const char* launcher_model_quality_label(int preset);
void launcher_model_quality_select(LauncherModel* m, int preset);
void launcher_model_quality_redetect(LauncherModel* m);
void launcher_model_quality_track(LauncherModel* m);
int launcher_model_internal_resolution_offered(const LauncherModel* m);
int launcher_model_internal_resolution_count(const LauncherModel* m);
const char* launcher_model_internal_resolution_label_at(const LauncherModel* m, int index);
int launcher_model_internal_resolution_index(const LauncherModel* m);
const char* launcher_model_internal_resolution_label(const LauncherModel* m);
void launcher_model_set_internal_resolution(LauncherModel* m, int index);
const char* launcher_model_internal_resolution_note(const LauncherModel* m);
void launcher_model_apply_internal_resolution_settings(LauncherModel* m);

// Audio and play.
void launcher_model_cycle_freq(LauncherModel* m);
const char* launcher_model_freq_label(const LauncherModel* m);
void launcher_model_volume_delta(LauncherModel* m, int delta);
void launcher_model_toggle_spu_hq(LauncherModel* m);
void launcher_model_toggle_rewind_enabled(LauncherModel* m);
void launcher_model_cycle_rewind_depth(LauncherModel* m);
const char* launcher_model_rewind_depth_label(const LauncherModel* m);
void launcher_model_cycle_rewind_interval(LauncherModel* m);
const char* launcher_model_rewind_interval_label(const LauncherModel* m);
int launcher_model_toggle_skip_fmv(LauncherModel* m);
int launcher_model_toggle_turbo_loads(LauncherModel* m);
void launcher_model_cycle_language(LauncherModel* m);
const char* launcher_model_language_label(const LauncherModel* m);
int launcher_model_cycle_deadzone_pct(LauncherModel* m);
const char* launcher_model_deadzone_pct_label(const LauncherModel* m);

// Views and defaults.
const char* launcher_model_player_src_label(const LauncherModel* m, int player);
void launcher_model_set_view(LauncherModel* m, int view);
void launcher_model_open_config(LauncherModel* m, int player);
int launcher_model_can_restore_defaults(const LauncherModel* m);
void launcher_model_request_restore_defaults(LauncherModel* m);
void launcher_model_restore_defaults(LauncherModel* m);
void launcher_model_cancel_restore_defaults(LauncherModel* m);

// Cartridge image selection and verification.
void launcher_model_set_rom(LauncherModel* m, const char* path);
// An image the player picked (Browse, the built-in browser): selected as by
// launcher_model_set_rom, and PLAY is where the keyboard goes next.
void launcher_model_pick_rom(LauncherModel* m, const char* path);
const char* launcher_model_rom_path(const LauncherModel* m);
const char* launcher_model_effective_rom_path(const LauncherModel* m);
int launcher_model_rom_verified(const LauncherModel* m);
void lm_persist_cart_rom(const LauncherModel* m);
// The image a sidecar (rom.cfg) names, when it opens; one it names that does
// not open is said into gone (when given): "rom.cfg names <path>, which
// cannot be read (<why>)".
bool lm_try_cached_rom_name(const char* name, char out[1024], std::string* gone = nullptr);
bool lm_same_cache_name(const char* a, const char* b);
bool lm_cache_candidate_path(const char* dir, const char* name, char* buf, size_t size);
void lm_write_sidecar_in_dir(const char* dir, const char* name, const char* value);
bool lm_read_whole_file(const char* path, uint8_t** out, size_t* out_size);
int lm_path_stem(const char* path, char out[128]);
// True when every byte reached dst.
bool lm_copy_file(const char* src, const char* dst);
// The folder holding the running executable ("" when unknown).
const char* lm_executable_dir();
// Puts another folder in the executable's place (tests); null restores it.
void lm_set_executable_dir(const char* dir);

// Input sources and bind capture.
void launcher_model_set_source(LauncherModel* m, int player, int kind, int device, const char* name, const char* guid);
int launcher_model_cycle_player_src(LauncherModel* m, int player);
void launcher_model_set_pad_mode(LauncherModel* m, int player, int mode);
int launcher_model_active_button_count(const LauncherModel* m, int player);
// Players the screens show: the player count, 1..8, but two on a
// PlayStation without the multitap.
int launcher_model_visible_player_count(const LauncherModel* m);
void launcher_model_set_deadzone(LauncherModel* m, int player, int value);
int launcher_model_deadzone_delta(LauncherModel* m, int player, int delta);
void launcher_model_set_mouse_source(LauncherModel* m, int on);
void launcher_model_set_mouse_sensitivity(LauncherModel* m, float value);
void launcher_model_toggle_mouse_invert_x(LauncherModel* m);
void launcher_model_toggle_mouse_invert_y(LauncherModel* m);
void launcher_model_set_mouse_bind(LauncherModel* m, int button, int value);
void launcher_model_set_gyro_sensitivity(LauncherModel* m, float value);
void launcher_model_request_skip_toggle(LauncherModel* m);
void launcher_model_skip_confirm(LauncherModel* m);
void launcher_model_skip_cancel(LauncherModel* m);
int launcher_model_begin_capture(LauncherModel* m, int button);
int launcher_model_begin_capture_slot(LauncherModel* m, int button, int slot);
int launcher_model_begin_pad_capture(LauncherModel* m, int button);
void launcher_model_begin_map_all(LauncherModel* m);
void launcher_model_map_all_advance(LauncherModel* m);
void launcher_model_begin_assist_capture(LauncherModel* m, int binding, int pad);
void launcher_model_set_captured_key(LauncherModel* m, int key);
void launcher_model_set_captured_pad(LauncherModel* m, int value);
// 64-bit: 1000 + 2^31 does not fit an int.
int64_t launcher_model_assist_pad_button_capture_binding(const LauncherModel* m, int binding, int button);
void launcher_model_reset_player_bindings(LauncherModel* m, int player);
void launcher_model_reset_assist_bindings(LauncherModel* m);
void launcher_model_cancel_capture(LauncherModel* m);
void launcher_model_begin_hk_capture(LauncherModel* m, int hotkey);
void launcher_model_cancel_hk_capture(LauncherModel* m);
void launcher_model_begin_camera_capture(LauncherModel* m, int key);
void launcher_model_cancel_camera_capture(LauncherModel* m);
const char* launcher_model_relay_error_text(const char* code, int guest_unreachable);
