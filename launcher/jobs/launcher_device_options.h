// Option panels for storage media and devices: audio device, MSU-1, battery
// RAM import and clearing, display extras, light gun, solar sensor, stylus,
// multitap, memory cards, transfer paks and the save-file password.
#pragma once

#include "launcher/model/launcher_model.h"

void launcher_model_set_audio_device(LauncherModel* m, const char* name);
const char* launcher_model_audio_device_label(const LauncherModel* m);
void launcher_model_toggle_msu1(LauncherModel* m);
void launcher_model_set_msu1_dir(LauncherModel* m, const char* dir);

// Battery RAM. The import is checked against the cartridge's battery-RAM
// size, copied beside the live file first and renamed over it; the file it
// replaces, and the file a clear deletes, are kept as a timestamped backup
// ("<file>.<yyyymmdd-hhmmss>.bak"). Both answer whether they happened.
// The battery-save file these act on: the selected image's own (asked of
// the title's host, which knows where that image keeps its saves), else the
// configuration's path; null when there is none, or the selected image
// cannot be read.
const char* launcher_model_sram_file(const LauncherModel* m);
// What the row says beside that file (a damaged record sent the image's
// saves to a folder of its own), or "".
const char* launcher_model_sram_note(const LauncherModel* m);
bool launcher_model_import_sram(LauncherModel* m, const char* path);
bool launcher_model_clear_sram(LauncherModel* m);
// Battery-RAM size the import expects: the descriptor's, else the live
// file's; 0 when neither is known.
long launcher_model_sram_expected_size(const LauncherModel* m);

void launcher_model_toggle_integer_scale(LauncherModel* m);
void launcher_model_toggle_hdpack(LauncherModel* m);
void launcher_model_set_hdpack_dir(LauncherModel* m, const char* dir);
void launcher_model_toggle_zapper_mouse(LauncherModel* m);
void launcher_model_toggle_zapper_crosshair(LauncherModel* m);
void launcher_model_set_solar_zip(LauncherModel* m, const char* text);
void launcher_model_set_solar_country(LauncherModel* m, const char* text);
void launcher_model_set_solar_source(LauncherModel* m, int manual);
void launcher_model_set_solar_manual_step(LauncherModel* m, int step);
void launcher_model_set_solar_full_sun(LauncherModel* m, int level);
bool launcher_model_virtual_stylus_available(const LauncherModel* m);
bool launcher_model_virtual_stylus_enabled(const LauncherModel* m);
void launcher_model_toggle_virtual_stylus(LauncherModel* m);
bool launcher_model_multitap_available(const LauncherModel* m);
bool launcher_model_multitap_enabled(const LauncherModel* m);
void launcher_model_toggle_multitap(LauncherModel* m);
bool launcher_model_multitap_analog_available(const LauncherModel* m);
bool launcher_model_multitap_analog_enabled(const LauncherModel* m);
void launcher_model_toggle_multitap_analog(LauncherModel* m);
// The seat count of a new online room, 2..8: the table's answer for a LAN or
// online room when above 1, else the configured player count.
int launcher_model_netplay_room_max_players(const LauncherModel* m, int lan);

void launcher_model_set_memcard_path(LauncherModel* m, int slot, const char* path);
void launcher_model_new_memcard(LauncherModel* m, int slot, const char* path);
void launcher_model_toggle_memcard(LauncherModel* m, int slot);
unsigned launcher_model_memcard_blocks_used(const LauncherModel* m, int slot);

int launcher_model_pak_ports(const LauncherModel* m);
void launcher_model_set_tpak_rom(LauncherModel* m, int port, const char* path);
void launcher_model_set_tpak_save(LauncherModel* m, int port, const char* path);
void launcher_model_clear_tpak(LauncherModel* m, int port);
bool launcher_model_tpak_enabled(const LauncherModel* m, int port);
void launcher_model_toggle_tpak(LauncherModel* m, int port);
// Re-reads the pak's cartridge and save into its info record.
void lm_inspect_tpak(LauncherModel* m, int port);

// The 22-byte password record inside the save file, or a text file.
void launcher_model_password_reload(LauncherModel* m);
void launcher_model_password_commit(LauncherModel* m, const char* text);
// Check byte of twelve digits 1..8 (shared with the game's reader).
uint8_t lm_password_check(const uint8_t digits[12]);

// Init steps for the device offers (descriptor) and the inspections.
void lm_device_init_descriptor(LauncherModel* m);
void lm_device_init_finish(LauncherModel* m);

// The memory-card formatter: launcher/jobs/launcher_memcard.h.
