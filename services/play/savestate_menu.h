// The save-state browser: thirteen slots (01-12 and the quick slot) with
// thumbnails and modification times; saves and loads through the runtime
// core, and keeps the buttons that closed it away from the game until they
// are released. Slot thumbnails live beside each slot's save state in
// "<slot path>.thumb" files ("STHB").
#pragma once

#include <cstdint>
#include <string>

#include "services/overlay/overlay_images.h"

// The host's thumbnail source: fills `pixels` (capacity in pixels) with the
// current frame and its size; false when it cannot.
using StateThumbnailFn = int (*)(uint32_t* pixels, int capacity, int* width, int* height);

constexpr uint32_t kStateMenuOpenCombo = 0x804;  // Select + R
constexpr int kThumbWidth = 128, kThumbHeight = 112;
constexpr int kThumbFileBytes = 12 + kThumbWidth * kThumbHeight * 4;
constexpr int kThumbFileMaxBytes = 1 << 20;  // bytes after the picture are ignored; a larger file is refused

void snes_savestate_menu_set_compose(StateThumbnailFn compose);
void snes_savestate_menu_note_frame(const uint32_t* pixels, int width, int height);
uint32_t snes_savestate_menu_filter_guest_input(uint32_t buttons);
int snes_savestate_menu_poll_open(uint32_t buttons);
int snes_savestate_menu_is_open();
void snes_savestate_menu_poll_nav(uint32_t buttons, uint32_t ticks_ms);
void snes_savestate_menu_handle_key(int key, int repeat);
void snes_savestate_menu_close();
// The key row under the pad's buttons: the keyboard's keys for load, save
// and back (the host names the ones bound); null or empty restores
// "KEYBOARD  X KEY: LOAD  S KEY: SAVE  ESC: BACK  Q: QUICK". At most 59
// characters are kept.
void snes_savestate_menu_set_key_help(const char* text);
// The size of the panel's letters, 1 or 2: 2 where the panel shows at half
// its size or less (a window at scale 1), so that they can be read; the
// layout then holds letters twice as large.
void snes_savestate_menu_set_letters(int scale);
int snes_savestate_menu_selected();
// After a save into the slot made elsewhere (the slot keys, the autosave):
// its thumbnail. False when the picture could not be written (said on the
// display and standard error, and kept among the saves still unsaved).
bool snes_savestate_menu_note_slot_saved(int slot);
void snes_savestate_menu_viewport(int width, int height, int* x, int* y, int* w, int* h);
int snes_savestate_menu_netplay_show();
void snes_savestate_menu_netplay_hide();
void snes_savestate_menu_netplay_cursor(int slot);
void snes_savestate_menu_netplay_status(const char* format, int slot);
int snes_savestate_menu_netplay_write_slot(int slot);

// Thumbnail files: true when `path` holds a valid 128x112 "STHB" picture
// (read into `pixels`); a damaged file is refused, never trusted.
bool snes_thumb_read(const char* path, uint32_t* pixels);
bool snes_thumb_write(const char* path, const uint32_t* pixels, std::string* why = nullptr);

// For tests: the status line, and back to the start-up state.
const char* snes_savestate_menu_status();
void snes_savestate_menu_reset();
