// Dispatch lookup, mirror retry, RAM-routine guards and the module registry.
#include <string>

#include "base/sha256.h"
#include "runtime_fixture.h"

namespace {

uint32_t s_hits[4];
uint32_t body0(CpuState*) { return ++s_hits[0], 0; }
uint32_t body3(CpuState*) { return ++s_hits[3], 0; }

class Dispatch : public GuestFrames {
 protected:
  void SetUp() override {
    GuestFrames::SetUp();
    for (uint32_t& h : s_hits) h = 0;
    g_cpu.flag_e = 0;  // the reset left emulation mode, where no body is usable
  }
};

}  // namespace

TEST_F(Dispatch, MirrorRetryOnlyWhenBothBanksMapTheSameByte) {
  // LoROM maps $80:8000 and $00:8000 to the same byte; the table row is $00:8000.
  static const DispatchEntry table[] = {{0x008000, {body0, nullptr, nullptr, body3}, 1},
                                        {0x7E2000, {body0, body0, body0, body0}, 0}};
  cpu_select_program(table, 2, nullptr, 0);
  g_cpu.flag_m = g_cpu.flag_x = 1;
  g_cpu.PB = 0;
  EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x808000), 1);
  EXPECT_EQ(cpu_dispatch_pc_from(&g_cpu, 0x808000, g_cpu.S, 0xFFFFFF), 0u);
  EXPECT_EQ(s_hits[3], 1u);
  EXPECT_EQ(g_cpu.PB, 0x80) << "PB is the called bank, not the row's";
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x808000), 1);
  // $83:8000 is $03:8000's byte, not $00:8000's: no retry there.
  EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x838000), 0);
  // Below $8000 never mirrors.
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x800100), 0);
}

TEST_F(Dispatch, RowWithoutTheVariantIsMissingForCallsButHasInlineBytes) {
  static const DispatchEntry table[] = {{0x008000, {nullptr, nullptr, nullptr, nullptr}, 2}};
  cpu_select_program(table, 1, nullptr, 0);
  EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x008000), 0);
  EXPECT_EQ(cpu_dispatch_pc_paired(&g_cpu, 0x008000, 2), 0u);
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x008000), 2);
  EXPECT_STREQ(cpu_dispatch_entry_reason(0x008000, 3), "missing_exact_variant");
  EXPECT_STREQ(cpu_dispatch_entry_reason(0x009000, 3), "missing_entry");
}

TEST_F(Dispatch, WorkRamRoutinesNeedAMatchingGuard) {
  static const DispatchEntry table[] = {{0x7E2000, {body0, body0, body0, body3}, 0},
                                        {0x7E3000, {body0, body0, body0, body3}, 0}};
  // Guard over 4 bytes of $7E:2000.
  g_ram[0x2000] = 0xA9;
  g_ram[0x2001] = 0x01;
  g_ram[0x2002] = 0x60;
  g_ram[0x2003] = 0x00;
  uint32_t h = kFnv1aBasis;
  for (int i = 0; i < 4; i++) h = fnv1a_update(h, g_ram[0x2000 + i]);
  static RamRoutineGuard guards[2];
  guards[0] = RamRoutineGuard{0x7E2000, 4, h};
  guards[1] = RamRoutineGuard{0xFFFFFFFFu, 0, 0};
  g_cpu.flag_m = g_cpu.flag_x = 1;

  cpu_select_program(table, 2, guards, 2);
  EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x7E2000), 1);
  EXPECT_STREQ(cpu_dispatch_entry_reason(0x7E2000, 3), "compiled_entry_available_check_policy");
  g_ram[0x2001] = 0x02;
  testing::internal::CaptureStderr();
  EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x7E2000), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no longer match"), std::string::npos);
  EXPECT_STREQ(cpu_dispatch_entry_reason(0x7E2000, 3), "ram_guard_mismatch");

  // Without a guard row: refused, reported at hits 1, 2, 4, 8.
  testing::internal::CaptureStderr();
  for (int i = 0; i < 9; i++) EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x7E3000), 0);
  err = testing::internal::GetCapturedStderr();
  int lines = 0;
  for (size_t p = err.find("no guard record"); p != std::string::npos; p = err.find("no guard record", p + 1)) lines++;
  EXPECT_EQ(lines, 4);
  EXPECT_NE(err.find("[x8]"), std::string::npos);
  EXPECT_STREQ(cpu_dispatch_entry_reason(0x7E3000, 3), "ram_guard_missing");
}

TEST_F(Dispatch, TargetWithoutAnyRowIsInterpretedNotSkipped) {
  static const DispatchEntry table[] = {{0x009000, {body0, body0, body0, body0}, 0}};
  cpu_select_program(table, 1, nullptr, 0);
  // Guest code at target_a (interpreted): rep #$20; lda #$1111; sta $7E0050; rts.
  // Push a return address the RTS leaves through.
  WatchdogFrameStart();
  g_cpu.S = 0x01F0;
  g_cpu.flag_m = g_cpu.flag_x = 1;
  g_cpu.flag_e = 0;
  g_ram[0x01F0] = 0x12;
  g_ram[0x01EF] = 0x34;
  g_cpu.S = 0x01EE;
  g_ram[0x50] = g_ram[0x51] = 0;
  uint64_t before = cpu_dispatch_unknown_targets();
  testing::internal::CaptureStderr();
  EXPECT_EQ(cpu_dispatch_pc_from(&g_cpu, kTargetA, 0x01F0, 0x00ABCD), 0u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(cpu_dispatch_unknown_targets(), before + 1);
  EXPECT_EQ(wram16(0x50), 0x1111) << "the target ran on the interpreter";
  EXPECT_EQ(g_cpu.S, 0x01F0);
  // The caller's own continuation runs nothing.
  g_cpu.S = 0x01EE;
  g_ram[0x50] = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(cpu_dispatch_pc_from(&g_cpu, kTargetA, 0x01F0, kTargetA), 0u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_ram[0x50], 0);
  EXPECT_EQ(g_cpu.S, 0x01F0);
}

TEST(ProgramModules, RegistryRefusesUnnamedDuplicateAndSeventeenth) {
  static const char* ids[17] = {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8",
                                "m9", "m10", "m11", "m12", "m13", "m14", "m15", "m16"};
  static ProgramModule mods[17];
  static ProgramModule unnamed{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(snes_program_module_register(nullptr), 0);
  EXPECT_EQ(snes_program_module_register(&unnamed), 0);
  uint32_t base = snes_program_module_count();
  int added = 0;
  for (int i = 0; i < 17; i++) {
    mods[i] = ProgramModule{};
    mods[i].id = ids[i];
    added += snes_program_module_register(&mods[i]);
  }
  EXPECT_EQ(added, (int)(16 - base));
  EXPECT_EQ(snes_program_module_register(&mods[0]), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("refusing a module with no id"), std::string::npos);
  EXPECT_NE(err.find("registry full (16); module 'm16' dropped"), std::string::npos);
  EXPECT_NE(err.find("duplicate module id 'm0'"), std::string::npos);
  EXPECT_EQ(snes_program_module_find("m3"), &mods[3]);
  EXPECT_EQ(snes_program_module_find(nullptr), nullptr);
  EXPECT_EQ(snes_program_module_at(99), nullptr);
}

TEST(ProgramModules, RomMatchesBySizeAndDigest) {
  static const uint8_t data[] = {1, 2, 3, 4, 5};
  ProgramModule m{};
  m.id = "digest";
  sha256_compute(data, sizeof data, m.image_sha256);
  EXPECT_EQ(snes_program_module_rom_matches(&m, data, sizeof data), 1) << "expected size 0 accepts any size";
  m.image_size = 4;
  EXPECT_EQ(snes_program_module_rom_matches(&m, data, sizeof data), 0);
  m.image_size = 5;
  EXPECT_EQ(snes_program_module_rom_matches(&m, data, sizeof data), 1);
  m.image_sha256[0] ^= 1;
  EXPECT_EQ(snes_program_module_rom_matches(&m, data, sizeof data), 0);
}
