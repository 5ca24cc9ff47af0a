// Self-tests driven from the main loop: the virtual pad that opens the
// save-state browser and the rewind filmstrip by their pad gestures, the
// browser driven by pad bits to save and load a slot, and the switches that
// open the in-game menu or the in-game launcher at a frame.
#pragma once

#include <cstdint>

// Once per frame-due pass, with the frame counter, while the pass prepares
// its input (before the frozen screens are checked).
void host_selftests_tick(uint32_t frame);
// Once per pump inside the filmstrip and browser loops.
void OverlaySelftestPadTick(uint32_t pump);
// Forgets the switches read (tests).
void host_selftests_reset();
