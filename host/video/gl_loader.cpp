#include "host/video/gl_loader.h"

#include <SDL3/SDL.h>

#include <cstdio>

#define KAVOSET_GL_DEFINE(type, name) type kgl##name = nullptr;
KAVOSET_GL_FUNCS(KAVOSET_GL_DEFINE)
#undef KAVOSET_GL_DEFINE

bool gl_loader_load(const char** missing) {
  const char* first_missing = nullptr;
#define KAVOSET_GL_LOAD(type, name)                                                \
  kgl##name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));           \
  if (!kgl##name && !first_missing) first_missing = "gl" #name;
  KAVOSET_GL_FUNCS(KAVOSET_GL_LOAD)
#undef KAVOSET_GL_LOAD
  if (!first_missing) {
    GLint major = 0, minor = 0;
    kglGetIntegerv(GL_MAJOR_VERSION, &major);
    kglGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < 3)) first_missing = "OpenGL 3.3 context";
  }
  if (missing) *missing = first_missing;
  return first_missing == nullptr;
}
