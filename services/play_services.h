// The play services as the desktop host drives them: run-ahead, rewind, the
// save-state browser, the on-screen display's state and machine-state dumps.
#pragma once

#include <cstdint>

#include "services/frame_hooks.h"

using RunaheadCaptureFn = void (*)(uint32_t* frame_counter, int phase);
void snes_runahead_configure();
int snes_runahead_run_frame(uint32_t input);
void snes_runahead_set_capture(RunaheadCaptureFn capture, uint32_t* frame_counter);
void snes_runahead_shutdown();

void snes_rewind_configure();
void snes_rewind_shutdown();
void snes_rewind_set_defaults(int enabled, int depth, int interval);
int snes_rewind_is_open();
int snes_rewind_open();
void snes_rewind_step(int direction);
void snes_rewind_commit();
void snes_rewind_close();
void snes_rewind_note_frame();
void snes_rewind_note_framebuffer(const uint32_t* pixels, int width, int height);

using StateThumbnailFn = int (*)(uint32_t* pixels, int capacity, int* width, int* height);
int snes_savestate_menu_is_open();
void snes_savestate_menu_close();
uint32_t snes_savestate_menu_filter_guest_input(uint32_t bits);
int snes_savestate_menu_poll_open(uint32_t bits);
void snes_savestate_menu_poll_nav(uint32_t bits, uint32_t ticks);
void snes_savestate_menu_note_frame(const uint32_t* pixels, int width, int height);
void snes_savestate_menu_set_compose(StateThumbnailFn compose);

void snes_osd_note_frame();
void snes_osd_note_volume(int volume);
void snes_osd_set_turbo(int on);
void snes_osd_set_fps_visible(int on);
void snes_osd_toggle_fps();

int snes_state_dump(const char* folder, const char* name, const uint32_t* pixels, int pitch, int column, int height,
                    uint32_t frame);
