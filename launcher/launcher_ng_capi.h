// The launcher window's entry as the desktop host calls it.
#pragma once

#include <cstddef>

enum TrovikLauncherResult { kLauncherLaunch = 0, kLauncherQuit = 1, kLauncherNoWindow = 2, kLauncherRelaunch = 3 };

struct TrovikLauncherCSettings;
struct TrovikLauncherCConfig;

int trovik_launcher_run_window(const char* title, TrovikLauncherCSettings* settings, TrovikLauncherCConfig* config,
                               const char* base_folder, const char* initial_image, char* out_path, size_t out_size);
void trovik_launcher_set_preserve_sdl(int flag);
