// Committing a title's mod selection before play without freezing the
// window: the launch check, the worker thread and its progress window.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

struct LauncherModel;
struct LauncherTheme;

struct LauncherModCommitJob {
  std::thread thread;
  std::atomic<bool> done;
  std::atomic<bool> active;
  bool start_requested;
  std::atomic<bool> succeeded;
  int (*commit)(void* user, const char* path);
  const char* (*error_text)(void* user);
  void* user;
  std::string path;
  char error[1024];
  const void* check_provider;
  std::string check_path;
  uint64_t check_revision;
  bool check_valid;
  bool launch_when_done;
  bool check_raised;
  char message[1024];
  bool close_pending;
};

extern LauncherModCommitJob* s_launch_commit;

void launcher_mod_job_reset(LauncherModCommitJob* job);
// Fills the job as a preparation of path with the model's provider.
void launcher_mod_job_fill(LauncherModCommitJob* job, const LauncherModel* m, const char* path);
// Starts the worker; a thread that cannot start reports through the job.
void launcher_mod_job_start(LauncherModCommitJob* job);
// The launch check of one frame (nothing when the provider offers none).
void launcher_mod_launch_check(LauncherModCommitJob* job, LauncherModel* m);
// The commit on the launcher thread (closing in game, or no job record).
bool launcher_mod_commit_now(LauncherModel* m, char* error, size_t size);
void draw_launch_commit_progress(const LauncherModCommitJob& job, const LauncherTheme& theme);
// Sets the model's status text (cut to its 256 bytes).
void launcher_set_status(LauncherModel* m, const char* text);
// The provider's last error, or the fixed failure text.
const char* launcher_mod_error_text(const LauncherModel* m);
