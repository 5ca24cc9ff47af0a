// Until the on-screen display, save-state browser and rewind filmstrip are
// built, none of them shows an image.
#include "services/overlay_images.h"

static int none(const uint32_t** pixels, int* width, int* height) {
  if (pixels) *pixels = nullptr;
  if (width) *width = 0;
  if (height) *height = 0;
  return 0;
}

int snes_osd_image(const uint32_t** p, int* w, int* h) { return none(p, w, h); }
int snes_osd_volume_image(const uint32_t** p, int* w, int* h) { return none(p, w, h); }
void snes_osd_present_done() {}
int snes_savestate_menu_overlay_image(const uint32_t** p, int* w, int* h) { return none(p, w, h); }
int snes_rewind_overlay_image(const uint32_t** p, int* w, int* h) { return none(p, w, h); }
