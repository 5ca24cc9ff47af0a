#include "host/input/host_input.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ranged_number.h"
#include "host/audio/host_audio.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/base/host_switches.h"
#include "host/config/host_commands.h"
#include "host/config/qvr_config.h"
#include "host/video/frame_present.h"
#include "host/video/picture_dumps.h"
#include "host/video/renderer.h"
#include "runtime/core/saves/save_slots.h"
#include "services/overlay/osd.h"
#include "services/play/play_services.h"
#include "services/play/savestate_menu.h"

const uint8_t kKbdRemap[12] = {4, 5, 6, 7, 2, 3, 8, 0, 9, 1, 10, 11};

uint32_t g_input_state = 0;
uint32_t g_pad_buttons = 0;
uint16_t g_seat_keys[8], g_seat_keymap[8], g_seat_pad[8];
bool g_turbo = false, g_paused = false;
bool g_savestate_menu_hotkey = false, g_rewind_hotkey = false, g_open_launcher_hotkey = false,
     g_runtime_menu_hotkey = false;
uint32_t g_overlay_release_mask = 0;
bool g_overlay_modal = false;
bool g_fullscreen_changed = false;
GamepadSlot g_gamepad[kGamepadSlots];
PadGesture g_menu_gesture_pad, g_menu_gesture_guide, g_rewind_gesture, g_launcher_gesture;

// ---- commands ----

void host_load_slot(int slot) {
  // An empty or refused slot changes nothing.
  if (RtlSaveLoad(2, slot)) GameReset();
}

static std::string slot_name(int slot) {
  return slot == kQuickSlot ? std::string("Quick slot") : "Slot " + std::to_string(slot + 1);
}

// A save or load that worked says so too, as the browser's do.
static void say_slot_done(int slot, bool saved) {
  if (slot == kQuickSlot) snes_osd_push(saved ? "Quick state saved" : "Quick state loaded", 2000);
  else if (saved) snes_osd_push_slot_saved(slot + 1);
  else snes_osd_push_slot_loaded(slot + 1);
}

bool host_player_save_slot(int slot, std::string* said) {
  std::string why;
  if (RtlSaveLoad(1, slot, &why)) {
    // The slot's thumbnail from the last game picture, as the browser's
    // own save writes it; one that cannot be written says so itself.
    if (snes_savestate_menu_note_slot_saved(slot)) say_slot_done(slot, true);
    return true;
  }
  // "Slot 3 NOT saved: disk full" fits one line of the display; a reason by
  // its file ("saves/save_03.sav is a folder") runs on to the next.
  const std::string words = RtlSaveFailureWords(why);
  const std::string text = slot_name(slot) + (words.empty() ? " could NOT be saved" : " NOT saved: " + words);
  snes_osd_push_wrapped(text.c_str(), 5000);
  if (said) *said = text;
  return false;
}

bool host_player_load_slot(int slot, std::string* said) {
  const std::string path = rtl_save_slot_path(slot);
  struct stat st;
  const bool there = stat(path.c_str(), &st) == 0;
  std::string why;
  if (RtlSaveLoad(2, slot, &why)) {
    GameReset();
    say_slot_done(slot, false);
    return true;
  }
  // "Slot 3 NOT loaded: saves/save_03.sav is a folder", as a save says why
  // ("saves is not a folder" too).
  const std::string words = RtlSaveFailureWords(why);
  const std::string text = slot_name(slot) + (!words.empty() ? " NOT loaded: " + words
                                              : there        ? " could NOT be loaded"
                                                             : " is empty");
  snes_osd_push_wrapped(text.c_str(), 5000);
  if (said) *said = text;
  return false;
}

static void toggle_fullscreen() {
  g_win_flags ^= 1;
  if (g_window) SDL_SetWindowFullscreen(g_window, (g_win_flags & 1) != 0);
  g_cursor = !g_cursor;
  if (g_cursor) SDL_ShowCursor();
  else SDL_HideCursor();
  g_config.fullscreen = (g_win_flags & 1) ? 1 : 0;
  g_fullscreen_changed = true;
}

static void set_seat_bit(uint16_t* words, int command, bool pressed) {
  int seat = (command - kCmdControlsP3) / 12 + 2;  // 0-based seat 2..7
  uint16_t bit = (uint16_t)(1u << kKbdRemap[(command - kCmdControlsP3) % 12]);
  if (pressed) words[seat] |= bit;
  else words[seat] &= (uint16_t)~bit;
}

void HandleCommand(int command, bool pressed) {
  if (command >= kCmdControlsP3 && command < kCmdCount) {
    set_seat_bit(g_seat_keymap, command, pressed);
    return;
  }
  if (command == kCmdTurbo) {
    g_turbo = pressed;
    return;
  }
  if (!pressed) return;
  if (command >= kCmdLoad && command < kCmdLoad + 20) {
    host_player_load_slot(command - kCmdLoad);
    return;
  }
  if (command >= kCmdSave && command < kCmdSave + 20) {
    host_player_save_slot(command - kCmdSave);
    return;
  }
  switch (command) {
    case kCmdFullscreen: toggle_fullscreen(); break;
    case kCmdReset:
      ConsoleReset();
      snes_osd_push("Console reset", 2000);
      break;
    case kCmdPause: g_paused = !g_paused; break;
    case kCmdPauseDimmed:
      g_paused = !g_paused;
      if (g_paused && g_config.output_method != 2) sdl_renderer_dim_once();
      break;
    case kCmdWindowBigger: ChangeWindowScale(1); break;
    case kCmdWindowSmaller: ChangeWindowScale(-1); break;
    case kCmdDisplayPerf: snes_osd_toggle_fps(); break;
    case kCmdToggleRenderer:
      g_ppu_render_flags ^= 1;
      std::printf("New renderer = %x\n", g_ppu_render_flags & 1);
      g_new_ppu = g_ws_extra ? 1 : (uint8_t)(g_ppu_render_flags & 1);
      // Both draw the same picture when all is well: say which one runs.
      snes_osd_push(g_new_ppu ? "PPU renderer: the optimised one" : "PPU renderer: the reference one", 2000);
      break;
    case kCmdToggleWidescreen:
      std::printf("Widescreen is a per-title presentation setting; see the launcher's Mods page.\n");
      break;
    case kCmdVolumeUp: HandleVolumeAdjustment(1); break;
    case kCmdVolumeDown: HandleVolumeAdjustment(-1); break;
    case kCmdSaveStateMenu: g_savestate_menu_hotkey = true; break;
    case kCmdRewind: g_rewind_hotkey = true; break;
    case kCmdScreenshot:
      // The player reads why nothing was written, not only standard error.
      if (g_config.output_method != 2) snes_osd_push("Screenshots need OpenGL", 3000);
      RequestScreenshot();
      break;
    case kCmdOpenLauncher:
      if (g_game && g_game->ingame_launcher) g_open_launcher_hotkey = true;
      break;
    default: break;
  }
}

void ChangeWindowScale(int delta) {
  if (!g_window) return;
  SDL_WindowFlags f = SDL_GetWindowFlags(g_window);
  if (f & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) return;
  ResizeWindowToScale(delta > 0 ? 1 : -1);
}

// ---- keyboard and mouse ----

void host_input_key(const SDL_KeyboardEvent* e, bool down) {
  if (down && e->key == SDLK_ESCAPE && !e->repeat) {
    g_runtime_menu_hotkey = true;
    return;
  }
  int cmd = FindCmdForSdlKey(e->key, (uint16_t)e->mod);
  if (cmd == 0) return;
  if (cmd >= kCmdControls && cmd < kCmdControls + 24) {
    int i = cmd - kCmdControls;
    uint32_t bit = 1u << (kKbdRemap[i % 12] + (i >= 12 ? 12 : 0));
    if (down) g_input_state |= bit;
    else g_input_state &= ~bit;
    return;
  }
  HandleCommand(cmd, down);
}

void host_input_mouse_button(const SDL_MouseButtonEvent* e) {
  if (e->button != SDL_BUTTON_LEFT || e->clicks != 2 || !(SDL_GetModState() & SDL_KMOD_SHIFT)) return;
  if (!g_window || (g_win_flags & 1)) return;
  g_win_flags ^= 0x10;
  SDL_SetWindowBordered(g_window, (g_win_flags & 0x10) == 0);
}

void host_input_mouse_wheel(const SDL_MouseWheelEvent* e) {
  if (!(SDL_GetModState() & SDL_KMOD_CTRL)) return;
  if (e->y > 0) ChangeWindowScale(1);
  else if (e->y < 0 || std::isnan(e->y)) ChangeWindowScale(-1);
}

// ---- gamepad buttons and axes ----

static const uint8_t kSegmentToButtons[8] = {16, 144, 128, 160, 32, 96, 64, 80};

uint8_t host_stick_direction(int16_t xi, int16_t yi, int deadzone) {
  float x = xi, y = yi;
  if (x * x + y * y < (float)deadzone * (float)deadzone) return 0;
  const float k = 0.596227f;
  float t = std::fabs(k * x * y);
  float q = (x >= 0 && y >= 0) ? 0.0f : (x < 0) ? 2.0f : 4.0f;
  float s = ((x < 0) != (y < 0)) ? -1.0f : 1.0f;
  float p = q + s * (y * y + t) / (x * x + y * y + 2 * t + 0.000001f);
  int sector = (((int)(p * 64 + 0.5f) + 80) % 256) / 32;
  return kSegmentToButtons[sector & 7];
}

void HandleGamepadInput(int slot, int button, bool pressed) {
  if (slot < 0 || slot >= kGamepadSlots || button < 0 || button >= kGamepadButtons) return;
  GamepadSlot& g = g_gamepad[slot];
  bool held = (g.held >> button) & 1;
  if (held == pressed) return;
  g.held ^= 1u << button;
  int cmd;
  if (pressed) {
    cmd = FindCmdForGamepadButton(g.seat * kGamepadButtons + button, g.held);
    g.commands[button] = (uint16_t)cmd;
  } else {
    cmd = g.commands[button];
  }
  if (cmd == 0) return;
  if (cmd >= kCmdControls && cmd < kCmdControls + 24) {
    int i = cmd - kCmdControls;
    uint32_t bit = 1u << (kKbdRemap[i % 12] + (i >= 12 ? 12 : 0));
    if (pressed) g_pad_buttons |= bit;
    else g_pad_buttons &= ~bit;
    return;
  }
  if (cmd >= kCmdControlsP3 && cmd < kCmdCount) {
    set_seat_bit(g_seat_pad, cmd, pressed);
    return;
  }
  if (g_overlay_modal) return;
  if (cmd == kCmdTurbo) {
    g_turbo = pressed;
    return;
  }
  if (pressed) HandleCommand(cmd, true);
}

void HandleGamepadAxisInput(int slot, int axis, int16_t value) {
  if (slot < 0 || slot >= kGamepadSlots) return;
  GamepadSlot& g = g_gamepad[slot];
  if (axis == 0 || axis == 1) {
    if (axis == 0) g.stick_x = value;
    else g.stick_y = value;
    g.stick_dir = host_stick_direction(g.stick_x, g.stick_y, g_config.gamepad_deadzone);
  } else if (axis == 4 || axis == 5) {
    int button = axis == 4 ? 15 : 16;
    if (value >= 16000) HandleGamepadInput(slot, button, true);
    else if (value < 12000) HandleGamepadInput(slot, button, false);
  }
}

static int slot_of(SDL_JoystickID id) {
  for (int i = 0; i < kGamepadSlots; ++i)
    if (g_gamepad[i].instance_id == (int32_t)id) return i;
  return -1;
}

static void release_and_empty(int slot, bool close_joystick) {
  GamepadSlot& g = g_gamepad[slot];
  for (int b = 0; b < kGamepadButtons; ++b)
    if (((g.held >> b) & 1) && g.commands[b]) HandleGamepadInput(slot, b, false);
  if (close_joystick && g.joystick) SDL_CloseJoystick(g.joystick);
  g = GamepadSlot{};
  g.instance_id = -1;
}

bool HandleDeviceEvent(const SDL_Event* e) {
  switch (e->type) {
    case SDL_EVENT_JOYSTICK_AXIS_MOTION: {
      int s = slot_of(e->jaxis.which);
      if (s >= 0 && g_gamepad[s].is_joystick) HandleGamepadAxisInput(s, e->jaxis.axis, e->jaxis.value);
      return true;
    }
    case SDL_EVENT_JOYSTICK_BUTTON_DOWN:
    case SDL_EVENT_JOYSTICK_BUTTON_UP: {
      int s = slot_of(e->jbutton.which);
      if (s >= 0 && g_gamepad[s].is_joystick && e->jbutton.button < 15)
        HandleGamepadInput(s, e->jbutton.button, e->type == SDL_EVENT_JOYSTICK_BUTTON_DOWN);
      return true;
    }
    case SDL_EVENT_JOYSTICK_ADDED: OpenOneJoystick(e->jdevice.which); return true;
    case SDL_EVENT_JOYSTICK_REMOVED: {
      int s = slot_of(e->jdevice.which);
      if (s >= 0 && g_gamepad[s].is_joystick) release_and_empty(s, true);
      return true;
    }
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
      int s = slot_of(e->gaxis.which);
      if (s >= 0) HandleGamepadAxisInput(s, e->gaxis.axis, e->gaxis.value);
      return true;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP: {
      int s = slot_of(e->gbutton.which);
      if (s >= 0 && e->gbutton.button < 15)
        HandleGamepadInput(s, e->gbutton.button, e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN);
      return true;
    }
    case SDL_EVENT_GAMEPAD_ADDED: OpenOneGamepad(e->gdevice.which); return true;
    case SDL_EVENT_GAMEPAD_REMOVED: {
      int s = slot_of(e->gdevice.which);
      if (s >= 0 && !g_gamepad[s].is_joystick) release_and_empty(s, false);
      return true;
    }
    default: return false;
  }
}

// ---- opening devices ----

void host_input_empty_slots() {
  for (auto& g : g_gamepad) {
    g = GamepadSlot{};
    g.instance_id = -1;
  }
}

void host_input_reopen_gamepads() {
  for (auto& g : g_gamepad)
    if (g.joystick) SDL_CloseJoystick(g.joystick);
  host_input_empty_slots();
  g_pad_buttons = 0;
  for (auto& w : g_seat_pad) w = 0;
  OpenAllGamepads();
}

static int gamepad_seats() {
  int n = g_game ? g_game->players : 2;
  return n < 2 ? 2 : n > 8 ? 8 : n;
}

static int first_free_seat(int n) {
  for (int s = 0; s < n && s < kGamepadSlots; ++s)
    if (g_config.enable_gamepad[s] && g_gamepad[s].instance_id == -1) return s;
  return -1;
}

// The diagnostic virtual pad; while it exists it is the only device.
static SDL_JoystickID s_selftest_id = 0;
static SDL_Joystick* s_selftest_pad = nullptr;

void host_selftest_pad_attach() {
  // Read by the self-tests' rule (which says what it makes of the value).
  const char* v = HostGetenv("OVERLAY_SELFTEST_PAD");
  long long frame = 0;
  if (!v || ranged_number_read(v, 0, kSwitchFrameMost, &frame) == RangedRead::kNotNumber) return;
  SDL_VirtualJoystickDesc desc;
  SDL_INIT_INTERFACE(&desc);
  desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  desc.naxes = 6;
  desc.nbuttons = 15;
  desc.name = "rerireriru self-test pad";
  SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
  SDL_Joystick* js = id ? SDL_OpenJoystick(id) : nullptr;
  std::fprintf(stderr, "[overlay_selftest_pad] virtual gamepad %s\n", js ? "attached" : "FAILED to attach");
  if (!js) {
    if (id) SDL_DetachVirtualJoystick(id);
    return;
  }
  s_selftest_id = id;
  s_selftest_pad = js;
}

SDL_Joystick* host_selftest_pad() { return s_selftest_pad; }

void host_selftest_pad_detach() {
  if (!s_selftest_pad) return;
  SDL_CloseJoystick(s_selftest_pad);
  SDL_DetachVirtualJoystick(s_selftest_id);
  s_selftest_pad = nullptr;
  s_selftest_id = 0;
}

void OpenOneGamepad(SDL_JoystickID id) {
  if (s_selftest_pad && id != s_selftest_id) return;  // a real device waits until the self-test ends
  if (!SDL_IsGamepad(id)) {
    OpenOneJoystick(id);
    return;
  }
  SDL_Gamepad* pad = SDL_OpenGamepad(id);
  if (!pad) {
    std::fprintf(stderr, "Could not open gamepad %d: %s\n", (int)id, SDL_GetError());
    return;
  }
  if (slot_of(id) >= 0) {
    SDL_CloseGamepad(pad);
    return;
  }
  const int n = gamepad_seats();
  uint8_t p = id == s_selftest_id ? 0 : (uint8_t)SDL_GetGamepadPlayerIndex(pad);
  int seat = (p < n && g_config.enable_gamepad[p] && g_gamepad[p].instance_id == -1) ? p : first_free_seat(n);
  const char* name = SDL_GetGamepadName(pad);
  std::printf("Found controller '%s' assigning to player %d\n", name ? name : "(null)", seat + 1);
  if (seat < 0) return;
  GamepadSlot& g = g_gamepad[seat];
  g = GamepadSlot{};
  g.instance_id = (int32_t)id;
  g.seat = (uint8_t)seat;
}

void OpenOneJoystick(SDL_JoystickID id) {
  if (SDL_IsGamepad(id)) return;
  SDL_Joystick* js = SDL_OpenJoystick(id);
  if (!js) {
    std::fprintf(stderr, "Could not open raw joystick %d: %s\n", (int)id, SDL_GetError());
    return;
  }
  if (slot_of(id) >= 0) {
    SDL_CloseJoystick(js);
    return;
  }
  int n = g_game ? g_game->players : 2;
  int seat = first_free_seat(n);
  if (seat < 0) {
    SDL_CloseJoystick(js);
    return;
  }
  GamepadSlot& g = g_gamepad[seat];
  g = GamepadSlot{};
  g.instance_id = (int32_t)id;
  g.seat = (uint8_t)seat;
  g.joystick = js;
  g.is_joystick = 1;
  const char* name = SDL_GetJoystickName(js);
  std::printf("Found unmapped raw joystick '%s' assigning to player %d\n", name ? name : "(null)", seat + 1);
}

void OpenAllGamepads() {
  int count = 0;
  SDL_JoystickID* ids = SDL_GetJoysticks(&count);
  std::printf("[Gamepad] SDL reports %d joystick(s). enable_gamepad=[%d,%d,%d,%d,%d]\n", count,
              g_config.enable_gamepad[0], g_config.enable_gamepad[1], g_config.enable_gamepad[2],
              g_config.enable_gamepad[3], g_config.enable_gamepad[4]);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetJoystickNameForID(ids[i]);
    std::printf("[Gamepad]   #%d name=%s is_game_controller=%d\n", i, name ? name : "(null)",
                SDL_IsGamepad(ids[i]) ? 1 : 0);
    OpenOneGamepad(ids[i]);
  }
  // A pad plugged in later is picked up as it arrives; only Windows' XInput
  // wants it there before the start.
#if defined(_WIN32)
  if (count == 0)
    std::printf(
        "[Gamepad] No joysticks detected. On Windows, plug controller in BEFORE launching, or check that XInput "
        "drivers are installed.\n");
#else
  if (count == 0) std::printf("[Gamepad] No joysticks detected; a controller plugged in during play is picked up.\n");
#endif
  SDL_free(ids);
}

// ---- pad gestures ----

struct GestureName {
  const char* name;
  uint16_t bits;
  uint32_t raw;
};
static const GestureName kGestureNames[] = {
    {"b", 0x001, 0},    {"y", 0x002, 0},     {"select", 0x004, 0}, {"back", 0x004, 0}, {"start", 0x008, 0},
    {"up", 0x010, 0},   {"down", 0x020, 0},  {"left", 0x040, 0},   {"right", 0x080, 0}, {"a", 0x100, 0},
    {"x", 0x200, 0},    {"l", 0x400, 0},     {"r", 0x800, 0},      {"l3", 0, 0x80},     {"r3", 0, 0x100},
};

int PadGestureParse(const char* text, uint16_t* buttons, uint32_t* raw, const char* label, const char* key) {
  *buttons = 0;
  *raw = 0;
  int count = 0;
  bool bad = false;
  const char* p = text;
  while (*p) {
    while (*p == ' ' || *p == '+') ++p;
    if (!*p) break;
    char name[24];
    int n = 0;
    while (*p && *p != '+' && *p != ' ') {
      if (n < 23) name[n++] = *p;
      ++p;
    }
    name[n] = 0;
    if (*p == ' ')
      while (*p && *p != '+') ++p;
    bool known = false;
    for (const auto& g : kGestureNames)
      if (std::strcmp(g.name, name) == 0) {
        *buttons |= g.bits;
        *raw |= g.raw;
        ++count;
        known = true;
        break;
      }
    if (!known) {
      std::fprintf(stderr, "[%s] unknown button \"%s\" in [Controller] %s\n", label, name, key);
      bad = true;
    }
  }
  return bad ? -1 : count;
}

static void lower_copy(char* out, const char* in) {
  std::snprintf(out, 64, "%s", in);
  for (char* c = out; *c; ++c)
    if (*c >= 'A' && *c <= 'Z') *c = (char)(*c - 'A' + 'a');
}

void PadGestureConfigure(PadGesture* g, const char* value, const char* def, const char* label, const char* key) {
  *g = PadGesture{};
  char text[64];
  lower_copy(text, value && *value ? value : def);
  if (std::strcmp(text, "none") == 0) {
    std::fprintf(stderr, "[%s] pad gesture disabled ([Controller] %s = none)\n", label, key);
    return;
  }
  int n = PadGestureParse(text, &g->buttons, &g->raw_buttons, label, key);
  if (n < 2) {
    std::fprintf(stderr, "[%s] \"%s\" is not a usable gesture; using %s\n", label, text, def);
    char d[64];
    lower_copy(d, def);
    PadGestureParse(d, &g->buttons, &g->raw_buttons, label, key);
  }
  g->enabled = 1;
}

bool PadGestureFire(PadGesture* g, uint32_t held, uint32_t raw_held) {
  if (!g->enabled) return false;
  bool match = (held & g->buttons) == g->buttons && (raw_held & g->raw_buttons) == g->raw_buttons;
  if (!match) {
    g->latched = 0;
    return false;
  }
  if (g->latched) return false;
  g->latched = 1;
  return true;
}
