// Until machine-state dumps are built, asking for one reports failure.
#include <cstdio>

#include "services/play_services.h"

int snes_state_dump(const char* folder, const char* name, const uint32_t*, int, int, int, uint32_t) {
  std::fprintf(stderr, "[dump] machine-state dumps are not available in this build (%s/%s)\n", folder ? folder : "",
               name ? name : "");
  return -1;
}
