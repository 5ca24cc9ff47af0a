// Shader preset reader and shader-source reader (includes and parameter
// lines) on arbitrary text; no OpenGL. Byte 0 picks the preset or the source
// reader; an include of the file itself is cut as a cycle.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "host/video/glsl_shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  GlslShader preset;
  if (data[0] & 1) {
    std::string path = fuzz_scratch_file("p.glslp", data + 1, size - 1);
    if (glsl_preset_parse(path.c_str(), &preset)) glsl_clamp_params(&preset);
  } else {
    std::string path = fuzz_scratch_file("p.glsl", data + 1, size - 1);
    std::string src;
    glsl_read_source(path.c_str(), &preset, &src);
    glsl_clamp_params(&preset);
  }
  return 0;
}
