// The one place where SDL version differences live. The host is written
// against SDL 3.2 (the series Debian ships); calls that only newer SDL 3
// releases have get a fallback here.
#pragma once

#include <SDL3/SDL.h>

#define KAVOSET_SDL_AT_LEAST(maj, min, mic) SDL_VERSION_ATLEAST(maj, min, mic)
