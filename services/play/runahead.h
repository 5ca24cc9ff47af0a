// Run-ahead: after each real frame a rollback snapshot is saved, 1 to 4
// further frames run speculatively with the same input, the last one's
// picture is shown, and the machine rolls back to the real frame.
#pragma once

#include <cstdint>

// The most frames run ahead; the switch and config.ini's RunAhead hold to it.
constexpr int kRunaheadMaxFrames = 4;

// The host's frame capture: with full = 0 it only renders the machine's
// picture; with full = 1 it prepares, draws and runs the title's frame
// hooks so that the picture is presented. `context` is the host's frame
// number cell.
using RunaheadCaptureFn = void (*)(uint32_t* context, int full);

// True when run-ahead is configured with at least one frame and a machine exists.
bool snes_runahead_active();
// Run-ahead's configured frame count (0 = off).
void snes_runahead_set_frames(int frames);
void snes_runahead_configure();
void snes_runahead_set_capture(RunaheadCaptureFn capture, uint32_t* context);
int snes_runahead_frames();
// 0: the caller runs the frame; 1: it was run and captured here.
int snes_runahead_run_frame(uint32_t input);
void snes_runahead_shutdown();
// Back to the start-up state (depth 0, no capture, warnings re-armed).
void snes_runahead_reset();
