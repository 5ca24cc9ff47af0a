// Host globals that start-up sets and several host modules read.
#pragma once

#include <cstdint>

struct SDL_Window;
struct GameHost;

extern const GameHost* g_game;
extern SDL_Window* g_window;
extern int32_t g_snes_width;   // current frame size in pixels (256 x 224 at start)
extern int32_t g_snes_height;
extern double g_simulation_hz;  // guest frame rate

// What start-up learnt about the program and the running image.
extern char g_window_title[128];
extern char g_launcher_title[160];
extern const char* g_program_path;        // first process argument, or null
extern const char* g_active_config_file;  // --config path, or null for config.ini here
extern uint8_t g_rom_sha256[32];          // the title's image: its SHA-256 decides
extern uint32_t g_rom_crc32;              // its CRC-32 when the build gives one, else 0; decides nothing
extern int g_rom_identity_ok;             // the build names the title's SHA-256
extern const char* g_rom_path;
extern int g_mods_ready;
extern char g_mod_state_path[1100];

// The in-game menu's overlay: 32-bit ARGB pixels, rows of width * 4 bytes;
// shown while the pointer is non-null and both sizes are positive.
extern const uint32_t* g_rt_overlay_pixels;
extern int32_t g_rt_overlay_w;
extern int32_t g_rt_overlay_h;

// Presentation state published by the main loop.
extern uint32_t g_present_frame;
extern double g_present_alpha;

// The last presented picture, packed rows of g_frozen_w pixels (0x00RRGGBB),
// shown under the frozen screens.
constexpr int kFrozenFrameBytes = 0xF0000;
extern uint32_t g_frozen_frame[kFrozenFrameBytes / 4];
extern int32_t g_frozen_w;
extern int32_t g_frozen_h;

// The host pixel buffer the PPU draws into (0x00RRGGBB).
constexpr int kMyPixelsWidth = 800, kMyPixelsHeight = 240;
extern uint32_t g_my_pixels[kMyPixelsWidth * kMyPixelsHeight];
