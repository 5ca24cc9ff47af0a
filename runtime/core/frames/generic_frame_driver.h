// The generic frame driver: a simpler run/draw pair with a boot policy,
// selected by content variants (idle in this title).
#pragma once

#include <cstdint>

struct GameInfo;

struct GenericBootPoke {
  uint32_t addr;  // 24-bit
  uint8_t value;
};
struct GenericBootPolicy {
  GenericBootPoke pokes[8];
  uint32_t poke_count;  // at most 8
  uint32_t entry;       // 24-bit; 0 = the reset vector
};

void snes_generic_frame_driver_run_frame();
void snes_generic_frame_driver_draw_ppu_frame();
void snes_generic_frame_driver_reset();
void snes_generic_frame_driver_set_boot_policy(const GenericBootPolicy* policy);
const GenericBootPolicy* snes_generic_frame_driver_boot_policy();
const GameInfo* snes_generic_frame_driver_game_info(const char* title);
