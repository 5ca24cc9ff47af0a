// Raster recorder: stamps, per-line replay, overflow, restoring the live
// state; and the PPU write log.
#include <cstring>
#include <string>
#include <vector>

#include "base/state_stream.h"
#include "snes/video/ppu.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

int g_line;
int32_t g_frame;
int fake_line() { return g_line; }
int32_t fake_frame() { return g_frame; }

struct Recorder : Scene {
  Recorder() {
    static PpuMachineLink link{fake_line, nullptr, fake_frame, nullptr};
    ppu_set_machine_link(&link);
    g_ppu = ppu;
    g_line = 0;
    g_frame = 0;
    ppu_rasterReset();
  }
  ~Recorder() {
    ppu_rasterReset();
    g_ppu = nullptr;
    ppu_set_machine_link(nullptr);
  }
  void at(int line, uint8_t reg, uint8_t v) {
    g_line = line;
    ppu_write(ppu, reg, v);
  }
  void boundary() {
    g_line = 225;
    ppu_rasterFieldBoundary();
  }
  // The beam driver's draw half, without HDMA.
  void draw_half() {
    ppu_rasterRenderBegin(ppu);
    ppu_rasterApplyLine(ppu, 261);
    for (int l = 1; l <= 224; l++) {
      ppu_rasterApplyLine(ppu, l - 1);
      ppu_runLine(ppu, l);
    }
    ppu_rasterRenderEnd(ppu);
  }
};

TEST(PpuRaster, WritesReplayBeforeTheirLine) {
  Recorder r;
  ppu_rasterBegin(r.ppu);
  r.at(230, 0x2C, 0x01);  // stamp 5: before line 1
  r.at(0, 0x2D, 0x02);    // stamp 37: before line 1 as well
  r.at(100, 0x2E, 0x04);  // before line 101
  r.at(224, 0x2F, 0x08);  // after the last drawn line
  const PpuRasterFieldInfo f = ppu_rasterFieldInfo(1);
  ASSERT_EQ(f.count, 4);
  EXPECT_EQ(f.entries[0].stamp, 5);
  EXPECT_EQ(f.entries[1].stamp, 37);
  EXPECT_EQ(f.entries[2].stamp, 137);
  EXPECT_EQ(f.entries[3].stamp, 261);
  r.boundary();
  r.at(240, 0x31, 0x41);  // next field: live only
  const PpuRegs live = r.ppu->regs;

  ppu_rasterRenderBegin(r.ppu);
  EXPECT_EQ(r.ppu->regs.tm, 0) << "snapshot of the field start";
  EXPECT_EQ(r.ppu->regs.cgadsub, 0);
  ppu_rasterApplyLine(r.ppu, 261);
  EXPECT_EQ(r.ppu->regs.tm, 0x01);
  EXPECT_EQ(r.ppu->regs.ts, 0x00);
  ppu_rasterApplyLine(r.ppu, 0);
  EXPECT_EQ(r.ppu->regs.ts, 0x02);
  ppu_rasterApplyLine(r.ppu, 99);
  EXPECT_EQ(r.ppu->regs.tmw, 0x00);
  ppu_rasterApplyLine(r.ppu, 100);
  EXPECT_EQ(r.ppu->regs.tmw, 0x04);
  EXPECT_EQ(r.ppu->regs.tsw, 0x00);
  ppu_rasterRenderEnd(r.ppu);
  EXPECT_EQ(std::memcmp(&r.ppu->regs, &live, sizeof live), 0) << "live state restored";
  EXPECT_EQ(ppu_rasterFieldInfo(1).count, 1) << "nothing recorded by the replay";
}

TEST(PpuRaster, FullFieldMergesThenReservesThenDropsAndCounts) {
  Recorder r;
  ppu_rasterBegin(r.ppu);
  for (int i = 0; i < 4097; i++) r.at(10, 0x2C, (uint8_t)i);
  PpuRasterFieldInfo f = ppu_rasterFieldInfo(1);
  EXPECT_EQ(f.count, 4096) << "the 4,097th write merged";
  EXPECT_EQ(f.dropped, 0u);
  EXPECT_EQ(f.overflowed, 1u);
  // Scroll writes out of any repeating pattern cannot merge: they fill the
  // reserve, and only then are writes lost.
  for (int i = 0; i < kPpuRasterFieldReserve + 2; i++) r.at(11, (uint8_t)(0x0D + 2 * (i % 3)), (uint8_t)i);
  f = ppu_rasterFieldInfo(1);
  EXPECT_EQ(f.count, kPpuRasterFieldCap + kPpuRasterFieldReserve);
  EXPECT_EQ(f.dropped, 2u);
  EXPECT_EQ(f.overflowed, 1u + kPpuRasterFieldReserve + 2);
  ppu_rasterRenderBegin(r.ppu);
  ppu_rasterApplyLine(r.ppu, 10);
  EXPECT_EQ(r.ppu->regs.tm, (uint8_t)4096) << "the last write of the line reached the replay";
  ppu_rasterRenderEnd(r.ppu);
}

// Far more writes than a field log holds: general-DMA-like runs into scroll,
// mode 7 and plain registers, then a few writes on later lines. Every line of
// the replay must see exactly the registers a machine without a log limit
// would have had.
TEST(PpuRaster, OverflowKeepsEveryLineExact) {
  Recorder r;
  Ppu* ref = ppu_init();
  ppu_write(ref, 0x00, 0x0F);
  struct W {
    int line;
    uint8_t reg, v;
  };
  std::vector<W> ws;
  uint32_t seed = 12345;
  auto rnd = [&] { return (uint8_t)((seed = seed * 1103515245u + 12345u) >> 16); };
  for (int i = 0; i < 70000; i++) ws.push_back({10, (uint8_t)(0x0D + (i & 1)), rnd()});           // mode 1 into BG1HOFS/VOFS
  for (int i = 0; i < 5000; i++) ws.push_back({11, (uint8_t)(0x1B + ((i >> 1) & 1)), rnd()});     // mode 3 into M7A/M7B
  for (int i = 0; i < 6000; i++) ws.push_back({12, (uint8_t)(0x0F + (i & 3)), rnd()});            // mode 4 into BG2/BG3 scroll
  for (int i = 0; i < 3000; i++) ws.push_back({20, (uint8_t)(0x2C + rnd() % 3), rnd()});          // no pattern, plain registers
  ws.push_back({30, 0x31, 0x41});
  ws.push_back({30, 0x11, 0x22});
  ws.push_back({31, 0x11, 0x01});
  ws.push_back({40, 0x2C, 0x13});

  ppu_rasterBegin(r.ppu);
  for (const W& w : ws) r.at(w.line, w.reg, w.v);
  r.boundary();
  const PpuRasterFieldInfo f = ppu_rasterFieldInfo(0);
  EXPECT_EQ(f.dropped, 0u);
  EXPECT_EQ(f.overflowed, ws.size() - kPpuRasterFieldCap);
  EXPECT_LT(f.count, kPpuRasterFieldCap + 64) << "runs merge";

  ppu_rasterRenderBegin(r.ppu);
  ppu_rasterApplyLine(r.ppu, 261);
  size_t next = 0;
  for (int line = 0; line < 224; line++) {
    ppu_rasterApplyLine(r.ppu, line);
    for (; next < ws.size() && ws[next].line <= line; next++) ppu_write(ref, ws[next].reg, ws[next].v);
    ASSERT_EQ(std::memcmp(&r.ppu->regs, &ref->regs, sizeof ref->regs), 0) << "line " << line;
    ASSERT_EQ(r.ppu->scroll_prev, ref->scroll_prev) << "line " << line;
    ASSERT_EQ(r.ppu->scroll_prev2, ref->scroll_prev2) << "line " << line;
    ASSERT_EQ(r.ppu->m7_prev, ref->m7_prev) << "line " << line;
  }
  ppu_rasterRenderEnd(r.ppu);
  EXPECT_EQ(std::memcmp(&r.ppu->regs, &ref->regs, sizeof ref->regs), 0) << "live state after the draw";
  ppu_free(ref);
}

TEST(PpuRaster, LoadedStateIsWhatTheNextDrawShows) {
  Recorder r;
  r.w(0x2C, 0x11);
  r.w(0x31, 0x22);
  std::vector<uint8_t> blk(kPpuSaveBlockSize);
  StateStream out = state_stream_memory_save(blk.data(), blk.size());
  ppu_saveload(r.ppu, &out);
  ASSERT_FALSE(out.fail);

  // A frame recorded after the save, with other values.
  r.w(0x2C, 0x01);
  ppu_rasterBegin(r.ppu);
  r.at(50, 0x2C, 0x04);
  r.at(60, 0x31, 0x00);
  r.boundary();
  r.at(5, 0x2C, 0x08);

  StateStream in = state_stream_memory_load(blk.data(), blk.size());
  ppu_saveload(r.ppu, &in);
  ASSERT_FALSE(in.fail);
  ppu_rasterRenderBegin(r.ppu);
  ppu_rasterApplyLine(r.ppu, 261);
  for (int line = 0; line < 224; line++) {
    ppu_rasterApplyLine(r.ppu, line);
    ASSERT_EQ(r.ppu->regs.tm, 0x11) << "line " << line;
    ASSERT_EQ(r.ppu->regs.cgadsub, 0x22) << "line " << line;
  }
  ppu_rasterRenderEnd(r.ppu);
  EXPECT_EQ(r.ppu->regs.tm, 0x11) << "the draw left the loaded registers live";
  // The next frame records again from the loaded state.
  ppu_rasterBegin(r.ppu);
  r.at(70, 0x2C, 0x02);
  r.boundary();
  r.draw_half();
  EXPECT_EQ(r.ppu->regs.tm, 0x02);
}

TEST(PpuRaster, PortsAndReadOnlyRegistersAreNotRecorded) {
  Recorder r;
  ppu_rasterBegin(r.ppu);
  for (uint8_t reg : {0x04, 0x15, 0x16, 0x17, 0x18, 0x19, 0x21, 0x22, 0x34, 0x40}) r.at(5, reg, 1);
  EXPECT_EQ(ppu_rasterFieldInfo(1).count, 0);
  ppu_rasterRecord(0x420C, 5, 0x03);
  uint8_t saved = g_ppu_wlog_src;
  g_ppu_wlog_src = 2;  // HDMA writes are recorded like CPU writes
  r.at(5, 0x2C, 0x11);
  g_ppu_wlog_src = saved;
  EXPECT_EQ(ppu_rasterFieldInfo(1).count, 2);
}

TEST(PpuRaster, HdmaenIsHandedToTheDriverNotReplayed) {
  Recorder r;
  ppu_rasterBegin(r.ppu);
  g_line = 50;
  ppu_rasterRecord(0x420C, 50, 0x03);
  ppu_rasterRecord(0x420C, 224, 0x05);
  uint8_t v = 0;
  ppu_rasterRenderBegin(r.ppu);
  ppu_rasterApplyLine(r.ppu, 49);
  EXPECT_EQ(ppu_rasterTakeHdmaen(&v), 0);
  ppu_rasterApplyLine(r.ppu, 50);
  EXPECT_EQ(ppu_rasterTakeHdmaen(&v), 1);
  EXPECT_EQ(v, 0x03);
  EXPECT_EQ(ppu_rasterTakeHdmaen(&v), 0);
  ppu_rasterRenderEnd(r.ppu);
  EXPECT_EQ(ppu_rasterTakeHdmaen(&v), 0) << "end of replay skips $420C";
}

TEST(PpuRaster, ReplayedWritesEnterTheWriteLogAsReplay) {
  Recorder r;
  g_frame = 7001;
  ppu_rasterBegin(r.ppu);
  r.at(20, 0x31, 0x41);
  r.boundary();
  g_frame = 7002;
  ppu_rasterRenderBegin(r.ppu);
  ppu_rasterApplyLine(r.ppu, 20);
  ppu_rasterRenderEnd(r.ppu);
  std::vector<PpuWriteLogEntry> e(64);
  size_t n = ppu_wlog_collect(7002, e.data(), e.size(), nullptr);
  int replayed = 0;
  for (size_t i = 0; i < n; i++)
    if (e[i].addr == 0x2131 && e[i].value == 0x41 && e[i].source == 3) replayed++;
  EXPECT_EQ(replayed, 1);
  EXPECT_EQ(ppu_rasterFieldInfo(1).count, 0);
}

TEST(PpuRaster, MidFrameScrollLandsOnTheNextLine) {
  Recorder r;
  r.w(0x05, 0x01);
  r.w(0x2C, 0x01);
  r.w(0x07, 0x04);  // BG1 map at $0400
  r.w(0x0B, 0x01);  // BG1 tiles at $1000
  r.ppu->cgram[1] = bgr(31, 0, 0);
  r.solid(0x1000, 1, 4, 1);
  r.map(0x400, 0, 0, 0x0001);
  for (int y = 1; y < 32; y++) r.map(0x400, 0, y, 0x0001);
  r.hide_all_sprites();
  ppu_rasterBegin(r.ppu);
  r.at(100, 0x0D, 0xFC);  // BG1HOFS = -4 (0x3FC)
  r.at(100, 0x0D, 0x03);
  r.boundary();
  r.draw_half();
  const uint32_t red = rgb_out(31, 0, 0);
  EXPECT_EQ(Scene::px(r.surface, 100, 0), red);
  EXPECT_EQ(Scene::px(r.surface, 100, 8), 0u);
  EXPECT_EQ(Scene::px(r.surface, 101, 0), 0u);
  EXPECT_EQ(Scene::px(r.surface, 101, 4), red);
  EXPECT_EQ(Scene::px(r.surface, 101, 11), red);
  EXPECT_EQ(Scene::px(r.surface, 101, 12), 0u);
  EXPECT_EQ(r.ppu->regs.hofs[0], 0x3FC) << "live value after the draw";
}

TEST(PpuWriteLog, CollectPutsPreviousFrameTailFirst) {
  Recorder r;
  g_frame = 9000;
  ppu_runLine(r.ppu, 224);  // line position 225
  r.w(0x31, 0x21);
  g_frame = 9001;
  r.w(0x2C, 0x13);
  r.w(0x22, 0x99);  // CGDATA is not logged
  std::vector<PpuWriteLogEntry> e(8);
  int wrapped = -1;
  size_t n = ppu_wlog_collect(9001, e.data(), e.size(), &wrapped);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(e[0].addr, 0x2131);
  EXPECT_EQ(e[0].line, -1);
  EXPECT_EQ(e[0].frame, 9001u);
  EXPECT_EQ(e[1].addr, 0x2C + 0x2100);
  EXPECT_EQ(e[1].line, 0) << "position belongs to another frame";
  EXPECT_EQ(wrapped, 0);
  uint32_t frame;
  int16_t line;
  EXPECT_EQ(ppu_wlog_position(&frame, &line), 9001u);
  EXPECT_EQ(line, 0);
}

TEST(PpuRaster, DebugDumpStaysInsideItsBuffer) {
  Recorder r;
  ppu_rasterBegin(r.ppu);
  r.at(261, 0x2C, 0x01);  // stamp 36 dumps as line 261
  r.at(0, 0x2C, 0x02);    // stamp 37 dumps as line 0
  char big[2048];
  size_t n = ppu_rasterDebugDump(big, sizeof big);
  std::string s(big, n);
  EXPECT_EQ(s.rfind("{\"armed\":1,\"have_completed\":0,", 0), 0u) << s;
  EXPECT_NE(s.find("\"recording\":{\"count\":2,\"dropped\":0,"), std::string::npos) << s;
  EXPECT_NE(s.find("{\"l\":261,\"r\":\"0x212C\",\"v\":\"0x01\"},{\"l\":0,"), std::string::npos) << s;
  EXPECT_NE(s.find("\"completed\":{\"count\":0,"), std::string::npos) << s;
  EXPECT_EQ(s.back(), '}');
  for (size_t size : {1, 10, 40, 263, 300}) {
    std::vector<char> buf(size + 8, '#');
    size_t k = ppu_rasterDebugDump(buf.data(), size);
    EXPECT_LT(k, size);
    for (size_t i = size; i < buf.size(); i++) EXPECT_EQ(buf[i], '#') << size;
  }
}

}  // namespace
