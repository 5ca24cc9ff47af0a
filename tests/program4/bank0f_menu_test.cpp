// Bank $0F's menu: the port-2 sound selection, the menu's opening under
// its conditions and its set-up, the box's growth and shrinking in the
// window buffer at $7F:F000, the menu sprites, the countdown with its
// long jump out, and HDMA channel 3 set up for window 1 on the machine.
// Each run is compared, work RAM whole, with a model of the routine's
// steps, the callees of other descriptions entered directly.
#include "bank0f_fixture.h"
#include "tests/common/hdma_window_frame.h"

uint32_t fn_0F_D8F6_M1X1(CpuState* cpu);
uint32_t fn_0F_D94F_M1X1(CpuState* cpu);
uint32_t fn_0F_D9B9_M1X1(CpuState* cpu);
uint32_t bank_0F_DA18_M1X1(CpuState* cpu);
uint32_t bank_0F_DA4C_M1X1(CpuState* cpu);
uint32_t bank_0F_DC34_M1X1(CpuState* cpu);
uint32_t bank_0F_DD00_M1X1(CpuState* cpu);
uint32_t bank_0F_DD6A_M1X1(CpuState* cpu);
uint32_t bank_0F_DDFC_M1X1(CpuState* cpu);
uint32_t bank_0F_DE22_M1X1(CpuState* cpu);
uint32_t bank_0F_DE85_M1X1(CpuState* cpu);
uint32_t bank_0F_D9BB_M1X1(CpuState* cpu);
uint32_t bank_0F_D9DA_M1X1(CpuState* cpu);
uint32_t bank_0D_83E8_M1X1(CpuState* cpu);

namespace {

class Menu : public Bank0f {
 protected:
  // Window buffer entry n ($7F:F000 + 2n), and of the second buffer.
  static uint16_t window(uint32_t n) { return (uint16_t)(g_ram[0x1F000 + 2 * n] | g_ram[0x1F001 + 2 * n] << 8); }
  static void fill_windows(uint16_t v) {
    for (uint32_t n = 0; n < 0x200; n++) {
      g_ram[0x1F000 + 2 * n] = (uint8_t)v;
      g_ram[0x1F001 + 2 * n] = (uint8_t)(v >> 8);
    }
  }
  static void geometry(uint16_t steps, uint16_t left, uint16_t right, uint16_t first, uint16_t end) {
    set16(0x0B6B, steps);
    set16(0x0B6D, left);
    set16(0x0B6F, right);
    set16(0x0B71, first);
    set16(0x0B73, end);
  }
  static void window_is(uint32_t n, uint16_t v) {
    g_ram[0x1F000 + 2 * n] = (uint8_t)v;
    g_ram[0x1F001 + 2 * n] = (uint8_t)(v >> 8);
  }
  // $D8F6's steps.
  void sound() const {
    if (!ram(0x0770)) return;
    uint8_t y = 5;
    if (ram(0x0752) == 2 || (ram(0x0710) != 6 && ram(0x0710) != 7)) y = ram(0x0743) ? 4 : dp(0xBA);
    uint8_t a = dp(0x0F);
    if (a != 4 && a != 5) {
      a = dp(0xDB) == 0x39 || dp(0xDB) == 0x3B || dp(0xDB) == 0x3D ? 1 : rom(0x0FD8F0 + y);
      if (!ram(0x0EDF)) ram(0x1602) = a;
    }
    if (dp(0xDB) == 7) ram(0x0EDF) = a;
  }
  // $D94F's steps.
  static void opening() {
    if (ram(0x0770) != 1 || ram(0x0772) != 3 || ram(0x0E67) || ram(0x1201) != 0x0F) return;
    if (ram(0x0777)) {
      ram(0x0777)--;
      return;
    }
    if (dp(0x0F) == 2 || dp(0x0F) == 3 || ram(0x0B7A) || ram(0x0B75) >= 2) return;
    if (ram(0x0F8A)) {
      ram(0x0F8A)--;
      return;
    }
    if (ram(0x0B75) || !(ram(0x0FF6) & 0x10)) return;
    ram(0x0777) = 0x11;
    ram(0x1602) = 0xF1;
    ram(0x1600) = 0x43;
    g_cpu.DB = 0x0F;
    set_up();
  }
  // $DA18's steps, through the caller's data bank (with $7E, the channel's
  // register stores of $DE22 land in work RAM at $4330-$4337).
  static void set_up() {
    enter_near(bank_0F_DE85_M1X1);
    enter_near(bank_0F_DE22_M1X1);
    box();
    enter_near(bank_0F_D9BB_M1X1);
    ram(0x0776) = 1;
    ram(0x0B77) = ram(0x0B78) = ram(0x0F8A) = 0;
  }
  // $DA4C's steps.
  static void box() { geometry(0x0010, 0x0064, 0x00A4, 0x00C4, 0x00D0); }
  // $DC34's steps.
  void sprites() const {
    const uint32_t text = ram(0x1680) && !(ram(0x1680) & 0x10) ? 0x0FDBE5 : 0x0FDB96;
    uint32_t x = 0, y = 0x10;
    auto put = [&y](uint8_t tile, uint8_t extra) {
      ram(0x0800 + y) = dp(0x00);
      ram(0x0801 + y) = dp(0x01);
      ram(0x0802 + y) = tile;
      ram(0x0803 + y) = 0x21;
      ram(0x0C00 + y) = extra;
      y += 4;
    };
    dp(0x01) = 0x48;
    for (bool done = false; !done;) {
      dp(0x00) = 0x58;
      for (;;) {
        const uint8_t c = rom(text + x++);
        if (c == 0xFF) {
          done = true;
          break;
        }
        if (c < 0x80) put((uint8_t)(c + 0xC0), 0);
        if ((dp(0x00) = (uint8_t)(dp(0x00) + 8)) >= 0xC0) break;
      }
      if (!done) dp(0x01) = (uint8_t)(dp(0x01) + 8);
    }
    for (dp(0x01) = 0x40;; dp(0x01) = (uint8_t)(dp(0x01) + 0x10)) {
      dp(0x00) = 0x40;
      do {
        put(0xCD, 2);
        dp(0x00) = (uint8_t)(dp(0x00) + 0x10);
      } while (dp(0x00) < 0xC0);
      if (dp(0x01) >= 0x80) break;
    }
    ram(0x0800) = 0x4C;
    ram(0x0801) = rom(0x0FDB91 + ram(0x0B77));
    ram(0x0802) = rom(0x0FDB94 + ((ram(0x0B78) & 0x10) >> 4));
    ram(0x0803) = 0x21;
    ram(0x0C00) = 0;
  }
  // The buffer emptied, then the box's pair from [$0B71] to [$0B73].
  static void rectangle() {
    for (uint32_t n = 0; n < 0x100; n++) window_is(n, 0x00FF);
    const uint16_t w = (uint16_t)((ram16(0x0B6F) << 8 | ram16(0x0B6F) >> 8) | ram16(0x0B6D));
    uint16_t x = ram16(0x0B71);
    do {
      window_is(x / 2u, w);
      x = (uint16_t)(x + 2);
    } while (x != ram16(0x0B73));
  }
  static bool no_steps() { return !ram(0x0B6B) || (ram(0x0B6B) & 0x80); }
  // $DD00's steps.
  void grow() const {
    if (no_steps()) {
      ram(0x0B75)++;
    } else {
      geometry((uint16_t)(ram16(0x0B6B) - 1), (uint16_t)(ram16(0x0B6D) - 2), (uint16_t)(ram16(0x0B6F) + 2),
               (uint16_t)(ram16(0x0B71) - 4), (uint16_t)(ram16(0x0B73) + 4));
      rectangle();
    }
    sprites();
  }
  // $DD6A's steps.
  static void shrink() {
    if (no_steps()) {
      ram(0x0B75) = 0;
      ram(0x1201) = 0x0F;
      ram(0x0776) = 0;
      ram(0x1206) ^= 0x03;
      ram(0x1207) ^= 0x10;
      enter_near(bank_0F_D9DA_M1X1);
      enter_long(bank_0D_83E8_M1X1, 0x0D);
      ram(0x1203) &= 0xF7;
      return;
    }
    geometry((uint16_t)(ram16(0x0B6B) - 1), (uint16_t)(ram16(0x0B6D) + 2), (uint16_t)(ram16(0x0B6F) - 2),
             (uint16_t)(ram16(0x0B71) + 4), (uint16_t)(ram16(0x0B73) - 4));
    rectangle();
    enter_near(bank_0F_DC34_M1X1);
  }
  // $DDFC's steps ($00:80DE, the test's, returns at once).
  static void countdown() {
    if (!--ram(0x0F8A)) {
      ram(0x0B75)++;
      ram(0x0B6B) = ram(0x0F8A) = 0x10;
      if (ram(0x1680) == 1 || ram(0x0B77) == 2) return;
    }
    enter_near(bank_0F_DC34_M1X1);
  }
  // $DE22's steps in work RAM.
  static void channel() {
    for (uint32_t n = 0; n < 0x100; n++) window_is(n, 0);
    ram(0x1204) = ram(0x1205) = ram(0x1208) = 0;
    ram(0x1206) |= 0x03;
    ram(0x1207) |= 0x10;
    ram(0x1203) |= 0x08;
  }
  // $DE85's steps.
  static void empty() {
    for (uint32_t n = 0; n < 0xE0; n++) window_is(n, 0x00FF), window_is(0x100 + n, 0x00FF);
  }
  // The whole buffer: the box's pair at byte offsets [first, end), the
  // empty window elsewhere.
  static void expect_box(uint16_t first, uint16_t end, uint16_t w, const std::string& what) {
    for (uint32_t n = 0; n < 0x100; n++) {
      const bool in = 2 * n >= first && 2 * n < end;
      ASSERT_EQ(window(n), in ? w : 0x00FF) << what << " entry " << n;
    }
  }
};

TEST_F(Menu, Port2SoundSelection) {
  // A value: kKeep leaves the cell, kLit + v is the literal v, any other
  // n the table byte at $D8F0 + n.
  constexpr int kKeep = -1, kLit = 0x100;
  struct Case {
    const char* what;
    uint8_t mode, v752, v710, v743, ba, d0f, area, saved;
    int req, saved_after;
  } cases[] = {
      {"mode off", 0, 0, 0, 0, 1, 1, 7, 0, kKeep, kKeep},
      {"index [$BA]", 1, 0, 0, 0, 1, 1, 0x20, 0, 1, kKeep},
      {"$0743: index 4", 1, 0, 0, 1, 1, 1, 0x20, 0, 4, kKeep},
      {"$0710 = 6: index 5", 1, 0, 6, 1, 1, 1, 0x20, 0, 5, kKeep},
      {"$0710 = 7: index 5", 1, 0, 7, 0, 1, 1, 0x20, 0, 5, kKeep},
      {"$0752 = 2 skips $0710", 1, 2, 6, 0, 3, 1, 0x20, 0, 3, kKeep},
      {"area $3B: 1", 1, 0, 6, 0, 1, 1, 0x3B, 0, kLit + 1, kKeep},
      {"area $39: 1", 1, 0, 0, 0, 2, 1, 0x39, 0, kLit + 1, kKeep},
      {"area $3D: 1", 1, 0, 0, 0, 2, 1, 0x3D, 0, kLit + 1, kKeep},
      {"state 4: kept, saved in area 7", 1, 0, 0, 0, 2, 4, 7, 0, kKeep, kLit + 4},
      {"state 5: kept", 1, 0, 0, 0, 2, 5, 0x20, 0, kKeep, kKeep},
      {"a saved value stands, and is saved again in area 7", 1, 0, 0, 0, 2, 1, 7, 9, kKeep, 2},
      {"area 7 saves the table value", 1, 0, 0, 0, 0, 1, 7, 0, 0, 0},
  };
  for (const Case& c : cases) {
    enter();
    g_cpu.DB = 0x7E;
    g_cpu.X = 0x33;
    ram(0x0770) = c.mode;
    ram(0x0752) = c.v752;
    ram(0x0710) = c.v710;
    ram(0x0743) = c.v743;
    dp(0xBA) = c.ba;
    dp(0x0F) = c.d0f;
    dp(0xDB) = c.area;
    ram(0x0EDF) = c.saved;
    ram(0x1602) = 0xEE;
    is_after(fn_0F_D8F6_M1X1, [this] { sound(); }, c.what);
    auto want = [&](int v, uint8_t kept) { return v == kKeep ? kept : v >= kLit ? (uint8_t)(v - kLit) : rom(0x0FD8F0 + v); };
    EXPECT_EQ(ram(0x1602), want(c.req, 0xEE)) << c.what;
    EXPECT_EQ(ram(0x0EDF), want(c.saved_after, c.saved)) << c.what;
    EXPECT_EQ(g_cpu.X, 0x33) << c.what;
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.what;
  }
}

class MenuOpen : public Menu {
 protected:
  // Every condition of the opening met.
  void arrange() {
    enter();
    g_cpu.DB = 0x7E;
    ram(0x0770) = 1;
    ram(0x0772) = 3;
    ram(0x1201) = 0x0F;
    dp(0x0F) = 1;
    ram(0x0FF6) = 0x10;
    ram(0x0B77) = ram(0x0B78) = 0x55;
    for (uint16_t a : {0x0E67, 0x0777, 0x0B7A, 0x0B75, 0x0F8A}) ram(a) = 0;
    ram(0x0B76) = 0;  // $0F:D9BB's request count
  }
  bool opened() const { return ram(0x0776) == 1; }
};

TEST_F(MenuOpen, OpensOnlyWhenAllHold) {
  struct Case {
    const char* what;
    uint32_t cell;
    uint8_t v;
    bool dp_cell;
    uint8_t v777, v8a;  // $0777 and $0F8A after
  } cases[] = {
      {"all met", 0, 0, false, 0x11, 0},
      {"mode 2: exit A", 0x0770, 2, false, 0, 0},
      {"mode 0", 0x0770, 0, false, 0, 0},
      {"$0772 not 3", 0x0772, 2, false, 0, 0},
      {"$0E67 set", 0x0E67, 1, false, 0, 0},
      {"$1201 not $0F", 0x1201, 0x0E, false, 0, 0},
      {"lock-out counted", 0x0777, 1, false, 0, 0},
      {"state 2", 0x0F, 2, true, 0, 0},
      {"state 3", 0x0F, 3, true, 0, 0},
      {"$0B7A set", 0x0B7A, 1, false, 0, 0},
      {"phase 2", 0x0B75, 2, false, 0, 0},
      {"phase 1", 0x0B75, 1, false, 0, 0},
      {"countdown counted", 0x0F8A, 3, false, 0, 2},
      {"no Start", 0x0FF6, 0xEF, false, 0, 0},
  };
  for (const Case& c : cases) {
    arrange();
    if (c.cell) {
      if (c.dp_cell) {
        dp(c.cell) = c.v;
      } else {
        ram(c.cell) = c.v;
      }
    }
    const bool all = c.cell == 0;
    const uint8_t v1600 = ram(0x1600), v1602 = ram(0x1602);
    is_after(fn_0F_D94F_M1X1, opening, c.what);
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.what;
    EXPECT_EQ(opened(), all) << c.what;
    EXPECT_EQ(ram(0x0777), c.v777) << c.what;
    EXPECT_EQ(ram(0x0F8A), c.v8a) << c.what;
    EXPECT_EQ(ram(0x1602), all ? 0xF1 : v1602) << c.what;
    EXPECT_EQ(ram(0x1600), all ? 0x43 : v1600) << c.what;
    if (!all) continue;
    // The set-up: geometry, the graphics request, the cursor.
    EXPECT_EQ(ram16(0x0B6B), 0x0010);
    EXPECT_EQ(ram16(0x0B6D), 0x0064);
    EXPECT_EQ(ram16(0x0B6F), 0x00A4);
    EXPECT_EQ(ram16(0x0B71), 0x00C4);
    EXPECT_EQ(ram16(0x0B73), 0x00D0);
    EXPECT_EQ(ram(0x0B77), 0);
    EXPECT_EQ(ram(0x0B78), 0);
    EXPECT_EQ(ram(0x0287), 0x38);
    EXPECT_EQ(ram16(0x0285), 0xB000);
    EXPECT_EQ(ram(0x0B76), 1);
    EXPECT_EQ(ram(0x1203) & 0x08, 0x08);
  }
}

// The set-up $DA18 on its own (JSL): the window buffers, channel 3 for
// window 1, the box geometry, the graphics request and the cursor;
// none of the opening's own cells ($0777, the two sounds).
TEST_F(Menu, SetUpOnItsOwn) {
  enter();
  g_cpu.DB = 0x7E;
  fill_windows(0x1234);
  ram(0x0B77) = ram(0x0B78) = ram(0x0F8A) = 0x55;
  ram(0x0B76) = 0;
  ram(0x1203) = 0x00;
  const Ram before = ram_now();
  is_after(bank_0F_DA18_M1X1, set_up, "$DA18");
  // $DE85 fills both buffers with the empty window, then $DE22 clears
  // the first one's 256 entries as it switches channel 3 on.
  for (uint32_t n = 0; n < 0x100; n++) ASSERT_EQ(window(n), 0) << n;
  EXPECT_EQ(window(0x100), 0x00FF);
  EXPECT_EQ(window(0x1E0), 0x1234);
  EXPECT_EQ(ram(0x1203) & 0x08, 0x08);
  EXPECT_EQ(ram16(0x0B6B), 0x0010);
  EXPECT_EQ(ram16(0x0B6D), 0x0064);
  EXPECT_EQ(ram16(0x0B6F), 0x00A4);
  EXPECT_EQ(ram16(0x0B71), 0x00C4);
  EXPECT_EQ(ram16(0x0B73), 0x00D0);
  EXPECT_EQ(ram16(0x0285), 0xB000);
  EXPECT_EQ(ram(0x0287), 0x38);
  EXPECT_EQ(ram(0x0B76), 1);
  EXPECT_EQ(ram(0x0776), 1);
  EXPECT_EQ(ram(0x0B77), 0);
  EXPECT_EQ(ram(0x0B78), 0);
  EXPECT_EQ(ram(0x0F8A), 0);
  EXPECT_EQ(ram(0x0777), before[0x0777]);
  EXPECT_EQ(ram(0x1600), before[0x1600]);
  EXPECT_EQ(ram(0x1602), before[0x1602]);
  EXPECT_EQ(g_cpu.DB, 0x7E);
  EXPECT_EQ(g_cpu.flag_m, 1);
}

TEST_F(MenuOpen, LockOutWithTheModeTestsOnly) {
  arrange();
  ram(0x0777) = 1;
  dp(0x0F) = 2;  // would keep the menu shut, but the lock-out comes first
  const std::vector<uint8_t> before = ram_now();
  is_after(fn_0F_D94F_M1X1, opening, "lock-out");
  EXPECT_EQ(ram(0x0777), 0);
  EXPECT_TRUE(changed_outside(before, {{0x0777, 0x0777}}).empty());
}

TEST_F(MenuOpen, ExitAlone) {
  pushed_frame({0x3C});
  const Ram before = ram_now();
  EXPECT_EQ(fn_0F_D9B9_M1X1(&g_cpu), 0u);
  ram_is(before, "$D9B9 writes no cell");
  EXPECT_EQ(g_cpu.DB, 0x3C);
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

// The opening's exit is the code of $D9B9: stopped there, $D9B9 called on
// the same state ends as the whole run.
TEST_F(MenuOpen, ResumesAtTheExit) {
  arrange();
  ram(0x0FF6) = 0;
  resumes_as_whole(fn_0F_D94F_M1X1, 0x0FD9B9, fn_0F_D9B9_M1X1, "$D94F at $D9B9");
}

TEST_F(Menu, Sprites) {
  struct Case {
    uint8_t mode, cursor, blink;
    uint32_t text;
  } cases[] = {{0x00, 0, 0x00, 0x0FDB96}, {0x10, 1, 0x10, 0x0FDB96}, {0x01, 2, 0xEF, 0x0FDBE5}, {0x31, 0, 0x30, 0x0FDB96},
               // Bit 4 among bits 1, 3, 6 and 7: still the first text.
               {0xDA, 0, 0x00, 0x0FDB96}};
  for (const Case& c : cases) {
    enter();
    frame_kind = 2;
    ram(0x1680) = c.mode;
    ram(0x0B77) = c.cursor;
    ram(0x0B78) = c.blink;
    const Ram before = ram_now();
    is_after(bank_0F_DC34_M1X1, [this] { sprites(); }, "$DC34");
    const std::string what = "mode " + std::to_string(c.mode);
    // The text, from the description's rules: 13 positions a row from
    // $58, 8 lines a row from $48; bytes $80-$FE leave a gap; $FF ends.
    uint32_t y = 0x10, n = 0;
    uint8_t h = 0x58, v = 0x48;
    for (uint32_t x = 0;; x++) {
      const uint8_t b = rom(c.text + x);
      if (b == 0xFF) break;
      if (b < 0x80) {
        EXPECT_EQ(ram(0x0800 + y), h) << what << " char " << x;
        EXPECT_EQ(ram(0x0801 + y), v) << what << " char " << x;
        EXPECT_EQ(ram(0x0802 + y), (uint8_t)(b + 0xC0)) << what << " char " << x;
        EXPECT_EQ(ram(0x0803 + y), 0x21) << what << " char " << x;
        EXPECT_EQ(ram(0x0C00 + y), 0) << what << " char " << x;
        y += 4;
        n++;
      }
      h = (uint8_t)(h + 8);
      if (h >= 0xC0) {
        h = 0x58;
        v = (uint8_t)(v + 8);
      }
    }
    ASSERT_GT(n, 0u);
    for (uint32_t p = 0; p < 40; p++, y += 4) {
      EXPECT_EQ(ram(0x0800 + y), 0x40 + 0x10 * (p % 8)) << what << " panel " << p;
      EXPECT_EQ(ram(0x0801 + y), 0x40 + 0x10 * (p / 8)) << what << " panel " << p;
      EXPECT_EQ(ram(0x0802 + y), 0xCD) << what << " panel " << p;
      EXPECT_EQ(ram(0x0803 + y), 0x21) << what << " panel " << p;
      EXPECT_EQ(ram(0x0C00 + y), 2) << what << " panel " << p;
    }
    EXPECT_EQ(ram(0x0800 + y), before[0x0800 + y]) << what << ": nothing after the panel";
    EXPECT_EQ(ram(0x0800), 0x4C) << what;
    EXPECT_EQ(ram(0x0801), rom(0x0FDB91 + c.cursor)) << what;
    const uint8_t b = (c.blink >> 4) & 1;
    EXPECT_EQ(ram(0x0802), rom(0x0FDB94 + b)) << what;
    EXPECT_EQ(ram(0x0803), 0x21) << what;
    EXPECT_EQ(ram(0x0C00), 0) << what;
    EXPECT_EQ(g_cpu.X, b) << what;
    EXPECT_EQ(g_cpu.Y, (uint8_t)y) << what;
    EXPECT_EQ(g_cpu.A & 0xFF, 0) << what;
    EXPECT_EQ(g_cpu.flag_x, 1) << what;
  }
}

// Sixteen growth steps from the set-up's geometry, then only the phase
// counter; each step rewrites the whole buffer.
TEST_F(Menu, BoxGrowth) {
  enter();
  frame_kind = 2;
  fill_windows(0x1234);
  ram(0x0B75) = 0;  // the growth phase
  is_after(bank_0F_DA4C_M1X1, box, "$DA4C");
  for (int k = 1; k <= 16; k++) {
    is_after(bank_0F_DD00_M1X1, [this] { grow(); }, "$DD00 step " + std::to_string(k));
    const uint16_t l = (uint16_t)(0x64 - 2 * k), r = (uint16_t)(0xA4 + 2 * k);
    EXPECT_EQ(ram16(0x0B6D), l) << k;
    EXPECT_EQ(ram16(0x0B6F), r) << k;
    expect_box((uint16_t)(0xC4 - 4 * k), (uint16_t)(0xD0 + 4 * k), (uint16_t)(r << 8 | l), "step " + std::to_string(k));
    EXPECT_EQ(ram(0x0B75), 0) << k;
    EXPECT_EQ(ram(0x0800), 0x4C) << k << ": the menu drawn";
  }
  EXPECT_EQ(ram16(0x0B6B), 0);
  EXPECT_EQ(ram16(0x0B71), 0x84);
  EXPECT_EQ(ram16(0x0B73), 0x110);
  fill_windows(0x1234);
  ram(0x0800) = 0;
  is_after(bank_0F_DD00_M1X1, [this] { grow(); }, "$DD00 grown");
  EXPECT_EQ(ram(0x0B75), 1);
  EXPECT_EQ(window(0), 0x1234) << "the buffer no longer rewritten";
  EXPECT_EQ(ram(0x0800), 0x4C);
  set16(0x0B6B, 0x0080);
  is_after(bank_0F_DD00_M1X1, [this] { grow(); }, "$DD00 bit 7");
  EXPECT_EQ(ram(0x0B75), 2);
  EXPECT_EQ(ram16(0x0B6B), 0x0080);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(Menu, BoxShrinkingAndTheEnd) {
  enter();
  frame_kind = 2;
  geometry(0x0002, 0x0044, 0x00C4, 0x0084, 0x0110);
  ram(0x0B76) = 0;  // $0F:D9DA's request count
  is_after(bank_0F_DD6A_M1X1, shrink, "shrink 1");
  expect_box(0x88, 0x10C, 0xC2 << 8 | 0x46, "shrink 1");
  is_after(bank_0F_DD6A_M1X1, shrink, "shrink 2");
  expect_box(0x8C, 0x108, 0xC0 << 8 | 0x48, "shrink 2");
  EXPECT_EQ(ram16(0x0B6B), 0);
  EXPECT_EQ(ram(0x0800), 0x4C) << "the menu drawn";
  // The end: window off, full brightness, every sprite hidden, the
  // request queued; the menu not drawn again.
  ram(0x1203) = 0xFF;
  ram(0x1206) = 0x03;
  ram(0x1207) = 0x11;
  ram(0x0B75) = 5;
  ram(0x0776) = 1;
  ram(0x0800) = 0x00;
  ram(0x0C10) = 3;
  for (uint8_t steps : {0x00, 0x80, 0xFF}) {
    ram(0x0B6B) = steps;
    fill_windows(0x1234);
    is_after(bank_0F_DD6A_M1X1, shrink, "the end");
    EXPECT_EQ(ram(0x1203), 0xF7) << (int)steps;
    EXPECT_EQ(ram(0x1201), 0x0F) << (int)steps;
    EXPECT_EQ(ram(0x0B75), 0) << (int)steps;
    EXPECT_EQ(ram(0x0776), 0) << (int)steps;
    for (uint32_t e = 0; e < 128; e++) ASSERT_EQ(ram(0x0801 + 4 * e), 0xF0) << e;
    EXPECT_EQ(ram(0x0C10), 0);
    EXPECT_EQ(ram(0x0800), 0x00) << "no menu drawn";
    EXPECT_EQ(window(0), 0x1234);
    EXPECT_EQ(ram(0x0287), 0x07);
    EXPECT_EQ(ram16(0x0285), 0xB800);
    ram(0x1203) = 0xFF;
  }
  // The window bits toggled back once each call.
  EXPECT_EQ(ram(0x1206), 0x00);
  EXPECT_EQ(ram(0x1207), 0x01);
  EXPECT_EQ(ram(0x0B76), 3);
}

// A high byte of an edge mixes into the pair: W = swapped right | left.
TEST_F(Menu, HighBytesMixIntoThePair) {
  enter();
  frame_kind = 2;
  geometry(0x0001, 0x0140, 0x02C0, 0x0080, 0x0090);
  is_after(bank_0F_DD6A_M1X1, shrink, "mixed");
  const uint16_t w = (uint16_t)((0x02BE << 8 | 0x02BE >> 8) | 0x0142);
  expect_box(0x84, 0x8C, w, "mixed");
}

TEST_F(Menu, CountdownAndTheLongJump) {
  struct Case {
    uint8_t count, mode, cursor;
    bool phase, leaves;
    uint8_t count_after;
  } cases[] = {
      {5, 1, 2, false, false, 4}, {1, 0, 0, true, false, 0x10}, {1, 1, 0, true, true, 0x10},
      {1, 0, 2, true, true, 0x10}, {0, 1, 2, false, false, 0xFF},
  };
  for (const Case& c : cases) {
    // $00:80DE, for the test only, returns at once.
    boot([](Bank0dImage& img) { img.put(0x0080DE, {0x60}); });
    enter();
    frame_kind = 2;
    ram(0x0F8A) = c.count;
    ram(0x1680) = c.mode;
    ram(0x0B77) = c.cursor;
    ram(0x0B75) = 4;
    const Ram before = ram_now();
    is_after(bank_0F_DDFC_M1X1, countdown, "$DDFC");
    const std::string what = std::to_string(c.count) + "/" + std::to_string(c.mode) + "/" + std::to_string(c.cursor);
    EXPECT_EQ(ram(0x0F8A), c.count_after) << what;
    EXPECT_EQ(ram(0x0B75), c.phase ? 5 : 4) << what;
    EXPECT_EQ(ram(0x0B6B), c.phase ? 0x10 : before[0x0B6B]) << what;
    EXPECT_EQ(ram(0x0800), c.leaves ? before[0x0800] : 0x4C) << what << ": the menu drawn unless it leaves";
  }
}

TEST_F(Menu, BuffersFilledWithTheEmptyWindow) {
  enter();
  frame_kind = 2;
  g_cpu.DB = 0x7E;
  fill_windows(0x1234);
  is_after(bank_0F_DE85_M1X1, empty, "$DE85");
  for (uint32_t n = 0; n < 0x200; n++) ASSERT_EQ(window(n), (n & 0xFF) < 0xE0 ? 0x00FF : 0x1234) << n;
  EXPECT_EQ(g_cpu.DB, 0x7E);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

// On the machine: the buffer cleared, channel 3's registers written in
// their order and holding the indirect table $0F:DE7E into bank $7F, the
// window bytes.
TEST_F(Menu, HdmaChannelSetUp) {
  // The three register copies' seeds, then their complements: every bit
  // the ORs set or keep seen both ways.
  struct Case {
    uint8_t v1203, v1206, v1207, after1203, after1206, after1207;
  } cases[] = {{0x21, 0x40, 0x01, 0x29, 0x43, 0x11}, {0xDE, 0xBF, 0xFE, 0xDE, 0xBF, 0xFE}};
  for (const Case& c : cases) {
    enter();
    frame_kind = 2;
    g_cpu.DB = 0x00;
    fill_windows(0x1234);
    ram(0x1203) = c.v1203;
    ram(0x1204) = ram(0x1205) = ram(0x1208) = 0x77;
    ram(0x1206) = c.v1206;
    ram(0x1207) = c.v1207;
    log_io();
    const Ram model = built(channel);
    log_io();
    returned(call(bank_0F_DE22_M1X1));
    ram_is(model, "$DE22");
    const Writes want = {{0x4330, 0x41}, {0x4331, 0x26}, {0x4332, 0x7E}, {0x4333, 0xDE}, {0x4334, 0x0F}, {0x4337, 0x7F}};
    EXPECT_EQ(io_writes(), want);
    const uint8_t regs[8] = {0x41, 0x26, 0x7E, 0xDE, 0x0F, 0, 0, 0x7F};
    for (uint16_t r : {0, 1, 2, 3, 4, 7}) EXPECT_EQ(cpu_read8(&g_cpu, 0, (uint16_t)(0x4330 + r)), regs[r]) << r;
    for (uint32_t n = 0; n < 0x100; n++) ASSERT_EQ(window(n), 0) << n;
    EXPECT_EQ(window(0x100), 0x1234);
    EXPECT_EQ(ram(0x1203), c.after1203);
    EXPECT_EQ(ram(0x1204), 0);
    EXPECT_EQ(ram(0x1205), 0);
    EXPECT_EQ(ram(0x1206), c.after1206);
    EXPECT_EQ(ram(0x1207), c.after1207);
    EXPECT_EQ(ram(0x1208), 0);
    EXPECT_EQ(g_cpu.DB, 0x00);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.X, 0x007E) << "the table's address, 8-bit";
  }
}

// A frame of HDMA on the channel the set-up leaves: the unit reads the
// table at $0F:DE7E (the image's stand-in: one transfer from $F000 held
// for $70 lines, then one from $F0E0) and feeds window 1's left and right
// positions from bank $7F.
TEST_F(Menu, HdmaFeedsWindowOneFromTheBuffer) {
  enter();
  frame_kind = 2;
  is_after(bank_0F_DE22_M1X1, channel, "$DE22");
  const uint8_t first[2] = {0x30, 0xC0}, second[2] = {0x48, 0x90};
  g_ram[0x1F000] = first[0];
  g_ram[0x1F001] = first[1];
  g_ram[0x1F0E0] = second[0];
  g_ram[0x1F0E1] = second[1];
  g_ppu->regs.wh[2] = g_ppu->regs.wh[3] = 0x22;
  const auto lines = hdma_window1_frame(0x08);
  for (int line = 0; line < 224; line++) {
    const uint8_t* want = line < 0x70 ? first : second;
    ASSERT_EQ(lines[line], std::make_pair(want[0], want[1])) << "line " << line;
  }
  EXPECT_EQ(g_ppu->regs.wh[2], 0x22) << "window 2 is not the channel's";
  EXPECT_EQ(g_ppu->regs.wh[3], 0x22);
}

}  // namespace
