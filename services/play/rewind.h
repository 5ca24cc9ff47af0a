// Rewind: a ring of in-memory machine snapshots, one every few frames, each
// with a 128x112 thumbnail; a filmstrip to scrub back through them and
// resume from one.
#pragma once

#include <cstdint>

#include "services/overlay/overlay_images.h"

// The one range of each rewind setting, held alike by config.ini's reader,
// the launcher and the environment switches. The filmstrip needs two
// snapshots to scrub between, so a ring of one would open nothing.
constexpr int kRewindMinDepth = 2;
constexpr int kRewindMaxDepth = 600;
constexpr int kRewindMinInterval = 1;
constexpr int kRewindMaxInterval = 60;
constexpr int kRewindDefaultDepth = 60;
constexpr int kRewindDefaultInterval = 6;
// A ring of more memory than this is said on the display when it is sized.
constexpr double kRewindLargeRingMB = 100.0;

void snes_rewind_set_defaults(int enabled, int depth, int interval);
void snes_rewind_configure();
void snes_rewind_shutdown();
bool snes_rewind_enabled();
void snes_rewind_note_framebuffer(const uint32_t* pixels, int width, int height);
void snes_rewind_note_frame();
int snes_rewind_open();
int snes_rewind_is_open();
// Negative: one snapshot older; anything else one newer.
void snes_rewind_step(int direction);
float snes_rewind_selected_seconds();
void snes_rewind_commit();
void snes_rewind_close();
// The size of the filmstrip's letters, 1 or 2: 2 where it shows at half its
// size or less (a window at scale 1), its bar then taller to hold them.
void snes_rewind_set_letters(int scale);

// The filmstrip's own pad handling: newly pressed Left/Right step, A
// commits, B closes; Left or Right held alone repeats after 350 ms, then
// every 90 ms. `ticks_ms` is the host's millisecond tick.
void snes_rewind_poll_pad(uint32_t buttons, uint32_t ticks_ms);
// Keys: Left/Right arrows step, Escape closes, Return or Space commits.
enum RewindKey { kRewindKeyLeft, kRewindKeyRight, kRewindKeyEscape, kRewindKeyCommit };
void snes_rewind_handle_key(RewindKey key);

// For tests: the snapshots held, the head slot and the selection.
int snes_rewind_count();
int snes_rewind_head();
int snes_rewind_selected();
int snes_rewind_depth();
int snes_rewind_interval();
