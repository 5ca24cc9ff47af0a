// Machine-state dumps read back with the test's own decoders: raw memories
// compared byte by byte, BMP fields, JSON parsed, TSV split into columns.
#include "services/diag/state_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "diag_test_util.h"
#include "runtime/core/cpu_state.h"
#include "snes/audio/audio_trace.h"
#include "snes/machine/cart.h"
#include "snes/machine/dma.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"

namespace {

int32_t s_link_frame = 0;
int32_t link_frame() { return s_link_frame; }
// The write log is process-wide: every test logs under a frame number above
// all earlier ones, so that no test sees another's entries.
int32_t fresh_frame() {
  static int32_t next = 7000;
  return next += 1000;
}

class StateDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_snes = nullptr;
    g_ppu = nullptr;
    saved_clock_ = g_cpu.master_cycles;
    saved_mask_ = g_snes_ppu_dbg_layer_mask;
    saved_hdmaen_ = g_rerireriru_last_hdmaen;
    PpuMachineLink link{};
    link.frame_counter = link_frame;
    ppu_set_machine_link(&link);
  }
  void TearDown() override {
    if (snes_) snes_free(snes_);
    g_snes = nullptr;
    g_ppu = nullptr;
    g_cpu.master_cycles = saved_clock_;
    g_snes_ppu_dbg_layer_mask = saved_mask_;
    g_rerireriru_last_hdmaen = saved_hdmaen_;
    g_ppu_wlog_src = 0;
    ppu_set_machine_link(nullptr);
  }
  void build_machine(uint8_t kind, uint32_t sram) {
    ram_.assign(0x20000, 0);
    for (size_t i = 0; i < ram_.size(); i++) ram_[i] = (uint8_t)(i ^ (i >> 8));
    snes_ = snes_init(ram_.data());
    ASSERT_NE(snes_, nullptr);
    g_snes = snes_;
    rom_.assign(0x80000, 0);
    for (size_t i = 0; i < rom_.size(); i++) rom_[i] = (uint8_t)(i * 13);
    ASSERT_TRUE(cart_load(snes_->cart, kind, rom_.data(), (uint32_t)rom_.size(), sram));
    for (uint32_t i = 0; i < sram; i++) snes_->cart->ram[i] = (uint8_t)(0xA5 ^ i);
  }
  std::string out(const char* suffix) { return dir / (std::string("s1") + suffix); }

  ScratchDir dir;
  Snes* snes_ = nullptr;
  std::vector<uint8_t> ram_, rom_;
  uint64_t saved_clock_ = 0;
  uint8_t saved_mask_ = 0, saved_hdmaen_ = 0;
};

std::vector<std::vector<std::string>> tsv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : split(text, '\n'))
    if (!line.empty() && line[0] != '#') rows.push_back(split(line, '\t'));
  return rows;
}

TEST_F(StateDumpTest, FullDumpReadsBack) {
  build_machine(kCartLorom, 8192);
  Ppu* ppu = snes_->ppu;
  for (int i = 0; i < 0x8000; i++) ppu->vram[i] = (uint16_t)(i * 5 + 1);
  for (int i = 0; i < 256; i++) ppu->cgram[i] = (uint16_t)(i * 257);
  for (int i = 0; i < 256; i++) ppu->oam[i] = (uint16_t)(0xF000 + i);
  for (int i = 0; i < 32; i++) ppu->high_oam[i] = (uint8_t)(0x40 + i);
  PpuRegs& r = ppu->regs;
  r.inidisp = 0x0F, r.obsel = 0x63, r.bgmode = 0x09, r.mosaic = 0x10;
  r.bg12nba = 0x42, r.bg34nba = 0x07;
  r.m7matrix[0] = -256, r.m7matrix[1] = 3, r.m7matrix[2] = -4, r.m7matrix[3] = 256;
  r.m7x = 100, r.m7y = 200;
  r.wbglog = 0x12, r.wobjlog = 0x03;
  snes_->dma->channel[3].mode = 2;
  snes_->dma->channel[3].bAdr = 0x18;
  snes_->dma->channel[3].aBank = 0x7E;
  snes_->dma->channel[3].aAdr = 0x1234;
  snes_->dma->channel[3].size = 0x800;
  snes_->dma->channel[3].hdmaActive = 1;
  snes_->vPos = 123;
  snes_->hPos = 456;
  g_rerireriru_last_hdmaen = 0x0C;
  g_snes_ppu_dbg_layer_mask = 0x1B;
  g_cpu.master_cycles = 987654321012ull;

  // This frame's video writes, one from a source with no name.
  const int32_t f = fresh_frame();
  s_link_frame = f;
  g_ppu_wlog_src = 0;
  ppu_wlog_note_reg(0x2105, 0x09);
  g_ppu_wlog_src = 2;
  ppu_wlog_note_reg(0x2126, 0x40);
  g_ppu_wlog_src = 5;
  ppu_wlog_note_reg(0x212C, 0x13);
  g_ppu_wlog_src = 0;
  audio_trace_on_cpu_port_write(1, 0xAB);

  // A widescreen host frame: 16 extra pixels each side.
  const int margin = 16, width = 256 + 2 * margin, height = 224, pitch = width * 4;
  std::vector<uint32_t> frame((size_t)width * height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      frame[(size_t)y * width + x] = (uint32_t)(y << 16 | (x & 0xFF) << 8 | 0x5A);
  ASSERT_EQ(snes_state_dump(dir.path.c_str(), "s1", frame.data(), pitch, margin, height, (uint32_t)f), 0);

  auto bgrx = read_bytes(out(".fb.bgrx"));
  ASSERT_TRUE(bgrx);
  ASSERT_EQ(bgrx->size(), 224u * 1024);
  EXPECT_EQ(le32(*bgrx, 0), frame[margin]);
  EXPECT_EQ(le32(*bgrx, 1024 * 100 + 4 * 255), frame[(size_t)100 * width + margin + 255]);

  auto bmp = read_bytes(out(".fb.bmp"));
  ASSERT_TRUE(bmp);
  ASSERT_EQ(bmp->size(), 54u + 224 * 768);
  EXPECT_EQ((*bmp)[0], 'B');
  EXPECT_EQ((*bmp)[1], 'M');
  EXPECT_EQ(le32(*bmp, 2), 54u + 224 * 768);
  EXPECT_EQ(le32(*bmp, 10), 54u);
  EXPECT_EQ(le32(*bmp, 14), 40u);
  EXPECT_EQ(le32(*bmp, 18), 256u);
  EXPECT_EQ((int32_t)le32(*bmp, 22), 224);
  EXPECT_EQ(le16(*bmp, 26), 1);
  EXPECT_EQ(le16(*bmp, 28), 24);
  EXPECT_EQ(le32(*bmp, 34), 224u * 768);
  // Bottom row first, three bytes per pixel.
  for (int row : {0, 223})
    for (int x : {0, 255}) {
      size_t at = 54 + (size_t)row * 768 + 3 * x;
      uint32_t px = frame[(size_t)(223 - row) * width + margin + x];
      EXPECT_EQ((*bmp)[at], (uint8_t)px);
      EXPECT_EQ((*bmp)[at + 1], (uint8_t)(px >> 8));
      EXPECT_EQ((*bmp)[at + 2], (uint8_t)(px >> 16));
    }

  EXPECT_EQ(*read_bytes(out(".wram.bin")), ram_);
  auto vram = read_bytes(out(".vram.bin"));
  ASSERT_EQ(vram->size(), 65536u);
  EXPECT_EQ(le16(*vram, 2 * 0x4321), (uint16_t)(0x4321 * 5 + 1));
  auto cgram = read_bytes(out(".cgram.bin"));
  ASSERT_EQ(cgram->size(), 512u);
  EXPECT_EQ(le16(*cgram, 2 * 9), 9 * 257);
  auto oam = read_bytes(out(".oam.bin"));
  ASSERT_EQ(oam->size(), 544u);
  EXPECT_EQ(le16(*oam, 2 * 255), 0xF0FF);
  EXPECT_EQ((*oam)[512], 0x40);
  EXPECT_EQ((*oam)[543], 0x40 + 31);
  auto sram = read_bytes(out(".sram.bin"));
  ASSERT_EQ(sram->size(), 8192u);
  EXPECT_EQ((*sram)[100], (uint8_t)(0xA5 ^ 100));
  EXPECT_FALSE(file_exists(out(".gsu.tsv")));

  JsonValue regs;
  ASSERT_TRUE(read_json(out(".regs.json"), &regs));
  EXPECT_EQ(regs.number("frame"), f);
  EXPECT_EQ(regs.number("inidisp"), 0x0F);
  EXPECT_EQ(regs.number("obsel"), 0x63);
  EXPECT_EQ(regs.number("bg_tile_adr"), 0x42 + 256 * 7);
  EXPECT_EQ(regs.number("wbgobjlog"), 0x12 + 256 * 3);
  EXPECT_EQ(regs.number("hdmaen_last"), 0x0C);
  const JsonValue* m7 = regs.get("m7matrix");
  ASSERT_TRUE(m7 && m7->items.size() == 8);
  EXPECT_EQ(m7->items[0].num, -256);
  EXPECT_EQ(m7->items[2].num, -4);
  EXPECT_EQ(m7->items[5].num, 200);
  const JsonValue* dma = regs.get("dma");
  ASSERT_TRUE(dma && dma->items.size() == 8);
  const JsonValue& ch = dma->items[3];
  EXPECT_EQ(ch.number("ch"), 3);
  EXPECT_EQ(ch.number("mode"), 2);
  EXPECT_EQ(ch.number("bAdr"), 0x18);
  EXPECT_EQ(ch.number("aBank"), 0x7E);
  EXPECT_EQ(ch.number("aAdr"), 0x1234);
  EXPECT_EQ(ch.number("size"), 0x800);
  EXPECT_EQ(ch.number("hdmaActive"), 1);

  std::string ppuw = read_text(out(".ppuw.tsv"));
  EXPECT_EQ(ppuw.substr(0, ppuw.find('\n')), "# frame\tline\taddr\tvalue\tsource");
  auto rows = tsv_rows(ppuw);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{std::to_string(f), "0", "2105", "09", "cpu"}));
  EXPECT_EQ(rows[1][4], "hdma");
  EXPECT_EQ(rows[1][2], "2126");
  EXPECT_EQ(rows[2][4], "?");

  EXPECT_EQ(read_text(out(".dma.tsv")), "# frame\tline\tphase\tchannel\tdir\tsource\tbreg\tdest\tsize\n");

  std::string apu = read_text(out(".apu.tsv"));
  EXPECT_EQ(apu.substr(0, apu.find('\n')), "# frame\tscanline\thclock\tevent\tport\tvalue\tsample");
  auto events = tsv_rows(apu);
  ASSERT_FALSE(events.empty());
  for (const auto& e : events) EXPECT_EQ(e.size(), 7u);
  EXPECT_EQ(events.back()[3], "cpu_wr");
  EXPECT_EQ(events.back()[4], "1");
  EXPECT_EQ(events.back()[5], "AB");

  JsonValue info;
  ASSERT_TRUE(read_json(out(".info.json"), &info));
  EXPECT_EQ(info.number("frame"), f);
  EXPECT_EQ(info.number("fb_width"), 256);
  EXPECT_EQ(info.number("fb_height"), 224);
  EXPECT_EQ(info.text("pixel_format"), "BGRX8888");
  EXPECT_EQ(info.text("source"), "rerireriru");
  EXPECT_EQ(info.number("layer_mask"), 0x1B);
  EXPECT_EQ(info.number("sram_size"), 8192);
  EXPECT_EQ(info.number("master_clock"), 987654321012.0);
  EXPECT_EQ(info.number("vpos"), 123);
  EXPECT_EQ(info.number("hpos"), 456);
}

TEST_F(StateDumpTest, WithoutMachineOrPictureInWorkingFolder) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  int r = snes_state_dump("", "s1", nullptr, 1024, 0, 224, 5);
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(r, 0);
  auto wram = read_bytes(out(".wram.bin"));
  ASSERT_TRUE(wram);
  EXPECT_EQ(wram->size(), 131072u);
  EXPECT_EQ(read_text(out(".regs.json")), "");
  for (const char* absent :
       {".fb.bgrx", ".fb.bmp", ".vram.bin", ".cgram.bin", ".oam.bin", ".sram.bin", ".gsu.tsv"})
    EXPECT_FALSE(file_exists(out(absent))) << absent;
  JsonValue info;
  ASSERT_TRUE(read_json(out(".info.json"), &info));
  EXPECT_EQ(info.number("fb_height"), 0);
  EXPECT_EQ(info.number("sram_size"), 0);
  EXPECT_EQ(info.number("vpos"), 0);
}

TEST_F(StateDumpTest, CartridgeWithoutBatteryRamOrPictureHeightZero) {
  build_machine(kCartLorom, 0);
  std::vector<uint32_t> frame(256 * 224, 0);
  EXPECT_EQ(snes_state_dump(dir.path.c_str(), "s1", frame.data(), 1024, 0, 0, 1), 0);
  EXPECT_FALSE(file_exists(out(".sram.bin")));
  EXPECT_FALSE(file_exists(out(".fb.bgrx")));
  EXPECT_TRUE(file_exists(out(".oam.bin")));
  JsonValue info;
  ASSERT_TRUE(read_json(out(".info.json"), &info));
  EXPECT_EQ(info.number("sram_size"), 0);
  EXPECT_EQ(info.number("fb_height"), 0);
}

TEST_F(StateDumpTest, SuperFxCartridgeAddsJobLog) {
  build_machine(kCartSuperfx, 0x8000);
  ASSERT_NE(snes_->cart->superfx, nullptr);
  EXPECT_EQ(snes_state_dump(dir.path.c_str(), "s1", nullptr, 0, 0, 0, 1), 0);
  std::string gsu = read_text(out(".gsu.tsv"));
  EXPECT_EQ(gsu.substr(0, gsu.find('\n')), "# start_master\tstop_master\tclocks\tpc24");
  for (const auto& row : tsv_rows(gsu)) EXPECT_EQ(row.size(), 4u);
}

TEST_F(StateDumpTest, EvictedWriteLogIsNoted) {
  const int32_t f = fresh_frame();
  s_link_frame = f;
  for (int i = 0; i < kPpuWriteLogSize + 10; i++) ppu_wlog_note_reg(0x2100, (uint8_t)i);
  EXPECT_EQ(snes_state_dump(dir.path.c_str(), "s1", nullptr, 0, 0, 0, (uint32_t)f), 0);
  std::string ppuw = read_text(out(".ppuw.tsv"));
  EXPECT_EQ(ppuw.substr(0, ppuw.find('\n')),
            "# frame\tline\taddr\tvalue\tsource\t(ring evicted part of this frame)");
  EXPECT_EQ(tsv_rows(ppuw).size(), 65536u);  // the work buffer's bound
}

TEST_F(StateDumpTest, UnwritableFolderReportsEveryFile) {
  build_machine(kCartLorom, 2048);
  std::vector<uint32_t> frame(256 * 224, 0);
  // A folder that cannot be made: a file stands where its parent would be.
  ASSERT_TRUE(std::ofstream(dir / "file").good());
  std::string missing = dir / "file/missing";
  ::testing::internal::CaptureStderr();
  int r = snes_state_dump(missing.c_str(), "s1", frame.data(), 1024, 0, 224, 3);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, -1);
  EXPECT_NE(err.find("state_dump: cannot create the folder '" + missing + "': "), std::string::npos) << err;
  size_t lines = 0;
  for (const std::string& line : split(err, '\n'))
    if (line.rfind("state_dump: cannot write " + missing + "/s1.", 0) == 0 &&
        line.find(": Not a directory") != std::string::npos)
      lines++;
  // Two picture files, five memories, the register JSON, three TSVs and the summary.
  EXPECT_EQ(lines, 12u) << err;
}

TEST_F(StateDumpTest, NamesNeverLeaveTheFolder) {
  std::string inner = dir / "dumps";
  ASSERT_EQ(::mkdir(inner.c_str(), 0777), 0);
  for (const char* name : {"../escape", "a/b", "a\\b", "/abs", ""}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(snes_state_dump(inner.c_str(), name, nullptr, 0, 0, 0, 1), -1) << name;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("state_dump: refusing dump name"),
              std::string::npos);
  }
  EXPECT_EQ(snes_state_dump(inner.c_str(), nullptr, nullptr, 0, 0, 0, 1), -1);
  EXPECT_TRUE(std::filesystem::is_empty(inner));
  EXPECT_FALSE(file_exists(dir / "escape.wram.bin"));
  // Dots inside a name are just part of it.
  EXPECT_EQ(snes_state_dump(inner.c_str(), "..", nullptr, 0, 0, 0, 1), 0);
  EXPECT_TRUE(file_exists(inner + "/...wram.bin"));
}

}  // namespace
