// Scripted launcher automation (DUD_SCRIPT): commands that switch views,
// start captures, resize the window, inject input, wait frames, write PNG
// screenshots and quit. The run loop steps it once per frame.
#pragma once

struct LauncherPlatform;
struct LauncherModel;

// Reads DUD_SCRIPT into the command list (again on every call).
void launcher_debug_init();
// True while a script with commands is loaded.
bool launcher_debug_active();
// Once per frame with the model; sets exit_action 2 when the script quits.
void launcher_debug_step(LauncherPlatform* platform, LauncherModel* model);
// The same before the model exists; true when the script ends.
bool launcher_debug_step_pending(LauncherPlatform* platform);
// Runs the current command; true for "quit" or the end of the script.
bool launcher_debug_step_impl(LauncherPlatform* platform, LauncherModel* model);
// Writes the current GL framebuffer (width x height) as an RGB PNG, top row
// first.
bool launcher_capture_png(const char* path, int width, int height);
