// Program 4's vertical-blank handler ($0D:8003, with the inner entries
// $0D:81C5 and $0D:8350) on the machine: upload and lag frames, the ROM
// lists, the RAM record lists, OAM, the palette, the register section and
// the line interrupt. The ROM list tables hold the listing's stand-in bytes:
// index k points at $0F:A000 + 8 k, one word k | $5A00 to VRAM word $1000 + k.
#include <algorithm>
#include <utility>

#include "bank0d_fixture.h"
#include "bank0d_long_resume.h"
#include "snes/video/ppu.h"
#include "tests/common/io_access_log.h"
#include "tests/common/io_write_lists.h"
#include "tests/common/work_ram_diff.h"

uint32_t fn_0D_8003_M1X1(CpuState* cpu);
uint32_t fn_0D_81C5_M1X1(CpuState* cpu);
uint32_t fn_0D_8350_M1X1(CpuState* cpu);

namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

class Prog4Vblank : public Bank0d {
 protected:
  void SetUp() override {
    Bank0d::SetUp();
    start();
  }
  void TearDown() override {
    IoAccessLog::stop();
    Bank0d::TearDown();
  }
  void start() {
    reset();
    g_cpu.D = 0x0300;
    g_cpu.DB = 0x7E;
    for (uint16_t w = 0x1000; w < 0x1200; w++) g_ppu->vram[w] = 0xEEEE;
    ram(0x1201) = 0x0F;
    ram(0x1203) = 0x42;
    ram(0x7F0003) = 0x80;  // both record lists empty
    ram(0x7F2003) = 0x80;
    // An upload frame with list 0 and nothing else requested, the scroll
    // written and no line interrupt; the other cells hold the pattern.
    ram(0x0154) = 0;
    ram(0x0773) = ram(0x0753) = 0;
    ram(0x0EF9) = ram(0x0ED4) = ram(0x1200) = 0;
    ram(0x0EDE) = ram(0x0E7F) = ram(0x0ED1) = 0;
    dp(0x5C) = 0;
    ram(0x0B76) = ram(0x028D) = ram(0x028E) = 0;  // $0D:96DD's two descriptors off
    registers_elsewhere();
    IoAccessLog::start();
  }
  // Work RAM by its low 8 KiB address or by its 24-bit one ($7E:0000-$7F:FFFF).
  static uint8_t& ram(uint32_t a) { return g_ram[(a >= 0x7E0000 ? a - 0x7E0000 : a) & 0x1FFFF]; }
  static uint16_t ram16(uint32_t a) { return (uint16_t)(ram(a) | ram(a + 1) << 8); }
  uint32_t run(TrovikEntryFn fn = fn_0D_8003_M1X1) {
    return both_carries(fn, [fn] {
      push_call_frame(3);
      return fn(&g_cpu);
    });
  }
  std::vector<uint8_t> to(uint16_t reg) const {
    std::vector<uint8_t> out;
    for (const auto& w : writes_)
      if (w.first == reg) out.push_back(w.second);
    return out;
  }
  // The writes to the PPU's $2101-$2133 and the timer and interrupt
  // registers, in order.
  Writes registers() const {
    Writes out;
    for (const auto& w : writes_)
      if ((w.first > 0x2100 && w.first < 0x2134 && w.first != 0x2115 && w.first != 0x2116 && w.first != 0x2117 &&
           w.first != 0x2121 && w.first != 0x2102 && w.first != 0x2103) ||
          (w.first >= 0x4207 && w.first <= 0x420A) || w.first == 0x4200)
        out.push_back(w);
    return out;
  }
  static uint16_t vram(uint16_t w) { return g_ppu->vram[w & 0x7FFF]; }
  // Steps 14-19 from the cells as they stand: HDMAEN, the shadows in the
  // order of step 15, the scroll step, the line interrupt, NMITIMEN.
  static Writes register_section() {
    Writes w{{0x420C, ram(0x1203)}};
    const std::pair<uint16_t, uint16_t> copies[] = {
        {0x1209, 0x2130}, {0x120A, 0x2131}, {0x1204, 0x2123}, {0x1205, 0x2124}, {0x1206, 0x2125},
        {0x120B, 0x212C}, {0x120C, 0x212D}, {0x1207, 0x212E}, {0x1208, 0x212F}, {0x0EE0, 0x2132},
        {0x0EE1, 0x2132}, {0x0EE2, 0x2132}, {0x120D, 0x2105}, {0x0E7E, 0x2106}};
    for (auto [cell, reg] : copies) w.emplace_back(reg, ram(cell));
    w.insert(w.end(), {{0x2111, 0x00}, {0x2111, 0x00}});
    if (ram(0x0ED1)) w.insert(w.end(), {{0x210F, ram(0x0EEE)}, {0x210F, ram(0x0EEF)}});
    if (!ram(0x0E7F)) {
      w.insert(w.end(), {{0x210D, ram(0x073F)}, {0x210D, ram(0x071A)}});
      if (!ram(0x0ED1)) w.insert(w.end(), {{0x210F, ram(0x0EFD)}, {0x210F, ram(0x0EFE)}});
      w.insert(w.end(), {{0x210E, ram(0x0740)}, {0x210E, 0x00}, {0x2110, ram(0x0ED2)}, {0x2110, ram(0x0ED3)}});
    }
    if (ram(0x0EDE)) w.insert(w.end(), {{0x4209, ram(0x0EF2)}, {0x420A, 0x00}, {0x4207, 0x00}, {0x4208, 0x00}});
    w.emplace_back(0x4200, ram(0x0EDE) ? 0xA1 : 0x81);
    return w;
  }
  // What an upload frame writes to work RAM: the frame flag raised, the
  // pointer of the last ROM list sent in dp $00-$02 (the stand-in table
  // puts list k at $0F:A000 + 8 k) and the list walk's scratch, the
  // requests consumed, the list state
  // reset at the offset the $0D:8189 table gives, $0D:96DD's skip request
  // cleared.
  static void upload_frame(Ram& m, uint8_t last_list, uint16_t reset_offset) {
    m[0x0154]++;
    dpm(m, 0x00) = (uint8_t)(8 * last_list);
    dpm(m, 0x01) = (uint8_t)(0xA0 + (8 * last_list >> 8));
    dpm(m, 0x02) = 0x0F;
    // $0D:977C's scratch after the list's one record (two data bytes,
    // no fill, one-word steps).
    dpm(m, 0x03) = 0x02;
    dpm(m, 0x04) = dpm(m, 0x05) = dpm(m, 0x06) = dpm(m, 0x07) = 0x00;
    m[0x0EF9] = m[0x0ED4] = 0;
    if (m[0x1200]) m[0x1200] = (m[0x1200] & 0x80) ? 0x01 : 0x00;
    put16(m, 0x1700 + reset_offset, 0x0000);
    put16(m, 0x1702 + reset_offset, 0xFFFF);
    put16(m, 0x10000, 0x0000);
    if (dpm(m, 0x5C)) put16(m, 0x12000, 0x0000);
    m[0x0773] = 0;
    m[0x028C] = 0;
  }
  // The handler's whole bus order: RDNMI read first (step 2), then the
  // writes, with TIMEUP read (step 18, the line armed) after the register
  // section's scroll step and before the timer's first register.
  static IoAccesses with_reads(const Writes& writes) {
    return io_writes_with_reads(writes, {io_read(0x4210)}, 0x4209, io_read(0x4211));
  }
  Writes& writes_ = IoAccessLog::writes();
};

TEST_F(Prog4Vblank, UploadFrameRunsTheRomListsAndResetsTheListState) {
  struct Case {
    const char* name;
    uint8_t index, alt;
    std::vector<uint8_t> lists;  // the list indexes transferred, in order
    uint16_t reset_offset;
  } cases[] = {
      {"index 0", 0x00, 0, {0x00}, 0x0000},
      {"index 6: list 6 and list 0, the second offset", 0x06, 0, {0x06, 0x00}, 0x0020},
      {"index $0C", 0x0C, 0, {0x0C}, 0x0000},
      {"index $0C replaced", 0x0C, 1, {0x1F}, 0x0000},
      {"index $10 replaced", 0x10, 1, {0x20}, 0x0000},
      {"index $13 replaced", 0x13, 1, {0x21}, 0x0000},
      {"index $13 kept", 0x13, 0, {0x13}, 0x0000},
      {"index 7 with the replacement on", 0x07, 1, {0x07}, 0x0000},
  };
  for (const Case& c : cases) {
    start();
    ram(0x0773) = c.index;
    ram(0x0753) = c.alt;
    for (uint16_t x : {0x0000, 0x0020}) {
      ram(0x1700 + x) = ram(0x1701 + x) = 0x33;
      ram(0x1702 + x) = ram(0x1703 + x) = 0x44;
    }
    ram(0x7F0000) = ram(0x7F0001) = 0x55;
    for (uint8_t a = 0; a < 8; a++) dp(a) = 0x66;
    ram(0x028C) = 0x01;
    Ram want = ram_now();
    upload_frame(want, c.lists.back(), c.reset_offset);
    returned(run(), c.name);
    ram_is(want, c.name);
    for (uint16_t k = 0; k < 0x22; k++) {
      const bool sent = std::count(c.lists.begin(), c.lists.end(), k) != 0;
      EXPECT_EQ(vram((uint16_t)(0x1000 + k)), sent ? (uint16_t)(0x5A00 | k) : 0xEEEE) << c.name << " list " << k;
    }
    EXPECT_EQ(to(0x4314), std::vector<uint8_t>(c.lists.size(), 0x0F)) << c.name;
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.name;
    EXPECT_EQ(g_cpu.D, 0x0300) << c.name;
  }
}

// An upload frame with every upload asked for: list 6 then list 0, both
// record lists with two records each, the OAM upload (its descriptors
// off) and the palette, then the register section; every write in the
// order of the steps, the registers holding other values before.
TEST_F(Prog4Vblank, UploadFrameWritesInTheOrderOfTheSteps) {
  ram(0x0773) = 0x06;
  ram(0x0EF9) = 1;
  ram(0x0ED4) = 1;
  ram(0x1200) = 0x01;
  ram(0x0ED1) = 1;
  ram(0x0EDE) = 1;
  const struct {
    uint32_t at;
    uint16_t step, bytes, end;
  } lists[] = {{0x7F0002, 0x42, 64, 0x8000}, {0x7F2002, 0x3A, 56, 0xFFFF}};
  for (const auto& l : lists)
    for (uint32_t r = 0; r < 3; r++) {
      const uint16_t addr = r < 2 ? (uint16_t)(0x1100 + r) : l.end;
      ram(l.at + l.step * r) = (uint8_t)addr;
      ram(l.at + l.step * r + 1) = (uint8_t)(addr >> 8);
    }
  const Writes section = register_section();
  returned(run(), "upload frame");
  IoWriteList want;
  io_list_add(want, {{0x2100, ram(0x1201)}, {0x420C, 0x00}});
  for (uint16_t k : {6, 0}) {
    Writes w{{0x4314, 0x0F}};
    io_copy_record(w, (uint16_t)(0xA000 + 8 * k), 0, (uint16_t)(0x1000 + k), 2, 0);
    io_list_add(want, w);
  }
  io_list_add(want, {{0x2115, 0x81}, {0x4300, 0x01}, {0x4301, 0x18}});
  for (const auto& l : lists) {
    Writes w{{0x4304, 0x7F}};
    for (uint16_t r = 0; r < 2; r++) {
      io_word(w, 0x2116, (uint16_t)(0x1100 + r));
      io_word(w, 0x4302, (uint16_t)((l.at & 0xFFFF) + 2 + l.step * r));
      io_word(w, 0x4305, l.bytes);
      w.insert(w.end(), {{0x420B, 0x01}, {0x420C, 0x00}});
    }
    io_list_add(want, w);
  }
  Writes sprites{{0x2115, 0x80}};
  io_oam_upload(sprites);
  io_list_add(want, sprites);
  io_list_add(want, {{0x2121, 0x00}, {0x4300, 0x00}, {0x4301, 0x22}, {0x4302, 0x00}, {0x4303, 0x10},
                     {0x4304, 0x00}, {0x4305, 0x00}, {0x4306, 0x02}, {0x420B, 0x01}});
  io_list_add(want, section);
  EXPECT_EQ(io_writes_mismatch(writes_, want), "");
  // Its two reads: RDNMI before anything, TIMEUP between the scroll step and
  // the timer.
  EXPECT_EQ(IoAccessLog::reads(), (IoAccesses{io_read(0x4210), io_read(0x4211)}));
  ASSERT_FALSE(IoAccessLog::accesses().empty());
  EXPECT_EQ(IoAccessLog::accesses().front(), io_read(0x4210));
  EXPECT_EQ(io_in_order(IoAccessLog::accesses(), with_reads(section)), "");
}

TEST_F(Prog4Vblank, DisplayControlAndHdma) {
  for (uint8_t v : {0x00, 0x0F, 0x8F}) {
    start();
    ram(0x1201) = v;
    ram(0x0154) = 1;
    const Ram want = ram_now();  // a lag frame writes no work RAM
    returned(run(), "INIDISP");
    ram_is(want, "INIDISP");
    EXPECT_EQ(to(0x2100), std::vector<uint8_t>{v == 0 ? (uint8_t)0x80 : v}) << (int)v;
    EXPECT_EQ(to(0x420C), (std::vector<uint8_t>{0x00, 0x42})) << (int)v;
  }
}

TEST_F(Prog4Vblank, LagFrameSkipsEveryUpload) {
  ram(0x0154) = 1;
  ram(0x0773) = 0x06;
  ram(0x0EF9) = 1;
  ram(0x0ED4) = 1;
  ram(0x1200) = 0x05;
  ram(0x7F0003) = 0x11;
  ram(0x1702) = 0x12;
  ram(0x7F0000) = 0x34;
  const Ram want = ram_now();
  returned(run(), "lag");
  ram_is(want, "lag");
  EXPECT_TRUE(to(0x420B).empty());
  EXPECT_TRUE(to(0x4314).empty());
  EXPECT_EQ(to(0x4200), std::vector<uint8_t>{0x81});
  EXPECT_FALSE(to(0x2130).empty()) << "the register section runs on lag frames";
}

TEST_F(Prog4Vblank, RecordListsOneColumnPerRecord) {
  struct Case {
    const char* name;
    bool first;
    std::vector<uint16_t> addrs;  // the address words, the last one the end mark
    std::vector<uint8_t> a1t_low;
  } cases[] = {
      {"three records", true, {0x1100, 0x1101, 0x1102, 0x8000}, {0x04, 0x46, 0x88}},
      {"an end mark first is still sent", true, {0x9103}, {0x04}},
      {"second list, two records", false, {0x1104, 0x1105, 0xFFFF}, {0x04, 0x3E}},
  };
  for (const Case& c : cases) {
    start();
    const uint32_t base = c.first ? 0x7F0002 : 0x7F2002;
    const uint16_t step = c.first ? 0x42 : 0x3A;
    const uint16_t bytes = c.first ? 64 : 56;
    for (size_t r = 0; r < c.addrs.size(); r++) {
      const uint32_t at = base + step * (uint32_t)r;
      ram(at) = (uint8_t)c.addrs[r];
      ram(at + 1) = (uint8_t)(c.addrs[r] >> 8);
      for (uint16_t k = 0; k < bytes; k++) ram(at + 2 + k) = (uint8_t)(r * 16 + k);
    }
    ram(c.first ? 0x0EF9 : 0x0ED4) = 1;
    dp(0x5C) = 0x01;
    ram(0x7F2000) = 0x77;
    Ram want = ram_now();
    upload_frame(want, 0, 0);
    returned(run(), c.name);
    ram_is(want, c.name);
    const size_t sent = c.a1t_low.size();
    std::vector<uint8_t> low;
    for (const auto& w : writes_)
      if (w.first == 0x4302) low.push_back(w.second);
    // The OAM transfer writes A1T0 too, after the lists.
    low.resize(std::min(low.size(), sent));
    EXPECT_EQ(low, c.a1t_low) << c.name;
    for (size_t r = 0; r < sent; r++) {
      const uint16_t v = c.addrs[r] & 0x7FFF;
      const uint8_t b = (uint8_t)(r * 16);
      EXPECT_EQ(vram(v), (uint16_t)(b | (b + 1) << 8)) << c.name << " record " << r;
      EXPECT_EQ(vram((uint16_t)(v + 32)), (uint16_t)((b + 2) | (b + 3) << 8)) << c.name << " record " << r;
    }
  }
  // With dp $5C's low byte clear the second list's offset stays, whatever
  // dp $5D holds; any one bit of dp $5C clears it.
  for (auto [d5c, d5d] : {std::pair<uint8_t, uint8_t>{0x00, 0x01}, {0x00, 0xFE}, {0x02, 0x00}, {0x04, 0x00},
                          {0x08, 0x00}, {0x10, 0x00}, {0x20, 0x00}, {0x40, 0x00}, {0x80, 0x00}}) {
    start();
    dp(0x5C) = d5c;
    dp(0x5D) = d5d;
    ram(0x7F2000) = 0x77;
    Ram want = ram_now();
    upload_frame(want, 0, 0);
    returned(run(), "$5C clear");
    ram_is(want, "dp $5C " + std::to_string(d5c) + ", dp $5D " + std::to_string(d5d));
    EXPECT_EQ(ram(0x7F2000), d5c ? 0x00 : 0x77) << (int)d5c;
  }
}

// The record walk's two additions follow the decimal flag: with it set
// the fourth record's address word lies at X = $42 + $42 + $42 = $0126
// (decimal) and its data at $0126 + 4 = $0130; the end mark follows at
// $0168.
TEST_F(Prog4Vblank, RecordStepsInDecimal) {
  start();
  g_cpu.flag_d = 1;
  const uint16_t at[] = {0x0000, 0x0042, 0x0084, 0x0126, 0x0168};
  const uint16_t data[] = {0x0004, 0x0046, 0x0088, 0x0130};
  for (int r = 0; r < 4; r++)
    for (uint16_t k = 0; k < 64; k++) ram(0x7F0000 + data[r] + k) = (uint8_t)(r * 16 + k);
  for (int r = 0; r < 5; r++) {
    const uint16_t addr = r < 4 ? (uint16_t)(0x1100 + r) : 0x8000;
    ram(0x7F0002 + at[r]) = (uint8_t)addr;
    ram(0x7F0003 + at[r]) = (uint8_t)(addr >> 8);
  }
  ram(0x0EF9) = 1;
  Ram want = ram_now();
  upload_frame(want, 0, 0);
  returned(run(), "decimal");
  ram_is(want, "decimal");
  std::vector<uint8_t> low;
  for (const auto& w : writes_)
    if (w.first == 0x4302) low.push_back(w.second);
  low.resize(std::min<size_t>(low.size(), 4));
  EXPECT_EQ(low, (std::vector<uint8_t>{0x04, 0x46, 0x88, 0x30}));
  for (int r = 0; r < 4; r++) {
    const uint8_t b = (uint8_t)(r * 16);
    EXPECT_EQ(vram((uint16_t)(0x1100 + r)), (uint16_t)(b | (b + 1) << 8)) << "record " << r;
  }
}

TEST_F(Prog4Vblank, PaletteRequest) {
  for (int k = 0; k < 512; k++) ram(0x1000 + k) = (uint8_t)(k * 3);
  ram(0x1200) = 0x80;
  Ram want = ram_now();
  upload_frame(want, 0, 0);
  EXPECT_EQ(want[0x1200], 0x01);
  returned(run(), "delayed");
  ram_is(want, "delayed");
  EXPECT_TRUE(to(0x2121).empty());
  // The next upload frame sends it.
  ram(0x0154) = 0;
  want = ram_now();
  upload_frame(want, 0, 0);
  EXPECT_EQ(want[0x1200], 0x00);
  returned(run(), "sent");
  ram_is(want, "sent");
  EXPECT_EQ(to(0x2121), std::vector<uint8_t>{0x00});
  EXPECT_EQ(g_ppu->cgram[0], ram16(0x1000));
  EXPECT_EQ(g_ppu->cgram[255], ram16(0x11FE));
}

// The register section, the scroll step and the line interrupt, in the
// order the handler writes them.
TEST_F(Prog4Vblank, RegisterSectionScrollAndLineInterrupt) {
  struct Case {
    const char* name;
    uint8_t ed1, e7f, ede;
  } cases[] = {
      {"BG2 split, scroll on, line armed", 1, 0, 1},
      {"BG3 split, scroll on, not armed", 0, 0, 0},
      {"BG2 split, scroll frozen", 1, 1, 0},
      {"BG3 split, scroll frozen, armed", 0, 1, 1},
  };
  for (const Case& c : cases) {
    start();
    ram(0x0154) = 1;
    const uint16_t shadows[] = {0x1209, 0x120A, 0x1204, 0x1205, 0x1206, 0x120B, 0x120C, 0x1207, 0x1208,
                                0x0EE0, 0x0EE1, 0x0EE2, 0x120D, 0x0E7E};
    for (size_t k = 0; k < 14; k++) ram(shadows[k]) = (uint8_t)(0xA0 + k);
    ram(0x0ED1) = c.ed1;
    ram(0x0E7F) = c.e7f;
    ram(0x0EDE) = c.ede;
    ram(0x0EEE) = 0x11;
    ram(0x0EEF) = 0x01;
    ram(0x073F) = 0x22;
    ram(0x071A) = 0x02;
    ram(0x0EFD) = 0x33;
    ram(0x0EFE) = 0x03;
    ram(0x0740) = 0x44;
    ram(0x0ED2) = 0x55;
    ram(0x0ED3) = 0x05;
    ram(0x0EF2) = 0xB0;
    const Ram same = ram_now();
    returned(run(), c.name);
    ram_is(same, c.name);
    Writes want = {{0x2130, 0xA0}, {0x2131, 0xA1}, {0x2123, 0xA2}, {0x2124, 0xA3}, {0x2125, 0xA4},
                   {0x212C, 0xA5}, {0x212D, 0xA6}, {0x212E, 0xA7}, {0x212F, 0xA8}, {0x2132, 0xA9},
                   {0x2132, 0xAA}, {0x2132, 0xAB}, {0x2105, 0xAC}, {0x2106, 0xAD}, {0x2111, 0x00},
                   {0x2111, 0x00}};
    if (c.ed1) want.insert(want.end(), {{0x210F, 0x11}, {0x210F, 0x01}});
    if (!c.e7f) {
      want.insert(want.end(), {{0x210D, 0x22}, {0x210D, 0x02}});
      if (!c.ed1) want.insert(want.end(), {{0x210F, 0x33}, {0x210F, 0x03}});
      want.insert(want.end(), {{0x210E, 0x44}, {0x210E, 0x00}, {0x2110, 0x55}, {0x2110, 0x05}});
    }
    if (c.ede) want.insert(want.end(), {{0x4209, 0xB0}, {0x420A, 0x00}, {0x4207, 0x00}, {0x4208, 0x00}});
    want.push_back({0x4200, c.ede ? (uint8_t)0xA1 : (uint8_t)0x81});
    EXPECT_EQ(registers(), want) << c.name;
    IoAccesses reads{io_read(0x4210)};
    if (c.ede) reads.push_back(io_read(0x4211));
    EXPECT_EQ(IoAccessLog::reads(), reads) << c.name;
    EXPECT_EQ(io_in_order(IoAccessLog::accesses(), with_reads(want)), "") << c.name;
    EXPECT_EQ(g_cpu.D, 0x0300) << c.name;
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.name;
  }
}

// Each inner entry, called on the state a deadline stop at its address
// leaves, ends as the uninterrupted handler: registers, work RAM, VRAM,
// cycles.
TEST_F(Prog4Vblank, InnerEntriesResumeAsTheWholeHandler) {
  struct Case {
    uint32_t at;
    TrovikEntryFn inner;
    uint8_t lag;
  } cases[] = {{0x0D81C5, fn_0D_81C5_M1X1, 0}, {0x0D8350, fn_0D_8350_M1X1, 0}, {0x0D8350, fn_0D_8350_M1X1, 1}};
  for (const Case& c : cases) {
    start();
    ram(0x0154) = c.lag;
    ram(0x0773) = 0x06;
    ram(0x0EF9) = 1;
    ram(0x7F0003) = 0x11;
    ram(0x7F0045) = 0x80;
    ram(0x0ED1) = 1;
    ram(0x0EDE) = 1;
    g_cpu.master_cycles = 100000;
    cpu_set_io_write_hook(nullptr);
    long_run_resumes_as_whole(fn_0D_8003_M1X1, c.at, c.inner, 3, c.lag ? "lag frame" : "upload frame");
  }
}

// Entered at the upload-list step with X the list index: the frame flag
// and the index substitution are behind it, the rest of the path runs on
// (lists, OAM, list reset, register section) and the data bank its caller
// pushed is pulled at the end.
TEST_F(Prog4Vblank, UploadListEntryOnItsOwn) {
  struct Case {
    const char* name;
    uint8_t x, index, alt, flag;
    std::vector<uint8_t> lists;
    uint16_t reset_offset;
  } cases[] = {
      {"X $1F, index $0C, no substitution", 0x1F, 0x0C, 1, 0, {0x1F}, 0x0000},
      {"X $0C with the substitution on", 0x0C, 0x00, 1, 0, {0x0C}, 0x0000},
      {"X 3 under index 6: list 0 as well", 0x03, 0x06, 0, 0, {0x03, 0x00}, 0x0020},
      {"a lag frame's flag is not looked at", 0x05, 0x05, 0, 1, {0x05}, 0x0000},
  };
  frame_kind = 3;
  frame_pushed = {0x7E};
  for (const Case& c : cases) {
    // HDMA off, as the handler's opening steps leave it: the last case's
    // register section turned channel 1 on.
    cpu_write8(&g_cpu, 0x00, 0x420C, 0x00);
    start();
    g_cpu.DB = 0x0D;
    g_cpu.X = c.x;
    ram(0x0773) = c.index;
    ram(0x0753) = c.alt;
    ram(0x0154) = c.flag;
    ram(0x028C) = 1;
    for (uint16_t k = 0; k < 8; k++) dp(k) = 0xCC;
    const uint16_t shadows[] = {0x1209, 0x120A, 0x1204, 0x1205, 0x1206, 0x120B, 0x120C,
                                0x1207, 0x1208, 0x0EE0, 0x0EE1, 0x0EE2, 0x120D, 0x0E7E};
    for (size_t k = 0; k < 14; k++) ram(shadows[k]) = (uint8_t)(0xA0 + k);
    ram(0x073F) = 0x22;
    ram(0x0740) = 0x44;
    std::vector<uint8_t> want = work_ram_now();
    const uint8_t last = c.lists.back();
    const uint8_t dp_after[8] = {(uint8_t)(8 * last), 0xA0, 0x0F, 0x02, 0x00, 0x00, 0x00, 0x00};
    for (uint16_t k = 0; k < 8; k++) want[0x0300 + k] = dp_after[k];
    want[0x1700 + c.reset_offset] = want[0x1701 + c.reset_offset] = 0x00;
    want[0x1702 + c.reset_offset] = want[0x1703 + c.reset_offset] = 0xFF;
    want[0x10000] = want[0x10001] = 0x00;
    want[0x0773] = 0x00;
    want[0x028C] = 0x00;
    returned(call(fn_0D_81C5_M1X1), c.name);
    EXPECT_EQ(work_ram_differs_from(want), std::vector<uint32_t>{}) << c.name;
    for (uint16_t k = 0; k < 0x22; k++) {
      const bool sent = std::count(c.lists.begin(), c.lists.end(), k) != 0;
      EXPECT_EQ(vram((uint16_t)(0x1000 + k)), sent ? (uint16_t)(0x5A00 | k) : 0xEEEE) << c.name << " list " << k;
    }
    EXPECT_EQ(to(0x4314), std::vector<uint8_t>(c.lists.size(), 0x0F)) << c.name;
    EXPECT_TRUE(to(0x2100).empty()) << c.name;
    EXPECT_EQ(to(0x420C), std::vector<uint8_t>{0x42}) << c.name;
    const Writes regs = {{0x2130, 0xA0}, {0x2131, 0xA1}, {0x2123, 0xA2}, {0x2124, 0xA3}, {0x2125, 0xA4},
                         {0x212C, 0xA5}, {0x212D, 0xA6}, {0x212E, 0xA7}, {0x212F, 0xA8}, {0x2132, 0xA9},
                         {0x2132, 0xAA}, {0x2132, 0xAB}, {0x2105, 0xAC}, {0x2106, 0xAD}, {0x2111, 0x00},
                         {0x2111, 0x00}, {0x210D, 0x22}, {0x210D, ram(0x071A)}, {0x210F, ram(0x0EFD)},
                         {0x210F, ram(0x0EFE)}, {0x210E, 0x44}, {0x210E, 0x00}, {0x2110, ram(0x0ED2)},
                         {0x2110, ram(0x0ED3)}, {0x4200, 0x81}};
    Writes shadows_out = registers();
    std::erase_if(shadows_out, [](const std::pair<uint16_t, uint8_t>& w) {
      return w.first == 0x2104 || w.first == 0x2118 || w.first == 0x2119 || w.first == 0x2122;
    });
    EXPECT_EQ(shadows_out, regs) << c.name;
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.name;
    EXPECT_EQ(g_cpu.D, 0x0300) << c.name;
    EXPECT_EQ(g_cpu.flag_m, 1) << c.name;
    EXPECT_EQ(g_cpu.flag_x, 1) << c.name;
  }
}

// Entered at the scroll step with the caller's direct page on the PPU
// block and its D and data bank pushed: the scroll writes, the line
// interrupt and NMITIMEN, nothing else; D and the data bank are pulled.
// Under another direct page the scroll bytes land in work RAM there.
TEST_F(Prog4Vblank, ScrollEntryOnItsOwn) {
  struct Case {
    const char* name;
    uint16_t d;
    uint8_t ed1, e7f, ede;
  } cases[] = {
      {"BG2 from $0EFD, line armed", 0x2100, 0, 0, 1},
      {"BG2 left to the split, not armed", 0x2100, 1, 0, 0},
      {"scroll frozen, armed", 0x2100, 0, 1, 1},
      {"a work-RAM direct page", 0x0400, 0, 0, 0},
  };
  frame_kind = 3;
  frame_pushed = {0x7E, 0x03, 0x00};
  for (const Case& c : cases) {
    start();
    g_cpu.DB = 0x0D;
    g_cpu.D = c.d;
    ram(0x0ED1) = c.ed1;
    ram(0x0E7F) = c.e7f;
    ram(0x0EDE) = c.ede;
    ram(0x0EEE) = 0x11;
    ram(0x073F) = 0x22;
    ram(0x071A) = 0x02;
    ram(0x0EFD) = 0x33;
    ram(0x0EFE) = 0x03;
    ram(0x0740) = 0x44;
    ram(0x0ED2) = 0x55;
    ram(0x0ED3) = 0x05;
    ram(0x0EF2) = 0xB0;
    ram(0x1201) = 0x00;
    ram(0x0154) = 0;
    ram(0x0EF9) = 1;
    std::vector<uint8_t> want = work_ram_now();
    Writes scroll;
    if (!c.e7f) {
      scroll = {{0x210D, 0x22}, {0x210D, 0x02}};
      if (!c.ed1) scroll.insert(scroll.end(), {{0x210F, 0x33}, {0x210F, 0x03}});
      scroll.insert(scroll.end(), {{0x210E, 0x44}, {0x210E, 0x00}, {0x2110, 0x55}, {0x2110, 0x05}});
    }
    Writes hw;
    if (c.d == 0x2100) {
      hw = scroll;
    } else {
      for (auto [reg, v] : scroll) want[c.d + (reg & 0xFF)] = v;
    }
    if (c.ede) hw.insert(hw.end(), {{0x4209, 0xB0}, {0x420A, 0x00}, {0x4207, 0x00}, {0x4208, 0x00}});
    hw.push_back({0x4200, c.ede ? (uint8_t)0xA1 : (uint8_t)0x81});
    returned(call(fn_0D_8350_M1X1), c.name);
    EXPECT_EQ(writes_, hw) << c.name;
    EXPECT_EQ(work_ram_differs_from(want), std::vector<uint32_t>{}) << c.name;
    EXPECT_EQ(g_cpu.X & 0xFF, c.ede ? 0xA1 : 0x81) << c.name;
    EXPECT_EQ(g_cpu.D, 0x0300) << c.name;
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.name;
  }
}

}  // namespace
