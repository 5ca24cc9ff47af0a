// Scripted launcher automation (DUD_SCRIPT): commands that switch views,
// start captures, resize the window, inject input (clicks, wheel turns,
// keys), wait frames, write PNG screenshots and quit. The run loop steps it
// once per frame.
#pragma once

struct LauncherPlatform;
struct LauncherModel;
union SDL_Event;

// Reads DUD_SCRIPT into the command list (again on every call).
void launcher_debug_init();
// True while a script with commands is loaded.
bool launcher_debug_active();
// While a script drives the launcher its input is the script's alone: the
// window system's focus, which moves to whatever window another program
// maps under a shared display's pointer, is not passed on (the UI drops its
// mouse state on a focus loss, and with it a click the script is halfway
// through: the press and the release reach it in two frames).
bool launcher_debug_ignores_event(const SDL_Event& e);
// Once per frame with the model; sets exit_action 2 when the script quits.
void launcher_debug_step(LauncherPlatform* platform, LauncherModel* model);
// The same before the model exists; true when the script ends.
bool launcher_debug_step_pending(LauncherPlatform* platform);
// Runs the current command; true for "quit" or the end of the script.
bool launcher_debug_step_impl(LauncherPlatform* platform, LauncherModel* model);
// Writes the current GL framebuffer (width x height) as an RGB PNG, top row
// first.
bool launcher_capture_png(const char* path, int width, int height);
