// A key press as SDL delivers it, for the launcher's capture tests.
#pragma once

#include <SDL3/SDL.h>

inline SDL_Event test_key_down(SDL_Scancode sc, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.key.type = SDL_EVENT_KEY_DOWN;
  e.key.scancode = sc;
  e.key.key = SDL_GetKeyFromScancode(sc, SDL_KMOD_NONE, false);
  e.key.mod = mod;
  e.key.repeat = repeat;
  e.key.down = true;
  return e;
}
