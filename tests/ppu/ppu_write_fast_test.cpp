// The register writers against the literal switch: the same writes, at
// the same beam positions, must leave the same PPU record, write log,
// raster recorder, VRAM write record and picture.
#include <cstring>
#include <random>
#include <vector>

#include "snes/video/ppu.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

int g_line;
int32_t g_frame;
int fake_line() { return g_line; }
int32_t fake_frame() { return g_frame; }

std::vector<std::pair<uint32_t, uint8_t>>* g_vram_log;
void note_vram(uint32_t byte_addr, uint8_t v) {
  if (g_vram_log) g_vram_log->push_back({byte_addr, v});
}

// Process state the writers touch, put back after each case.
struct FastSwitchGuard {
  bool was = ppu_write_fast_enabled();
  FastSwitchGuard() {
    static PpuMachineLink link{fake_line, nullptr, fake_frame, nullptr};
    ppu_set_machine_link(&link);
    ppu_set_vram_write_log_hook(note_vram);
  }
  ~FastSwitchGuard() {
    ppu_set_write_fast(was);
    ppu_set_vram_write_log_hook(nullptr);
    g_vram_log = nullptr;
    ppu_rasterReset();
    g_ppu = nullptr;
    ppu_set_machine_link(nullptr);
  }
};

// A beam position: the line the machine link reports, and whether the
// writes come with forced blank on.
struct Position {
  int line;
  bool forced_blank;
};
const Position kPositions[] = {
    {0, false},    // line 0, before the picture
    {1, false},    // first drawn line
    {100, false},  // mid-picture
    {224, false},  // last drawn line
    {225, false},  // vertical blank starts
    {261, false},  // last line of the frame
    {100, true},   // mid-picture in forced blank
    {240, true},   // vertical blank in forced blank
};
const uint8_t kValues[] = {0x00, 0x01, 0x02, 0x07, 0x0F, 0x1F, 0x20, 0x3F, 0x40,
                           0x55, 0x7F, 0x80, 0x81, 0xAA, 0xC0, 0xE0, 0xFE, 0xFF};

struct Outcome {
  std::vector<uint8_t> record;  // the whole Ppu record
  std::vector<uint32_t> picture;
  std::vector<PpuWriteLogEntry> wlog;
  std::vector<PpuRasterEntry> raster;
  std::vector<std::pair<uint32_t, uint8_t>> vram;
};

// One run from a fixed start: every register of $2100-$213F (and a few
// beyond) with every value of the table at every position, lines drawn
// between the positions, then a drawn frame that replays the recorded field.
Outcome run(bool fast, int32_t frame) {
  Scene s;
  Outcome out;
  g_vram_log = &out.vram;
  ppu_set_write_fast(fast);
  g_ppu = s.ppu;
  g_frame = frame;
  g_line = 0;
  ppu_rasterReset();
  ppu_rasterBegin(s.ppu);
  std::mt19937 rng(1234);
  auto fill = [&](int lo, int hi) {
    for (int r = lo; r < hi; r++) s.ppu->vram[r] = (uint16_t)rng();
  };
  fill(0, 0x8000);
  for (int i = 0; i < 256; i++) s.ppu->cgram[i] = (uint16_t)(rng() & 0x7FFF);
  for (int i = 0; i < 256; i++) s.ppu->oam[i] = (uint16_t)rng();
  for (int i = 0; i < 32; i++) s.ppu->high_oam[i] = (uint8_t)rng();

  for (const Position& p : kPositions) {
    g_line = p.line;
    s.w(0x00, p.forced_blank ? 0x80 : 0x0F);
    for (uint32_t reg = 0; reg < 0x48; reg++) {
      for (uint8_t v : kValues) s.w((uint8_t)reg, v);
      // Leave a register set the picture can show (a value per register).
      s.w((uint8_t)reg, (uint8_t)rng());
    }
    s.w(0xFF, 0x12);
    s.w(0x80, 0x34);
    s.w(0x00, p.forced_blank ? 0x80 : 0x0F);
    if (p.line >= 1 && p.line <= 224) ppu_runLine(s.ppu, p.line);
    if (p.line == 225) ppu_rasterFieldBoundary();
  }
  // A frame drawn with the recorded field replayed into it (replayed writes
  // enter the write log as their own source).
  ppu_rasterRenderBegin(s.ppu);
  ppu_rasterApplyLine(s.ppu, 261);
  for (int l = 1; l <= 224; l++) {
    ppu_rasterApplyLine(s.ppu, l - 1);
    ppu_runLine(s.ppu, l);
  }
  ppu_rasterRenderEnd(s.ppu);

  out.picture = s.surface;
  const PpuRasterFieldInfo f = ppu_rasterFieldInfo(1);
  out.raster.assign(f.entries, f.entries + f.count);
  std::vector<PpuWriteLogEntry> wlog(kPpuWriteLogSize);
  wlog.resize(ppu_wlog_collect((uint32_t)frame, wlog.data(), wlog.size(), nullptr));
  out.wlog = wlog;
  // The surface binding differs between the runs' scenes; all else must not.
  s.ppu->render_buffer = nullptr;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(s.ppu);
  out.record.assign(b, b + sizeof(Ppu));
  g_vram_log = nullptr;
  g_ppu = nullptr;
  return out;
}

TEST(PpuWriteFast, EveryRegisterValueAndPositionMatchesTheLiteralForm) {
  FastSwitchGuard guard;
  const Outcome lit = run(false, 51000);
  const Outcome fast = run(true, 52000);

  ASSERT_EQ(lit.record.size(), fast.record.size());
  size_t first = lit.record.size();
  for (size_t i = 0; i < lit.record.size(); i++)
    if (lit.record[i] != fast.record[i]) {
      first = i;
      break;
    }
  EXPECT_EQ(first, lit.record.size()) << "PPU record differs at byte " << first;
  EXPECT_TRUE(SameFrame(lit.picture, fast.picture));

  ASSERT_EQ(lit.wlog.size(), fast.wlog.size());
  EXPECT_GT(lit.wlog.size(), 1000u);
  for (size_t i = 0; i < lit.wlog.size(); i++) {
    const PpuWriteLogEntry &a = lit.wlog[i], &b = fast.wlog[i];
    ASSERT_TRUE(a.line == b.line && a.addr == b.addr && a.value == b.value && a.source == b.source)
        << "write log entry " << i << ": " << std::hex << a.addr << " vs " << b.addr;
  }
  bool replayed = false;
  for (const PpuWriteLogEntry& e : fast.wlog) replayed |= e.source == 3;
  EXPECT_TRUE(replayed) << "the replay's writes reached the log";

  ASSERT_EQ(lit.raster.size(), fast.raster.size());
  EXPECT_GT(lit.raster.size(), 100u);
  for (size_t i = 0; i < lit.raster.size(); i++) {
    const PpuRasterEntry &a = lit.raster[i], &b = fast.raster[i];
    ASSERT_TRUE(a.stamp == b.stamp && a.addr == b.addr && a.value == b.value) << "raster entry " << i;
  }
  EXPECT_EQ(lit.vram, fast.vram);
  EXPECT_FALSE(lit.vram.empty());
}

// Writes the recorder does not take: a PPU other than the machine's, the
// recorder unarmed, and its own replay source; and a null PPU.
TEST(PpuWriteFast, WritesOutsideTheRecorderMatchTheLiteralForm) {
  FastSwitchGuard guard;
  auto once = [](bool fast, bool own, uint8_t src) {
    ppu_set_write_fast(fast);
    Scene s;
    Ppu* other = ppu_init();
    g_ppu = own ? s.ppu : other;
    ppu_rasterReset();
    ppu_rasterBegin(g_ppu);
    g_line = 50;
    const uint8_t saved_src = g_ppu_wlog_src;
    g_ppu_wlog_src = src;
    for (uint32_t reg = 0; reg < 0x40; reg++) s.w((uint8_t)reg, (uint8_t)(reg * 7 + 3));
    g_ppu_wlog_src = saved_src;
    ppu_write(nullptr, 0x2C, 1);
    std::vector<uint8_t> rec(reinterpret_cast<uint8_t*>(s.ppu), reinterpret_cast<uint8_t*>(s.ppu) + sizeof(Ppu));
    const PpuRasterFieldInfo f = ppu_rasterFieldInfo(1);
    std::vector<PpuRasterEntry> raster(f.entries, f.entries + f.count);
    ppu_free(other);
    g_ppu = nullptr;
    return std::make_pair(rec, raster);
  };
  for (bool own : {false, true})
    for (uint8_t src : {0, 1, 2, 3}) {
      auto lit = once(false, own, src);
      auto fast = once(true, own, src);
      // Each scene's own surface pointer sits in the record: compare the
      // register file, ports and memories.
      EXPECT_EQ(0, std::memcmp(lit.first.data(), fast.first.data(), offsetof(Ppu, extra_left)))
          << "own " << own << " source " << (int)src;
      EXPECT_EQ(0, std::memcmp(lit.first.data() + offsetof(Ppu, cgram), fast.first.data() + offsetof(Ppu, cgram),
                               sizeof(Ppu) - offsetof(Ppu, cgram)));
      ASSERT_EQ(lit.second.size(), fast.second.size()) << "own " << own << " source " << (int)src;
      EXPECT_EQ(lit.second.size(), own && src != 3 ? 0x34u - 8u : 0u);
    }
}

}  // namespace
