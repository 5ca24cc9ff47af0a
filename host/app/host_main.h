// The desktop application: start-up, the main loop (loop_steps.h) and
// shut-down.
#pragma once

#include <cstdint>

struct GameHost;

int rerireriru_desktop_main(const GameHost* host, int argc, char** argv);

// Expected digests from the descriptor's hex texts: true when the SHA-256
// is exactly 64 hex digits (the SHA-256 decides); the CRC-32 is decoded
// beside it when it is exactly 8, else 0.
bool host_decode_digests(const char* sha_hex, const char* crc_hex, uint8_t sha[32], uint32_t* crc);
// Start-up's corrections of the audio and window settings: the window's
// scale (1-10) from them.
uint8_t host_correct_settings();
// The initial window size from the settings and the frame size; a scale
// the display cannot hold comes down.
void host_initial_window_size(uint8_t* scale, int* w, int* h);
