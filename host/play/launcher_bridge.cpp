#include "host/play/launcher_bridge.h"

#include <cstdio>
#include <cstring>

#include "host/base/host_contract.h"
#include "host/audio/host_audio.h"
#include "host/config/host_commands.h"
#include "host/base/host_globals.h"
#include "host/base/host_platform_posix.h"
#include "host/config/keybinds.h"
#include "host/base/rom_image_verify.h"
#include "host/config/qvr_config.h"
#include "host/video/renderer.h"
#include "launcher/model/launcher_config.h"
#include "launcher/model/system_profile.h"
#include "launcher/menu/trovik_runtime_ui.h"
#include "mods/mod_provider.h"

namespace {

char s_region_label[64];
char s_shader[512];
const uint8_t (*s_sha256)[32] = nullptr;

const char* const kAspectChoices[3] = {"4:3 (CRT)", "8:7 (Square pixels)", "1:1 (Square frame)"};

int32_t seats() { return g_game && g_game->players > 0 ? g_game->players : 1; }

int32_t player_source(int n) {
  if (ConfigHasPlayerSource(n)) return g_config.source_player[n];
  if (n == 0) {
    if (!g_config.enable_gamepad[0]) return 1;
    return seats() == 1 ? 1 : 2;
  }
  return g_config.enable_gamepad[n] ? 2 : 0;
}

// The title's own options on the launcher's Game page: its menu items as the
// launcher's records, each answered through the title's callbacks.
constexpr int kMaxGameItems = 64;
TrovikRuntimeUiItem s_game_items[kMaxGameItems];
const GameMenuItem* s_game_item_of[kMaxGameItems];
int s_game_item_count = 0;

const GameMenuItem* title_item(const TrovikRuntimeUiItem* it) {
  if (!it || it < s_game_items || it >= s_game_items + s_game_item_count) return nullptr;
  return s_game_item_of[it - s_game_items];
}
const GameMenuCallbacks* title_callbacks() { return g_game ? g_game->menu_callbacks : nullptr; }

int game_get(void*, const TrovikRuntimeUiItem* it, int32_t* value) {
  const GameMenuItem* t = title_item(it);
  const GameMenuCallbacks* cb = title_callbacks();
  return t && value && cb && cb->get_value ? cb->get_value(cb->user, t, value) : 0;
}
int game_set(void*, const TrovikRuntimeUiItem* it, int32_t value) {
  const GameMenuItem* t = title_item(it);
  const GameMenuCallbacks* cb = title_callbacks();
  return t && cb && cb->set_value ? cb->set_value(cb->user, t, value) : 0;
}
int game_action(void*, const TrovikRuntimeUiItem* it) {
  const GameMenuItem* t = title_item(it);
  const GameMenuCallbacks* cb = title_callbacks();
  return t && cb && cb->run_action ? cb->run_action(cb->user, t) : 0;
}
const TrovikLauncherCGameOptions kGameOptions = {nullptr, game_get, game_set, game_action};

void bridge_game_items(const GameHost* h, TrovikLauncherCConfig* c) {
  s_game_item_count = 0;
  if (!h || !h->menu_items || h->menu_item_count <= 0 || !h->menu_callbacks) return;
  int n = h->launcher_item_count > 0 ? h->launcher_item_count : h->menu_item_count;
  if (n > h->menu_item_count) n = h->menu_item_count;  // never past the title's table
  if (n > kMaxGameItems) n = kMaxGameItems;
  for (int i = 0; i < n; ++i) {
    const GameMenuItem& t = h->menu_items[i];
    TrovikRuntimeUiItem& o = s_game_items[i];
    o = TrovikRuntimeUiItem{};
    o.key = t.id;
    o.section = t.section;
    o.label = t.label;
    o.help = t.help;
    o.kind = t.kind == kMenuToggle ? TROVIK_UI_TOGGLE : t.kind == kMenuAction ? TROVIK_UI_ACTION : TROVIK_UI_READING;
    if (t.kind == kMenuToggle) o.max = o.step = 1;
    s_game_item_of[i] = &t;
  }
  s_game_item_count = n;
  c->game_items = s_game_items;
  c->game_item_count = n;
  c->game_options = &kGameOptions;
}

}  // namespace

int32_t launcher_bridge_vsync_to_launcher(int v) { return v == 0 ? 2 : v == 2 ? 3 : 1; }
uint8_t launcher_bridge_vsync_from_launcher(int32_t v) { return v == 2 ? 0 : v == 3 ? 2 : 1; }
int32_t launcher_bridge_deadzone_percent(int32_t units) { return (units * 100 + 16383) / 32767; }
int32_t launcher_bridge_deadzone_units(int32_t percent) { return (percent * 32767 + 50) / 100; }

void BuildLauncherConfig(TrovikLauncherCSettings* s, TrovikLauncherCConfig* c, const char* config_path, int in_game,
                         LauncherAutowireFn autowire) {
  const GameHost* h = g_game;
  std::memset(s, 0, sizeof *s);
  std::memset(c, 0, sizeof *c);
  const bool rewind = h && h->rewind;

  s->output_method = g_config.output_method;
  s->window_scale = g_config.window_scale;  // 0: the game picks it
  s->fullscreen = g_config.fullscreen;
  s->ignore_aspect_ratio = g_config.ignore_aspect_ratio;
  s->linear_filtering = g_config.linear_filtering;
  s->audio_enabled = g_config.enable_audio;
  s->audio_freq = g_config.audio_freq;
  s->volume = g_config.volume;
  const int32_t dz = launcher_bridge_deadzone_percent(g_config.gamepad_deadzone);
  for (int n = 0; n < 8; ++n) {
    s->source[n] = player_source(n);
    s->deadzone[n] = dz;
  }
  s->skip_launcher = g_config.skip_launcher;
  s->msu1_enabled = 0;
  s->display_aspect = g_config.display_aspect > 2 ? 0 : g_config.display_aspect;
  s->renderer_index = RendererChoice();
  if (s->renderer_index >= 0 && s->renderer_index < g_renderer_count)
    std::snprintf(s->renderer, sizeof s->renderer, "%s", g_renderer_id[s->renderer_index]);
  s->integer_scale = g_config.integer_scale;
  if (rewind) {
    s->rewind_depth = g_config.rewind_depth;
    s->rewind_interval = g_config.rewind_interval;
    s->rewind_enabled = g_config.rewind_enabled;
  }
  if (g_config.shader) std::snprintf(s->shader, sizeof s->shader, "%s", g_config.shader);
  s->vsync = launcher_bridge_vsync_to_launcher(g_config.vsync);
  s->frame_blend = g_config.frame_blend;
  s->run_ahead = g_config.run_ahead;

  c->title = h ? h->display_name : nullptr;
  s_region_label[0] = 0;
  if (h && h->region && h->region[0]) std::snprintf(s_region_label, sizeof s_region_label, "(%s)", h->region);
  c->subtitle = s_region_label[0] ? s_region_label : nullptr;
  c->region_label = c->subtitle;
  // The SHA-256 alone says "verified", as it does for the host and the mods;
  // any other image plays too (on the interpreter, with its own saves).
  c->expected_crc32 = g_rom_crc32;
  c->crc32_expected = 0;
  c->unrecognized_media_plays = g_rom_identity_ok;
  s_sha256 = reinterpret_cast<const uint8_t(*)[32]>(g_rom_sha256);
  c->expected_sha256 = g_rom_identity_ok ? s_sha256 : nullptr;
  c->sha256_count = g_rom_identity_ok ? 1 : 0;
  if (h && h->launcher_list) {
    c->expected_sha1 = static_cast<const char* const*>(h->launcher_list);
    c->sha1_count = (uint64_t)(h->launcher_list_count > 0 ? h->launcher_list_count : 0);
  }
  c->widescreen_offered = h ? h->launcher_word_a : 0;
  c->max_players = seats();
  c->msu1_offered = h ? h->launcher_word_b : 0;
  c->sram_path = (h && !in_game) ? h->default_sram_path : nullptr;
  c->console_label = kSnesConsoleLabel;
  // One rom.cfg for the launcher and the host, in a read-only install too.
  static char rom_cache[1024];
  rerireriru_rom_cache_file(rom_cache, sizeof rom_cache);
  c->rom_cache_name = rom_cache;
  c->config_path = config_path;
  // The game's own keybinds.ini, also before the host first reads it.
  static char binds[512];
  if (keybinds_locate(g_active_config_file, g_program_path, binds, sizeof binds)) c->binds_path = binds;
  c->renderer_offered = 1;
  c->media_noun = "ROM";
  if (h && h->aspect_choices && h->aspect_choice_count > 0) {
    c->aspect_labels = static_cast<const char* const*>(h->aspect_choices);
    c->aspect_count = h->aspect_choice_count;
    c->aspect_label = h->aspect_label && h->aspect_label[0] ? h->aspect_label : "Aspect ratio";
    c->aspect_help = h->aspect_help;
  } else if (h && h->aspect_setting) {
    c->aspect_labels = kAspectChoices;
    c->aspect_count = 3;
    c->display_aspect_offered = 1;
    c->aspect_label = "Display aspect";
    c->aspect_help =
        "4:3 recreates a traditional TV. 8:7 uses square pixels. 1:1 presents the native picture in a square. Also "
        "controls pixel proportions in adaptive widescreen.";
  }
  if (g_renderer_count == 0) renderer_list_build(nullptr, 0);
  c->renderer_labels = g_renderer_label_ptr;
  static const char* ids[kRendererMaxEntries];
  for (int i = 0; i < g_renderer_count; ++i) ids[i] = g_renderer_id[i];
  c->renderer_ids = ids;
  c->renderer_count = g_renderer_count;
  c->integer_scale_offered = 1;
  const void* provider = h && h->mod_provider_hook ? h->mod_provider_hook() : nullptr;
  if (!provider && g_mods_ready) provider = snes_mod_runtime_launcher_provider_c();
  c->mod_provider = static_cast<const RERIReriru::TrovikLauncherCModProvider*>(provider);
  c->rewind_offered = rewind;
  c->vsync_offered = 1;
  c->shader_offered = h ? h->text_setting : 0;
  c->frame_blend_offered = 1;
  c->run_ahead_offered = 1;
  c->deadzone_offered = 1;
  c->in_game = in_game ? 1 : 0;
  c->stop_requested = host_platform_stop_signal;
  c->keys_stand_in_for_pad1 = 1;  // the main loop's keyboard rule for player 1
  c->ingame_launcher_offered = h ? h->ingame_launcher != 0 : 0;
  bridge_game_items(h, c);
  if (h) {
    c->about_text = h->about_text;
    c->about_image = h->about_picture;
    c->about_url = h->tip_url;
    c->about_label = h->tip_label;
  }
  if (!in_game && autowire) autowire(c, h ? h->display_name : nullptr);
  if (h && h->launcher_hook) h->launcher_hook(c);
}

namespace {

template <typename T>
bool differs(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) != 0;
}

}  // namespace

void ApplyLauncherSettings(const TrovikLauncherCSettings* s, const char* config_path,
                           const TrovikLauncherCSettings* built) {
  const GameHost* h = g_game;
  // Only what the player changed: a field as the host handed it keeps the
  // value config.ini gave, which the record may hold only roughly (a volume
  // of 200, a window scale the game picks, a dead zone in axis units).
  auto changed = [built](const auto& now, const auto& then) { return !built || differs(now, then); };
  const TrovikLauncherCSettings& b = built ? *built : *s;
  const bool renderer = changed(s->output_method, b.output_method) || changed(s->renderer_index, b.renderer_index) ||
                        changed(s->renderer, b.renderer);
  // The launcher shows the running renderer; one the player picks there is
  // theirs, and config.ini then records it.
  if (renderer && (s->output_method != g_config.output_method || s->renderer_index != RendererChoice()))
    ConfigRendererChosen();
  if (renderer) g_config.output_method = (uint8_t)s->output_method;
  if (changed(s->window_scale, b.window_scale)) g_config.window_scale = (uint8_t)s->window_scale;
  if (changed(s->fullscreen, b.fullscreen)) g_config.fullscreen = (uint8_t)s->fullscreen;
  if (changed(s->ignore_aspect_ratio, b.ignore_aspect_ratio)) g_config.ignore_aspect_ratio = s->ignore_aspect_ratio != 0;
  if (changed(s->linear_filtering, b.linear_filtering)) g_config.linear_filtering = s->linear_filtering != 0;
  if (changed(s->audio_enabled, b.audio_enabled)) g_config.enable_audio = s->audio_enabled != 0;
  if (changed(s->audio_freq, b.audio_freq)) g_config.audio_freq = (uint16_t)s->audio_freq;
  if (changed(s->volume, b.volume)) g_config.volume = s->volume < 0 ? 0 : s->volume > 100 ? 100 : s->volume;
  g_sdl_audio_mixer_volume = host_audio_gain(g_config.volume);
  const int pads = seats() > 8 ? 8 : seats();
  if (changed(s->source[0], b.source[0])) {
    g_config.source_player[0] = s->source[0];
    g_config.enable_gamepad[0] = s->source[0] == 2 || (seats() == 1 && s->source[0] != 0);
  }
  for (int n = 1; n < 8; ++n) {
    if (n >= 2 && n >= pads) break;
    if (!changed(s->source[n], b.source[n])) continue;
    g_config.source_player[n] = s->source[n];
    g_config.enable_gamepad[n] = s->source[n] == 2;
  }
  // Whole percent loses detail: an untouched dead zone keeps its exact value.
  if (changed(s->deadzone[0], b.deadzone[0]) &&
      s->deadzone[0] != launcher_bridge_deadzone_percent(g_config.gamepad_deadzone))
    g_config.gamepad_deadzone = launcher_bridge_deadzone_units(s->deadzone[0]);
  if (changed(s->skip_launcher, b.skip_launcher)) g_config.skip_launcher = s->skip_launcher != 0;
  if (h && h->aspect_setting && changed(s->display_aspect, b.display_aspect))
    g_config.display_aspect = (uint8_t)(s->display_aspect >= 3 ? 0 : s->display_aspect);
  if (renderer) RendererApply(s->renderer_index);
  if (changed(s->integer_scale, b.integer_scale)) g_config.integer_scale = s->integer_scale != 0;
  if (h && h->rewind) {
    if (s->rewind_depth > 0 && changed(s->rewind_depth, b.rewind_depth)) g_config.rewind_depth = s->rewind_depth;
    if (s->rewind_interval > 0 && changed(s->rewind_interval, b.rewind_interval))
      g_config.rewind_interval = s->rewind_interval;
    if (changed(s->rewind_enabled, b.rewind_enabled)) g_config.rewind_enabled = s->rewind_enabled != 0;
  }
  if (h && h->text_setting && changed(s->shader, b.shader)) {
    std::snprintf(s_shader, sizeof s_shader, "%s", s->shader);
    g_config.shader = s_shader[0] ? s_shader : nullptr;
  }
  if (changed(s->vsync, b.vsync)) g_config.vsync = launcher_bridge_vsync_from_launcher(s->vsync);
  if (changed(s->frame_blend, b.frame_blend)) g_config.frame_blend = s->frame_blend != 0;
  if (changed(s->run_ahead, b.run_ahead)) g_config.run_ahead = s->run_ahead;
  WriteConfigFile(config_path);
  ConfigReloadKeyMap(config_path);
  ConfigReloadGamepadMap(config_path);
}
