// The rewind filmstrip and the save-state browser as frozen screens of the
// main loop: opening them on their hotkeys and gestures, and running each
// one's event-and-present loop while the guest stands still.
#pragma once

#include <cstdint>

enum PlayScreenResult {
  kPlayScreenNone,       // nothing opened; the pass goes on
  kPlayScreenBrowser,    // the browser ran; the pass ends
  kPlayScreenFilmstrip,  // the filmstrip ran; the pass ends, the state generation is current
};

// `guest_bits` is the pass's guest input without the released-mask bits;
// `running` is cleared when the window was asked to quit.
PlayScreenResult host_play_screens(uint32_t guest_bits, bool* running);
