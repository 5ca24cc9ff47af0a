#include "host/play/runtime_menu.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/shown_text.h"
#include "host/audio/host_audio.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/base/host_platform_posix.h"
#include "host/base/host_report.h"
#include "host/base/host_switches.h"
#include "host/config/qvr_config.h"
#include "host/input/host_input.h"
#include "host/video/frame_present.h"
#include "host/video/picture_dumps.h"
#include "host/video/renderer.h"
#include "host/video/snes_runtime_menu_gl.h"
#include "launcher/model/system_profile.h"
#include "launcher/ui/runtime_ui_imgui.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/step/common_rtl.h"
#include "services/overlay/osd.h"

TrovikRuntimeUi* g_rtui = nullptr;
TrovikRuntimeUiItem g_rt_items[kRtMaxItems];
uint64_t g_rt_item_count = 0;
int32_t g_rt_state_slot = 1;
uint64_t g_rt_quit_armed = 0;

namespace {

constexpr uint64_t kStandardItems = 0x20FC33;
constexpr uint64_t kQuitConfirmMs = 2999;

uint64_t sdl_now() { return SDL_GetTicks(); }
uint64_t (*s_now)() = sdl_now;

// The title's items in the table, by table index (null for the host's own).
const GameMenuItem* s_title_of[kRtMaxItems];
// Line drawings of the title's pictures in the menu's stroke form.
TrovikRuntimeUiDrawing s_drawings[kRtMaxTitleItems];
std::vector<float> s_strokes[kRtMaxTitleItems];

struct HostItem {
  const char* key;
  const char* label;
  const char* help;
};
const HostItem kHostItems[kRtHostHintItems] = {
    {"snes.hint.menu", "Open this menu",
     "Esc on the keyboard. On a controller: the Guide / Home button, or Select + left stick click."},
    {"snes.hint.state", "Quick save and load", "Shift + F1 to F10 saves, F1 to F10 loads (ten slots)."},
    {"snes.hint.reset", "Reset", "Ctrl + R."},
    {"snes.hint.fullscreen", "Fullscreen", "Alt + Enter."},
    {"snes.hint.turbo", "Fast forward", "Hold Tab."},
    {"snes.hint.rewind", "Rewind", "F12 (controller: Select + right stick click)."},
    {"snes.hint.pause", "Pause", "Shift + P."},
};

bool is(const TrovikRuntimeUiItem* item, const char* key) { return item && item->key && !std::strcmp(item->key, key); }

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The title's item behind a menu item, or null.
const GameMenuItem* title_item(const TrovikRuntimeUiItem* item) {
  if (!item) return nullptr;
  for (uint64_t i = 0; i < g_rt_item_count; ++i) {
    const GameMenuItem* t = s_title_of[i];
    if (!t) continue;
    if (&g_rt_items[i] == item || (item->key && t->id && !std::strcmp(item->key, t->id))) return t;
  }
  return nullptr;
}

const GameMenuCallbacks* title_callbacks() { return g_game ? g_game->menu_callbacks : nullptr; }

// What the title's last change or action could not do, said in the
// menu's status line instead of "Saved" or "Done".
void say_title_refusal(const GameMenuCallbacks* cb) {
  const char* why = cb && cb->refusal ? cb->refusal(cb->user) : nullptr;
  if (why && why[0]) trovik_runtime_ui_set_status(g_rtui, text_shown(why).c_str());
}

// The setting of config.ini the last change was made to, for RtSave to
// write and name; null after a change config.ini does not hold (the
// title's options, which it keeps itself, and the state slot).
const char* s_changed_setting = nullptr;

void take_title_item(TrovikRuntimeUiItem* out, const GameMenuItem& t, int n) {
  *out = TrovikRuntimeUiItem{};
  out->key = t.id;
  out->section = t.section;
  out->label = t.label;
  out->help = t.help;
  switch (t.kind) {
    case kMenuToggle:
      out->kind = TROVIK_UI_TOGGLE;
      out->max = 1;
      out->step = 1;
      break;
    case kMenuText: out->kind = TROVIK_UI_READING; break;
    case kMenuImage: {
      out->kind = TROVIK_UI_DRAWING;
      const auto* pic = static_cast<const GameMenuPicture*>(t.picture);
      std::vector<float>& s = s_strokes[n];
      s.clear();
      if (pic && pic->points && pic->floats >= 4) {
        s.push_back((float)(pic->floats / 2));
        s.insert(s.end(), pic->points, pic->points + (pic->floats / 2) * 2);
      }
      s.push_back(0);
      s_drawings[n] = TrovikRuntimeUiDrawing{pic ? pic->width : 0, pic ? pic->height : 0, s.data()};
      out->drawing = &s_drawings[n];
      break;
    }
    default: out->kind = TROVIK_UI_ACTION; break;
  }
}

void build_items() {
  std::memset(s_title_of, 0, sizeof s_title_of);
  int n = 0;
  for (const HostItem& h : kHostItems) {
    TrovikRuntimeUiItem& it = g_rt_items[n++];
    it = TrovikRuntimeUiItem{};
    it.key = h.key;
    it.section = "Controls";
    it.label = h.label;
    it.help = h.help;
    it.kind = TROVIK_UI_ACTION;
  }
  const int title_count = g_game && g_game->menu_items ? g_game->menu_item_count : 0;
  for (int i = 0; i < title_count && i < kRtMaxTitleItems; ++i) {
    take_title_item(&g_rt_items[n], g_game->menu_items[i], i);
    s_title_of[n] = &g_game->menu_items[i];
    ++n;
  }
  TrovikRuntimeUiItem& quit = g_rt_items[n++];
  quit = TrovikRuntimeUiItem{};
  quit.key = "snes.quit";
  quit.section = "System";
  quit.label = "Close game";
  quit.help = "Closes the game window. Press twice to confirm.";
  quit.kind = TROVIK_UI_ACTION;
  g_rt_item_count = (uint64_t)n;
}

void feed_model(void*, int input, int repeat) { trovik_runtime_ui_handle_input(g_rtui, input, 1, repeat); }

void restore_audio() {
  AudioFlush();
  if (g_audio_stream) {
    if (g_paused) SDL_PauseAudioStreamDevice(g_audio_stream);
    else SDL_ResumeAudioStreamDevice(g_audio_stream);
  }
}

uint32_t held_bits() { return g_input_state | g_pad_buttons | g_gamepad[0].stick_dir; }

void write_dump(const char* path, const uint32_t* menu, int w, int h) {
  std::vector<uint32_t> out((size_t)w * h);
  const bool frozen = g_frozen_w > 0 && g_frozen_h > 0;
  host_rtmenu_composite(menu, w, h, frozen ? g_frozen_frame : nullptr, g_frozen_w, g_frozen_h, out.data());
  std::string why;
  if (ppm_write_file(path, out.data(), w * 4, w, h, &why))
    std::fprintf(stderr, "[runtime_menu] wrote %s (%dx%d)\n", path, w, h);
  else
    std::fprintf(stderr, "[runtime_menu] cannot write %s: %s\n", path, why.c_str());
}

// The frozen frame goes to the renderer at the size the game presented it,
// so it is scaled, placed and bordered as the game was, and the menu
// picture dims all of it; twice the size would halve an integer scale and
// leave a black border the menu cannot dim.
void present_with(const uint32_t* menu, int w, int h) {
  g_rt_overlay_pixels = menu;
  g_rt_overlay_w = menu ? w : 0;
  g_rt_overlay_h = menu ? h : 0;
  const bool frozen = g_frozen_w > 0 && g_frozen_h > 0;
  const int fw = frozen ? g_frozen_w : g_snes_width, fh = frozen ? g_frozen_h : g_snes_height;
  uint8_t* px = nullptr;
  int pitch = 0;
  if (g_renderer_funcs.BeginDraw) g_renderer_funcs.BeginDraw(fw, fh, &px, &pitch);
  if (px) {
    for (int y = 0; y < fh; ++y) {
      if (frozen) std::memcpy(px + (long)pitch * y, g_frozen_frame + (size_t)fw * y, (size_t)fw * 4);
      else std::memset(px + (long)pitch * y, 0, (size_t)fw * 4);
    }
  }
  if (g_renderer_funcs.EndDraw) g_renderer_funcs.EndDraw();
  g_rt_overlay_pixels = nullptr;
  g_rt_overlay_w = g_rt_overlay_h = 0;
}

}  // namespace

void host_rtmenu_set_clock(uint64_t (*now_ms)()) { s_now = now_ms ? now_ms : sdl_now; }

int host_rtmenu_build_model() {
  if (g_rtui) return 1;
  build_items();
  TrovikRuntimeUiStandardDesc d{};
  d.base.title = g_game ? g_game->display_name : nullptr;
  d.base.subtitle = kSnesConsoleLabel;
  d.base.get_value = RtGetValue;
  d.base.set_value = RtSetValue;
  d.base.run_action = RtRunAction;
  d.base.is_enabled = RtIsEnabled;
  d.base.on_changed = RtSave;
  d.base.on_visibility = RtVisibility;
  d.base.system_name = "snes";
  d.base.select_hint = "Enter / A";
  d.base.back_hint = "Backspace / B";
  d.item_flags = kStandardItems;
  d.max_window_scale = 10;
  d.extra_items = g_rt_items;
  d.extra_item_count = (size_t)g_rt_item_count;
  d.state_slot_count = 10;
  g_rtui = trovik_runtime_ui_create_standard(&d);
  // Without a sound device the Audio toggle still reads the player's
  // setting: its line says why nothing plays.
  if (const char* why = host_audio_silent_reason(); g_rtui && why) {
    static char help[640];
    std::snprintf(
        help, sizeof help,
        "No sound device here (%s): the game plays silent, and sound comes back at a start where one is "
        "found. Off mutes the game from the next start.",
        why);
    trovik_runtime_ui_set_item_help(g_rtui, "audio.enabled", help);
  }
  return g_rtui ? 1 : 0;
}

int RtEnsureMenu() {
  if (g_rtui) return 1;
  if (!snes_rtmenu_gl_init()) return 0;
  if (!host_rtmenu_build_model()) {
    std::fprintf(stderr, "[menu] the in-game menu could not be created\n");
    snes_rtmenu_gl_shutdown();
    return 0;
  }
  host_rtmenu_configure_gestures();
  return 1;
}

void host_rtmenu_configure_gestures() {
  PadGestureConfigure(&g_menu_gesture_pad, nullptr, "Select+L3", "menu", "MenuGesture");
  g_menu_gesture_guide = PadGesture{0, 1u << 5, 1, 0};
}

void host_rtmenu_shutdown() {
  if (g_rtui) trovik_runtime_ui_destroy(g_rtui);
  g_rtui = nullptr;
  snes_rtmenu_gl_shutdown();
}

int RtGetValue(void*, const TrovikRuntimeUiItem* item, int32_t* value) {
  if (!item || !value) return 0;
  if (is(item, "display.fullscreen")) *value = g_config.fullscreen;
  else if (is(item, "display.window_scale")) *value = g_current_window_scale;
  else if (is(item, "graphics.integer_scale")) *value = g_config.integer_scale;
  else if (is(item, "graphics.linear_filter")) *value = g_config.linear_filtering;
  else if (is(item, "audio.enabled")) *value = g_config.enable_audio;
  else if (is(item, "audio.volume")) *value = g_config.volume;
  else if (is(item, "system.state_slot")) *value = g_rt_state_slot;
  else if (const GameMenuItem* t = title_item(item)) {
    const GameMenuCallbacks* cb = title_callbacks();
    return cb && cb->get_value ? cb->get_value(cb->user, t, value) : 0;
  } else {
    return 0;
  }
  return 1;
}

int RtSetValue(void*, const TrovikRuntimeUiItem* item, int32_t v) {
  if (!item) return 0;
  s_changed_setting = item->label && item->label[0] ? item->label : "Setting";
  if (is(item, "display.fullscreen")) {
    g_config.fullscreen = (uint8_t)clamp(v, 0, 2);
    g_win_flags = g_config.fullscreen ? (g_win_flags | 1u) : (g_win_flags & ~1u);
    if (g_window) SDL_SetWindowFullscreen(g_window, g_config.fullscreen != 0);
    g_fullscreen_changed = true;
  } else if (is(item, "display.window_scale")) {
    SDL_WindowFlags f = g_window ? SDL_GetWindowFlags(g_window) : 0;
    if (g_window && !(f & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
      ResizeWindowToScale(v - g_current_window_scale);
    g_config.window_scale = g_current_window_scale;
  } else if (is(item, "graphics.integer_scale")) {
    g_config.integer_scale = v != 0;
  } else if (is(item, "graphics.linear_filter")) {
    g_config.linear_filtering = v != 0;
    if (g_window && g_renderer_funcs.Reconfigure && g_config.output_method != 2) g_renderer_funcs.Reconfigure();
  } else if (is(item, "audio.enabled")) {
    // Takes effect at the next start; the open stream plays on.
    g_config.enable_audio = v != 0;
    g_sdl_audio_mixer_volume = host_audio_gain(g_config.volume);
  } else if (is(item, "audio.volume")) {
    g_config.volume = clamp(v, 0, 100);
    g_sdl_audio_mixer_volume = host_audio_gain(g_config.volume);
  } else if (is(item, "system.state_slot")) {
    g_rt_state_slot = clamp(v, 1, 10);  // for this run; config.ini holds no slot
    s_changed_setting = nullptr;
  } else if (const GameMenuItem* t = title_item(item)) {
    const GameMenuCallbacks* cb = title_callbacks();
    s_changed_setting = nullptr;
    const int taken = cb && cb->set_value ? cb->set_value(cb->user, t, v) : 0;
    if (taken) say_title_refusal(cb);
    return taken;
  } else {
    return 0;
  }
  return 1;
}

int RtRunAction(void*, const TrovikRuntimeUiItem* item) {
  if (!item) return 0;
  if (is(item, "system.resume")) {
    trovik_runtime_ui_close(g_rtui);
    return 1;
  }
  if (is(item, "system.save_state")) {
    // A failed save says so here (and on the display), never "State saved":
    // the whole refusal, which the status line wraps.
    std::string said;
    const bool saved = host_player_save_slot(g_rt_state_slot - 1, &said);
    trovik_runtime_ui_set_status(g_rtui, saved ? "State saved" : said.c_str());
    return 0;
  }
  if (is(item, "system.load_state")) {
    std::string said;
    if (!host_player_load_slot(g_rt_state_slot - 1, &said)) {
      trovik_runtime_ui_set_status(g_rtui, said.c_str());
      return 0;
    }
    trovik_runtime_ui_close(g_rtui);
    return 1;
  }
  if (is(item, "system.reset")) {
    ConsoleReset();
    trovik_runtime_ui_close(g_rtui);
    return 1;
  }
  if (is(item, "snes.quit")) {
    const uint64_t now = s_now();
    if (g_rt_quit_armed && now - g_rt_quit_armed <= kQuitConfirmMs) {
      SDL_Event e{};
      e.type = SDL_EVENT_QUIT;
      SDL_PushEvent(&e);
      return 1;
    }
    g_rt_quit_armed = now ? now : 1;
    trovik_runtime_ui_set_status(g_rtui, "Press again to quit");
    return 0;
  }
  if (const GameMenuItem* t = title_item(item)) {
    const GameMenuCallbacks* cb = title_callbacks();
    const int done = cb && cb->run_action ? cb->run_action(cb->user, t) : 0;
    say_title_refusal(cb);
    return done;
  }
  return 0;
}

int RtIsEnabled(void*, const TrovikRuntimeUiItem* item) {
  if (!item || !item->key) return 1;
  if (!std::strncmp(item->key, "snes.hint.", 10)) return 0;
  if (is(item, "display.window_scale")) return g_config.fullscreen == 0;
  return 1;
}

// A change config.ini cannot keep (a folder or a pipe there, a full disk)
// is said in the menu's words; it holds until the game closes.
void RtSave(void*) {
  const char* setting = s_changed_setting;
  s_changed_setting = nullptr;
  if (!setting) return;
  std::string why;
  if (WriteConfigFile(g_active_config_file, &why)) return;
  const std::string said = std::string(setting) + " NOT saved: " + RtlSaveFailureWords(why) +
                           "; the change lasts until the game closes";
  trovik_runtime_ui_set_status(g_rtui, said.c_str());
}

void RtVisibility(void*, int) { g_rt_quit_armed = 0; }

void host_rtmenu_pad_step(RtPadRepeat* r, uint32_t held, uint64_t now, void (*feed)(void*, int, int), void* user) {
  static const uint32_t kDir[4] = {0x10, 0x20, 0x40, 0x80};
  static const int kInput[4] = {TROVIK_UI_IN_UP, TROVIK_UI_IN_DOWN, TROVIK_UI_IN_LEFT, TROVIK_UI_IN_RIGHT};
  for (int d = 0; d < 4; ++d) {
    const bool was = r->previous & kDir[d], on = held & kDir[d];
    if (on && !was) {
      feed(user, kInput[d], 0);
      r->pressed_at[d] = r->repeated_at[d] = now;
    } else if (on && was && now - r->pressed_at[d] > 349 && now - r->repeated_at[d] > 89) {
      feed(user, kInput[d], 1);
      r->repeated_at[d] = now;
    }
  }
  if ((held & 0x100) && !(r->previous & 0x100)) feed(user, TROVIK_UI_IN_ENTER, 0);
  if ((held & 0x001) && !(r->previous & 0x001)) feed(user, TROVIK_UI_IN_BACK, 0);
  r->previous = held;
}

int host_rtmenu_script_input(const char* t) {
  if (!t) return -1;
  if (!std::strncmp(t, "down", 4)) return TROVIK_UI_IN_DOWN;
  if (!std::strncmp(t, "up", 2)) return TROVIK_UI_IN_UP;
  if (!std::strncmp(t, "left", 4)) return TROVIK_UI_IN_LEFT;
  if (!std::strncmp(t, "right", 5)) return TROVIK_UI_IN_RIGHT;
  if (!std::strncmp(t, "accept", 6)) return TROVIK_UI_IN_ENTER;
  if (!std::strncmp(t, "back", 4)) return TROVIK_UI_IN_BACK;
  return -1;
}

bool host_rtmenu_script_token(const char* script, unsigned pump, char* out, size_t size) {
  if (!script || !out || !size || pump >= 256 || pump % 4) return false;
  unsigned want = pump / 4, index = 0;
  const char* p = script;
  while (index < want) {
    p = std::strchr(p, ',');
    if (!p) return false;
    ++p;
    ++index;
  }
  size_t n = std::strcspn(p, ",");
  if (n >= size) n = size - 1;
  std::memcpy(out, p, n);
  out[n] = 0;
  return true;
}

void host_rtmenu_composite(const uint32_t* menu, int w, int h, const uint32_t* frozen, int fw, int fh, uint32_t* out) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t bg = 0;
      if (frozen && fw > 0 && fh > 0) bg = frozen[(size_t)(fh * y / h) * fw + fw * x / w];
      const uint32_t m = menu[(size_t)y * w + x], a = m >> 24;
      uint32_t px = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t b = (bg >> shift) & 0xFF, c = (m >> shift) & 0xFF;
        px |= ((b * (255 - a) + c * a) / 255) << shift;
      }
      out[(size_t)y * w + x] = px;
    }
  }
}

void RunRuntimeMenuLoop(bool* running) {
  TrovikRuntimeUi* ui = g_rtui;
  if (!ui) return;
  host_report_breadcrumb("in-game menu OPEN - guest frozen until it closes (Esc, or Resume)");
  const char* dump = HostGetenv("RUNTIME_MENU_DUMP");
  const char* script = HostGetenv("RUNTIME_MENU_SCRIPT");
  const bool selftest = HostGetenv("RUNTIME_MENU_SELFTEST") != nullptr;
  g_overlay_modal = true;
  if (g_audio_stream) SDL_PauseAudioStreamDevice(g_audio_stream);
  SDL_ShowCursor();
  trovik_runtime_ui_set_backdrop(ui, 0.5882353f, 1.0f);
  trovik_runtime_ui_open(ui);
  RtPadRepeat pad{};
  pad.previous = held_bits();  // what is held at opening does not act
  int pic_w = 0, pic_h = 0;
  unsigned i = 0;
  while (trovik_runtime_ui_is_open(ui) && *running) {
    int win_w = 0, win_h = 0;
    if (g_window) SDL_GetWindowSize(g_window, &win_w, &win_h);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (HandleDeviceEvent(&e)) continue;
      switch (e.type) {
        case SDL_EVENT_QUIT: *running = false; break;
        case SDL_EVENT_KEY_DOWN: {
          int input = -1;
          switch (e.key.key) {
            case SDLK_ESCAPE: trovik_runtime_ui_close(ui); break;
            case SDLK_BACKSPACE: input = TROVIK_UI_IN_BACK; break;
            case SDLK_RETURN:
            case SDLK_SPACE:
            case SDLK_KP_ENTER: input = TROVIK_UI_IN_ENTER; break;
            case SDLK_UP: input = TROVIK_UI_IN_UP; break;
            case SDLK_DOWN: input = TROVIK_UI_IN_DOWN; break;
            case SDLK_LEFT: input = TROVIK_UI_IN_LEFT; break;
            case SDLK_RIGHT: input = TROVIK_UI_IN_RIGHT; break;
            default: break;
          }
          if (input >= 0) trovik_runtime_ui_handle_input(ui, input, 1, e.key.repeat ? 1 : 0);
          break;
        }
        case SDL_EVENT_KEY_UP: host_input_key(&e.key, false); break;
        case SDL_EVENT_MOUSE_MOTION:
          if (win_w > 0 && win_h > 0 && pic_w > 0 && pic_h > 0)
            snes_rtmenu_gl_mouse_pos(pic_w * e.motion.x / win_w, pic_h * e.motion.y / win_h);
          break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP:
          if (e.button.button == SDL_BUTTON_LEFT)
            snes_rtmenu_gl_mouse_button(0, e.type == SDL_EVENT_MOUSE_BUTTON_DOWN);
          break;
        case SDL_EVENT_MOUSE_WHEEL:
          snes_rtmenu_gl_mouse_wheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
          break;
        default: break;
      }
    }
    // A stop signal closes the menu as closing the window does.
    if (host_platform_stop_signal()) {
      *running = false;
      break;
    }
    host_rtmenu_pad_step(&pad, held_bits(), s_now(), feed_model, nullptr);
    char token[32];
    if (script && host_rtmenu_script_token(script, i, token, sizeof token)) {
      int input = host_rtmenu_script_input(token);
      if (input >= 0) trovik_runtime_ui_handle_input(ui, input, 1, 0);
    }
    int out_w = 0, out_h = 0;
    if (g_renderer_funcs.GetOutputSize) g_renderer_funcs.GetOutputSize(&out_w, &out_h);
    if (out_w <= 0 || out_h <= 0) {
      out_w = win_w;
      out_h = win_h;
    }
    const uint32_t* menu = trovik_runtime_ui_is_open(ui) ? snes_rtmenu_gl_render(ui, out_w, out_h) : nullptr;
    if (menu) {
      pic_w = out_w;
      pic_h = out_h;
    }
    if (i == 40 && dump && menu) write_dump(dump, menu, out_w, out_h);
    present_with(menu, out_w, out_h);
    if (selftest && i >= (script ? 120u : 45u)) trovik_runtime_ui_close(ui);
    SDL_Delay(8);
    ++i;
  }
  trovik_runtime_ui_close(ui);
  if (g_cursor) SDL_ShowCursor();
  else SDL_HideCursor();
  g_overlay_modal = false;
  restore_audio();
  g_overlay_release_mask |= held_bits();
  host_report_breadcrumb("in-game menu CLOSED after %u pumps - guest resuming", i);
  GameReset();
}
