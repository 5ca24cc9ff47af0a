// Register file, ports, latches, read-back registers and the save block.
#include <vector>

#include "base/state_stream.h"
#include "snes/video/ppu.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

int g_line, g_cycle;
int fake_line() { return g_line; }
int fake_cycle() { return g_cycle; }

TEST(PpuPorts, VramIncrementFollowsVmainBit7) {
  struct Case { uint8_t vmain; uint16_t after_low, after_high; } cases[] = {
      {0x00, 0x1001, 0x1001}, {0x80, 0x1000, 0x1001}, {0x01, 0x1020, 0x1020},
      {0x82, 0x1000, 0x1080}, {0x83, 0x1000, 0x1080},
  };
  for (auto& c : cases) {
    Scene s;
    s.w(0x15, c.vmain);
    s.vmadd(0x1000);
    s.w(0x18, 0x34);
    EXPECT_EQ(s.ppu->vram_pointer, c.after_low) << (int)c.vmain;
    s.w(0x19, 0x12);
    EXPECT_EQ(s.ppu->vram_pointer, c.after_high) << (int)c.vmain;
    EXPECT_EQ(s.ppu->vram[0x1000] & 0xFF, 0x34) << (int)c.vmain;
    EXPECT_EQ(s.ppu->vram[c.after_low] >> 8, 0x12) << (int)c.vmain;
    EXPECT_EQ(s.ppu->vram_changes, 2u);
  }
}

TEST(PpuPorts, VramAddressRemap) {
  struct Case { uint8_t vmain; uint16_t addr, word; } cases[] = {
      {0x04, 0x0021, 0x0009},  // $21 << 3 & $F8 = $08, $21 >> 5 & 7 = 1
      {0x08, 0x0041, 0x0009},
      {0x0C, 0x0081, 0x0009},
      {0x04, 0xFF21, 0x7F09},  // high bits kept, then 15 bits
      {0x00, 0x8005, 0x0005},
  };
  for (auto& c : cases) {
    Scene s;
    s.w(0x15, c.vmain);
    s.vmadd(c.addr);
    s.w(0x18, 0xAB);
    EXPECT_EQ(s.ppu->vram[c.word] & 0xFF, 0xAB) << std::hex << c.addr;
    EXPECT_EQ(s.ppu->vram_pointer, (uint16_t)(c.addr + 1)) << "address itself stays unmapped";
  }
}

TEST(PpuPorts, VramWriteHookSeesByteAddresses) {
  static std::vector<std::pair<uint32_t, uint8_t>> seen;
  seen.clear();
  ppu_set_vram_write_log_hook([](uint32_t a, uint8_t v) { seen.push_back({a, v}); });
  Scene s;
  s.w(0x15, 0x80);
  s.vmadd(0x0123);
  s.w(0x18, 0x11);
  s.w(0x19, 0x22);
  ppu_set_vram_write_log_hook(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<uint32_t, uint8_t>{0x246, 0x11}));
  EXPECT_EQ(seen[1], (std::pair<uint32_t, uint8_t>{0x247, 0x22}));
}

TEST(PpuPorts, VramReadPrefetch) {
  Scene s;
  for (int i = 0; i < 4; i++) s.ppu->vram[0x200 + i] = (uint16_t)(0xA0B0 + i * 0x101);
  s.w(0x15, 0x00);
  s.vmadd(0x0200);
  uint8_t got[4];
  for (auto& g : got) g = ppu_read(s.ppu, 0x39);
  EXPECT_EQ(got[0], 0xB0);
  EXPECT_EQ(got[1], 0xB0);
  EXPECT_EQ(got[2], 0xB1);
  EXPECT_EQ(got[3], 0xB2);
  // Increment after the high byte: $213A advances, $2139 does not.
  s.w(0x15, 0x80);
  s.vmadd(0x0200);
  EXPECT_EQ(ppu_read(s.ppu, 0x39), 0xB0);
  EXPECT_EQ(ppu_read(s.ppu, 0x3A), 0xA0);
  EXPECT_EQ(ppu_read(s.ppu, 0x3A), 0xA0);
  EXPECT_EQ(ppu_read(s.ppu, 0x3A), 0xA1);
  EXPECT_EQ(s.ppu->vram_pointer, 0x0203);
}

TEST(PpuPorts, CgramKeepsBit15AndReadMasksIt) {
  Scene s;
  s.w(0x21, 0xFF);
  s.w(0x22, 0x34);
  s.w(0x22, 0xF2);
  EXPECT_EQ(s.ppu->cgram[0xFF], 0xF234);
  EXPECT_EQ(s.ppu->cgram_pointer, 0x00) << "address wraps at 256";
  s.w(0x21, 0xFF);
  EXPECT_EQ(ppu_read(s.ppu, 0x3B), 0x34);
  EXPECT_EQ(ppu_read(s.ppu, 0x3B), 0x72);
  EXPECT_EQ(s.ppu->cgram_pointer, 0x00);
  // CGADD restarts the byte phase.
  s.w(0x21, 0x05);
  s.w(0x22, 0x11);
  s.w(0x21, 0x06);
  s.w(0x22, 0x22);
  s.w(0x22, 0x33);
  EXPECT_EQ(s.ppu->cgram[6], 0x3322);
  EXPECT_EQ(s.ppu->cgram[5], 0x0000);
}

TEST(PpuPorts, OamTablesAndWrap) {
  Scene s;
  s.w(0x02, 0);
  s.w(0x03, 0);
  for (int i = 0; i < 256; i++) {
    s.w(0x04, (uint8_t)i);
    s.w(0x04, (uint8_t)(i ^ 0xFF));
  }
  EXPECT_EQ(s.ppu->oam[0], 0xFF00);
  EXPECT_EQ(s.ppu->oam[255], 0x00FF);
  EXPECT_EQ(s.ppu->oam_second_table, 1);
  EXPECT_EQ(s.ppu->oam_changes, 256u);
  // High table: pairs land at ((address & 15) * 2, + 1), repeating every 16.
  for (int i = 0; i < 256; i++) {
    s.w(0x04, (uint8_t)(2 * i));
    s.w(0x04, (uint8_t)(2 * i + 1));
    if (i == 15) {
      EXPECT_EQ(s.ppu->high_oam[0], 0);
      EXPECT_EQ(s.ppu->high_oam[31], 31);
    }
    if (i < 255) {
      EXPECT_EQ(s.ppu->oam_second_table, 1) << i;
    }
  }
  EXPECT_EQ(s.ppu->high_oam[0], (uint8_t)(2 * 240));
  EXPECT_EQ(s.ppu->high_oam[31], (uint8_t)(2 * 255 + 1));
  EXPECT_EQ(s.ppu->oam_second_table, 0) << "wrapped back to the low table";
  EXPECT_EQ(s.ppu->oam_adr, 0);
  // Reads follow the same addressing.
  s.w(0x02, 0xFF);
  s.w(0x03, 0x00);
  EXPECT_EQ(ppu_read(s.ppu, 0x38), 0xFF);
  EXPECT_EQ(ppu_read(s.ppu, 0x38), 0x00);
  EXPECT_EQ(s.ppu->oam_second_table, 1);
  EXPECT_EQ(ppu_read(s.ppu, 0x38), s.ppu->high_oam[0]);
  EXPECT_EQ(ppu_read(s.ppu, 0x38), s.ppu->high_oam[1]);
}

TEST(PpuPorts, OamAddressReloadAtVblank) {
  Scene s;
  s.w(0x02, 0x10);
  s.w(0x03, 0x01);
  s.w(0x04, 0x55);
  s.w(0x04, 0x66);
  ppu_handleVblank(s.ppu);
  EXPECT_EQ(s.ppu->oam_adr, 0x10);
  EXPECT_EQ(s.ppu->oam_second_table, 1);
  EXPECT_EQ(s.ppu->oam_second_write, 0);
  s.w(0x04, 0x55);
  s.w(0x00, 0x80);  // forced blank keeps the port where it is
  ppu_handleVblank(s.ppu);
  EXPECT_EQ(s.ppu->oam_second_write, 1);
}

TEST(PpuRegisters, ScrollAndMode7Latches) {
  Scene s;
  s.w(0x0F, 0xAB);  // BG2HOFS
  s.w(0x0F, 0x03);
  EXPECT_EQ(s.ppu->regs.hofs[1], ((0x03 << 8) | (0xAB & 0xF8) | (0xAB & 7)) & 0x3FF);
  s.w(0x10, 0x21);  // BG2VOFS shares the offset latch
  s.w(0x10, 0x01);
  EXPECT_EQ(s.ppu->regs.vofs[1], 0x121);
  // BG1HOFS feeds both the BG1 scroll and the mode 7 offset, the latter
  // through the mode 7 latch shared with M7A-M7D.
  s.w(0x1B, 0x34);
  s.w(0x1B, 0x12);
  EXPECT_EQ(s.ppu->regs.m7matrix[0], 0x1234);
  s.w(0x0D, 0xFF);
  EXPECT_EQ(s.ppu->regs.m7hofs, (0xFF << 8 | 0x12) & 0x1FFF);
  s.w(0x0D, 0x1F);
  EXPECT_EQ(s.ppu->regs.m7hofs, 0x1FFF);
  EXPECT_EQ(s.ppu->regs.hofs[0], ((0x1F << 8) | (0xFF & 0xF8) | (0xFF & 7)) & 0x3FF);
  // M7X is 13 bits; M7A stays signed.
  s.w16(0x1F, 0xFFFF);
  EXPECT_EQ(s.ppu->regs.m7x, 0x1FFF);
  s.w16(0x1C, 0x8000);
  EXPECT_EQ(s.ppu->regs.m7matrix[1], -32768);
}

TEST(PpuRegisters, MultiplyAndColdata) {
  Scene s;
  s.w16(0x1B, 0xFF00);  // M7A = -256
  s.w(0x1C, 0x03);      // M7B high byte 3 (low byte from the latch)
  int32_t p = -256 * 3;
  EXPECT_EQ(ppu_read(s.ppu, 0x34), (uint8_t)p);
  EXPECT_EQ(ppu_read(s.ppu, 0x35), (uint8_t)(p >> 8));
  EXPECT_EQ(ppu_read(s.ppu, 0x36), (uint8_t)(p >> 16));
  s.w(0x32, 0xE5);  // all three components
  EXPECT_EQ(s.ppu->regs.fixed_color, bgr(5, 5, 5));
  s.w(0x32, 0x5F);  // green only
  EXPECT_EQ(s.ppu->regs.fixed_color, bgr(5, 31, 5));
  EXPECT_EQ(ppu_read(s.ppu, 0x05), 0) << "write-only registers read 0";
  EXPECT_EQ(ppu_read(s.ppu, 0x40), 0);
}

TEST(PpuRegisters, CounterLatchSequences) {
  Scene s;
  PpuMachineLink link{fake_line, fake_cycle, nullptr, nullptr};
  ppu_set_machine_link(&link);
  g_line = 0x105;
  g_cycle = 4 * 0x150;
  EXPECT_EQ(ppu_read(s.ppu, 0x37), 0);
  EXPECT_EQ(ppu_read(s.ppu, 0x3C), 0x50);
  EXPECT_EQ(ppu_read(s.ppu, 0x3C), 0x01);
  EXPECT_EQ(ppu_read(s.ppu, 0x3D), 0x05);
  ppu_read(s.ppu, 0x37);
  EXPECT_EQ(ppu_read(s.ppu, 0x3C), 0x50);
  EXPECT_EQ(ppu_read(s.ppu, 0x3F) & 0x40, 0x40) << "counters latched";
  EXPECT_EQ(ppu_read(s.ppu, 0x3F) & 0x40, 0x00) << "STAT78 clears the latched flag";
  EXPECT_EQ(ppu_read(s.ppu, 0x3C), 0x50) << "STAT78 restarts the byte sequence";
  EXPECT_EQ(ppu_read(s.ppu, 0x3F) & 0x0F, 0x03);
  s.ppu->time_over = 1;
  EXPECT_EQ(ppu_read(s.ppu, 0x3E), 0x81);
  ppu_set_machine_link(nullptr);
}

TEST(PpuRecord, ResetKeepsHostBindings) {
  Scene s;
  s.bind(kPpuRenderFast | kPpuRenderNoLimits);
  s.w(0x15, 0x01);
  s.w(0x2C, 0x1F);
  s.ppu->vram[5] = 7;
  ppu_reset(s.ppu);
  EXPECT_EQ(s.ppu->render_buffer, reinterpret_cast<uint8_t*>(s.surface.data()));
  EXPECT_EQ(s.ppu->render_pitch, 1024);
  EXPECT_EQ(s.ppu->render_flags, (int32_t)(kPpuRenderFast | kPpuRenderNoLimits));
  EXPECT_EQ(s.ppu->vram_increment, 1);
  EXPECT_EQ(s.ppu->regs.tm, 0);
  EXPECT_EQ(s.ppu->vram[5], 0);
  EXPECT_EQ(s.ppu->oam_hist_line, -1);
  EXPECT_EQ(s.ppu->oam_hist_check, 1);
}

TEST(PpuRecord, RollbackResidueRoundTrip) {
  Scene s;
  s.ppu->oam_adr = 0x42;
  s.ppu->oam_second_table = 1;
  s.ppu->oam_second_write = 1;
  s.ppu->oam_buffer = 0x99;
  s.ppu->oam_hist_line = 17;
  s.ppu->oam_hist_x[127] = -5;
  s.ppu->oam_hist_key[3] = 0x01ABCDEF;
  s.ppu->oam_hist_seen[15] = 0x80;
  s.ppu->oam_hist_motion[64] = 4;
  PpuRollbackResidue r;
  std::memset(&r, 0xEE, sizeof r);
  ppu_rb_residue_get(s.ppu, &r);
  EXPECT_EQ(r.bytes[262], 0) << "the gaps between fields are zero: slot files carry them";
  EXPECT_EQ(r.bytes[0], 0x42);
  r.bytes[1] = 7;  // normalised on set
  Scene t;
  ppu_rb_residue_set(t.ppu, &r);
  EXPECT_EQ(t.ppu->oam_adr, 0x42);
  EXPECT_EQ(t.ppu->oam_second_table, 1);
  EXPECT_EQ(t.ppu->oam_buffer, 0x99);
  EXPECT_EQ(t.ppu->oam_hist_line, 17);
  EXPECT_EQ(t.ppu->oam_hist_x[127], -5);
  EXPECT_EQ(t.ppu->oam_hist_key[3], 0x01ABCDEFu);
  EXPECT_EQ(t.ppu->oam_hist_seen[15], 0x80);
  EXPECT_EQ(t.ppu->oam_hist_motion[64], 4);
  ppu_rb_residue_get(nullptr, &r);
  ppu_rb_residue_set(t.ppu, nullptr);
}

std::vector<uint8_t> save_block(Ppu* ppu) {
  std::vector<uint8_t> buf(kPpuSaveBlockSize + 16);
  StateStream st = state_stream_memory_save(buf.data(), buf.size());
  ppu_saveload(ppu, &st);
  EXPECT_FALSE(st.fail);
  EXPECT_EQ(st.cursor, (uint64_t)kPpuSaveBlockSize);
  buf.resize(st.cursor);
  return buf;
}

TEST(PpuSaveState, BlockLayoutAndRoundTrip) {
  Scene s;
  s.w(0x31, 0xA5);  // CGADSUB
  s.w(0x30, 0x5A);  // CGWSEL
  s.w(0x33, 0x04);
  s.w16(0x1D, 0x8001);
  s.ppu->cgram[3] = 0x7FFF;
  s.ppu->vram[0x7FFF] = 0xBEEF;
  s.ppu->high_oam[31] = 0x77;
  std::vector<uint8_t> b = save_block(s.ppu);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "PPU0");
  EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 66656);
  EXPECT_EQ(b[8 + 62], 0xA5) << "CGADSUB before CGWSEL";
  EXPECT_EQ(b[8 + 63], 0x5A);
  EXPECT_EQ(b[8 + 13], 0x04);
  EXPECT_EQ(b[8 + 34] | b[8 + 35] << 8, 0x8001);
  EXPECT_EQ(b[72 + 6] | b[72 + 7] << 8, 0x7FFF);
  EXPECT_EQ(b[1096 + 31], 0x77);
  EXPECT_EQ(b[1128 + 65534] | b[1128 + 65535] << 8, 0xBEEF);

  Scene t;
  t.ppu->vram_changes = t.ppu->oam_changes = 0;
  StateStream ld = state_stream_memory_load(b.data(), b.size());
  ppu_saveload(t.ppu, &ld);
  EXPECT_FALSE(ld.fail);
  EXPECT_EQ(std::memcmp(&t.ppu->regs, &s.ppu->regs, sizeof s.ppu->regs), 0);
  EXPECT_EQ(t.ppu->vram[0x7FFF], 0xBEEF);
  EXPECT_EQ(t.ppu->vram_changes, 1u);
  EXPECT_EQ(t.ppu->oam_changes, 1u);
}

TEST(PpuSaveState, CgramOnlyChangeBumpsNoCounter) {
  Scene s;
  std::vector<uint8_t> b = save_block(s.ppu);
  b[72] = 0x1F;
  StateStream ld = state_stream_memory_load(b.data(), b.size());
  uint32_t v = s.ppu->vram_changes, o = s.ppu->oam_changes;
  ppu_saveload(s.ppu, &ld);
  EXPECT_EQ(s.ppu->cgram[0], 0x1F);
  EXPECT_EQ(s.ppu->vram_changes, v);
  EXPECT_EQ(s.ppu->oam_changes, o);
}

TEST(PpuSaveState, DamagedBlockFailsAndLeavesRecord) {
  Scene s;
  s.ppu->vram[1] = 0x1234;
  std::vector<uint8_t> good = save_block(s.ppu);
  struct Case { const char* what; std::vector<uint8_t> data; } cases[] = {
      {"magic", good}, {"length", good}, {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)}};
  cases[0].data[3] = '1';
  cases[1].data[4] ^= 1;
  for (auto& c : cases) {
    Scene t;
    t.ppu->vram[1] = 0x5555;
    StateStream ld = state_stream_memory_load(c.data.data(), c.data.size());
    ppu_saveload(t.ppu, &ld);
    EXPECT_TRUE(ld.fail) << c.what;
    EXPECT_EQ(t.ppu->vram[1], 0x5555) << c.what;
  }
}

}  // namespace
