// Program 4's palette set and map column chain $0E:91C1-$0E:930E: the
// selector switch through $0E65, the 15 palettes of the set into the CGRAM
// shadow with the fixed slot 7, the map offset from the position and
// $075F, the column calls and the closing requests, from its description.
// Each run is compared, work RAM whole, with a model of the chain's steps,
// the map rebuild $0E:9327 and the pair $0E:8714 entered directly.
#include <tuple>

#include "bank0e_fixture.h"

uint32_t fn_0E_91C1_M1X1(CpuState* cpu);
uint32_t fn_0E_91F8_M1X1(CpuState* cpu);
uint32_t fn_0E_92BA_M0X0(CpuState* cpu);
uint32_t fn_0E_92D8_M1X1(CpuState* cpu);
uint32_t fn_0E_9327_M1X1(CpuState* cpu);
uint32_t fn_0E_8714_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kColumnLog = 0x1F2F;  // count, then dp $F3 at each column call

// Palette number of slot k in set s, and word w of palette p (stand-ins).
uint8_t palette_of(int s, int k) { return (uint8_t)((3 * s + k) % 40); }
uint16_t colour(int p, int w) { return (uint16_t)(p << 8 | w << 1 | 1); }

class PaletteChain : public Bank0e {
 protected:
  // The set table at $0E:93B8 for the sets used here, the palette offsets
  // at $ACA3 and 40 palettes at $AD27; the column drawer $0E:85D8 logs dp
  // $F3 and moves the pair two columns on (as modes 0 and 1 do): the
  // chain's cases check the columns it is handed, which its own drawing
  // leaves no trace of.
  void SetUp() override {
    boot_with([](Bank0dImage& img) {
      for (int s : {0x17, 0x20, 0x26, 0x37, 0x3E, 0xC8})
        for (int k = 0; k < 16; k++) img.put(0x0E93B8 + 16 * s + k, {palette_of(s, k)});
      // Set $C8's byte 15, read only as the high byte of slot 14's word.
      img.put(0x0E93B8 + 16 * 0xC8 + 15, {0xFF});
      for (int p = 0; p < 40; p++) {
        img.put(0x0EACA3 + 2 * p, {(uint8_t)(p * 0x20), (uint8_t)(p * 0x20 >> 8)});
        for (int w = 0; w < 16; w++)
          img.put(0x0EAD27 + 0x20 * p + 2 * w, {(uint8_t)colour(p, w), (uint8_t)(colour(p, w) >> 8)});
      }
      img.standin(0x0E85D8, {0xA5, 0xF3, 0xAC, (uint8_t)kColumnLog, (uint8_t)(kColumnLog >> 8), 0x99,
                             (uint8_t)(kColumnLog + 1), (uint8_t)((kColumnLog + 1) >> 8), 0xC8, 0x8C,
                             (uint8_t)kColumnLog, (uint8_t)(kColumnLog >> 8), 0xE6, 0xF4, 0xE6, 0xF4, 0x6B});
    });
  }
  // DB $0E, D 0, the map rebuild's lists empty, the position and the
  // selector cells.
  static void setup(uint8_t db_sel, uint8_t e65, uint8_t v75f, uint16_t pos) {
    reset();
    g_cpu.DB = 0x0E;
    ram(0xDB) = db_sel;
    ram(0x0E65) = e65;
    ram(0x075F) = v75f;
    set16(0x42, pos);
    ram(0x0F26) = 0xAA;
    ram(0x073C) = 0x05;
    set16(0x02F8, 0x0000);  // slot 7 from the set
  }
  // The shadow holds set s's palettes in slots 0-14, slot 7 fixed or not.
  void palettes_of(int s, bool fixed7, const char* what) {
    for (int k = 0; k < 15; k++)
      for (int w = 0; w < 16; w++) {
        const uint16_t want = k == 7 && fixed7 ? (uint16_t)(rom(0x0E9264 + 2 * w) | rom(0x0E9265 + 2 * w) << 8)
                                               : colour(palette_of(s, k), w);
        EXPECT_EQ(ram16(0x1000 + 0x20 * k + 2 * w), want) << what << " slot " << k << " word " << w;
      }
    EXPECT_EQ(ram16(0x11E0), 0x5A5A) << what << ": the last slot untouched";
  }
  // The chain from $91C1 (0), $91F8 (1), $92BA (2) or $92D8 (3).
  void chain(int from) {
    if (from == 0) {
      if (const uint8_t saved = ram(0x0E65)) {
        ram(0xDB) = saved;
        ram(0x0E65) = 0;
      } else if (ram(0xDB) == 0x17 || ram(0xDB) == 0x26) {
        ram(0x0E65) = ram(0xDB);
        const uint8_t v = ram(0x075F);
        if (v == 0x00 || v == 0x04 || v == 0x09) {
          ram(0xDB) = 0x37;
          ram(0x0F26) = 0x03;
        } else {
          ram(0xDB) = 0x3E;
        }
      }
    }
    if (from <= 1) {
      const uint16_t y = (uint16_t)(ram(0xDB) * 16);
      for (int k = 0; k < 15; k++) {
        const uint8_t p = rom(0x0E93B8 + y + k);
        const uint16_t off = (uint16_t)(rom(0x0EACA3 + 2 * p) | rom(0x0EACA4 + 2 * p) << 8);
        for (int b = 0; b < 0x20; b++) ram(0x1000 + 0x20 * k + b) = rom(0x0EAD27 + off + b);
      }
      set16(0x06, (uint16_t)(y + 15));
      set16(0x02, 0x01E0);
      set16(0x04, 0xFFFF);
      if (ram16(0x02F8) && ram(0x0753))
        for (int b = 0; b < 0x20; b++) ram(0x10E0 + b) = rom(0x0E9264 + b);
      const uint16_t a = (uint16_t)(ram16(0x42) >> 2);
      set16(0x0EEE, a);
      uint16_t screens = (uint16_t)(a >> 8);
      const uint16_t more = (uint16_t)(ram(0x075F) * 2);
      screens = (uint16_t)(screens + (more >= 0x0C ? 0 : more));
      set16(0x0ED9, (uint16_t)(0xE0 * screens));
      set16(0xF3, 0x0000);
    }
    if (from <= 2) {
      const uint16_t ed9 = (uint16_t)(ram16(0x0ED9) + ((ram16(0x0EEE) >> 4) & 0x0F));
      set16(0x0ED9, ed9 >= 0x0A80 ? 0 : ed9);
      g_cpu.flag_m = g_cpu.flag_x = 1;
      EXPECT_EQ(jsr0e(fn_0E_9327_M1X1), 0u);
    }
    if (ram(0x0EDC)) {
      ram(0xF3) = ram(0x0EEF);
      ram(0xF4) = ram(0x0EEE);
      EXPECT_EQ(jsr0e(fn_0E_8714_M1X1), 0u);
      for (ram(0xF5) = 0x13; ram(0xF5); ram(0xF5)--) {
        // The column drawer's stand-in: dp $F3 logged, dp $F4 two on.
        ram(kColumnLog + 1 + ram(kColumnLog)) = ram(0xF3);
        ram(kColumnLog)++;
        ram(0xF4) += 2;
        if (ram(0xF4) >= 0xA0) {
          ram(0xF3) ^= 0x04;
          ram(0xF4) = 0x80;
        }
      }
    }
    ram(0x1200) = 0x01;
    ram(0x073C)++;
  }
};

TEST_F(PaletteChain, SelectorSwitchAndPalettes) {
  struct Case {
    const char* what;
    uint8_t db, e65, v75f;
    uint8_t db_after, e65_after, f26_after;
    int dc = -1;  // dp $DC, the selector's high byte, as the reset left it
  } cases[] = {
      {"$0E65 set: restored", 0x20, 0x17, 0x04, 0x17, 0x00, 0xAA},
      {"$17, $075F 4: set $37", 0x17, 0x00, 0x04, 0x37, 0x17, 0x03},
      {"$26, $075F 0: set $37", 0x26, 0x00, 0x00, 0x37, 0x26, 0x03},
      {"$17, $075F 9: set $37", 0x17, 0x00, 0x09, 0x37, 0x17, 0x03},
      {"$17, $075F 5: set $3E", 0x17, 0x00, 0x05, 0x3E, 0x17, 0xAA},
      {"$20 kept", 0x20, 0x00, 0x04, 0x20, 0x00, 0xAA},
      {"$C8 kept, dp $DC $FF", 0xC8, 0x00, 0x04, 0xC8, 0x00, 0xAA, 0xFF},
  };
  for (const Case& c : cases) {
    setup(c.db, c.e65, c.v75f, 0x0000);
    if (c.dc >= 0) ram(0xDC) = (uint8_t)c.dc;
    ram(0x11E0) = ram(0x11E1) = 0x5A;
    const Ram want = built([this] { chain(0); });
    returned(jsr0e(fn_0E_91C1_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0xDB), c.db_after) << c.what;
    EXPECT_EQ(ram(0x0E65), c.e65_after) << c.what;
    EXPECT_EQ(ram(0x0F26), c.f26_after) << c.what;
    palettes_of(c.db_after, false, c.what);
  }
  // Slot 7 takes the fixed palette only with both $02F8 and $0753 set: any
  // bit of the byte $0753, none of $0754.
  for (auto [f8, v753, v754, fixed] :
       {std::tuple{0x0100, 0x02, 0x00, true}, {0x0100, 0x00, 0x00, false}, {0x0000, 0x02, 0x00, false},
        {0x0100, 0x01, 0x00, true}, {0x0100, 0x04, 0x00, true}, {0x0100, 0x08, 0x00, true}, {0x0100, 0x10, 0x00, true},
        {0x0100, 0x20, 0x00, true}, {0x0100, 0x40, 0x00, true}, {0x0100, 0x80, 0x00, true},
        {0x0100, 0x00, 0xFF, false}}) {
    setup(0x20, 0x00, 0x04, 0x0000);
    ram(0x11E0) = ram(0x11E1) = 0x5A;
    set16(0x02F8, (uint16_t)f8);
    ram(0x0753) = (uint8_t)v753;
    ram(0x0754) = (uint8_t)v754;
    const Ram want = built([this] { chain(0); });
    returned(jsr0e(fn_0E_91C1_M1X1), "slot 7");
    ram_is(want, "slot 7");
    palettes_of(0x20, fixed, fixed ? "fixed slot 7" : "the set's slot 7");
  }
}

TEST_F(PaletteChain, MapOffsetAndTheClosingRequests) {
  struct Case {
    const char* what;
    uint8_t v75f;
    uint16_t pos;
    uint16_t eee, ed9;
    int x760 = -1;  // $0760, read as $075F's high byte, as the reset left it
  } cases[] = {
      // $0ED9 = $E0 x (pos >> 10 + 2 x $075F below 6) + the column.
      {"$075F 6: no screens", 0x06, 0x0000, 0x0000, 0x0000},
      {"$075F 5: ten screens", 0x05, 0x0000, 0x0000, 0x08C0},
      {"$075F 1, screen 2, column 1", 0x01, 0x0850, 0x0214, 0x0381},
      {"exactly $0A80: back to 0", 0x00, 0x3000, 0x0C00, 0x0000},
      {"eleven screens, column $F", 0x00, 0x2FF0, 0x0BFC, 0x09AF},
      // Each high bit of $075F makes the count past six; none of $0760.
      {"$075F $15", 0x15, 0x0000, 0x0000, 0x0000}, {"$075F $25", 0x25, 0x0000, 0x0000, 0x0000},
      {"$075F $45", 0x45, 0x0000, 0x0000, 0x0000}, {"$075F $85", 0x85, 0x0000, 0x0000, 0x0000},
      {"$075F 5, $0760 $FF: ten screens", 0x05, 0x0000, 0x0000, 0x08C0, 0xFF},
      // Seventeen and 33 screens are past the map: back to 0.
      {"seventeen screens", 0x06, 0x4400, 0x1100, 0x0000}, {"33 screens", 0x06, 0x8400, 0x2100, 0x0000},
      {"$075F 5, position $000C", 0x05, 0x000C, 0x0003, 0x08C0},
  };
  for (const Case& c : cases) {
    setup(0x20, 0x00, c.v75f, c.pos);
    if (c.x760 >= 0) ram(0x0760) = (uint8_t)c.x760;
    ram(0x0EDC) = 0x00;
    const Ram want = built([this] { chain(0); });
    returned(jsr0e(fn_0E_91C1_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram16(0x0EEE), c.eee) << c.what;
    EXPECT_EQ(ram16(0x0ED9), c.ed9) << c.what;
    // $0EDC clear: no column call, the requests all the same.
    EXPECT_EQ(ram(kColumnLog), 0) << c.what;
    EXPECT_EQ(ram(0x1200), 0x01) << c.what;
    EXPECT_EQ(ram(0x073C), 0x06) << c.what;
    EXPECT_EQ(g_cpu.flag_m, 1) << c.what;
    EXPECT_EQ(g_cpu.flag_x, 1) << c.what;
    EXPECT_EQ((uint8_t)g_cpu.A, 0x01) << c.what;
    EXPECT_EQ(g_cpu.DB, 0x0E) << c.what;
  }
  // $0EDC set: 19 column calls from the pair $0E:8714 makes of $0EEE
  // ($F3 $58, $F4 $80 + $1E); each time $F4 reaches $A0, $F3 switches
  // between $58 and $5C and $F4 starts again at $80.
  setup(0x20, 0x00, 0x06, 0x03C0);
  ram(0x0EDC) = 0x01;
  const Ram model = built([this] { chain(0); });
  returned(jsr0e(fn_0E_91C1_M1X1), "columns");
  ram_is(model, "columns");
  ASSERT_EQ(ram(kColumnLog), 19);
  std::vector<uint8_t> f3(g_ram + kColumnLog + 1, g_ram + kColumnLog + 20), want;
  want.push_back(0x58);
  want.insert(want.end(), 16, 0x5C);
  want.insert(want.end(), 2, 0x58);
  EXPECT_EQ(f3, want);
  EXPECT_EQ(ram(0xF5), 0x00);
  EXPECT_EQ(ram(0x1200), 0x01);
}

// $91F8 entered through its own row: the selector switch of $91C1 does
// not run ($DB = $17 builds set $17, $0E65 and $0F26 untouched); the chain
// goes on as from $91C1.
TEST_F(PaletteChain, PaletteEntryWithoutTheSwitch) {
  setup(0x17, 0x00, 0x04, 0x0850);
  ram(0x11E0) = ram(0x11E1) = 0x5A;
  ram(0x0EDC) = 0x00;
  const Ram want = built([this] { chain(1); });
  returned(jsr0e(fn_0E_91F8_M1X1), "$91F8");
  ram_is(want, "$91F8");
  EXPECT_EQ(ram(0xDB), 0x17);
  EXPECT_EQ(ram(0x0E65), 0x00);
  EXPECT_EQ(ram(0x0F26), 0xAA);
  palettes_of(0x17, false, "$91F8");
  EXPECT_EQ(ram16(0x0EEE), 0x0214);
  EXPECT_EQ(ram16(0x0ED9), 0x08C1) << "ten screens ($0850 >> 10 and 2 x 4), column 1";
  EXPECT_EQ(ram(0x1200), 0x01);
  EXPECT_EQ(ram(0x073C), 0x06);
  EXPECT_EQ((uint8_t)g_cpu.A, 0x01);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

// $92BA with 16-bit registers: the column of $0EEE added to $0ED9 (reset
// to 0 from $0A80 on), the map rebuilt, the closing requests.
TEST_F(PaletteChain, ColumnEntry) {
  struct Case {
    uint16_t ed9, eee, want;
  } cases[] = {{0x0A70, 0x00F0, 0x0A7F}, {0x0A71, 0x00F0, 0x0000}, {0x01C0, 0x0035, 0x01C3}, {0x0A80, 0x0000, 0x0000}};
  for (const Case& c : cases) {
    setup(0x20, 0x00, 0x00, 0x0000);
    set16(0x0ED9, c.ed9);
    set16(0x0EEE, c.eee);
    ram(0x0EDC) = 0x00;
    g_cpu.flag_m = g_cpu.flag_x = 0;
    dp(0xF5) = 0x00;
    const Ram want = built([this] { chain(2); });
    returned(jsr0e(fn_0E_92BA_M0X0), "$92BA");
    ram_is(want, "$92BA " + std::to_string(c.ed9));
    EXPECT_EQ(ram16(0x0ED9), c.want) << std::hex << c.ed9;
    EXPECT_EQ(dp(0xF5), 0x7F) << "the map rebuild's pointer bank";
    EXPECT_EQ(ram(kColumnLog), 0);
    EXPECT_EQ(ram(0x1200), 0x01);
    EXPECT_EQ(ram(0x073C), 0x06);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// $92D8 through its own row: the 19 column calls from the pair of $0EEF
// and $0EEE, or none when $0EDC is clear; the requests either way.
TEST_F(PaletteChain, ColumnCallsEntry) {
  for (uint8_t edc : {0x00, 0x01}) {
    setup(0x20, 0x00, 0x00, 0x0000);
    set16(0x0EEE, 0x01F8);  // $F3 $5C, $F4 $80 + $1F
    ram(0x0EDC) = edc;
    const uint16_t ed9 = ram16(0x0ED9);
    const Ram want = built([this] { chain(3); });
    returned(jsr0e(fn_0E_92D8_M1X1), "$92D8");
    ram_is(want, "$92D8 " + std::to_string(edc));
    ASSERT_EQ(ram(kColumnLog), edc ? 19 : 0);
    if (edc) {
      std::vector<uint8_t> f3(g_ram + kColumnLog + 1, g_ram + kColumnLog + 20), want;
      want.push_back(0x5C);
      want.insert(want.end(), 16, 0x58);
      want.insert(want.end(), 2, 0x5C);
      EXPECT_EQ(f3, want);
    }
    EXPECT_EQ(ram(0x1200), 0x01);
    EXPECT_EQ(ram(0x073C), 0x06);
    EXPECT_EQ(ram16(0x0ED9), ed9) << "no map offset step";
  }
}

}  // namespace
