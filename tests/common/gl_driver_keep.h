// Keeps Mesa's OpenGL driver mapped until the process ends. SDL_Quit
// unloads it, and the driver's static data is then gone from the leak
// check's view: what it still points at (its own screens and caches) shows up
// as leaks that name no module. Kept loaded, those stay reachable and a leak
// of ours still shows. Call while a GL context exists (the driver is loaded).
#pragma once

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
