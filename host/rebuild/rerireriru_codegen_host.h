// The source-tree rebuild host: when the program runs from inside its own
// source tree (and the build enabled it), the launcher can regenerate the
// translated sources from the player's cartridge image, rebuild the program
// with CMake and start the new executable. Every outside tool runs as a child
// from an argument vector with an environment block of its own; nothing here
// changes the process environment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/model/launcher_media_types.h"

struct TrovikLauncherCConfig;

// Every text may be null or empty, which selects the default named.
struct ReriReriruCodegenHostConfig {
  const char* display_name;      // "Game"
  const char* project_root_var;  // "RERIRERIRU_PROJECT_ROOT"
  const char* build_dir_var;     // "RERIRERIRU_BUILD_DIR"
  const char* force_setup_var;   // "RERIRERIRU_FORCE_SETUP"
  const char* generator_script;  // "rerireriru/rerireriru_cli.py", under the root
  const char* project_marker;    // "trovik/bank00.cfg", under the root
  const char* config_dir;        // "trovik"
  const char* output_dir;        // "src/gen"
  const char* funcs_header;      // null: "trovik/funcs.h"; empty: none
  const char* sources_probe;     // "src/gen/dispatch_v2.c"
  const char* build_dir_name;    // "build"
  const char* build_target;      // required
  const char* exe_name;          // required
  const char* expected_crc32;
  const char* expected_sha256;
  int32_t cfg_roots;
  const char* rebuild_help;
  const char* generate_help;
  // The one toolchain archive this build accepts: its version, https address
  // and SHA-256 (hex). Null takes the values the build was configured with;
  // without a digest nothing is downloaded.
  const char* toolchain_version;
  const char* toolchain_url;
  const char* toolchain_sha256;
};

// Host entry points.
void rerireriru_codegen_host_autowire(TrovikLauncherCConfig* config, const char* display_name);
void rerireriru_codegen_host_apply(TrovikLauncherCConfig* config, const ReriReriruCodegenHostConfig* record);
// Remembers the image in rom.cfg and replaces this process with the freshly
// built executable (with "--launcher"). Never returns.
[[noreturn]] void rerireriru_codegen_host_relaunch_or_exit(const char* image_path);
int rerireriru_codegen_host_sources_missing(const ReriReriruCodegenHostConfig* record);
// Stops the running child (any thread); the job then fails with "Cancelled.".
void rerireriru_codegen_host_cancel();
// The project root in force ("" when none).
const char* rerireriru_codegen_host_root();

// The launcher's callbacks.
int host_toolchain_is_ready();
int host_ensure_toolchain_with_progress(int mode, const char* zip_path, char* error, size_t error_size,
                                        LauncherJobProgressFn progress, void* user);
int host_toolchain_update_available(char* current, size_t current_size, char* latest, size_t latest_size);
int host_prepare_generate(const char* image_path, char* out, size_t out_size, char* error, size_t error_size,
                          LauncherJobProgressFn progress, void* user);
int host_rebuild_game(const char* image_path, char* out, size_t out_size, char* error, size_t error_size,
                      LauncherJobProgressFn progress, void* user);
