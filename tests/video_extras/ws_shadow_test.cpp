// World-tile shadow: fed by tilemap writes through the VRAM port, hints,
// and the margin lookup.
#include "snes/video/ws_shadow.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

int32_t s_frame;
int32_t frame_counter() { return s_frame; }

struct ShadowScene {
  Scene s;
  ShadowScene() {
    WsShadowReset();
    static const PpuMachineLink link = {nullptr, nullptr, frame_counter, nullptr};
    ppu_set_machine_link(&link);
    s.w(0x08, 0x10);  // BG2 map at word 0x1000, 32x32
    g_ppu = s.ppu;
  }
  ~ShadowScene() {
    g_ppu = nullptr;
    ppu_set_machine_link(nullptr);
    WsShadowReset();
  }
  void vram_write(uint16_t addr, uint16_t word) {
    s.w(0x15, 0x80);
    s.vmadd(addr);
    s.w(0x18, (uint8_t)word);
    s.w(0x19, (uint8_t)(word >> 8));
  }
};

TEST(WsShadow, InactiveLayersIgnoreWritesAndReturnTheFallback) {
  ShadowScene sc;
  sc.vram_write(0x1000, 0x1234);
  uint16_t e = 0;
  EXPECT_EQ(WsShadowLookupWorldTile(1, 0, 0, &e), 0);
  for (int x : {-100, -1, 0, 128, 255, 300}) EXPECT_EQ(WsShadowTile(1, x, 10, 0, 0x1000, 0xBEEF), 0xBEEF) << x;
  EXPECT_EQ(WsShadowLayerActive(1), 0);
  EXPECT_EQ(WsShadowLayerActive(7), 0);
}

TEST(WsShadow, VramWritesLandAtTheirWorldCell) {
  ShadowScene sc;
  WsShadowSetWorld(1, 3 * 256 + 40, 16);  // page 3 of 32-tile pages, world row 2
  WsShadowFrame(sc.s.ppu);
  ASSERT_NE(WsShadowLayerActive(1), 0);
  // Tilemap column 5, row 7.
  sc.vram_write((uint16_t)(0x1000 + 7 * 32 + 5), 0x0ABC);
  uint16_t e = 0;
  ASSERT_EQ(WsShadowLookupWorldTile(1, 3 * 32 + 5, 7, &e), 1);
  EXPECT_EQ(e, 0x0ABC);
  // Tilemap row 1 lies below the screen's top world row 2: wraps to row 33.
  sc.vram_write((uint16_t)(0x1000 + 1 * 32 + 0), 0x0111);
  EXPECT_EQ(WsShadowLookupWorldTile(1, 96, 33, &e), 1);
  EXPECT_EQ(e, 0x0111);
  sc.vram_write(0x1400, 0x0999);  // beyond a 32-column tilemap
  EXPECT_EQ(WsShadowLookupWorldTile(1, 96, 32, nullptr), 0);

  // Margin lookup: screen X -8 is world X 3*256+32, tile column 100; the
  // plane row 10 at scroll Y 16 is world line 26, tile row 3.
  ASSERT_EQ(WsShadowDebugCell(1, 100, 3, nullptr), 0);
  WsShadowForceTile(1, 100, 3, 0x0777);
  EXPECT_EQ(WsShadowDebugCell(1, 100, 3, &e), 1);
  EXPECT_EQ(WsShadowTile(1, -8, 10 + 16, 0, 0x1000, 0xBEEF), 0x0777);
  EXPECT_EQ(WsShadowTile(1, 8, 10 + 16, 0, 0x1000, 0xBEEF), 0xBEEF) << "inside the screen";
  EXPECT_EQ(WsShadowTile(1, -16, 10 + 16, 0, 0x1000, 0xBEEF), 0xBEEF) << "miss without blank tile";
  WsShadowSetBlankTile(1, 0x22);
  EXPECT_EQ(WsShadowTile(1, -16, 10 + 16, 0, 0x1000, 0xBEEF), 0x22);
  uint64_t st[kWsStatCount];
  WsShadowGetMarginStats(1, st);
  EXPECT_EQ(st[kWsStatHitLeft], 1u);
  EXPECT_EQ(st[kWsStatMissLeft], 2u);
  EXPECT_EQ(st[kWsStatFallbackLeft], 1u);
  EXPECT_EQ(st[kWsStatBlankLeft], 1u);

  // Not requested for the next frame: inactive again.
  WsShadowFrame(sc.s.ppu);
  EXPECT_EQ(WsShadowLayerActive(1), 0);
}

TEST(WsShadow, HintsRespectTheGamesWrites) {
  ShadowScene sc;
  WsShadowSetWorld(0, 0, 0);
  WsShadowFrame(sc.s.ppu);
  WsShadowSetBlankTile(0, 65535);
  EXPECT_EQ(WsShadowTile(0, -8, 0, 0, 0, 1), 65535);
  WsShadowSetBlankTile(0, 65536);
  EXPECT_EQ(WsShadowTile(0, -8, 0, 0, 0, 1), 1);

  sc.s.w(0x07, 0x00);  // BG1 map at 0 (the frame step took base 0 already)
  sc.vram_write(0x0003, 0x0042);  // game write: world cell (3, 0)
  WsShadowPrefillTile(0, 3, 0, 0x0050);
  uint16_t e;
  ASSERT_EQ(WsShadowDebugCell(0, 3, 0, &e), 1);
  EXPECT_EQ(e, 0x0042) << "a prefill never replaces the game's tile";
  WsShadowPrefillTile(0, 4, 0, 0x0050);
  WsShadowPrefillTile(0, 4, 0, 0x0051);
  EXPECT_EQ(WsShadowDebugCell(0, 4, 0, &e), 2);
  EXPECT_EQ(e, 0x0051) << "prefills may replace prefills";

  WsShadowSetRespectGameWrites(0, 10);
  s_frame = 100;
  sc.vram_write(0x0005, 0x0001);
  s_frame = 105;
  WsShadowForceTile(0, 5, 0, 0x0002);
  WsShadowLookupWorldTile(0, 5, 0, &e);
  EXPECT_EQ(e, 0x0001) << "refused 5 frames after the game's write";
  s_frame = 111;
  WsShadowForceTile(0, 5, 0, 0x0002);
  WsShadowLookupWorldTile(0, 5, 0, &e);
  EXPECT_EQ(e, 0x0002) << "accepted 11 frames later";
  s_frame = 0;
}

TEST(WsShadow, PeriodicFoldRepeatsTheLiveRow) {
  ShadowScene sc;
  sc.s.w(0x08, 0x11);  // BG2 map at 0x1000, 64 columns
  for (int c = 0; c < 64; c++) {
    sc.s.ppu->vram[0x1000 + (c >> 5) * 1024 + (c & 31)] = (uint16_t)(1 + c % 4);          // row 0: period 4
    sc.s.ppu->vram[0x1000 + (c >> 5) * 1024 + 32 + (c & 31)] = (uint16_t)(1 + c * 7 % 13);  // row 1: none
  }
  WsShadowSetPeriodicFold(1);
  WsShadowFrame(sc.s.ppu);
  ASSERT_EQ(WsShadowLayerActive(1), 1);
  // Columns beyond the captured window (64 tile columns) come from the period.
  EXPECT_EQ(WsShadowTile(1, 512, 0, 0, 0x1000, 0xBEEF), 1) << "start + 64 mod 4";
  EXPECT_EQ(WsShadowTile(1, 520, 0, 0, 0x1000, 0xBEEF), 2);
  EXPECT_EQ(WsShadowTile(1, 560, 0, 16, 0x1005, 0xBEEF), 1 + (2 + 70 % 4) % 4) << "counted from the scroll's column";
  EXPECT_EQ(WsShadowTile(1, -8, 0, 0, 0x1000, 0xBEEF), 0xBEEF) << "nearer than 32 columns";
  EXPECT_EQ(WsShadowTile(1, 512, 8, 0, 0x1020, 0xBEEF), 0xBEEF) << "row without a period";
  uint64_t st[kWsStatCount];
  WsShadowGetMarginStats(1, st);
  EXPECT_EQ(st[kWsStatPeriodicRight], 3u);
}

TEST(WsShadow, RetainedHistoryAlignsAShiftedLiveTilemap) {
  ShadowScene sc;
  auto f = [](int c, int t) { return (uint16_t)(0x1000 | (c + 40 * t)); };
  auto fill = [&](int shift) {
    for (int t = 0; t < 32; t++)
      for (int c = 0; c < 32; c++) sc.s.ppu->vram[t * 32 + c] = f(c, t + shift);
  };
  WsShadowSetRetainHistory(0, 1);
  fill(0);
  WsShadowSetWorld(0, 0, 8 * 10);
  WsShadowFrame(sc.s.ppu);
  uint16_t e = 0;
  ASSERT_EQ(WsShadowLookupWorldTile(0, 5, 10, &e), 1);
  EXPECT_EQ(e, f(5, 10));
  // The game scrolled its tilemap by two rows but reports the same world
  // position: the capture must follow the content, not the stale position.
  fill(2);
  WsShadowSetWorld(0, 0, 8 * 10);
  WsShadowFrame(sc.s.ppu);
  ASSERT_EQ(WsShadowLookupWorldTile(0, 5, 10, &e), 1);
  EXPECT_EQ(e, f(5, 10)) << "not overwritten by the shifted row";
  // Live row 20 (tilemap row 30, now holding f(., 32)) lands at world row 32.
  ASSERT_EQ(WsShadowLookupWorldTile(0, 5, 32, &e), 1);
  EXPECT_EQ(e, f(5, 32));
}

}  // namespace
