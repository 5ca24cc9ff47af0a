// Until run-ahead, rewind, the save-state browser and the on-screen display
// are built, each answers as "off": frames run directly and nothing opens.
#include <cstdio>

#include "services/play_services.h"

void snes_runahead_configure() {}
int snes_runahead_run_frame(uint32_t) { return 0; }
void snes_runahead_set_capture(RunaheadCaptureFn, uint32_t*) {}
void snes_runahead_shutdown() {}

void snes_rewind_configure() {}
void snes_rewind_shutdown() {}
void snes_rewind_set_defaults(int, int, int) {}
int snes_rewind_is_open() { return 0; }
int snes_rewind_open() { return 0; }
void snes_rewind_step(int) {}
void snes_rewind_commit() {}
void snes_rewind_close() {}
void snes_rewind_note_frame() {}
void snes_rewind_note_framebuffer(const uint32_t*, int, int) {}

int snes_savestate_menu_is_open() { return 0; }
void snes_savestate_menu_close() {}
uint32_t snes_savestate_menu_filter_guest_input(uint32_t bits) { return bits; }
int snes_savestate_menu_poll_open(uint32_t) { return 0; }
void snes_savestate_menu_poll_nav(uint32_t, uint32_t) {}
void snes_savestate_menu_note_frame(const uint32_t*, int, int) {}
void snes_savestate_menu_set_compose(StateThumbnailFn) {}

void snes_osd_note_frame() {}
void snes_osd_note_volume(int) {}
void snes_osd_set_turbo(int) {}
void snes_osd_set_fps_visible(int) {}
void snes_osd_toggle_fps() {}
