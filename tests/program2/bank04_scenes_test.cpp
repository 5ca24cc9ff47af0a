// Bank $04's screen update requests, timed sequencers, sprite scene player
// and the set-up step that runs on into untranslated code, on the machine.
#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_04_9BBC_M1X1(CpuState* cpu);
uint32_t fn_04_9C13_M0X0(CpuState* cpu);
uint32_t fn_04_D800_M1X1(CpuState* cpu);
uint32_t fn_04_D820_M1X1(CpuState* cpu);
uint32_t bank_04_D860_M1X1(CpuState* cpu);
uint32_t bank_04_D8C3_M1X1(CpuState* cpu);
uint32_t bank_04_FD74_M1X1(CpuState* cpu);
uint32_t bank_04_DD55_M1X1(CpuState* cpu);
uint32_t bank_04_DBDA_M1X1(CpuState* cpu);
uint32_t bank_04_DC5F_M1X1(CpuState* cpu);
uint32_t bank_04_DCBB_M1X1(CpuState* cpu);
uint32_t bank_04_DE8B_M1X1(CpuState* cpu);
uint32_t bank_04_E221_M1X1(CpuState* cpu);
uint32_t bank_04_FD43_M1X1(CpuState* cpu);
uint32_t bank_04_FBA4_M1X1(CpuState* cpu);

namespace {


// ---- models of the steps on work RAM ----

using Ram = std::vector<uint8_t>;
using callee_model::put16;
using callee_model::rom16;
using callee_model::w16;
using callee_model::closing_record;
using callee_model::final_countdown;
using callee_model::rom8;
using callee_model::scene_step;
using callee_model::transition_step;

// $04:9BBC's steps (from step 6, the row loop's head, when entered at
// $9C13 with the list offset y and the source offset x); d is D.
void column_list(Ram& m, uint16_t d, bool at_row_loop = false, uint16_t x = 0, uint16_t y = 0) {
  const uint32_t dp00 = d, dp02 = d + 2u, dp04 = d + 4u;
  if (!at_row_loop) {
    put16(m, 0x0EFA, w16(m, d + 0xBAu) == 3 ? 8 : 4);
    y = w16(m, 0x10000);
  }
  for (;;) {
    if (!at_row_loop) {
      uint16_t dst = w16(m, dp00);
      if (dst & 0x20) put16(m, dp00, dst = (uint16_t)((dst + 0x0400) & 0x1400));
      put16(m, 0x10002 + y, (uint16_t)(dst - 0x0800));
      put16(m, dp02, 0x0020);
      uint16_t src = w16(m, 0x0EF7);
      if (src & 0x40) put16(m, 0x0EF7, src = (uint16_t)((src + 0x0800) & 0xFF00));
      x = src;
      put16(m, dp04, x);
    }
    at_row_loop = false;
    do {
      put16(m, 0x10004 + y, w16(m, 0x2000u + x));
      y = (uint16_t)(y + 2);
      put16(m, dp04, x = (uint16_t)(w16(m, dp04) + 0x40));
      put16(m, dp02, (uint16_t)(w16(m, dp02) - 1));
    } while (!(w16(m, dp02) & 0x8000));
    put16(m, 0x10000 + y, 0x0024);
    put16(m, 0x0EF7, (uint16_t)(w16(m, 0x0EF7) + 2));
    put16(m, dp00, (uint16_t)(w16(m, dp00) + 1));
    put16(m, 0x0EFA, (uint16_t)(w16(m, 0x0EFA) - 1));
    if (!w16(m, 0x0EFA)) break;
  }
  put16(m, 0x10000, y);
  put16(m, 0x10002 + y, 0xFFFF);
  m[0x0EF9] = 1;
}

// $04:D820: the tile upload request.
void tile_request(Ram& m) {
  m[0x028E] = 1;
  put16(m, 0x028F, (uint16_t)(((m[0x06D5] >> 3) + 0x80) << 8));
  put16(m, 0x0295, 0x6000);
  put16(m, 0x0293, 0x0100);
  if (m[0x0EC2]) m[0x0290] |= 0x40;
  m[0x0291] = 0x0A;
}
// $04:D800 with the direct page at d.
void upload_step(Ram& m, uint16_t d) {
  if (m[0x0BA5]) return;
  if ((m[0x06D5] == 0x18 || m[0x06D5] == 0x78) && !(m[d + 0x09u] & 7) && !m[0x1601]) m[0x1601] = 4;
  tile_request(m);
}

// $04:D8C3 with the battery byte $70:000F given.
void display_setup(Ram& m, const Ram& rom, uint8_t mark) {
  m[0x0EEE] = 0xFF;
  m[0x0EEF] = 0x00;
  m[0x0BA3] = 0x00;
  m[0x120B] = 0x15;
  m[0x120C] = 0x02;
  const uint8_t sel = (!mark && m[0x07FC]) ? 0x0C : m[0x075F];
  m[0x00] = (uint8_t)(m[0x0753] << 2);
  const uint16_t y = (uint16_t)(((sel & 0x08) >> 2) | m[0x00]);
  uint16_t from = rom16(rom, 0x04D926 + y), x = w16(m, 0x1700);
  for (;; x++, from++) {
    const uint8_t b = rom8(rom, 0x04D92E + from);
    m[0x1702 + x] = b;
    if (b == 0xFF) break;
  }
  put16(m, 0x1700, x);
}
// $04:D860: the palette by the word $0753, the request, the set-up.
void palette_row(Ram& m, const Ram& rom, uint8_t mark) {
  const uint32_t from = w16(m, 0x0753) ? 0x04D8A3 : 0x04D883;
  for (uint32_t i = 0; i < 0x20; i += 2) put16(m, 0x1160 + i, rom16(rom, from + i));
  m[0x1200]++;
  display_setup(m, rom, mark);
}

// $04:DBDA with the battery byte given; d is D.
void step_fetch(Ram& m, const Ram& rom, uint8_t mark, uint16_t d) {
  if (!m[0x0F85]) {
    const uint8_t set = mark ? m[0x0753] : 0;
    const uint8_t x = (uint8_t)((set << 3) | m[0x0F84]);
    if (++m[0x0F84] == 3) {
      m[0x00A1] = 0xFF;
      m[0x043D] = 0;
    }
    const uint8_t duration = rom8(rom, 0x04DC3F + x);
    if (!duration) {
      m[0x0772]++;
      m[0x0705] = m[0x005D] = 0;
    }
    m[0x0F85] = duration;
    m[0x0F86] = rom8(rom, 0x04DC4F + x);
  }
  m[0x0F85]--;
  m[d + 0x0Du] = (m[0x0F86] & 0x08) ? 0x80 : 0x00;
  if (m[0x0723] && m[0x0219] >= 0xA2) m[0x0219] = 0xA2;
}
// $04:DC5F up to the hand-over (D = 0).
void phase_step(Ram& m, const Ram& rom) {
  if (--m[0x0F88] & 0x80) {
    if (++m[0x0F87] == 5) m[0x0219] = 0xA0;
    m[0x0F88] = rom8(rom, 0x04DCB4 + m[0x0F87]);
  }
  const uint8_t x = (uint8_t)(m[0x0F87] << 1);
  m[0x00] = rom8(rom, 0x04DC91 + x);
  m[0x01] = rom8(rom, 0x04DC92 + x);
}
// $04:DCBB; d is D.
void figure(Ram& m, const Ram& rom, uint16_t d) {
  m[0x08B0] = m[0x08B4] = (uint8_t)(m[0x03AE] + 7);
  m[0x08B1] = m[0x03B9];
  m[0x08B5] = (uint8_t)(m[0x03B9] + 0x10);
  const uint8_t p = m[0x0F87];
  const uint8_t tile = (uint8_t)(rom8(rom, 0x04DD4E + p) + ((p == 3 && !(m[d + 0x09u] & 0x04)) ? 2 : 0));
  m[0x08B2] = tile;
  m[0x08B6] = (uint8_t)(tile + 0x20);
  m[0x08B3] = m[0x08B7] = 0x25;
  const uint8_t low = (uint8_t)(m[0x021A] + 7);
  const uint8_t high = (uint8_t)(m[0x0079] - m[0x0043] - (low < m[0x0042] ? 1 : 0));
  m[0x0CB0] = m[0x0CB4] = (uint8_t)(high | 0x02);
  const uint8_t x = m[0x0B58];
  if (m[0x0802 + x] == 0xF6) m[0x0801 + x] = m[0x0805 + x] = 0xF0;
  if (m[d + 0x25u]) {
    const uint8_t icon[4] = {0x80, 0x81, 0x90, 0x91};
    for (int i = 0; i < 4; i++) {
      m[0x09E3 + 4 * i] = 0x1C;
      m[0x09E2 + 4 * i] = icon[i];
    }
  }
}

// ---- the column list ----

// The tile-map buffer's word at source offset o (from $7E:2000, on into $7F).
uint16_t buffer_word(uint32_t o) { return (uint16_t)(0x4000 ^ (o * 7)); }

class ColumnList : public Prog2 {
 protected:
  void SetUp() override {
    boot();
    for (uint32_t o = 0; o < 0xE000; o += 2) set16(0x2000 + o, buffer_word(o));
  }
  static uint16_t list(uint32_t off) { return ram16(0x10000 + off); }
};

TEST_F(ColumnList, ColumnsFromTheClassWordWrapAndPage) {
  struct Case {
    uint16_t ba;  // the word at dp $BA: its high byte is another object's cell
    int columns;
  } cases[] = {{0x0003, 8}, {0x0103, 4}, {0x0002, 4}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      g_cpu.D = 0x0200;
      set16(0x02BA, c.ba);
      set16(0x0200, 0x101F);  // column 31 of the first map: the next one wraps to $1400
      set16(0x0EF7, 0x003E);  // the last column of its row before bit 6
      set16(0x10000, 0x0042);
      returned(call(fn_04_9BBC_M1X1));
      Ram want = at_call();
      column_list(want, 0x0200);
      ram_is(want, "class word " + std::to_string(c.ba));
      const uint16_t end = (uint16_t)(0x42 + 66 * c.columns);
      EXPECT_EQ(list(0), end) << c.ba;
      EXPECT_EQ(list(2 + end), 0xFFFF) << "terminator";
      EXPECT_EQ(ram(0x0EF9), 1);
      EXPECT_EQ(ram16(0x0EFA), 0);
      EXPECT_EQ(g_cpu.A & 0xFF, 1);
      EXPECT_EQ(g_cpu.X, end & 0xFF);
      EXPECT_EQ(g_cpu.Y, end & 0xFF);
      EXPECT_EQ(g_cpu.flag_m, 1);
      EXPECT_EQ(g_cpu.flag_x, 1);
      // Column 0 at VRAM $081F from offset $3E; column 1 at $0C00 from the
      // next page's column 0 ($0040 becomes $0800).
      EXPECT_EQ(list(0x44), 0x081F);
      for (uint32_t r = 0; r < 31; r++) ASSERT_EQ(list(0x46 + 2 * r), buffer_word(0x3E + 64 * r)) << r;
      EXPECT_EQ(list(0x46 + 62), 0x0024) << "row 31 is always $0024";
      EXPECT_EQ(list(0x86), 0x0C00);
      EXPECT_EQ(list(0x88), buffer_word(0x0800));
      EXPECT_EQ(list(0x88 + 2 * 30), buffer_word(0x0800 + 64 * 30));
      EXPECT_EQ(list(0x88 + 62), 0x0024);
      EXPECT_EQ(list(0xC8), 0x0C01);
      EXPECT_EQ(list(0xCA), buffer_word(0x0802));
      EXPECT_EQ(ram16(0x0EF7), 0x0800 + 2 * (c.columns - 1));
      EXPECT_EQ(ram16(0x0200), 0x1400 + c.columns - 1);
      EXPECT_EQ(list(0x42), w16(at_call(), 0x10042)) << "the list before the batch stays";
      EXPECT_TRUE(writes().empty()) << "the vertical-blank code sends the list";
    }
  });
}

// Only bit 5 of the destination and bit 6 of the source offset are tested:
// the destination's other bits and bit 0 and 7 of the offset go with them.
TEST_F(ColumnList, DestinationAndSourceBitsBesideTheTestedOnes) {
  struct Case {
    uint16_t dest, source;
    uint16_t first, second;  // the first two columns' VRAM addresses
    uint32_t from;           // the first column's source offset
  } cases[] = {{0xEBDF, 0x0081, 0xE3DF, 0xFC00, 0x0081}, {0x1420, 0xFF7E, 0x0800, 0x0801, 0x0700},
               // Bit 5 with bits 0-4 set: the next map's column 0; offsets
               // with bit 6 and bits 0 and 7, bit 12 without bit 6, and the
               // page step into the high bits.
               {0x103F, 0x0081, 0x0C00, 0x0C01, 0x0081},
               {0x0800, 0x00C1, 0x0000, 0x0001, 0x0800},
               {0x0800, 0x1000, 0x0000, 0x0001, 0x1000},
               {0x0800, 0xF040, 0x0000, 0x0001, 0xF800}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      set16(0x0000, c.dest);
      set16(0x0EF7, c.source);
      set16(0x10000, 0x0000);
      returned(call(fn_04_9BBC_M1X1));
      Ram want = at_call();
      column_list(want, 0);
      ram_is(want, "destination " + std::to_string(c.dest));
      EXPECT_EQ(list(2), c.first) << std::hex << c.dest;
      EXPECT_EQ(list(2 + 66), c.second) << std::hex << c.dest;
      EXPECT_EQ(list(4), ram16(0x2000 + c.from)) << std::hex << c.source;
    }
  });
}

// A source offset of $E000 or more reads bank $7F.
TEST_F(ColumnList, SourceCarriesIntoBankSeventyF) {
  both_carries_afresh([&] {
    set16(0x0EF7, 0xE700);
    set16(0x10700, 0x1234);
    set16(0x10740, 0x5678);
    set16(0x0700, 0x9999);  // where a source wrapping inside bank $7E would read
    set16(0x0000, 0x0005);
    set16(0x10000, 0x0000);
    returned(call(fn_04_9BBC_M1X1));
    Ram want = at_call();
    column_list(want, 0);
    ram_is(want, "from bank $7F");
    EXPECT_EQ(list(2), 0xF805) << "$0005 - $0800";
    EXPECT_EQ(list(4), 0x1234);
    EXPECT_EQ(list(6), 0x5678);
    EXPECT_EQ(list(0), 4 * 66) << "four columns with dp $BA = 0";
  });
}

// Entered at the row loop's head, with one column's second row next: the
// rest of that column, its row 31, the terminator and the request.
TEST_F(ColumnList, RowLoopEntryFinishesTheColumn) {
  both_carries_afresh([&] {
    set16(0x0EF7, 0x0010);
    set16(0x0EFA, 1);
    set16(0x0000, 0x1005);
    set16(0x0002, 0x001F);
    set16(0x0004, 0x0050);
    set16(0x10002, 0xAAAA);
    set16(0x10004, 0xBBBB);
    g_cpu.flag_m = g_cpu.flag_x = 0;
    g_cpu.X = 0x0050;
    g_cpu.Y = 0x0002;
    cpu_mirrors_to_p(&g_cpu);
    returned(call(fn_04_9C13_M0X0));
    Ram want = at_call();
    column_list(want, 0, true, 0x0050, 0x0002);
    ram_is(want, "from the row loop");
    EXPECT_EQ(list(2), 0xAAAA) << "the column's address slot is not rewritten";
    EXPECT_EQ(list(4), 0xBBBB) << "nor its first row";
    for (uint32_t r = 1; r < 31; r++) ASSERT_EQ(list(4 + 2 * r), buffer_word(0x10 + 64 * r)) << r;
    EXPECT_EQ(list(4 + 62), 0x0024);
    EXPECT_EQ(list(0), 0x0042);
    EXPECT_EQ(list(0x44), 0xFFFF);
    EXPECT_EQ(ram16(0x0EF7), 0x0012);
    EXPECT_EQ(ram16(0x0000), 0x1006);
    EXPECT_EQ(ram16(0x0002), 0xFFFF);
    EXPECT_EQ(ram16(0x0004), 0x0010 + 64 * 33);
    EXPECT_EQ(ram(0x0EF9), 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  });
}

// The row loop the column's body carries: stopped at $9C13, the entry
// finishes the list as the uninterrupted run.
TEST_F(ColumnList, RowLoopResumesAsTheWholeList) {
  set16(0x0EF7, 0x003E);
  set16(0x0000, 0x101F);
  set16(0x10000, 0x0042);
  g_cpu.PB = 0x04;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_04_9BBC_M1X1, fn_04_9C13_M0X0, 0x049C13), 2) << "each row of each column";
}

// ---- upload requests ----

class Uploads : public Prog2 {};

TEST_F(Uploads, ApuCommandAndTileRequest) {
  struct Case {
    const char* name;
    uint8_t ba5, d5, dp09, mailbox, ec2;
    uint8_t mailbox_after, src_high;
    bool request;
    int e6d6 = -1;  // the byte above $06D5, when set
  } cases[] = {
      {"blocked", 1, 0x78, 0x08, 0, 0, 0, 0, false},
      {"$78, bits 0-2 clear", 0, 0x78, 0x08, 0, 0, 4, 0x8F, true},
      {"$18", 0, 0x18, 0x00, 0, 0, 4, 0x83, true},
      {"bit 0 of dp $09", 0, 0x78, 0x09, 0, 0, 0, 0x8F, true},
      {"bit 1 of dp $09", 0, 0x78, 0x0A, 0, 0, 0, 0x8F, true},
      {"bit 2 of dp $09", 0, 0x78, 0x0C, 0, 0, 0, 0x8F, true},
      {"mailbox busy", 0, 0x78, 0x08, 2, 0, 2, 0x8F, true},
      {"$19: no command", 0, 0x19, 0x00, 0, 0, 0, 0x83, true},
      {"$FF", 0, 0xFF, 0x01, 0, 0, 0, 0x9F, true},
      {"$FF with $0EC2", 0, 0xFF, 0x01, 0, 1, 0, 0xDF, true},
      // Only bits 0-2 of dp $09 hold the command back, and the byte above
      // $06D5 is no part of the block number.
      {"$78, bits 3-7 of dp $09 set", 0, 0x78, 0xF8, 0, 0, 4, 0x8F, true, 0xFF},
      {"$18, bits 0-2 of dp $09 set", 0, 0x18, 0x07, 0, 0, 0, 0x83, true, 0x00},
      {"$00 with $0EC2", 0, 0x00, 0x01, 0, 1, 0, 0xC0, true, 0xB7},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      boot();
      g_cpu.D = 0x0300;
      ram(0x0BA5) = c.ba5;
      ram(0x06D5) = c.d5;
      if (c.e6d6 >= 0) ram(0x06D6) = (uint8_t)c.e6d6;
      ram(0x0309) = c.dp09;
      ram(0x1601) = c.mailbox;
      ram(0x0EC2) = c.ec2;
      ram(0x0292) = 0x77;
      ram(0x028E) = 0x05;
      g_cpu.X = 0x12;
      g_cpu.Y = 0x34;
      returned(call(fn_04_D800_M1X1, 3), c.name);
      Ram want = at_call();
      upload_step(want, 0x0300);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x1601), c.mailbox_after) << c.name;
      EXPECT_EQ(g_cpu.X, 0x12) << c.name;
      EXPECT_EQ(g_cpu.Y, 0x34) << c.name;
      EXPECT_TRUE(writes().empty()) << c.name;
      if (!c.request) {
        ram_is(at_call(), c.name);
        continue;
      }
      EXPECT_EQ(ram(0x028E), 1) << c.name;
      EXPECT_EQ(ram16(0x028F), c.src_high << 8) << c.name;
      EXPECT_EQ(ram(0x0291), 0x0A) << c.name;
      EXPECT_EQ(ram(0x0292), 0x77) << c.name << ": not written";
      EXPECT_EQ(ram16(0x0293), 0x0100) << c.name;
      EXPECT_EQ(ram16(0x0295), 0x6000) << c.name;
      EXPECT_EQ(g_cpu.flag_m, 1);
    }
  });
  // Entered directly the request is filled whatever $0BA5 says; the byte
  // above $06D5 all set or clear adds nothing.
  for (uint8_t above : {0xFF, 0x00}) {
    boot();
    ram(0x0BA5) = 1;
    ram(0x06D5) = 0x40;
    ram(0x06D6) = above;
    ram(0x0EC2) = 0;
    returned(call(fn_04_D820_M1X1, 3));
    Ram want = at_call();
    tile_request(want);
    ram_is(want, "entered at $D820");
    EXPECT_EQ(ram(0x028E), 1);
    EXPECT_EQ(ram16(0x028F), 0x8800) << (int)above;
  }
}

// $D820, which $D800 runs on into: stopped there, the entry finishes the
// request as the uninterrupted run.
TEST_F(Uploads, TileRequestResumesAsTheWholeStep) {
  g_cpu.D = 0x0300;
  ram(0x0BA5) = 0;
  ram(0x06D5) = 0x78;
  ram(0x0309) = 0x08;
  g_cpu.PB = 0x04;
  frame(3);
  EXPECT_GT(prog2_resume_check(fn_04_D800_M1X1, fn_04_D820_M1X1, 0x04D820), 0);
}

TEST_F(Uploads, TenChunkSeries) {
  auto tables = [](Prog2Image& img) {
    for (uint8_t s = 0; s < 10; s++) {
      img.put(0x04DD87 + 2 * s, {(uint8_t)(0x10 + s), 0xEE});
      img.word(0x04DD9B + 2 * s, (uint16_t)(0x8000 + 0x0800 * s));
      img.word(0x04DDAF + 2 * s, (uint16_t)(0x4000 + 0x0400 * s));
    }
  };
  for (uint8_t step : {0, 9}) {
    boot(tables);
    ram(0x0F83) = step;
    ram(0x0B76) = 1;
    g_cpu.X = 0x5A;
    g_cpu.DB = 0x7E;
    g_cpu.PB = 0x04;  // as the JSL leaves it: PHK, PLB reach the bank's tables
    returned(call(bank_04_DD55_M1X1, 3));
    Ram want = at_call();
    want[0x0F83] = (uint8_t)(step + 1);
    want[0x0287] = (uint8_t)(0x10 + step);
    put16(want, 0x0288, 0x0800);
    put16(want, 0x028A, (uint16_t)(0x4000 + 0x0400 * step));
    put16(want, 0x0285, (uint16_t)(0x8000 + 0x0800 * step));
    want[0x0B76]++;
    ram_is(want, "step " + std::to_string(step));
    EXPECT_EQ(ram(0x0287), 0x10 + step);
    EXPECT_EQ(ram16(0x0285), 0x8000 + 0x0800 * step);
    EXPECT_EQ(ram16(0x0288), 0x0800);
    EXPECT_EQ(ram16(0x028A), 0x4000 + 0x0400 * step);
    EXPECT_EQ(ram(0x0B76), 2);
    EXPECT_EQ(ram(0x0F83), step + 1);
    EXPECT_EQ(g_cpu.X, 0x5A);
    EXPECT_EQ(g_cpu.DB, 0x7E);
  }
  // Once the series is done nothing changes.
  returned(call(bank_04_DD55_M1X1, 3));
  ram_is(at_call(), "the series done");
}

// ---- palette row and display set-up ----

class DisplaySetUp : public Prog2 {
 protected:
  // Palettes: word i of the first is $1100 + i, of the second $2200 + i.
  // Records 0-3 of four, five, three (with an early $FF) and six bytes.
  void boot_tables() {
    boot([](Prog2Image& img) {
      for (uint16_t i = 0; i < 16; i++) {
        img.word(0x04D883 + 2 * i, (uint16_t)(0x1100 + i));
        img.word(0x04D8A3 + 2 * i, (uint16_t)(0x2200 + i));
      }
      const uint16_t offs[4] = {0, 5, 11, 16};
      for (int i = 0; i < 4; i++) img.word(0x04D926 + 2 * i, offs[i]);
      // Past the records, where an index with bit 5 would read: another
      // record's offset, so that a stray bit of $075F shows.
      img.word(0x04D946, 5);
      img.put(0x04D92E, {0x50, 0x00, 0x00, 0x01, 0xFF});
      img.put(0x04D933, {0x51, 0x00, 0x00, 0x03, 0x10, 0xFF});
      img.put(0x04D939, {0x52, 0xFF, 0x00, 0x01, 0x20});
      img.put(0x04D93E, {0x53, 0x00, 0x00, 0x05, 0x30, 0x31, 0xFF});
    });
  }
};

TEST_F(DisplaySetUp, RecordChoiceAndPalette) {
  struct Case {
    const char* name;
    uint16_t e753;
    uint8_t e75f, mark, e7fc;
    uint8_t palette;  // 1 or 2
    std::vector<uint8_t> record;  // what lands at $1702 + offset, its $FF included
  } cases[] = {
      {"record 0", 0x0000, 0x00, 1, 1, 1, {0x50, 0x00, 0x00, 0x01, 0xFF}},
      {"bit 3 of $075F: record 1", 0x0000, 0x08, 1, 0, 1, {0x51, 0x00, 0x00, 0x03, 0x10, 0xFF}},
      {"$07FC overrides without the mark", 0x0000, 0x00, 0, 1, 1, {0x51, 0x00, 0x00, 0x03, 0x10, 0xFF}},
      {"the mark keeps $075F", 0x0000, 0x00, 1, 1, 1, {0x50, 0x00, 0x00, 0x01, 0xFF}},
      {"$0753 = 1, bit 3: record 3", 0x0001, 0x0C, 1, 0, 2, {0x53, 0x00, 0x00, 0x05, 0x30, 0x31, 0xFF}},
      {"$0753 = 1: record 2 ends at its early $FF", 0x0001, 0x00, 1, 0, 2, {0x52, 0xFF}},
      {"word $0753 = $0100: palette 2, record 0", 0x0100, 0x00, 1, 0, 2, {0x50, 0x00, 0x00, 0x01, 0xFF}},
      {"only bit 3 of $075F picks the record", 0x0000, 0xF7, 1, 0, 1, {0x50, 0x00, 0x00, 0x01, 0xFF}},
  };
  for (const Case& c : cases) {
    boot_tables();
    set16(0x0753, c.e753);
    ram(0x075F) = c.e75f;
    set_sram(0x000F, c.mark);
    ram(0x07FC) = c.e7fc;
    ram(0x1200) = 0x04;
    set16(0x1700, 0x0010);
    ram(0x1713) = 0x99;
    ram(0x115F) = ram(0x1180) = 0x66;
    g_cpu.DB = 0x7E;
    g_cpu.PB = 0x04;
    returned(call(bank_04_D860_M1X1, 3), c.name);
    Ram want = at_call();
    palette_row(want, image_, c.mark);
    ram_is(want, c.name);
    for (uint16_t i = 0; i < 16; i++)
      ASSERT_EQ(ram16(0x1160 + 2 * i), (c.palette == 1 ? 0x1100 : 0x2200) + i) << c.name << " " << i;
    EXPECT_EQ(ram(0x115F), 0x66);
    EXPECT_EQ(ram(0x1180), 0x66);
    EXPECT_EQ(ram(0x1200), 0x05) << c.name;
    for (size_t i = 0; i < c.record.size(); i++) EXPECT_EQ(ram(0x1712 + i), c.record[i]) << c.name << " " << i;
    EXPECT_EQ(ram16(0x1700), 0x0010 + c.record.size() - 1) << c.name << ": the next record starts on the $FF";
    EXPECT_EQ(ram(0x075F), c.e75f) << c.name;
    EXPECT_EQ(ram(0x0EEE), 0xFF);
    EXPECT_EQ(ram(0x0EEF), 0x00);
    EXPECT_EQ(ram(0x0BA3), 0x00);
    EXPECT_EQ(ram(0x120B), 0x15);
    EXPECT_EQ(ram(0x120C), 0x02);
    EXPECT_TRUE(writes().empty()) << c.name << ": only the shadows";
    EXPECT_EQ(g_cpu.X, 0xFE) << c.name;
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// The display set-up $D8C3 on its own (JSR): the record and the cells, X
// and the caller's data bank kept; no palette and no upload request.
TEST_F(DisplaySetUp, SetUpOnItsOwnKeepsXAndTheDataBank) {
  struct Case {
    uint16_t e753;
    uint8_t e75f, mark, e7fc;
    std::vector<uint8_t> record;
  } cases[] = {{0x0000, 0x00, 1, 1, {0x50, 0x00, 0x00, 0x01, 0xFF}},
               {0x0000, 0x00, 0, 1, {0x51, 0x00, 0x00, 0x03, 0x10, 0xFF}},
               {0x0001, 0x0C, 1, 0, {0x53, 0x00, 0x00, 0x05, 0x30, 0x31, 0xFF}}};
  for (const Case& c : cases) {
    boot_tables();
    set16(0x0753, c.e753);
    ram(0x075F) = c.e75f;
    set_sram(0x000F, c.mark);
    ram(0x07FC) = c.e7fc;
    ram(0x1200) = 0x04;
    set16(0x1700, 0x0010);
    for (uint16_t a = 0x1160; a < 0x1180; a++) ram(a) = 0x66;
    g_cpu.X = 0x5A;
    g_cpu.DB = 0x7E;
    g_cpu.PB = 0x04;
    returned(call(bank_04_D8C3_M1X1));
    Ram want = at_call();
    display_setup(want, image_, c.mark);
    ram_is(want, "record " + std::to_string(&c - cases));
    for (size_t i = 0; i < c.record.size(); i++) EXPECT_EQ(ram(0x1712 + i), c.record[i]) << (int)c.e7fc << " " << i;
    EXPECT_EQ(ram16(0x1700), 0x0010 + c.record.size() - 1);
    EXPECT_EQ(ram(0x075F), c.e75f);
    for (uint16_t a = 0x1160; a < 0x1180; a++) ASSERT_EQ(ram(a), 0x66) << std::hex << a;
    EXPECT_EQ(ram(0x1200), 0x04);
    EXPECT_EQ(ram(0x0EEE), 0xFF);
    EXPECT_EQ(ram(0x0EEF), 0x00);
    EXPECT_EQ(ram(0x0BA3), 0x00);
    EXPECT_EQ(ram(0x120B), 0x15);
    EXPECT_EQ(ram(0x120C), 0x02);
    EXPECT_EQ(g_cpu.X, 0x5A);
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// ---- timed sequencers ----

class Sequencers : public Prog2 {
 protected:
  // Step entry i: duration $DC3F[i], flags $DC4F[i]; phase p: duration
  // $DCB4[p], handler $DC91[p] (each records X and returns), tile $DD4E[p].
  void boot_tables(std::initializer_list<uint8_t> durations) {
    std::vector<uint8_t> d(durations);
    boot([&](Prog2Image& img) {
      for (uint8_t i = 0; i < 16; i++) {
        img.put(0x04DC3F + i, {i < d.size() ? d[i] : (uint8_t)(i + 1)});
        img.put(0x04DC4F + i, {(uint8_t)(i == 2 ? 0x08 : (i == 3 ? 0xF7 : 0x40 + i))});
      }
      // The code at $DC8E jumps through $0000 to the phase's handler.
      img.put(0x04DC8E, {0x6C, 0x00, 0x00});
      for (uint8_t p = 0; p < 7; p++) {
        img.word(0x04DC91 + 2 * p, (uint16_t)(0xF000 + 16 * p));
        // STX $1F50; LDA #p; STA $1F51; RTL
        img.put(0x04F000 + 16 * p, {0x8E, 0x50, 0x1F, 0xA9, p, 0x8D, 0x51, 0x1F, 0x6B});
        img.put(0x04DCB4 + p, {(uint8_t)(p == 2 ? 0x81 : p)});
        img.put(0x04DD4E + p, {(uint8_t)(0x40 + 4 * p)});
      }
    });
    g_cpu.PB = 0x04;  // as the JSL leaves it
  }
};

TEST_F(Sequencers, StepFetchAndCountdown) {
  struct Case {
    const char* name;
    uint8_t f84, f85, f86, mark, e753, e723, e219;
    uint8_t f84_after, f85_after, y, dp0d, e219_after, e772_after, a1;
  } cases[] = {
      {"running: no fetch", 5, 3, 0x08, 0, 0, 0, 0x90, 5, 2, 0x08, 0x80, 0x90, 0, 0x11},
      {"fetch of entry 0", 0, 0, 0x00, 0, 0, 0, 0x90, 1, 2, 0x40, 0x00, 0x90, 0, 0x11},
      {"entry 2: $00A1 and $043D", 2, 0, 0x00, 0, 0, 0, 0x90, 3, 3, 0x08, 0x80, 0x90, 0, 0xFF},
      {"entry 3's flags $F7", 3, 0, 0x00, 0, 0, 0, 0x90, 4, 2, 0xF7, 0x00, 0x90, 0, 0x11},
      {"no mark: the first set", 1, 0, 0x00, 0, 1, 0, 0x90, 2, 1, 0x41, 0x00, 0x90, 0, 0x11},
      {"mark and $0753 = 1: entry 9", 1, 0, 0x00, 1, 1, 0, 0x90, 2, 9, 0x49, 0x80, 0x90, 0, 0x11},
      {"duration 0: 255 calls", 4, 0, 0x00, 0, 0, 0, 0x90, 5, 0xFF, 0x44, 0x00, 0x90, 1, 0x11},
      {"$0219 limited", 5, 3, 0x00, 0, 0, 1, 0xA5, 5, 2, 0x00, 0x00, 0xA2, 0, 0x11},
      {"$0219 below the limit", 5, 3, 0x00, 0, 0, 1, 0xA1, 5, 2, 0x00, 0x00, 0xA1, 0, 0x11},
  };
  for (const Case& c : cases) {
    boot_tables({3, 2, 4, 3, 0});
    g_cpu.D = 0x0400;
    ram(0x0F84) = c.f84;
    ram(0x0F85) = c.f85;
    ram(0x0F86) = c.f86;
    set_sram(0x000F, c.mark);
    ram(0x0753) = c.e753;
    ram(0x0723) = c.e723;
    ram(0x0219) = c.e219;
    ram(0x00A1) = 0x11;
    ram(0x043D) = 0x22;
    ram(0x0705) = ram(0x005D) = 0x33;
    g_cpu.X = 0x66;
    returned(call(bank_04_DBDA_M1X1, 3), c.name);
    Ram want = at_call();
    step_fetch(want, image_, c.mark, 0x0400);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0F84), c.f84_after) << c.name;
    EXPECT_EQ(ram(0x0F85), c.f85_after) << c.name;
    EXPECT_EQ(ram(0x0F86), c.y) << c.name;
    EXPECT_EQ(g_cpu.Y, c.y) << c.name;
    EXPECT_EQ(ram(0x040D), c.dp0d) << c.name;
    EXPECT_EQ(ram(0x0219), c.e219_after) << c.name;
    EXPECT_EQ(ram(0x0772), (uint8_t)(at_call()[0x0772] + c.e772_after)) << c.name << ": one on";
    EXPECT_EQ(ram(0x0705), c.e772_after ? 0 : 0x33) << c.name;
    EXPECT_EQ(ram(0x005D), c.e772_after ? 0 : 0x33) << c.name;
    EXPECT_EQ(ram(0x00A1), c.a1) << c.name;
    EXPECT_EQ(ram(0x043D), c.a1 == 0xFF ? 0 : 0x22) << c.name;
    EXPECT_EQ(g_cpu.X, 0x66) << c.name;
  }
}

// The phase's handler runs on the interpreter from $DC8E with X = phase x 2
// and returns to the sequencer's caller.
TEST_F(Sequencers, PhaseAdvanceAndHandOver) {
  struct Case {
    uint8_t f87, f88;
    uint8_t f87_after, f88_after, e219_after;
  } cases[] = {
      {1, 0x00, 2, 0x81, 0x90},  // advances: phase 2 lasts one call
      {1, 0x01, 1, 0x00, 0x90},  // the next call advances
      {1, 0x81, 2, 0x81, 0x90},  // $80 counts as negative
      {4, 0x00, 5, 0x05, 0xA0},  // entering phase 5
      {5, 0x02, 5, 0x01, 0x90},  // staying in it does not set $0219 again
  };
  for (const Case& c : cases) {
    boot_tables({});
    ram(0x0F87) = c.f87;
    ram(0x0F88) = c.f88;
    ram(0x0219) = 0x90;
    returned(call(bank_04_DC5F_M1X1, 3), "phase");
    Ram want = at_call();
    phase_step(want, image_);
    want[0x1F50] = (uint8_t)(2 * want[0x0F87]);  // the handler's notes: X and its phase
    want[0x1F51] = want[0x0F87];
    ram_is(want, "phase " + std::to_string(c.f87) + " " + std::to_string(c.f88));
    EXPECT_EQ(ram(0x0F87), c.f87_after) << (int)c.f87 << " " << (int)c.f88;
    EXPECT_EQ(ram(0x0F88), c.f88_after) << (int)c.f87 << " " << (int)c.f88;
    EXPECT_EQ(ram(0x0219), c.e219_after) << (int)c.f87 << " " << (int)c.f88;
    EXPECT_EQ(ram(0x1F50), 2 * c.f87_after) << "X at the handler";
    EXPECT_EQ(ram(0x1F51), c.f87_after) << "the phase's own handler ran";
    EXPECT_EQ(ram16(0x0000), 0xF000 + 16 * c.f87_after);
  }
}

TEST_F(Sequencers, FigureTileCompanionAndIcon) {
  struct Case {
    const char* name;
    uint8_t phase, dp09, x21a, x42, x79, x43, tested_tile, dp25;
    uint8_t tile, companion;
  } cases[] = {
      {"phase 3, bit 2 clear: tile + 2", 3, 0x00, 0xFC, 0x00, 0x01, 0x01, 0xF6, 1, 0x4C + 2, 0x02},
      {"phase 3, bit 2 set", 3, 0x04, 0xFC, 0x00, 0x00, 0x01, 0x00, 0, 0x4C, 0xFF},
      {"phase 1 ignores dp $09", 1, 0x00, 0x10, 0x20, 0x01, 0x00, 0x00, 0, 0x44, 0x02},
      {"phase 3, bit 2 clear among the others set", 3, 0xFB, 0xFC, 0x00, 0x01, 0x01, 0x00, 0, 0x4C + 2, 0x02},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      boot_tables({});
      g_cpu.D = 0x0500;
      ram(0x0F87) = c.phase;
      ram(0x0509) = c.dp09;
      ram(0x0525) = c.dp25;
      ram(0x03AE) = 0x30;
      ram(0x03B9) = 0x50;
      ram(0x021A) = c.x21a;
      ram(0x0042) = c.x42;
      ram(0x0079) = c.x79;
      ram(0x0043) = c.x43;
      ram(0x0B58) = 0x10;
      ram(0x0812) = c.tested_tile;
      ram(0x0811) = ram(0x0815) = 0x70;
      for (uint16_t a = 0x09E0; a < 0x09F0; a++) ram(a) = 0x5A;
      g_cpu.X = 0x21;
      g_cpu.Y = 0x43;
      returned(call(bank_04_DCBB_M1X1, 3), c.name);
      Ram want = at_call();
      figure(want, image_, 0x0500);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x08B0), 0x37);
      EXPECT_EQ(ram(0x08B4), 0x37);
      EXPECT_EQ(ram(0x08B1), 0x50);
      EXPECT_EQ(ram(0x08B5), 0x60);
      EXPECT_EQ(ram(0x08B2), c.tile) << c.name;
      EXPECT_EQ(ram(0x08B6), c.tile + 0x20) << c.name;
      EXPECT_EQ(ram(0x08B3), 0x25);
      EXPECT_EQ(ram(0x08B7), 0x25);
      EXPECT_EQ(ram(0x0CB0), c.companion) << c.name;
      EXPECT_EQ(ram(0x0CB4), c.companion) << c.name;
      const bool hidden = c.tested_tile == 0xF6;
      EXPECT_EQ(ram(0x0811), hidden ? 0xF0 : 0x70) << c.name;
      EXPECT_EQ(ram(0x0815), hidden ? 0xF0 : 0x70) << c.name;
      const uint8_t icon[16] = {0x5A, 0x5A, 0x80, 0x1C, 0x5A, 0x5A, 0x81, 0x1C,
                                0x5A, 0x5A, 0x90, 0x1C, 0x5A, 0x5A, 0x91, 0x1C};
      for (uint16_t i = 0; i < 16; i++)
        EXPECT_EQ(ram(0x09E0 + i), c.dp25 ? icon[i] : 0x5A) << c.name << " " << i;
      EXPECT_EQ(g_cpu.X, 0x21);
      EXPECT_EQ(g_cpu.Y, 0x43);
    }
  });
}

// ---- the sprite scene player ----

class ScenePlayer : public Prog2 {
 protected:
  // Durations: script 1 all d1, script 2 all d2, script 3 all d3. Every
  // step's first list is list A (offset 0: two sprites), its second list B
  // (offset 12: one sprite), script 3's second lists empty (offset 20).
  void boot_scene(uint8_t d1 = 5, uint8_t d2 = 5, uint8_t d3 = 5,
                  const std::function<void(Prog2Image&)>& more = {}) {
    boot([&](Prog2Image& img) {
      img.put(0x04E255, {0xA0, 0xA2, 0xA4, 0xA6});
      img.put(0x04E259, {0x00, 0x08, 0x10, 0x18});
      for (int s = 0; s < 15; s++) {
        if (s < 9) img.put(0x04E25D + s, {d1});
        img.put(0x04E266 + s, {d2});
        if (s < 10) img.put(0x04E276 + s, {d3});
        img.word(0x04E280 + 2 * s, 0);
        if (s < 10) img.word(0x04E2A0 + 2 * s, 0);
        if (s < 9) img.word(0x04E2B4 + 2 * s, 12);
        img.word(0x04E2C6 + 2 * s, 12);
        if (s < 10) img.word(0x04E2E6 + 2 * s, 20);
      }
      img.put(0x04E2FA, {0x10, 0x20, 0xEE, 0x01, 0x18, 0x28, 0x90, 0x02, 0xFF, 0, 0, 0});
      img.put(0x04E306, {0x30, 0x50, 0x05, 0x00, 0xFF, 0, 0, 0});
      img.put(0x04E30E, {0xFF});
      if (more) more(img);
      // The window shape returns at once (radius $30 and up).
    });
    ram(0x0B9A) = 0x30;
    ram(0x0EEE) = 5;  // $04:FD43 only counts its delay down
  }
  uint32_t step() {
    g_cpu.PB = 0x04;
    return call(bank_04_DE8B_M1X1, 3);
  }
};

TEST_F(ScenePlayer, StepAdvanceRules) {
  struct Case {
    const char* name;
    uint8_t mark, e75f, step, calls, duration;
    uint8_t step_after, calls_after;
    bool clears_phase;
  } cases[] = {
      {"script 1: within the step", 0, 0, 3, 2, 5, 3, 3, false},
      {"script 1: expired", 0, 0, 3, 5, 5, 4, 1, false},
      {"script 1: duration 0 advances every call", 0, 0, 3, 0, 0, 4, 1, false},
      {"script 1: reaching 8 clears the phase", 0, 0, 7, 5, 5, 8, 1, true},
      {"script 1: 8 again keeps it", 0, 0, 8, 5, 5, 8, 1, false},
      {"script 2: reaching 5 clears the phase", 1, 7, 4, 5, 5, 5, 1, true},
      {"script 2: 15 goes back to 6", 1, 7, 14, 5, 5, 6, 1, false},
      {"script 3: reaching 9 clears the phase", 1, 8, 8, 5, 5, 9, 1, true},
      {"script 3: 9 again keeps it", 1, 0x0C, 9, 5, 5, 9, 1, false},
  };
  for (const Case& c : cases) {
    boot_scene(c.duration, c.duration, c.duration);
    set_sram(0x000F, c.mark);
    ram(0x075F) = c.e75f;
    ram(0x0F80) = c.step;
    ram(0x0F81) = c.calls;
    ram(0x0F89) = 0x20;
    g_cpu.DB = 0x7E;
    returned(step(), c.name);
    Ram want = at_call();
    scene_step(want, image_, c.mark);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0F80), c.step_after) << c.name;
    EXPECT_EQ(ram(0x0F81), c.calls_after) << c.name;
    const bool final_step = c.mark == 0 ? c.step_after == 8 : (c.e75f < 8 ? c.step_after >= 6 : c.step_after == 9);
    // The final-step animation counts the phase on after the clear.
    uint8_t phase = c.clears_phase ? 0 : 0x20;
    EXPECT_EQ(ram(0x0F89), final_step ? phase + 1 : phase) << c.name;
    EXPECT_EQ(ram(0x0EEE), final_step ? 4 : 5) << c.name << ": $04:FD43 runs only in final steps";
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.name;
    EXPECT_EQ(g_cpu.flag_x, 1) << c.name;
    EXPECT_TRUE(writes().empty()) << c.name << ": the sprite buffer goes to OAM later";
  }
}

TEST_F(ScenePlayer, ListsShiftAndFinalSpriteZero) {
  struct Case {
    uint8_t e753;
    uint8_t x_second;  // list 2's horizontal position
  } cases[] = {{0x00, 0x10}, {0x50, 0x51}, {0x01, 0x14}};
  for (const Case& c : cases) {
    boot_scene();
    set_sram(0x000F, 0);
    ram(0x0753) = c.e753;
    ram(0x0F80) = 8;
    ram(0x0F81) = 0;
    ram(0x0F89) = 0x5F;
    ram(0x0818) = 0x77;
    g_cpu.DB = 0x00;
    returned(step());
    Ram want = at_call();
    scene_step(want, image_, 0);
    ram_is(want, "$0753 = " + std::to_string(c.e753));
    // Sprite 1 and 2 from list A, sprite 3 from list B.
    const bool e221 = c.e753 != 0;
    EXPECT_EQ(ram(0x0805), 0x90);
    EXPECT_EQ(ram(0x0804), e221 ? 0xDE : 0xE0) << "$20 + $C0, two left with $0753";
    EXPECT_EQ(ram(0x0806), e221 ? 0x82 : 0xEE);
    EXPECT_EQ(ram(0x0807), 0x21) << "tile $EE is not below $80";
    EXPECT_EQ(ram(0x0809), 0x98);
    EXPECT_EQ(ram(0x0808), e221 ? 0xE6 : 0xE8);
    EXPECT_EQ(ram(0x080A), e221 ? 0x83 : 0x90);
    EXPECT_EQ(ram(0x080B), 0x22);
    EXPECT_EQ(ram(0x080D), 0xB0);
    EXPECT_EQ(ram(0x080C), c.x_second) << (int)c.e753 << ": $50 + $C0, then $0753 four times with the carry";
    EXPECT_EQ(ram(0x080E), e221 ? 0x85 : 0x05);
    EXPECT_EQ(ram(0x080F), 0x20 | c.e753) << "tile $05 takes $0753";
    EXPECT_EQ(ram(0x0812), e221 ? 0x89 : at_call()[0x0812]);
    for (uint16_t a : {0x0C04, 0x0C08, 0x0C0C}) EXPECT_EQ(ram(a), 2) << std::hex << a;
    EXPECT_EQ(ram(0x0818), 0x77) << "nothing past the lists";
    // Sprite 0: phase $5F.
    EXPECT_EQ(ram(0x0800), 0x18 + 0xB0);
    EXPECT_EQ(ram(0x0801), 0x60 - 0x17);
    EXPECT_EQ(ram(0x0802), 0xA4);
    EXPECT_EQ(ram(0x0803), 0x26);
    EXPECT_EQ(ram(0x0C00), 0);
    EXPECT_EQ(ram(0x0F89), 0x60);
  }
  // Phase $60: tile index 3, and the counter starts again.
  boot_scene();
  set_sram(0x000F, 0);
  ram(0x0F80) = 8;
  ram(0x0F89) = 0x60;
  returned(step());
  Ram want = at_call();
  scene_step(want, image_, 0);
  ram_is(want, "phase $60");
  EXPECT_EQ(ram(0x0802), 0xA6);
  EXPECT_EQ(ram(0x0F89), 0);
}

// Every script's two list copies OR $20 into each attribute byte and keep
// its other bits, and every script's sprite 0 takes bits 3-4 and 5-6 of the
// phase counter alone: attribute bytes and counters with their bits set,
// then clear (script 3's second lists point at list B here).
TEST_F(ScenePlayer, AttributeAndPhaseBitsInEveryScript) {
  struct Script {
    uint8_t mark, e75f, final_step;
  } scripts[] = {{0, 0, 8}, {1, 0, 7}, {1, 8, 9}};
  for (const Script& s : scripts)
    for (int pass = 0; pass < 2; pass++) {
      const uint8_t a0 = pass ? 0x23 : 0xDC, a1 = pass ? 0xDC : 0x23, b = a0, phase = pass ? 0x00 : 0xFF;
      boot_scene(5, 5, 5, [&](Prog2Image& img) {
        img.put(0x04E2FD, {a0});
        img.put(0x04E301, {a1});
        img.put(0x04E309, {b});
        for (int k = 0; k < 10; k++) img.word(0x04E2E6 + 2 * k, 12);
      });
      set_sram(0x000F, s.mark);
      ram(0x075F) = s.e75f;
      ram(0x0753) = 0;
      ram(0x0F80) = s.final_step;
      ram(0x0F81) = 0;
      ram(0x0F89) = phase;
      g_cpu.DB = 0x7E;
      returned(step());
      Ram want = at_call();
      scene_step(want, image_, s.mark);
      const std::string what = "script " + std::to_string(&s - scripts + 1) + " pass " + std::to_string(pass);
      ram_is(want, what);
      EXPECT_EQ(ram(0x0807), a0 | 0x20) << what;
      EXPECT_EQ(ram(0x080B), a1 | 0x20) << what;
      EXPECT_EQ(ram(0x080F), b | 0x20) << what;
      // Sprite 0: $E259[(p >> 3) & 3] + $B0, $60 - (p >> 2), $E255[(p >> 5) & 3].
      EXPECT_EQ(ram(0x0800), pass ? 0xB0 : 0x18 + 0xB0) << what;
      EXPECT_EQ(ram(0x0801), pass ? 0x60 : 0x60 - 0x3F) << what;
      EXPECT_EQ(ram(0x0802), pass ? 0xA0 : 0xA6) << what;
      EXPECT_EQ(ram(0x0F89), pass ? 1 : 0) << what;
    }
}

// Script 3's second lists are empty; its first list starts at sprite 1.
TEST_F(ScenePlayer, EmptyListWritesNothing) {
  boot_scene();
  set_sram(0x000F, 1);
  ram(0x075F) = 8;
  ram(0x0F80) = 2;
  ram(0x0753) = 0;  // no retouch
  ram(0x080C) = 0x77;
  returned(step());
  Ram want = at_call();
  scene_step(want, image_, 1);
  ram_is(want, "script 3");
  EXPECT_EQ(ram(0x0806), 0xEE);
  EXPECT_EQ(ram(0x080A), 0x90);
  EXPECT_EQ(ram(0x080C), 0x77);
}

// Each copy yields at its own addresses: a deadline inside the step in
// script 2 resumes inside script 2's copy.
TEST_F(ScenePlayer, EachScriptCopyYieldsAtItsOwnBlocks) {
  struct Case {
    uint8_t mark, e75f;
    uint32_t lo, hi;
  } cases[] = {{0, 0, 0x04DE94, 0x04DFBE}, {1, 0, 0x04DFC9, 0x04E0F5}, {1, 9, 0x04E0F6, 0x04E220}};
  for (const Case& c : cases) {
    boot_scene();
    set_sram(0x000F, c.mark);
    ram(0x075F) = c.e75f;
    ram(0x0F80) = 2;
    g_cpu.PB = 0x04;
    frame(3);
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(g_cpu.master_cycles + 8 * 200);
    EXPECT_EQ(bank_04_DE8B_M1X1(&g_cpu), kTrovikYield);
    EXPECT_GE(g_br.unwind_pc24, c.lo) << (int)c.e75f;
    EXPECT_LE(g_br.unwind_pc24, c.hi) << (int)c.e75f;
    EXPECT_EQ(g_trovik_stack_top, 0);
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
  }
}

TEST_F(ScenePlayer, FinalCountdownAndClosingRecord) {
  struct Case {
    const char* name;
    uint8_t delay, count;
    uint8_t delay_after, count_after;
    bool record, transition;
  } cases[] = {
      {"delay", 2, 0x10, 1, 0x10, false, false},
      {"counting", 0, 0x10, 0, 0x11, false, false},
      {"reaching $C0 queues the record", 0, 0xBF, 0, 0xC0, true, false},
      {"at $C0: the transition step", 0, 0xC0, 0, 0xC0, false, true},
      {"above: the transition step", 0, 0xF0, 0, 0xF0, false, true},
  };
  for (const Case& c : cases) {
    boot();
    ram(0x0EEE) = c.delay;
    ram(0x0BA3) = c.count;
    set16(0x1700, 0x0020);
    ram(0x1702) = 0x44;
    ram(0x1603) = 0;
    // The transition step starts: $43 on port 0's mailbox.
    ram(0x1680) = 0x00;
    ram(0x0FF8) = 0x10;
    ram(0x0753) = 2;
    ram(0x0B9A) = 0x20;
    ram(0x1600) = 0;
    g_cpu.D = 0x0300;
    g_cpu.PB = 0x04;
    g_cpu.DB = 0x04;
    returned(call(bank_04_FD43_M1X1), c.name);
    Ram want = at_call();
    final_countdown(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0EEE), c.delay_after) << c.name;
    EXPECT_EQ(ram(0x0BA3), c.count_after) << c.name;
    EXPECT_EQ(g_cpu.D, 0x0300);
    EXPECT_EQ(ram16(0x1700), 0x0020) << "the fill offset stays";
    EXPECT_EQ(ram(0x1600), c.transition ? 0x43 : 0) << c.name;
    if (c.record) {
      const uint8_t want[] = {0x5A, 0xF1, 0x00, 0x13, 0x19, 0, 0x1E, 0, 0x1C, 0, 0x11, 0, 0x28,
                              0,    0x1C, 0,    0x1D, 0,    0x0A, 0, 0x1B, 0, 0x1D, 0, 0xFF};
      for (uint16_t i = 0; i < sizeof want; i++) EXPECT_EQ(ram(0x1702 + i), want[i]) << i;
      EXPECT_EQ(ram(0x1603), 0x15);
    } else {
      EXPECT_EQ(ram(0x1702), 0x44) << c.name;
      EXPECT_EQ(ram(0x1603), 0) << c.name;
    }
  }
}

// The retouch $E221 on its own: only with $0753 set and entry 1's tile
// $EE; entry 1 two left with tile $82, entry 2 eight right of it with $83,
// entries 3 and 4 tiles $85 and $89; the subtraction and addition follow
// the decimal flag.
TEST_F(ScenePlayer, RetouchOnItsOwn) {
  struct Case {
    const char* name;
    uint8_t e753, tile1;
    bool decimal, retouched;
    uint8_t x1, x2;
  } cases[] = {{"$0753 zero", 0, 0xEE, false, false, 0x20, 0x77},
               {"entry 1 not $EE", 1, 0xED, false, false, 0x20, 0x77},
               {"retouched", 1, 0xEE, false, true, 0x1E, 0x26},
               {"retouched, decimal", 0x80, 0xEE, true, true, 0x18, 0x26}};
  both_carries([&] {
    for (const Case& c : cases) {
      boot();
      ram(0x0753) = c.e753;
      ram(0x0804) = 0x20;
      ram(0x0806) = c.tile1;
      ram(0x0808) = 0x77;
      ram(0x080A) = ram(0x080E) = ram(0x0812) = 0x44;
      g_cpu.flag_d = c.decimal;
      g_cpu.DB = 0x7E;
      g_cpu.PB = 0x04;
      returned(call(bank_04_E221_M1X1), c.name);
      Ram want = at_call();
      want[0x0804] = c.x1;  // the differences in the caller's decimal mode
      want[0x0808] = c.x2;
      if (c.retouched) {
        want[0x0806] = 0x82;
        want[0x080A] = 0x83;
        want[0x080E] = 0x85;
        want[0x0812] = 0x89;
      }
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0804), c.x1) << c.name;
      EXPECT_EQ(ram(0x0808), c.x2) << c.name;
      EXPECT_EQ(ram(0x0806), c.retouched ? 0x82 : c.tile1) << c.name;
      EXPECT_EQ(ram(0x080A), c.retouched ? 0x83 : 0x44) << c.name;
      EXPECT_EQ(ram(0x080E), c.retouched ? 0x85 : 0x44) << c.name;
      EXPECT_EQ(ram(0x0812), c.retouched ? 0x89 : 0x44) << c.name;
    }
  });
}

// The closing record $FD74 on its own: at $1702 whatever the fill offset
// (which stays), the direct page back as it was, $15 posted on port 3.
TEST_F(ScenePlayer, ClosingRecordOnItsOwn) {
  boot();
  set16(0x1700, 0x0040);
  ram(0x1603) = 0;
  ram(0x171B) = 0x66;
  g_cpu.D = 0x0300;
  g_cpu.PB = 0x04;
  g_cpu.DB = 0x04;
  returned(call(bank_04_FD74_M1X1));
  Ram model = at_call();
  closing_record(model);
  ram_is(model, "the closing record");
  const uint8_t want[] = {0x5A, 0xF1, 0x00, 0x13, 0x19, 0, 0x1E, 0, 0x1C, 0, 0x11, 0, 0x28,
                          0,    0x1C, 0,    0x1D, 0,    0x0A, 0, 0x1B, 0, 0x1D, 0, 0xFF};
  for (uint16_t i = 0; i < sizeof want; i++) EXPECT_EQ(ram(0x1702 + i), want[i]) << i;
  EXPECT_EQ(ram(0x171B), 0x66);
  EXPECT_EQ(ram16(0x1700), 0x0040);
  EXPECT_EQ(ram(0x1603), 0x15);
  EXPECT_EQ(g_cpu.D, 0x0300);
}

// ---- the set-up step that hands over ----

class SetUpStep : public Prog2 {
 protected:
  // $FBE1 jumps through $0000 to entry i of the table at $FBE4, which
  // notes i and returns to the step's caller.
  void boot_step() {
    boot([](Prog2Image& img) {
      img.put(0x04FBE1, {0x6C, 0x00, 0x00});
      for (uint8_t i = 0; i < 4; i++) {
        img.word(0x04FBE4 + 2 * i, (uint16_t)(0xF100 + 16 * i));
        img.put(0x04F100 + 16 * i, {0xA9, i, 0x8D, 0x52, 0x1F, 0x6B});  // LDA #i; STA $1F52; RTL
      }
    });
    g_cpu.PB = 0x04;
  }
};

TEST_F(SetUpStep, ClearsTheBlockAndRunsOnInTheInterpreter) {
  struct Case {
    uint8_t e754, e75f;
    uint8_t e3ce, entry;
  } cases[] = {{0, 1, 0xF8, 1}, {1, 3, 0xE8, 3}, {0, 0x81, 0xF8, 1},  // $81 x 2 wraps to 2
               {0xFE, 1, 0xD8, 1}};  // bits 1-3 of $0754 count too
  both_carries([&] {
    for (const Case& c : cases) {
      boot_step();
      ram(0x0754) = c.e754;
      ram(0x075F) = c.e75f;
      for (uint16_t a = 0x0B9B; a <= 0x0BBF; a++) ram(a) = 0x77;
      g_cpu.DB = 0x04;
      returned(call(bank_04_FBA4_M1X1, 3), "hand-over");
      Ram want = at_call();
      want[0x1600] = 0x0F;
      want[0x03CE] = c.e3ce;
      for (uint16_t a = 0x0B9C; a <= 0x0BBE; a++) want[a] = 0;
      want[0x0B9C] = 1;
      want[0x0BA6] = 0xFF;
      put16(want, 0x0000, (uint16_t)(0xF100 + 16 * c.entry));
      want[0x1F52] = c.entry;  // the entry's code
      ram_is(want, "selection " + std::to_string(c.e75f));
      EXPECT_EQ(ram(0x1600), 0x0F);
      EXPECT_EQ(ram(0x03CE), c.e3ce) << (int)c.e754;
      EXPECT_EQ(ram(0x0B9B), 0x77);
      EXPECT_EQ(ram(0x0BBF), 0x77);
      EXPECT_EQ(ram(0x0B9C), 1);
      for (uint16_t a = 0x0B9D; a <= 0x0BBE; a++) EXPECT_EQ(ram(a), a == 0x0BA6 ? 0xFF : 0) << std::hex << a;
      EXPECT_EQ(ram16(0x0000), 0xF100 + 16 * c.entry) << (int)c.e75f;
      EXPECT_EQ(ram(0x1F52), c.entry) << "the entry's code ran";
    }
  });
}

}  // namespace
