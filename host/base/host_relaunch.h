// Starting a new copy of the program after the in-game launcher asked for a
// restart.
#pragma once

struct HostRelaunch {
  bool requested;
  bool has_resume_state;
  bool open_launcher;
  char image_path[1024];
  char resume_path[1024];
};
extern HostRelaunch g_relaunch;

// Starts this executable again with `argv` (argc entries, not including the
// program name): directly through its real path with an argument vector (no
// shell, no quoting) and no descriptors but the standard three inherited.
// 1 when the new process runs, else 0. Does not wait for it.
int rerireriru_host_relaunch(int argc, const char* const* argv);
// The argument list of a restart from g_relaunch; `config` may be null.
int host_relaunch_arguments(const HostRelaunch& r, const char* config, const char** out, int max);

