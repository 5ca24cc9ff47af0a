// A test program whose descriptor offers rewind and the in-game launcher,
// with one title item in the settings menu.
#include "host/base/host_contract.h"
#include "host/app/host_main.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"

static const GameInfo kTestInfo = [] {
  GameInfo g{};
  g.id = "frozen";
  g.run_frame = snes_beam_frame_driver_run_frame;
  g.draw_ppu_frame = snes_beam_frame_driver_draw_ppu_frame;
  g.save_prefix = "save";
  return g;
}();

static const GameMenuItem kItems[] = {
    {"test.toggle", "Extras", "Test toggle", "A title item.", kMenuToggle, 0, 0, nullptr},
};

static const GameHost kTestHost = [] {
  GameHost h{};
  h.display_name = "Frozen screens";
  h.game_info = &kTestInfo;
  h.players = 2;
  h.rewind = 1;
  h.ingame_launcher = 1;
  h.menu_items = kItems;
  h.menu_item_count = 1;
  return h;
}();

int main(int argc, char** argv) { return rerireriru_desktop_main(&kTestHost, argc, argv); }
