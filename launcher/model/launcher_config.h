// The title's launcher descriptor and the game settings record the launcher
// edits. The host fills both; the launcher model copies the descriptor's
// offers once and edits a working copy of the settings.
#pragma once

#include <cstdint>

namespace RERIReriru {
struct TrovikLauncherCModProvider;
}

// The record a title's online-play code fills when it settles a match; only
// the first three fields are the launcher's business.
struct TrovikLauncherCMatch {
  int32_t ready;       // non-zero when a match is ready
  int32_t local_slot;  // this player's seat
  uint32_t session;
  uint8_t opaque[244];
};

// A title's online-play operations (launcher/model/netplay_table.h).
struct TrovikLauncherCNetplayCallbacks;

// The title's options on the launcher's Game page: settings-menu items and
// the operations that read and change them (either may be null).
struct TrovikRuntimeUiItem;
struct TrovikLauncherCGameOptions {
  void* user;
  int (*get_value)(void* user, const TrovikRuntimeUiItem* item, int32_t* value);
  int (*set_value)(void* user, const TrovikRuntimeUiItem* item, int32_t value);
  int (*run_action)(void* user, const TrovikRuntimeUiItem* item);
};

#include "launcher/model/launcher_media_types.h"

struct TrovikLauncherCSettings {
  // Display.
  int32_t output_method;  // OutputMethod 0..2
  int32_t window_scale;   // WindowScale 1..10, 0 the game picks
  int32_t fullscreen;     // 0 off, 1 borderless, 2 exclusive
  int32_t ignore_aspect_ratio;
  int32_t linear_filtering;
  int32_t widescreen_fixed;  // fixed 16:9
  int32_t display_aspect;    // DisplayAspect
  int32_t window_width;      // window width preset
  int32_t renderer_index;
  char renderer[64];  // Renderer id
  char shader[512];   // Shader path
  int32_t vsync;      // 1 on, 2 off, 3 adaptive
  int32_t frame_blend;
  int32_t sharp_fractional;
  int32_t affine_filter;
  int32_t adaptive_view;
  int32_t ws_cells;
  int32_t display_layout;
  int32_t screen_kind;
  int32_t scanlines;
  int32_t scanline_strength;
  int32_t fmv_filter;
  int32_t supersampling;
  int32_t antialiasing;
  int32_t texture_filter;
  int32_t geometry_correction;
  int32_t perspective_texturing;
  int32_t frame_interp;
  int32_t interp_fps;
  int32_t pipeline_enable;
  int32_t pipeline_opts[4];
  int32_t internal_resolution;
  int32_t dynamic_resolution;      // steps down when frames run late
  int32_t dynamic_resolution_min;  // lowest height it steps to: 1 native, 720, 1080, 1440
  int32_t quality_current;
  int32_t quality_last;
  // Audio.
  int32_t audio_freq;  // AudioFreq
  int32_t volume;      // Volume 0..100
  int32_t spu_hq;
  // Play.
  int32_t run_ahead;  // RunAhead 0..4
  int32_t rewind_enabled;
  int32_t rewind_depth;     // Rewind Depth
  int32_t rewind_interval;  // Rewind Interval
  int32_t skip_fmv;
  int32_t turbo_loads;
  int32_t language;
  int32_t skip_launcher;  // SkipLauncher
  int32_t disc_number;    // stored disc, 1-based; 0 none
  int32_t online_view;
  int32_t netplay_players;
  char player_name[64];
  int32_t memcard_enabled[2];
  // ROM patch.
  int32_t rom_patch_enabled;
  char rom_patch_path[512];
  char rom_patch_source[512];
  char rom_patch_sha1[41];
  char rom_patch_crc32[9];
  // Media and devices.
  char bios_path[512];  // empty = the built-in replacement
  int32_t msu1_enabled;  // Msu1Enabled
  char msu1_dir[512];    // Msu1Dir
  char audio_device[128];  // empty = system default
  char memcard_path[2][512];
  int32_t multitap;
  int32_t multitap_analog;
  int32_t virtual_stylus;  // 0 or more on, negative off
  char tpak_rom[4][512];
  char tpak_save[4][512];
  int32_t tpak_state[4];  // positive on, negative off, 0 = on with an image
  char solar_zip[16];
  char solar_country[8];
  int32_t solar_source;  // 0 live, 1 manual
  int32_t solar_manual_step;  // 0..8
  int32_t solar_full_sun;     // 300..1200
  int32_t integer_scale;
  int32_t hdpack_enabled;
  char hdpack_dir[512];
  int32_t zapper_mouse_pending;  // +1 on, -1 off, 0 unchanged
  int32_t zapper_crosshair_pending;
  // Controls, per player.
  int32_t source[8];  // SourceP1..: 0 none, 1 keyboard, 2 gamepad
  int32_t deadzone[8];
  int32_t pad_mode[8];
  char pad_guid[8][40];  // GuidP1..
  int32_t pad_device_slot[8];
  int32_t mouse_source;
  float mouse_sensitivity;
  int32_t mouse_invert_x;
  int32_t mouse_invert_y;
  int32_t mouse_bind[3];
  float gyro_sensitivity;
  int32_t key_binds[8][24];
  int32_t pad_binds[8][24];
  int32_t assist_keys[8];
  int32_t assist_pads[8];
  int32_t assist_enabled;      // the title's assist mode
  int32_t fast_forward_speed;  // target speed while fast-forward runs
  // Sound rows of config.ini (MSU-1 rows with the devices above).
  int32_t audio_enabled;  // EnableAudio
  // Filled by an online-play hand-off, zeroed when the launcher quits.
  TrovikLauncherCMatch match;
};

struct TrovikLauncherCConfig {
  const char* title;
  const char* subtitle;
  uint32_t expected_crc32;
  int32_t crc32_expected;
  const uint8_t (*expected_sha256)[32];
  uint64_t sha256_count;
  const char* const* expected_sha1;  // 40-character hexadecimal texts
  uint64_t sha1_count;
  int32_t widescreen_offered;
  int32_t max_players;  // 0 = 2
  int32_t msu1_offered;
  const char* msu1_patch_path;
  const char* sram_path;
  const char* console_label;
  int32_t pad_modes_offered;
  int32_t pad_modes_per_player;
  int32_t pad_mode_default;
  int32_t aspect_mask;  // bit 1 16:9, bit 2 21:9
  int32_t window_size_offered;
  int32_t renderer_offered;
  int32_t internal_res_offered;
  int32_t texture_filter_offered;
  int32_t screen_kind_offered;
  int32_t fmv_filter_offered;
  int32_t frame_interp_offered;
  int32_t scanlines_offered;
  int32_t rewind_offered;
  int32_t vsync_offered;
  int32_t deadzone_offered;
  int32_t adaptive_view_offered;
  int32_t scaling_filter_offered;
  int32_t affine_filter_offered;
  int32_t frame_blend_offered;
  int32_t run_ahead_offered;
  int32_t shader_offered;
  int32_t pipeline_offered;
  int32_t rom_patch_offered;
  int32_t mouse_source_offered;
  int32_t gyro_offered;
  int32_t binds_in_settings;
  int32_t bios_offered;
  const char* media_noun;
  const char* const* languages;
  int32_t language_count;
  const char* const* aspect_labels;
  int32_t aspect_count;
  const char* const* display_layouts;
  int32_t layout_count;
  const char* const* renderer_labels;
  const char* const* renderer_ids;
  int32_t renderer_count;
  const char* renderer_note;
  const char* const* internal_res_labels;
  const int32_t* internal_res_values;
  int32_t internal_res_count;
  const char* internal_res_note;
  int32_t quality_mask;
  void (*quality_apply)(void* user, int preset, TrovikLauncherCSettings* settings);
  int (*quality_detect)(void* user);
  void* quality_user;
  const char* rom_cache_name;
  const char* const* game_patterns;
  int32_t game_pattern_count;
  const char* game_filter_desc;
  const char* const* bios_patterns;
  int32_t bios_pattern_count;
  int32_t setup_wizard;
  const TrovikLauncherCSettings* defaults;
  const int32_t* assist_default_keys;  // 8 entries, or null
  const int32_t* assist_default_pads;  // 8 entries, or null
  int32_t assist_count;
  int32_t assist_pad_player;  // 1-based; outside 1..count none
  int32_t netplay_min_players;
  int32_t netplay_max_players;
  int32_t display_aspect_offered;
  // Rows of other consoles' renderers and sound processors; the supersampling
  // row follows internal_res_offered when no resolution list is given.
  int32_t antialiasing_offered;
  int32_t perspective_offered;  // perspective-correct textures
  int32_t skip_fmv_offered;
  int32_t dynamic_resolution_offered;
  int32_t spu_hq_offered;  // high-quality sound processor
  const char* const* audio_devices;  // output devices the player may pick
  int32_t audio_device_count;
  // Launcher entry and shell. config.ini (null or empty: "config.ini") and
  // the bind file (may be null) must outlive the launcher window.
  const char* theme_id;     // palette preset; null gives the default
  const char* config_path;  // config.ini; null or empty: "config.ini"
  const char* binds_path;   // the game's keybinds.ini; null: the one in the working folder
  const char* icon_path;
  int32_t in_game;  // opened from the running game
  // Non-zero once the program was asked to stop (a termination signal): the
  // window then closes as if the player had closed it. May be null.
  int (*stop_requested)(void);
  // Keys drive player 1 while no pad serves that seat, whatever its source
  // says; the player card then says the keyboard plays.
  int32_t keys_stand_in_for_pad1;
  const TrovikLauncherCNetplayCallbacks* netplay;
  const RERIReriru::TrovikLauncherCModProvider* mod_provider;
  const char* box_art_path;
  const char* about_text;
  const char* about_image;  // picture under assets/img
  const char* about_url;
  const char* about_label;
  const char* credits_text;
  const TrovikRuntimeUiItem* game_items;  // the title's option items (contiguous)
  int32_t game_item_count;                // above 0 offers the Game page
  const TrovikLauncherCGameOptions* game_options;
  const char* region_label;  // shown on the game panel, e.g. "(USA)"
  const char* aspect_label;  // the aspect row's label and help, with aspect_labels
  const char* aspect_help;
  int32_t ingame_launcher_offered;  // the title opens the launcher from the running game
  // Called after the launcher closed, with 0 after a launch (titles that
  // prepare something around the launcher; none here).
  void (*after_close)(int32_t result);
  // Asked when PLAY is pressed, before the window closes: 0 refuses, with
  // the cause for the player in why (shown in the footer), and the launcher
  // stays open. Null: PLAY always launches.
  int32_t (*play_check)(void* user, const char* image_path, char* why, uint32_t size);
  void* play_check_user;
  // What start-up turned off for this run and why (a mod package whose
  // manifest cannot be read), for the footer while no refusal stands; null:
  // nothing.
  const char* start_note;
  // The title also plays an image whose digests it does not recognise (this
  // one on the interpreter, with its own saves): PLAY stays offered.
  int32_t unrecognized_media_plays;
  int32_t assist_tools_offered;

  // Discs, BIOS and setup sidecars.
  const DiscSetEntry* disc_set;
  int32_t disc_count;
  const char* bios_required_name;  // firmware with no built-in replacement
  LauncherBiosVerifyUserFn bios_verify_user;
  void* bios_verify_user_data;
  LauncherBiosVerifyFn bios_verify;
  LauncherDiscCompanionFn disc_companion;
  LauncherSetupPathsFn setup_paths;
  LauncherSetupDiscsFn setup_discs;
  void* setup_user;
  int32_t sidecars_by_callback_only;
  // Dev-setup group: background jobs and the first-run setup window.
  int32_t setup_force_open;
  int32_t setup_needs_prepared_media;
  int32_t toolchain_step_offered;
  int32_t rebuild_after_prepare;
  int32_t relaunch_after_build;
  LauncherToolchainPresentFn toolchain_present;
  LauncherJobToolchainFn toolchain_ensure;
  LauncherJobImageFn prepare_disc_progress;
  LauncherJobImagePlainFn prepare_disc;
  LauncherJobImageFn rebuild;
  LauncherJobImageFn pgo_optimize;
  LauncherJobImageFn fmv_timing_optimize;
  LauncherJobBiosFn bios_prepare;
  const char* prepare_status_text;
  const char* disc_ready_text;
  const char* rebuild_status_text;
  const char* rebuild_done_text;
  const char* pgo_status_text;
  const char* pgo_done_text;
  const char* fmv_timing_status_text;
  const char* fmv_timing_done_text;
  const char* bios_prepare_title;
  const char* bios_prepare_note;
  const char* bios_prepare_button;
  const char* bios_prepare_status_text;
  const char* bios_ready_text;
  // The source-tree rebuild host's step: its texts, the root shown (and
  // confirmed) before the first generate, the update check and the cancel.
  LauncherToolchainUpdateFn toolchain_update_check;
  LauncherJobCancelFn job_cancel;
  const char* setup_step_title;
  const char* setup_step_text;
  const char* setup_button_label;
  const char* setup_project_root;
  int32_t setup_requires_verified_media;
  // Devices and saves.
  uint32_t sram_size;  // battery-RAM bytes of the cartridge; 0 = unknown
  // The battery-RAM file of the image selected (an empty path: none is), by
  // the rule the game uses to choose its saves folder (another image keeps
  // saves of its own), and the image's battery-RAM bytes; 0 when the image
  // cannot be read. Null: sram_path whatever the image.
  int32_t (*sram_file_for)(const char* image_path, char* out, uint32_t size, uint32_t* sram_bytes);
  // What the row says beside that file where the player would look for the
  // image's saves in vain (a damaged record sends them elsewhere): 1 with the
  // words in out, 0 for none. Null: nothing.
  int32_t (*sram_note_for)(const char* image_path, char* out, uint32_t size);
  // The row's Import and Clear of that file for the image selected, by the
  // same rule: the import carries the image's record as the game's own
  // writes do. 1 done, 0 refused. Null: sram_path is imported or cleared.
  int32_t (*sram_import_for)(const char* image_path, const char* from);
  int32_t (*sram_clear_for)(const char* image_path);
  const char* password_text_path;
  const char* password_save_path;
  int32_t password_save_size;  // 0 or less = 2048
  int32_t password_record_offset;
  int32_t solar_offered;
  int32_t integer_scale_offered;
  int32_t hdpack_offered;
  int32_t zapper_offered;
  int32_t virtual_stylus_offered;
  int32_t identity_offered;  // the dashboard's online-name panel
  const char* identity_note;  // shown under the player name (null: none)
  int32_t tpak_offered;      // Transfer Paks in the controller ports
  int32_t pak_port_limit;
  LauncherMemcardInspectFn memcard_inspect;
  LauncherTpakInspectFn tpak_inspect;
  // Patches.
  const char* rom_patch_cache_dir;
  const char* rom_patch_expected_sha1;  // lowercase hex; null or empty = any
  // Online play and mods: this title offers neither (the table and the
  // provider are the shell's fields above).
  int32_t netplay_offered;
  const char* const* netplay_view_labels;
  int32_t netplay_view_count;
  // Told when the online views open (1) and when the launcher returns to the
  // dashboard (0).
  void (*online_panel)(void* user, int32_t open);
  void* online_panel_user;
  // Open the lobby list at start (a match or room arranged before the launcher).
  int32_t netplay_open_on_start;
  const char* netplay_lobby_name;
  // Assist tools: shortcut action names (assist_count of them), the mode's
  // description and the fast-forward speed range (minimum below 1: 2).
  const char* const* assist_action_names;
  const char* assist_description;
  int32_t fast_forward_min;
  int32_t fast_forward_max;
};
