#include "host/base/host_globals.h"

const GameHost* g_game = nullptr;
SDL_Window* g_window = nullptr;
int32_t g_snes_width = 256;
int32_t g_snes_height = 224;
double g_simulation_hz = 60.098811862;
char g_window_title[128];
char g_launcher_title[160];
const char* g_program_path = nullptr;
const char* g_active_config_file = nullptr;
uint8_t g_rom_sha256[32];
uint32_t g_rom_crc32 = 0;
int g_rom_identity_ok = 0;
const char* g_rom_path = nullptr;
int g_mods_ready = 0;
char g_mod_state_path[1100];
const uint32_t* g_rt_overlay_pixels = nullptr;
int32_t g_rt_overlay_w = 0;
int32_t g_rt_overlay_h = 0;
uint32_t g_present_frame = 0;
double g_present_alpha = 1.0;
uint32_t g_frozen_frame[kFrozenFrameBytes / 4];
int32_t g_frozen_w = 0;
int32_t g_frozen_h = 0;
uint32_t g_my_pixels[kMyPixelsWidth * kMyPixelsHeight];
