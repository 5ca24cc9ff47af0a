// Shared set-up of the kit tests: a small synthetic LoROM image with the
// guest bytes of the test routines, the machine built over it, and helpers
// to look at the PPU writes a routine made.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "generated/dispatch_v2.h"
#include "generated/routine_kit.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"
#include "tests/common/guest_ram_pattern.h"
#include "tests/common/guest_run_budget.h"

// 128 KiB LoROM: four banks, bank b at offset (b & 3) * $8000.
class KitImage {
 public:
  KitImage() : rom_(0x20000, 0x00) {
    const char title[] = "KAVOSET KIT TEST     ";
    std::memcpy(&rom_[0x7FC0], title, 21);
    rom_[0x7FD5] = 0x20;  // LoROM
    rom_[0x7FD6] = 0x00;
    rom_[0x7FD7] = 0x07;  // 128 KiB
    rom_[0x7FD8] = 0x00;
    rom_[0x7FD9] = 0x01;
    rom_[0x7FDA] = 0x33;
    put(0x00FFFC, {0x00, 0x80});  // reset vector: $8000 (STP)
    put(0x008000, {0xDB});
  }
  static uint32_t offset(uint32_t addr24) {
    return ((((addr24 >> 16) & 0x7F) << 15) | (addr24 & 0x7FFF)) & 0x1FFFF;
  }
  void put(uint32_t addr24, std::initializer_list<uint8_t> bytes) {
    uint32_t at = offset(addr24);
    for (uint8_t b : bytes) rom_[at++] = b;
  }
  std::vector<uint8_t>& finish() {
    rom_[0x7FDC] = 0xFF;
    rom_[0x7FDD] = 0xFF;
    rom_[0x7FDE] = 0;
    rom_[0x7FDF] = 0;
    uint32_t sum = 0;
    for (uint8_t b : rom_) sum += b;
    uint16_t s = (uint16_t)sum;
    rom_[0x7FDE] = (uint8_t)s;
    rom_[0x7FDF] = (uint8_t)(s >> 8);
    rom_[0x7FDC] = (uint8_t)~s;
    rom_[0x7FDD] = (uint8_t)(~s >> 8);
    return rom_;
  }

 private:
  std::vector<uint8_t> rom_;
};

// The guest bytes of the test routines (bank $00) and the cells the
// interrupt routines read; the kit translations are in kit_routines.cpp.
KitImage kit_test_image();

// Test-only routines written with the kit.
uint32_t t_leaf_M1X1(CpuState* cpu);         // $00:9000
uint32_t t_caller_M1X1(CpuState* cpu);       // $00:9100, JSR $9000 through t_caller_target
uint32_t t_table_caller_M1X1(CpuState* cpu); // $00:9200, JSR ($9280,X) with two known entries
uint32_t t_table_jumper_M1X1(CpuState* cpu); // $00:9A00, JMP ($9290,X) with two known entries
uint32_t t_wide_caller_M1X1(CpuState* cpu);  // $00:9500, REP #$20, JSR $9600 (M1X1 only)
uint32_t t_leaf2_M1X1(CpuState* cpu);        // $00:9600
uint32_t t_rti_M1X1(CpuState* cpu);          // $00:9700
// $00:9900: a routine whose body returns t_fake_result, and its void alias.
uint32_t fn_00_9900_M1X1(CpuState* cpu);
uint32_t fn_00_9900(CpuState* cpu);
extern TrovikEntryFn t_caller_target;
extern uint32_t t_fake_result;

class KitMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = kit_test_image().finish();
    info_ = GameInfo{};
    info_.id = "kit-test";
    info_.save_prefix = "save";
    RtlRegisterGame(&info_);
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    cpu_select_interpreted_program();
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    g_trovik_stack_top = 0;
    g_memsel = 0;
    guest_ram_fill_pattern();  // never cleared: a store left out shows
    native(0x01F0);
    g_snes->vPos = 100;  // away from the field boundary, so hblank waits stay on one field
    g_snes->hPos = 0;
    ppu_rasterReset();
    ppu_rasterBegin(g_ppu);  // record PPU writes so the tests can read them back
    guest_run_budget_start();
  }
  void TearDown() override {
    snes_program_module_select(&g_program_module);
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    g_memsel = 0;
    t_caller_target = t_leaf_M1X1;
    routine_proof_clear();  // the slot flags a test set
    guest_run_budget_end();
  }
  // Native mode, 8-bit registers, bank 0, stack at s.
  static void native(uint16_t s) {
    g_cpu.flag_e = 0;
    g_cpu.flag_m = g_cpu.flag_x = 1;
    g_cpu.flag_i = 1;
    g_cpu.flag_d = 0;
    g_cpu.S = s;
    g_cpu.D = 0;
    g_cpu.DB = 0;
    g_cpu.PB = 0;
    g_cpu.host_return_valid = 0;
    cpu_mirrors_to_p(&g_cpu);
  }
  // The frame of a JSR from ret_site (the JSR's last byte) and kind 2.
  static void jsr_frame(uint16_t ret_site) {
    cpu_write8(&g_cpu, 0, g_cpu.S, (uint8_t)(ret_site >> 8));
    cpu_write8(&g_cpu, 0, (uint16_t)(g_cpu.S - 1), (uint8_t)ret_site);
    g_cpu.S = (uint16_t)(g_cpu.S - 2);
    g_cpu.host_return_valid = 2;
  }
  // A scheduler slice that a bounced routine is running in, with the
  // master-clock deadline already passed.
  static void deadline_passed() {
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(1);
    g_cpu.master_cycles = std::max<uint64_t>(g_cpu.master_cycles, 2);
  }
  static int ppu_mark() { return ppu_rasterFieldInfo(1).count; }
  static std::vector<std::pair<uint16_t, uint8_t>> ppu_writes_since(int mark) {
    PpuRasterFieldInfo info = ppu_rasterFieldInfo(1);
    std::vector<std::pair<uint16_t, uint8_t>> out;
    for (int i = mark; i < info.count; i++) out.emplace_back(info.entries[i].addr, info.entries[i].value);
    return out;
  }

  std::vector<uint8_t> image_;
  GameInfo info_;
};
