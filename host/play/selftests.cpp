#include "host/play/selftests.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "host/base/host_contract.h"
#include "host/input/host_input.h"
#include "host/base/host_switches.h"
#include "host/video/frame_present.h"
#include "host/video/picture_dumps.h"
#include "services/play/play_services.h"

namespace {

struct SelftestState {
  bool read = false;
  long pad_frame = -1, menu_frame = -1, launcher_frame = -1, browser_frame = -1, load_frame = -1;
  bool save_only = false, save_load = false;
  long last_frame = -1;
  int phase = 0;      // 1 browser test, 2 filmstrip test
  int opened = 0;     // bit 1 browser, bit 2 filmstrip
  bool failed = false;
};
SelftestState s;

// Pad bits the browser reads.
constexpr uint32_t kButtonA = 0x100, kButtonX = 0x200;

// The frame a self-test switch names, or -1 when it is unset or ignored.
long frame_switch(const char* name) {
  long long n = -1;
  HostSwitchNumber(name, 0, kSwitchFrameMost, &n);
  return (long)n;
}

void read_switches() {
  if (s.read) return;
  s.read = true;
  s.pad_frame = frame_switch("OVERLAY_SELFTEST_PAD");
  s.menu_frame = frame_switch("RUNTIME_MENU_SELFTEST");
  s.browser_frame = frame_switch("OVERLAY_SELFTEST");
  s.save_only = HostGetenv("OVERLAY_SELFTEST_SAVEONLY") != nullptr;
  s.save_load = HostGetenv("OVERLAY_SELFTEST_SAVELOAD") != nullptr;
  s.load_frame = frame_switch("OVERLAY_SELFTEST_LOADAT");
  s.launcher_frame = (g_game && g_game->ingame_launcher) ? frame_switch("INGAME_LAUNCHER_SELFTEST") : -1;
}

void set_buttons(SDL_Joystick* pad, int a, int b) {
  for (int i = 0; i < 15; ++i) SDL_SetJoystickVirtualButton(pad, i, i == a || i == b);
}

void pad_tick(long f) {
  SDL_Joystick* pad = host_selftest_pad();
  if (!pad || s.pad_frame < 0) return;
  const long n = s.pad_frame;
  if (f == n) {
    std::fprintf(stderr, "[overlay_selftest_pad] frame %ld: holding Select+R on the pad\n", f);
    s.phase = 1;
    set_buttons(pad, 4, 10);
  } else if (f == n + 60) {
    std::fprintf(stderr, "[overlay_selftest_pad] frame %ld: holding Select+R3 on the pad\n", f);
    s.phase = 2;
    set_buttons(pad, 4, 8);
  } else if (f == n + 120) {
    if (s.opened == 3) {
      std::fprintf(stderr, "[overlay_selftest_pad] %s\n",
                   s.failed ? "FAIL" : "ok: browser and rewind both opened and closed from the pad");
    } else {
      std::fprintf(stderr, "[overlay_selftest_pad] FAIL: %s never opened from the pad gesture\n",
                   (s.opened & 1) ? "rewind" : "the save-state browser");
      s.failed = true;
      std::fprintf(stderr, "[overlay_selftest_pad] %s\n", "FAIL");
    }
    s.phase = 0;
    set_buttons(pad, -1, -1);
  } else {
    set_buttons(pad, -1, -1);
  }
}

// The browser by its pad combination, as the main loop would open it.
bool open_browser() {
  snes_savestate_menu_poll_open(kStateMenuOpenCombo);
  if (snes_savestate_menu_is_open()) return true;
  std::fprintf(stderr, "[overlay_selftest] FAILED: gesture did not open it\n");
  return false;
}

// A press of one pad button in the browser, released on the next tick.
void press(uint32_t button, uint32_t* ticks) {
  snes_savestate_menu_poll_nav(button, *ticks);
  snes_savestate_menu_poll_nav(0, *ticks + 1);
  *ticks += 2;
}

void browser_test(long f) {
  std::fprintf(stderr, "[overlay_selftest] opening save-state browser at frame %ld\n", f);
  if (!open_browser()) return;
  for (int i = 0; i < 30; ++i) PresentFrozenWithOverlay();
  uint32_t ticks = (uint32_t)SDL_GetTicks();
  if (s.save_only) {
    std::fprintf(stderr, "[overlay_selftest] pad X (save) only\n");
    press(kButtonX, &ticks);
  }
  if (s.save_load) {
    std::fprintf(stderr, "[overlay_selftest] pad X (save)...\n");
    press(kButtonX, &ticks);
    PresentFrozenWithOverlay();
    std::fprintf(stderr, "[overlay_selftest] pad A (load)...\n");
    press(kButtonA, &ticks);
    std::fprintf(stderr, "[overlay_selftest] after load, menu is %s\n", snes_savestate_menu_is_open() ? "open" : "closed");
  }
  snes_savestate_menu_close();
  std::fprintf(stderr, "[overlay_selftest] pumped 30 present passes, closed: %s\n",
               snes_savestate_menu_is_open() ? "STILL OPEN" : "ok");
  GameReset();
}

void load_test(long f) {
  std::fprintf(stderr, "[overlay_selftest] loading the state saved earlier, at frame %ld\n", f);
  if (!open_browser()) return;
  uint32_t ticks = (uint32_t)SDL_GetTicks();
  press(kButtonA, &ticks);
  snes_savestate_menu_close();
  GameReset();
  std::fprintf(stderr, "[overlay_selftest] load issued\n");
}

}  // namespace

void host_selftests_reset() { s = SelftestState{}; }

void host_selftests_tick(uint32_t frame) {
  read_switches();
  const long f = (long)frame;
  if (f == s.last_frame) return;
  s.last_frame = f;
  pad_tick(f);
  if (f == s.load_frame) load_test(f);
  if (f == s.browser_frame) browser_test(f);
  if (f == s.menu_frame && !snes_rewind_is_open() && !snes_savestate_menu_is_open()) g_runtime_menu_hotkey = true;
  if (f == s.launcher_frame) {
    std::fprintf(stderr, "[ingame_launcher_selftest] opening the launcher at frame %ld\n", f);
    g_open_launcher_hotkey = true;
  }
}

void OverlaySelftestPadTick(uint32_t pump) {
  SDL_Joystick* pad = host_selftest_pad();
  if (!pad || (s.phase != 1 && s.phase != 2)) return;
  const int b = s.phase == 1 ? 12 : 13;
  switch (pump) {
    case 0: s.opened |= s.phase; break;
    case 2: set_buttons(pad, -1, -1); break;
    case 6: SDL_SetJoystickVirtualButton(pad, b, true); break;
    case 9: SDL_SetJoystickVirtualButton(pad, b, false); break;
    case 14: SDL_SetJoystickVirtualButton(pad, 0, true); break;
    case 40:
      std::fprintf(stderr, "[overlay_selftest_pad] FAIL: %s did not close from the pad within 40 pumps\n",
                   s.phase == 1 ? "save-state browser" : "rewind");
      s.failed = true;
      if (s.phase == 1) snes_savestate_menu_close();
      else snes_rewind_close();
      break;
    default: break;
  }
}
