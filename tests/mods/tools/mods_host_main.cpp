// A test program whose host descriptor names the shipped program's image id
// (kavoset-usa, from the title's descriptor), so that start-up runs the mod
// runtime as the real program does: a build that knows the title's digests. They come
// from KAVOSET_TEST_IMAGE_SHA256 and KAVOSET_TEST_IMAGE_CRC32 (the tests
// compute them from their guest image; either may be left out).
#include <cstdlib>

#include "host/base/host_contract.h"
#include "host/app/host_main.h"
#include "game/game_rtl.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"

static const GameInfo kTestInfo = [] {
  GameInfo g{};
  g.id = "mods-host";
  g.run_frame = snes_beam_frame_driver_run_frame;
  g.draw_ppu_frame = snes_beam_frame_driver_draw_ppu_frame;
  g.save_prefix = "save";
  return g;
}();

int main(int argc, char** argv) {
  static GameHost host{};
  host.display_name = "Kavoset mod start-up test";
  host.game_info = &kTestInfo;
  host.players = 2;
  host.image_id = kGameHost.image_id;
  const char* sha = std::getenv("KAVOSET_TEST_IMAGE_SHA256");
  host.rom_sha256 = sha ? sha : "";
  const char* crc = std::getenv("KAVOSET_TEST_IMAGE_CRC32");
  host.rom_crc32 = crc ? crc : "";
  return rerireriru_desktop_main(&host, argc, argv);
}
