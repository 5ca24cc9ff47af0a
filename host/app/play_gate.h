// The checks between choosing an image and playing it: the image is read
// and the cartridge loader's plan taken, the image plan made, and the mod
// selection committed for the title's image. Each refusal names its cause
// in words for the player; the launcher asks the same before it closes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/app/image_plan.h"

struct HostPlayImage {
  char* bytes;  // the whole file, freed by the caller (std::free)
  size_t size;
  HostImagePlan plan;
  uint32_t sram_bytes;  // the cartridge's battery RAM, by its header
};

// Reads path (a regular file that the cartridge loader accepts) and plans
// it against the build's digest; false with the reason in why.
bool host_play_read_image(const char* path, bool interpret, HostPlayImage* out, char* why, size_t size);

// The mod selection for the planned image: committed for the title's image;
// a foreign image runs without mods (one line says so when a mod is
// selected). False with the cause in why and "mods: plan rejected: ..." on
// standard error.
bool host_play_commit_mods(const HostImagePlan& plan, const char* path, char* why, size_t size);

// The launcher's saves row: the battery-RAM file the image at path reads and
// writes, by the runtime's rule for its saves folder (its saves in two
// folders gathered first, rtl_save_folders_gather), and its size; 0 when
// the image cannot be read. An empty path asks for the collection's.
int32_t host_play_sram_file(const char* path, char* out, uint32_t size, uint32_t* sram_bytes);
// What the row says beside that file where the player would otherwise look
// for the image's saves in vain (they were gathered from two folders, or
// the planned folder's record is damaged, so the next play uses a folder of
// the image's own), as the game's window does (rtl_save_folder_notice); 1
// with the words in out, 0 when there is nothing to say.
int32_t host_play_sram_note(const char* path, char* out, uint32_t size);
// The row's Import and Clear on that file (RtlImportSram, RtlClearSram): an
// import makes the folder the image's as the game's own writes do. 1 done,
// 0 refused (the reason on standard error, the files as they were).
int32_t host_play_sram_import(const char* path, const char* from);
int32_t host_play_sram_clear(const char* path);

// The mod runtime did not start over folder: standard error says why (the
// file at fault by its path, with the reason and its line), and the
// launcher's footer (host_play_mods_off_note) and the game's display
// (host_play_say_mods_off) say it too, for the game then plays without the
// mods the player chose.
void host_play_mods_unavailable(const char* folder);
// The same words for mods that are off for another cause (standard error has
// said it already).
void host_play_mods_unused(const char* why);
// The footer's words for it, or null when the mods are not off for that.
const char* host_play_mods_off_note();
// Queues the display's words for it (before the first frame).
void host_play_say_mods_off();

// Both, for the launcher's PLAY (the image is not kept): 1 to play, 0 with
// the cause in why.
int32_t host_play_check(void* user, const char* path, char* why, uint32_t size);
