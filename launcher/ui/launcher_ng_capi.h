// The launcher window's entry as the desktop host calls it.
#pragma once

#include <cstddef>

enum TrovikLauncherResult { kLauncherLaunch = 0, kLauncherQuit = 1, kLauncherNoWindow = 2, kLauncherRelaunch = 3 };

struct TrovikLauncherCSettings;
struct TrovikLauncherCConfig;

// Opens the launcher window, runs it until the player launches, quits or a
// rebuild asks for a relaunch, and hands the edited settings back.
unsigned trovik_launcher_run_window(const char* title, TrovikLauncherCSettings* settings,
                                    TrovikLauncherCConfig* config, const char* base_folder, const char* initial_image,
                                    char* out_path, size_t out_size);
// 1: closing the launcher window leaves SDL running (the in-game launcher).
void trovik_launcher_set_preserve_sdl(int preserve_sdl);
// The executable a relaunch should start; 0 when none.
int trovik_launcher_relaunch_exe(char* buf, size_t size);

// One size value of launcher-window.ini, 0 when invalid.
int launcher_window_dimension(const char* text);
// Where launcher-window.ini lives for a config.ini path; false for none.
bool launcher_window_ini_path(const char* config_path, char* out, size_t size);
// Reads the logical size (1100 x 880 when missing or invalid).
void launcher_window_ini_read(const char* path, int* w, int* h);
// Writes the logical size; false when out of range or not written.
bool launcher_window_ini_write(const char* path, int w, int h);
// The refusal answer of the online-play hand-off.
void launcher_netplay_status_json(const char* message, char* out, size_t size);
