#include "game/game_rtl.h"

#include "game/host_contract.h"
#include "runtime/beam_frame_driver.h"
#include "runtime/common_rtl.h"

#ifndef KAVOSET_IMAGE_SHA256
#define KAVOSET_IMAGE_SHA256 ""
#endif
#ifndef KAVOSET_IMAGE_CRC32
#define KAVOSET_IMAGE_CRC32 ""
#endif

// Every frame runs through the beam frame driver: the CPU part here, the
// picture in the draw routine.
void GameRunOneFrame() { snes_beam_frame_driver_run_frame(); }
void GameDrawPpuFrame() { snes_beam_frame_driver_draw_ppu_frame(); }
void GameSessionReset() {}

const GameInfo kGameInfo = [] {
  GameInfo g{};
  g.id = "kavoset";
  g.run_frame = GameRunOneFrame;
  g.draw_ppu_frame = GameDrawPpuFrame;
  g.save_prefix = "save";
  g.session_reset = GameSessionReset;
  return g;
}();

const GameHost kGameHost = [] {
  GameHost h{};
  h.display_name = "Kavoset";
  h.window_title = "Kavoset";
  h.region = "USA";
  h.rom_filename = "kavo.sfc";
  h.rom_sha256 = KAVOSET_IMAGE_SHA256;
  h.rom_crc32 = KAVOSET_IMAGE_CRC32;
  h.image_id = "kavoset-usa";
  h.version = "0.2.0";
  h.default_sram_path = "saves/save.srm";
  h.game_info = &kGameInfo;
  h.players = 2;
  return h;
}();
