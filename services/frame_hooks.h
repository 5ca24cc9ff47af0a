// What the runtime core uses of the play services: the frame-dump callback
// and whether run-ahead is active.
#pragma once

#include <cstdint>

using FrameDumpFn = void (*)(int32_t frame, const uint8_t* wram);
// Installed by the frame-dump service when dumps are requested; null when off.
extern FrameDumpFn g_framedump_callback;
// True when run-ahead is configured with at least one frame and a machine exists.
bool snes_runahead_active();
// Run-ahead's configured frame count (0 = off).
void snes_runahead_set_frames(int frames);
