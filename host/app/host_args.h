// The process arguments as a HostArgs record, and the usage text.
#pragma once

#include <cstddef>

struct HostArgs {
  const char* rom_path;
  const char* config_path;
  const char* script_path;
  const char* framedump_dir;
  const char* resume_state_path;
  int start_paused;
  int force_launcher;
  int no_launcher;
  int coverage_mod;
  int coverage_override;  // -1 absent, 0 off, 1 on
  int interpreter;        // run the image wholly on the interpreter
  int want_help;
  const char* program_path;  // the first argument, or null (start-up sets it)
  char rom_buf[1024];
  char config_buf[1024];
  char script_buf[1024];
  char framedump_buf[1024];
  char resume_state_buf[1024];
};

// 1 on success, 0 after printing an error. Rewrites the vector in place:
// the program name, then every argument not consumed, then a null entry.
int rerireriru_host_args_parse(int* argc, char*** argv, HostArgs* args);
void rerireriru_host_args_usage(const char* program, const char* extra);
int rerireriru_host_args_reject_unknown(int argc, char** argv, const char* program, const char* extra);

// Seam to coverage capture: parse tells it (expose, config value -1, override)
// at once. Null: nobody is told.
typedef void (*HostCaptureConfigureFn)(int expose, int config_value, int override_value);
void rerireriru_host_args_set_capture_hook(HostCaptureConfigureFn fn);
