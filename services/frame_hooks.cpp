#include "services/frame_hooks.h"

#include "snes/snes.h"

FrameDumpFn g_framedump_callback;
static int s_runahead_frames;

void snes_runahead_set_frames(int frames) { s_runahead_frames = frames > 0 ? frames : 0; }
bool snes_runahead_active() { return s_runahead_frames > 0 && g_snes != nullptr; }
