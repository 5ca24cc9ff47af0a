// The launcher opened over the frozen game (for titles that offer it): the
// edited settings are applied live, or the program restarts from a saved
// resume state when the running game cannot take them.
#pragma once

#include <cstddef>

struct HostConfig;

// Runs the launcher window over the frozen game; clears *running (with
// *reason) when the player quit or a restart was requested.
void RunInGameLauncher(bool* running, const char** reason);

// What the restart decision compares.
struct IngameLauncherChange {
  const char* chosen_image;   // empty or null: unchanged
  const char* running_image;  // g_rom_path
  const HostConfig* before;   // g_config when the launcher opened
  const HostConfig* now;
  const char* mod_state_path;       // null or empty: no mods to compare
  const char* mod_snapshot;         // the file's bytes when the launcher opened, or null
  size_t mod_snapshot_size;
  bool selftest_restart;
};
// The first reason the running game cannot take the change ("a different
// ROM", "audio output", "the renderer", "the audio rate", "the mods", "the
// self-test"), or null when it can.
const char* ingame_launcher_restart_reason(const IngameLauncherChange& c);
