// The frozen screens of the main loop: opening the settings menu, the
// in-game launcher, the rewind filmstrip and the save-state browser on their
// hotkeys and gestures, and running the filmstrip's and the browser's
// event-and-present loops while the guest stands still.
#pragma once

#include <cstdint>

enum PlayScreenResult {
  kPlayScreenNone,       // nothing opened; the pass goes on
  kPlayScreenBrowser,    // the browser ran; the pass ends
  kPlayScreenFilmstrip,  // the filmstrip ran; the pass ends, the state generation is current
  kPlayScreenMenu,       // the in-game settings menu ran; the pass ends
  kPlayScreenLauncher,   // the in-game launcher ran; the pass ends
};

// `guest_bits` is the pass's guest input without the released-mask bits;
// `running` is cleared (with the exit `reason`) when the window was asked to
// quit or the in-game launcher ended the game. Opened in this order: the
// settings menu, the in-game launcher, the rewind filmstrip, the browser.
PlayScreenResult host_play_screens(uint32_t guest_bits, bool* running, const char** reason);

// The guest's bits with the buttons still held since a frozen screen closed
// taken out; each leaves the mask once released.
uint32_t host_play_release_masked(uint32_t bits);
