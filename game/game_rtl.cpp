#include "game/game_rtl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/base/host_contract.h"
#include "game/kavo_extras.h"
#include "game/kavo_ui.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/saves/save_owner.h"
#include "runtime/core/cpu_state.h"
#include "interp/interp816.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "snes/machine/dma.h"

#ifndef KAVOSET_IMAGE_SHA256
#define KAVOSET_IMAGE_SHA256 ""
#endif
#ifndef KAVOSET_IMAGE_CRC32
#define KAVOSET_IMAGE_CRC32 ""
#endif

// Addresses that always run on the interpreter.
static const uint32_t kInterpTargets[4] = {0x0083B1, 0x8083B1, 0x208006, 0xA08006};

int kavo_parse_exclusions(const char* v, uint32_t* list, int max) {
  int n = 0;
  const char* p = v;
  while (*p && n < max) {
    while (*p == ',') ++p;
    if (!*p) break;
    char* end = nullptr;
    unsigned long a = std::strtoul(p, &end, 16);
    if (end == p) {
      while (*p && *p != ',') ++p;
      continue;
    }
    list[n++] = (uint32_t)a;
    p = end;
    while (*p && *p != ',') ++p;
  }
  return n;
}

static void set_bounce_exclusions() {
  const char* v = std::getenv("KAVO_EXCLUDE");
  if (!v || !*v) {
    interp_bridge_set_lle_bounce_exclusions(kInterpTargets, 4);
    return;
  }
  uint32_t list[64];
  interp_bridge_set_lle_bounce_exclusions(list, kavo_parse_exclusions(v, list, 64));
}

// Reads a code byte without touching the bus (no open-bus or I/O effects).
static uint8_t peek_code(uint32_t addr24) {
  uint8_t bank = (uint8_t)(addr24 >> 16);
  uint16_t off = (uint16_t)addr24;
  if (bank == 0x7E || bank == 0x7F) return g_ram[((bank & 1u) << 16) | off];
  if (!(bank & 0x40) && off < 0x2000) return g_ram[off];
  if (!(bank & 0x40) && off < 0x8000) return 0;
  const uint8_t* p = RomPtr(addr24);
  return p ? *p : 0;
}

void kavo_pea_patch(void*, Interp816* cpu, uint8_t opcode) {
  if (opcode != 0xF4) return;  // PEA abs
  uint32_t at = (uint32_t)cpu->pb << 16 | cpu->pc;
  uint16_t operand = (uint16_t)(peek_code(at) | peek_code((at & 0xFF0000) | (uint16_t)(cpu->pc + 1)) << 8);
  if (operand == 0xC2AE) cpu->y = 0;
}

void GameRunOneFrame() {
  static bool first = true;
  g_dma_hdma_midframe_inert = 2;
  if (first) {
    first = false;
    set_bounce_exclusions();
    // The collection relies on "PEA $C2AE" clearing Y on the main CPU. The
    // patch changes Y only, reads only code bytes and acts before PEA alone.
    interp_bridge_set_main_pre_opcode_hook(kavo_pea_patch, nullptr, true, 0xF4);
  }
  snes_beam_frame_driver_run_frame();
  KavoCheatsApplyAfterFrame();
}

void GameDrawPpuFrame() { snes_beam_frame_driver_draw_ppu_frame(); }
void GameSessionReset() { snes_beam_frame_driver_reset(); }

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
  h.default_sram_path = kRtlTitleSramPath;
  h.game_info = &kGameInfo;
  h.players = 2;
  h.settings_loader = KavoUiLoad;
  h.menu_items = kKavoMenuItems;
  h.menu_item_count = kKavoMenuItemCount;
  h.launcher_item_count = kKavoLauncherItemCount;
  h.menu_callbacks = &kKavoMenuCallbacks;
  h.about_text = kKavoAboutText;
  h.about_picture = "pellio-signature.png";
  h.tip_url = "https://kavoset.invalid/support";
  h.tip_label = "Support page";
  h.launcher_hook = ConfigureLauncher;
  return h;
}();
