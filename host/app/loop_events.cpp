// SDL's events, once a pass: the devices', the window's close, the keys and
// the mouse; then a stop signal ends the loop as closing the window does.
#include <SDL3/SDL.h>

#include "host/app/loop_steps.h"
#include "host/base/host_platform_posix.h"
#include "host/base/host_profile.h"
#include "host/input/host_input.h"

void loop_poll_events(LoopRun* run) {
  const double events_start = snes_host_clock_now();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (HandleDeviceEvent(&e)) continue;
    switch (e.type) {
      case SDL_EVENT_QUIT:
        run->running = false;
        run->reason = "SDL_QUIT event";
        break;
      case SDL_EVENT_KEY_DOWN: host_input_key(&e.key, true); break;
      case SDL_EVENT_KEY_UP: host_input_key(&e.key, false); break;
      case SDL_EVENT_MOUSE_BUTTON_DOWN: host_input_mouse_button(&e.button); break;
      case SDL_EVENT_MOUSE_WHEEL: host_input_mouse_wheel(&e.wheel); break;
      default: break;
    }
  }
  host_profile_add(kStageEvents, snes_host_clock_now() - events_start);
  if (const char* stop = host_platform_stop_reason()) {
    run->running = false;
    run->reason = stop;
  }
}
