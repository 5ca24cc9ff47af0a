// The play services' overlay images as the host composes them: the status
// panel, the volume bar, the save-state browser's panel and the rewind
// filmstrip. Each returns non-zero while its image is shown, with the
// pixels (packed ARGB8888 rows owned by the service, valid until its next
// call) and the size; otherwise null, 0 and 0. Any out-parameter may be null.
#pragma once

#include <cstdint>

int snes_osd_image(const uint32_t** pixels, int* width, int* height);
int snes_osd_volume_image(const uint32_t** pixels, int* width, int* height);
void snes_osd_present_done();
int snes_savestate_menu_overlay_image(const uint32_t** pixels, int* width, int* height);
int snes_rewind_overlay_image(const uint32_t** pixels, int* width, int* height);
