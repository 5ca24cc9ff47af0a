// Records and callback shapes the title's launcher descriptor hands the
// launcher for discs, BIOS files, memory cards, paks and the background jobs.
// Every text buffer travels with its capacity.
#pragma once

#include <cstddef>
#include <cstdint>

// One disc of a multi-disc set.
struct DiscSetEntry {
  int32_t number;     // shown number; 0 or less = index + 1
  const char* label;  // null or empty = "Disc %d"
  const char* path;   // suggested image path, may be null
};

// Filled by the BIOS verifiers; zeroed before each call.
struct BiosInfo {
  int32_t usable;
  int32_t warning;
  char text[160];
  int32_t needs_prepare;
  int32_t builtin;
};

// Filled by the memory-card inspector; zeroed before each call.
struct MemcardInfo {
  int32_t formatted;
  int32_t reserved;
  uint8_t used[15];  // one flag per block
};

// Size of the opaque record the transfer-pak inspector fills.
constexpr size_t kTpakInfoBytes = 152;

// Progress channel of a running job: value 0..1 (negative = indeterminate)
// and an optional status text. `job` is the context the job was given.
using LauncherJobProgressFn = void (*)(void* job, float progress, const char* text);

// Disc prepare (with progress), rebuild and the two FMV rebuilds.
using LauncherJobImageFn = int (*)(const char* path, char* out_path, size_t out_size, char* message,
                                   size_t message_size, LauncherJobProgressFn progress, void* job);
// Disc prepare without progress.
using LauncherJobImagePlainFn = int (*)(const char* path, char* out_path, size_t out_size, char* message,
                                        size_t message_size);
// Toolchain install: mode 0 from the archive, 1 download, 2 download an update.
using LauncherJobToolchainFn = int (*)(int mode, const char* zip_path, char* message, size_t message_size,
                                       LauncherJobProgressFn progress, void* job);
using LauncherJobBiosFn = int (*)(const char* bios_path, char* message, size_t message_size,
                                  LauncherJobProgressFn progress, void* job);
using LauncherToolchainPresentFn = int (*)();
// The installed and the newest installable toolchain versions; 1 when an update is offered.
using LauncherToolchainUpdateFn = int (*)(char* current, size_t current_size, char* latest, size_t latest_size);
using LauncherJobCancelFn = void (*)();

using LauncherBiosVerifyUserFn = int (*)(void* user, const char* bios_path, const char* image_path, BiosInfo* info);
using LauncherBiosVerifyFn = int (*)(const char* bios_path, BiosInfo* info);
// Turns a picked companion file into the path to store for the disc image.
using LauncherDiscCompanionFn = int (*)(const char* image_path, const char* picked, char* out, size_t out_size,
                                        char* message, size_t message_size);
using LauncherSetupPathsFn = int (*)(void* user, const char* image_path, const char* bios_path);
using LauncherSetupDiscsFn = int (*)(void* user, const char* const* disc_paths, int count, const char* bios_path);

using LauncherMemcardInspectFn = int (*)(const char* path, MemcardInfo* info);
using LauncherTpakInspectFn = int (*)(const char* rom_path, const char* save_path, void* info);

// The online-play table of a title that offers it (none here).
struct TrovikLauncherCNetplayCallbacks;
