// The desktop application: start-up, the main loop and shut-down.
#pragma once

#include <cstdint>

struct GameHost;

int rerireriru_desktop_main(const GameHost* host, int argc, char** argv);

// Expected digests from the descriptor's hex texts: true when the SHA-256
// is exactly 64 hex digits (the SHA-256 decides); the CRC-32 is decoded
// beside it when it is exactly 8, else 0.
bool host_decode_digests(const char* sha_hex, const char* crc_hex, uint8_t sha[32], uint32_t* crc);
// Start-up's corrections of the audio and window settings.
void host_correct_settings();
// The initial window size from the settings and the frame size.
void host_initial_window_size(int* w, int* h);

// The main loop (runs until quit); returns the exit reason.
const char* host_main_loop();
struct HostLoopStats {
  uint32_t frames;
  uint64_t presentations;
  double seconds;
};
extern HostLoopStats g_loop_stats;
void host_loop_close_diagnostics();
// The keyboard words of every seat from the binds file, read once a frame.
void host_loop_read_keyboard(const bool* keys, int seats);
