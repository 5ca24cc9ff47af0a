// The contract between a title and the desktop host: the host descriptor a
// title's main() hands to rerireriru_desktop_main. Text fields are
// NUL-terminated (null = absent); a null hook is not called; a zero flag means
// "not offered".
#pragma once

#include <cstdint>

struct GameInfo;
struct StateStream;

// A rectangle in window pixels: x, y, w, h.
struct HostRect {
  int32_t x, y, w, h;
};

// One settings-menu item and the menu's callbacks (the launcher core's menu
// model builds itself from these).
enum GameMenuItemKind : int32_t { kMenuToggle = 0, kMenuText = 1, kMenuImage = 2, kMenuAction = 3 };
struct GameMenuItem {
  const char* id;
  const char* section;
  const char* label;
  const char* help;
  int32_t kind;
  int32_t option_a, option_b;
  const void* picture;
};
// The picture of a kMenuImage item: its size and one line strip of `floats`
// numbers, (x, y) pairs in picture units.
struct GameMenuPicture {
  float width, height;
  const float* points;
  int32_t floats;
};
struct GameMenuCallbacks {
  void* user;
  int (*get_value)(void* user, const GameMenuItem* item, int32_t* out);
  int (*set_value)(void* user, const GameMenuItem* item, int32_t value);
  int (*run_action)(void* user, const GameMenuItem* item);
  // What the last set_value or run_action could not do, in the menu's
  // words ("Mute voice 1 NOT saved: kavo.ini is a folder"), for the menu to
  // show in place of "Saved" or "Done"; null or empty when it did all.
  const char* (*refusal)(void* user);
  void (*save_cb)(void* user);
  void* unused2;
  void* unused3;
};

// Per-frame figures the host hands the title after each frame.
struct GameFrameTiming {
  uint32_t frame;
  double seconds_since_loop_start;
  double seconds_this_frame;
  int32_t audio_rate;  // 0 without audio
};

using GameSpcPlayerFactoryFn = void* (*)();
using GameModProviderFn = const void* (*)();
using GameVoidFn = void (*)();
using GameImageLoadedFn = void (*)(const uint8_t* image, uint64_t size);
using GameFrameStatsFn = void (*)(const GameFrameTiming* timing);
using GameFramePredicateFn = int32_t (*)();
using GameFrameSizeFn = void (*)(int32_t drawable_w, int32_t drawable_h, int32_t* w, int32_t* h);
using GameBeforeDrawFn = void (*)(uint32_t frame);
using GameAfterDrawFn = void (*)(uint32_t* pixels, uint32_t frame);
using GamePresentFn = int32_t (*)(uint32_t* dst, int32_t pitch, const uint32_t* pixels, int32_t width,
                                  int32_t height, double weight);
using GameRateFn = double (*)(double hz);
using GameWindowSizeFn = int32_t (*)(int32_t frame_size);
using GameViewportFn = void (*)(int32_t frame_w, int32_t frame_h, int32_t out_w, int32_t out_h, HostRect* rect);
using GameLauncherHookFn = void (*)(void* launcher_config);

struct GameHost {
  const char* display_name;
  const char* window_title;
  const char* launcher_title;
  const char* region;
  const char* rom_filename;
  const char* rom_sha256;
  const char* rom_crc32;
  const char* image_id;
  const char* version;
  const char* env_prefix;
  const char* default_sram_path;
  const char* default_config_text;
  const GameInfo* game_info;
  int32_t players;
  int32_t launcher_word_a, launcher_word_b;
  double frame_rate;
  int32_t frame_width, frame_height;
  int32_t widescreen;
  int32_t state_menu_defaults;
  int32_t aspect_setting;
  int32_t text_setting;
  GameSpcPlayerFactoryFn spc_player_factory;
  GameModProviderFn mod_provider_hook;
  GameVoidFn settings_loader;
  GameImageLoadedFn image_loaded;
  GameVoidFn after_reset;
  GameVoidFn before_frame;
  GameFrameStatsFn frame_stats;
  GameFramePredicateFn frame_predicate;
  GameFrameSizeFn frame_size;
  GameBeforeDrawFn before_draw;
  GameAfterDrawFn after_draw;
  GamePresentFn present;
  GameRateFn rate_hook;
  GameWindowSizeFn window_width, window_height;
  GameViewportFn viewport;
  const void* aspect_choices;
  int32_t aspect_choice_count;
  const char* aspect_label;
  const char* aspect_help;
  const void* launcher_list;
  int32_t launcher_list_count;
  int32_t rewind;
  int32_t ingame_launcher;
  const GameMenuItem* menu_items;
  int32_t menu_item_count;
  int32_t launcher_item_count;
  const GameMenuCallbacks* menu_callbacks;
  const char* about_text;
  const char* about_picture;
  const char* tip_url;
  const char* tip_label;
  GameLauncherHookFn launcher_hook;
  GameVoidFn shutdown;
};

// The descriptor of the running title (set by the host at start-up; null in
// tests that build no host).
extern const GameHost* g_game;
