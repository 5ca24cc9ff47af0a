// Keeps Mesa's OpenGL driver mapped until the process ends. SDL_Quit
// unloads it, and the driver's static data is then gone from the leak
// check's view: what it still points at (its own screens and caches) shows up
// as leaks that name no module. Kept loaded, those stay reachable and a leak
// of ours still shows. Call while a GL context exists (the driver is loaded).
#pragma once

#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

inline void test_keep_gl_driver_loaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);  // takes no reference
        return 0;
      },
      nullptr);
}

// The address sanitizer brings the leak check.
#if defined(__SANITIZE_ADDRESS__)
#define KAVOSET_TEST_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVOSET_TEST_LEAK_CHECKED 1
#endif
#endif

// For a test whose code under test makes its own context and quits SDL: a
// tiny hidden window's context loads the driver first, so it stays for the
// rest of the process. Call with the test's video settings in place (the same
// driver then serves the code under test). Returns false, with SDL's reason
// in SDL_GetError(), if no context could be made. Only the leak-checked
// build needs it; elsewhere it opens nothing.
inline bool test_keep_gl_driver_loaded_hidden() {
#ifdef KAVOSET_TEST_LEAK_CHECKED
  const bool was_up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!was_up && !SDL_Init(SDL_INIT_VIDEO)) return false;
  bool ok = false;
  if (SDL_Window* win = SDL_CreateWindow("gl driver", 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
    if (SDL_GLContext ctx = SDL_GL_CreateContext(win)) {
      test_keep_gl_driver_loaded();
      SDL_GL_DestroyContext(ctx);
      ok = true;
    }
    SDL_DestroyWindow(win);
  }
  if (!was_up) SDL_Quit();
  return ok;
#else
  return true;
#endif
}
