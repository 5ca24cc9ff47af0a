// Until frame dumps are built, asking for them says so and nothing is written.
#include <cstdio>

#include "services/frame_dump.h"

void FrameDump_Init(const char* folder) {
  std::fprintf(stderr, "framedump: not available in this build ('%s' ignored)\n", folder ? folder : "");
}
void FrameDump_Present(uint32_t, const uint32_t*, int, int, int) {}
void FrameDump_Ppu(uint32_t, const Ppu*) {}
