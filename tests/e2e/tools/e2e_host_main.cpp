// A test program with its own host descriptor: no mod id, two seats, every
// frame through the beam frame driver, the launcher's saves row, the
// shipped program's image name, and no
// digest unless E2E_ROM_SHA256 names one (a build that knows the title's
// image).
#include <cstdlib>

#include "host/base/host_contract.h"
#include "host/app/host_main.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/saves/save_owner.h"

static const GameInfo kTestInfo = [] {
  GameInfo g{};
  g.id = "e2e";
  g.run_frame = snes_beam_frame_driver_run_frame;
  g.draw_ppu_frame = snes_beam_frame_driver_draw_ppu_frame;
  g.save_prefix = "save";
  return g;
}();

static const GameHost kTestHost = [] {
  GameHost h{};
  h.display_name = "Kavoset end-to-end";
  h.game_info = &kTestInfo;
  h.players = 2;
  h.default_sram_path = kRtlTitleSramPath;
  h.rom_filename = "kavo.sfc";  // looked for beside the program, then in the working folder
  return h;
}();

int main(int argc, char** argv) {
  static GameHost host = kTestHost;  // the exit report reads it after main returns
  if (const char* digest = std::getenv("E2E_ROM_SHA256")) host.rom_sha256 = digest;
  return rerireriru_desktop_main(&host, argc, argv);
}
