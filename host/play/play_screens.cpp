#include "host/play/play_screens.h"

#include <SDL3/SDL.h>

#include <cctype>
#include <string>

#include "host/base/host_contract.h"
#include "host/video/frame_present.h"
#include "host/audio/host_audio.h"
#include "host/config/host_commands.h"
#include "host/config/keybinds.h"
#include "host/input/host_input.h"
#include "host/base/host_platform_posix.h"
#include "host/base/host_report.h"
#include "host/play/ingame_launcher.h"
#include "host/play/runtime_menu.h"
#include "host/play/selftests.h"
#include "host/video/picture_dumps.h"
#include "services/play/play_services.h"

namespace {

// The combined pad bits: keyboard, gamepad buttons and slot 1's stick.
uint32_t held_bits() { return g_input_state | g_pad_buttons | g_gamepad[0].stick_dir; }

// Why a screen cleared the running flag: a stop signal, else the window.
const char* quit_reason() {
  const char* stop = host_platform_stop_reason();
  return stop ? stop : "SDL_QUIT event";
}

// What differs between the two frozen screens.
struct FrozenScreen {
  const char* name;
  const char* help;
  int (*is_open)();
  void (*key_down)(const SDL_KeyboardEvent& key);
  void (*poll)(uint32_t held, uint32_t ticks_ms);
  void (*close)();
};

void filmstrip_key(const SDL_KeyboardEvent& key) {
  switch (key.key) {
    case SDLK_LEFT: snes_rewind_handle_key(kRewindKeyLeft); break;
    case SDLK_RIGHT: snes_rewind_handle_key(kRewindKeyRight); break;
    case SDLK_ESCAPE: snes_rewind_handle_key(kRewindKeyEscape); break;
    case SDLK_RETURN:
    case SDLK_SPACE: snes_rewind_handle_key(kRewindKeyCommit); break;
    default: break;
  }
}

// Keys bound to pad 1 controls press those buttons; every key also reaches
// the browser's own slot keys.
void browser_key(const SDL_KeyboardEvent& key) {
  int cmd = FindCmdForSdlKey(key.key, (uint16_t)key.mod);
  if (cmd >= kCmdControls && cmd < kCmdControls + 12) g_input_state |= 1u << kKbdRemap[cmd - kCmdControls];
  snes_savestate_menu_handle_key((int)key.key, key.repeat ? 1 : 0);
}

const FrozenScreen kFilmstrip{
    "rewind filmstrip",
    "pad B, or Escape; Left/Right scrub, A or Enter commits",
    snes_rewind_is_open,
    filmstrip_key,
    snes_rewind_poll_pad,
    snes_rewind_close,
};
const FrozenScreen kBrowser{
    "save-state browser",
    "pad B, or Escape/Backspace on the keyboard",
    snes_savestate_menu_is_open,
    browser_key,
    snes_savestate_menu_poll_nav,
    snes_savestate_menu_close,
};

// The guest stands still while the screen is open: events, the screen's
// pad handling and the frozen picture with its overlay, about every 8 ms.
void run_frozen(const FrozenScreen& screen, bool* running) {
  host_report_breadcrumb("%s OPEN - guest frozen until it closes (%s)", screen.name, screen.help);
  g_overlay_modal = true;
  if (g_audio_stream) SDL_PauseAudioStreamDevice(g_audio_stream);
  uint32_t pumps = 0;
  while (screen.is_open() && *running) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (HandleDeviceEvent(&e)) continue;
      if (e.type == SDL_EVENT_QUIT) *running = false;
      else if (e.type == SDL_EVENT_KEY_DOWN) screen.key_down(e.key);
      else if (e.type == SDL_EVENT_KEY_UP) host_input_key(&e.key, false);
    }
    // A stop signal ends the screen as closing the window does.
    if (host_platform_stop_signal()) *running = false;
    if (!*running) {
      screen.close();
      break;
    }
    OverlaySelftestPadTick(pumps);
    screen.poll(held_bits(), (uint32_t)SDL_GetTicks());
    PresentFrozenWithOverlay();
    SDL_Delay(8);
    ++pumps;
  }
  g_overlay_modal = false;
  AudioFlush();
  if (g_audio_stream) {
    if (g_paused) SDL_PauseAudioStreamDevice(g_audio_stream);
    else SDL_ResumeAudioStreamDevice(g_audio_stream);
  }
  // The buttons that closed the screen stay away from the game until released.
  g_overlay_release_mask |= held_bits();
  host_report_breadcrumb("%s CLOSED after %u pumps - guest resuming", screen.name, pumps);
  GameReset();
}

// The browser's key row with player 1's keys for the pad's A (load) and X
// (save).
std::string browser_key_help() {
  auto key = [](int button) {
    const int32_t code = keybinds_get_button(1, button);
    const char* name = code ? SDL_GetScancodeName((SDL_Scancode)code) : "";
    std::string text = name && *name ? name : "NONE";
    for (char& c : text) c = (char)std::toupper((unsigned char)c);
    return text.size() == 1 ? text + " KEY" : text;
  };
  return "KEYBOARD  " + key(0) + ": LOAD  " + key(2) + ": SAVE  ESC: BACK  Q: QUICK";
}

}  // namespace

PlayScreenResult host_play_screens(uint32_t guest_bits, bool* running, const char** reason) {
  const bool overlay_open = snes_rewind_is_open() || snes_savestate_menu_is_open();
  // Both menu gestures are looked at every pass, so each re-arms once released.
  const uint32_t held = held_bits(), raw = g_gamepad[0].held;
  const bool pad_gesture = PadGestureFire(&g_menu_gesture_pad, held, raw);
  const bool guide_gesture = PadGestureFire(&g_menu_gesture_guide, held, raw);
  const bool menu_asked = g_runtime_menu_hotkey || pad_gesture || guide_gesture;
  g_runtime_menu_hotkey = false;
  if (menu_asked && !overlay_open && RtEnsureMenu()) {
    RunRuntimeMenuLoop(running);
    if (!*running) *reason = quit_reason();
    return kPlayScreenMenu;
  }

  if (g_game && g_game->ingame_launcher) {
    const bool launcher_asked = g_open_launcher_hotkey || PadGestureFire(&g_launcher_gesture, held, raw);
    g_open_launcher_hotkey = false;
    if (launcher_asked && !overlay_open) {
      RunInGameLauncher(running, reason);
      return kPlayScreenLauncher;
    }
  }
  g_open_launcher_hotkey = false;

  const bool rewind_asked = g_rewind_hotkey || PadGestureFire(&g_rewind_gesture, held, raw);
  g_rewind_hotkey = false;
  if (rewind_asked && !overlay_open && snes_rewind_open()) {
    run_frozen(kFilmstrip, running);
    if (!*running) *reason = quit_reason();
    return kPlayScreenFilmstrip;
  }
  if (rewind_asked && !overlay_open && !snes_rewind_enabled()) {
    // Turned off ([Rewind] Enabled = 0, or RERIRERIRU_REWIND=0): the key
    // says so rather than doing nothing.
    host_report_breadcrumb("rewind asked for, but rewind is off");
    snes_osd_push("Rewind is off", 3000);
  } else if (rewind_asked && !overlay_open) {
    // On, but the filmstrip needs two snapshots and the ring holds fewer.
    snes_osd_push("Nothing to rewind yet", 2000);
  }
  snes_savestate_menu_poll_open(guest_bits);
  if (g_savestate_menu_hotkey) {
    g_savestate_menu_hotkey = false;
    if (!snes_savestate_menu_is_open()) snes_savestate_menu_poll_open(kStateMenuOpenCombo);
  }
  if (!snes_savestate_menu_is_open()) return kPlayScreenNone;
  snes_savestate_menu_set_key_help(browser_key_help().c_str());
  run_frozen(kBrowser, running);
  if (!*running) *reason = quit_reason();
  return kPlayScreenBrowser;
}

uint32_t host_play_release_masked(uint32_t bits) {
  g_overlay_release_mask &= bits;
  return bits & ~g_overlay_release_mask;
}
