// Bank $05's block map: the run of 2 x 2 groups written into the map, the
// map expanded into the tile-word buffer, and the block code variants by
// the map byte (against the description's table, over every code).
#include <map>

#include "program2_fixture.h"

uint32_t bank_05_8E85_M0X0(CpuState* cpu);
uint32_t fn_05_9166_M0X0(CpuState* cpu);
uint32_t fn_05_8874_M1X0(CpuState* cpu);
uint32_t fn_05_8949_M1X0(CpuState* cpu);

namespace {

// Group entry e of set s: four distinct bytes.
uint8_t group_byte(int s, int e, int k) { return (uint8_t)(0x10 * s + 4 * e + k + 1); }
// The word k of block definition n of set s.
uint16_t definition(int s, int n, int k) { return (uint16_t)(0x1000 * (s + 1) + 4 * n + k); }

class BlockMap : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // Group sets at $05:A000 + $100 s; set 3's entries also at the wrap
      // below entry 0, in bank $06.
      for (int s = 0; s < 4; s++) {
        img.word(0x058DF9 + 2 * s, (uint16_t)(0xA000 + 0x100 * s));
        for (int e = 0; e < 8; e++)
          for (int k = 0; k < 4; k++) img.put(0x05A000 + 0x100 * s + 4 * e + k, {group_byte(s, e, k)});
      }
      for (int k = 0; k < 4; k++) img.put(0x06A2FC + k, {(uint8_t)(0xE0 + k)});
      // Selector $FC's entry past the four: set 2's address.
      img.word(0x058DF9 + 2 * 0xFC, 0xA200);
      // Block sets: selector 2 -> set index 1 at $05:B000.
      img.word(0x059122 + 4, 1);
      img.word(0x0591CE + 2, 0xB000);
      for (int n = 0; n < 256; n++)
        for (int k = 0; k < 4; k++) img.word(0x05B000 + 8 * n + 2 * k, definition(1, n, k));
    });
    g_cpu.flag_m = g_cpu.flag_x = 0;
    g_cpu.PB = g_cpu.DB = 0x05;
    cpu_mirrors_to_p(&g_cpu);
  }
  // The expansion: DB pushed above the long return address.
  uint32_t expand(uint8_t caller_db) {
    prog2_pushed_frame({caller_db});
    note_ram();
    return fn_05_9166_M0X0(&g_cpu);
  }
  // The expansion's work RAM: the words of the first n map bytes' blocks in
  // the buffer, the definition pointer at dp $00-$03 and the last block's
  // offset at dp $E4.
  Ram expanded(const std::vector<uint8_t>& blocks) const {
    Ram want = at_call();
    for (size_t k = 0; k < blocks.size(); k++) {
      const uint32_t o = 0x80 * (uint32_t)(k / 16) + 4 * (uint32_t)(k % 16);
      for (int q = 0; q < 4; q++) put16(want, 0x2000 + o + (q & 1) * 2 + (q >> 1) * 0x40, definition(1, blocks[k], q));
    }
    put16(want, 0x00, 0xB000);
    put16(want, 0x02, 0x0005);
    const uint32_t n = (uint32_t)blocks.size(), last = 0x80 * (n / 16) + 4 * (n % 16);
    put16(want, 0xE4, (uint16_t)last);
    return want;
  }
  // The run's work RAM: each group's four bytes in two map rows from map
  // byte $20 + at, the set's pointer at dp $D8-$DA, the count run out.
  Ram run_of(uint32_t at, int set, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, int groups) const {
    Ram want = at_call();
    for (int j = 0; j < groups; j++) {
      want[0xD020 + at + 2 * j] = b0;
      want[0xD021 + at + 2 * j] = b1;
      want[0xD030 + at + 2 * j] = b2;
      want[0xD031 + at + 2 * j] = b3;
    }
    put16(want, 0xD8, (uint16_t)(0xA000 + 0x100 * set));
    want[0xDA] = 0x05;
    put16(want, 0xF1, 0xFFFF);
    return want;
  }
};

TEST_F(BlockMap, RunOfGroups) {
  struct Case {
    uint16_t selector, start, entry, count;
    int set, row_shift, groups;
  } cases[] = {
      {0x0103, 0x0000, 0x12, 0, 3, 0, 1},     // set 3 by the low byte, no shift; one group
      {0x0001, 0x0004, 0x10, 2, 1, 0x10, 3},  // set 1, one map row down
      {0x0002, 0x000C, 0x11, 3, 2, 0, 4},     // passes the row's end into the next row
      {0xFE01, 0x0004, 0x10, 0, 1, 0, 1},     // set 1 by the low byte; the word, not 2 or less, no shift
      {0x00FC, 0x0004, 0x11, 1, 2, 0, 2},     // the table's entry $FC
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      set16(0x5C, c.selector);
      set16(0xEB, c.start);
      set16(0xEF, c.entry);
      set16(0xF1, c.count);
      returned(call(bank_05_8E85_M0X0));
      const int e = c.entry - 0x10;
      ram_is(run_of(c.start + c.row_shift, c.set, group_byte(c.set, e, 0), group_byte(c.set, e, 1),
                    group_byte(c.set, e, 2), group_byte(c.set, e, 3), c.groups),
             std::to_string(c.selector));
      EXPECT_EQ(g_cpu.A, 0xFFFF);
      EXPECT_EQ(g_cpu.flag_n, 1);
      EXPECT_EQ(g_cpu.X, c.start + c.row_shift + 2 * c.groups);
      EXPECT_EQ(g_cpu.Y, 4 * e + 3);
      EXPECT_EQ(g_cpu.flag_m, 0);
      EXPECT_EQ(g_cpu.flag_x, 0);
    }
  });
}

// An entry number below $10: Y wraps to 4 x $FFFF and the entry is read
// from the next bank.
TEST_F(BlockMap, EntryBelowTheBaseReadsIntoTheNextBank) {
  both_carries_afresh([&] {
    set16(0x5C, 3);
    set16(0xEB, 0);
    set16(0xEF, 0x0F);
    set16(0xF1, 0);
    returned(call(bank_05_8E85_M0X0));
    ram_is(run_of(0, 3, 0xE0, 0xE1, 0xE2, 0xE3, 1));
  });
}

TEST_F(BlockMap, ExpansionUpToTheEndMark) {
  // Blocks 5, $FF (a lone $FF is a block), then 16 more to cross a map row,
  // then the end mark.
  std::vector<uint8_t> blocks = {5, 0xFF};
  for (int i = 0; i < 16; i++) blocks.push_back((uint8_t)(0x20 + i));
  for (size_t k = 0; k < blocks.size(); k++) g_ram[0xD000 + k] = blocks[k];
  g_ram[0xD000 + blocks.size()] = g_ram[0xD001 + blocks.size()] = 0xFF;
  set16(0xDB, 2);
  returned(expand(0x7E));
  ram_is(expanded(blocks));
  const uint32_t n = (uint32_t)blocks.size();
  EXPECT_EQ(g_cpu.DB, 0x7E);
  EXPECT_EQ(g_cpu.A, 0xFFFF);
  EXPECT_EQ(g_cpu.X, n & 0xFF);
  EXPECT_EQ(g_cpu.Y, n & 0xFF);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(BlockMap, ExpansionOfAnEmptyMapAndOfAFullOne) {
  g_ram[0xD000] = g_ram[0xD001] = 0xFF;
  set16(0xDB, 2);
  returned(expand(0x05));
  ram_is(expanded({}), "empty map");

  SetUp();
  for (uint32_t k = 0; k < 0x1000; k++) g_ram[0xD000 + k] = (uint8_t)(k * 3);  // no $FF $FF pair
  set16(0xDB, 2);
  g_ram[0x0A000] = 0x77;  // past the buffer's last block
  returned(expand(0x05));
  // All $1000 map bytes' blocks fill the buffer to $9FFF; the offset of the
  // last one is $7FBC, not the one after it.
  std::vector<uint8_t> all(0x1000);
  for (uint32_t k = 0; k < 0x1000; k++) all[k] = (uint8_t)(k * 3);
  Ram want = expanded(all);
  put16(want, 0xE4, 0x7FBC);
  ram_is(want, "full map");
  EXPECT_EQ(g_cpu.Y, 0x00);
  EXPECT_EQ(g_cpu.X, 0x00);  // $8000
  EXPECT_EQ(g_cpu.A, 0x7FFC);
}

// The variant codes as the description's table gives them.
uint8_t variant(uint8_t code, uint8_t b) {
  static const std::map<uint8_t, std::pair<std::map<uint8_t, uint8_t>, uint8_t>> table = {
      {0x12, {{{0x18, 0x02}, {0x06, 0x11}, {0x16, 0x01}, {0x05, 0x62}}, 0x10}},
      {0x03, {{}, 0x36}},
      {0x04, {{{0x12, 0x14}}, 0x37}},
      {0x05, {{{0x13, 0x15}}, 0x38}},
      {0x18, {{{0x16, 0x1E}, {0x13, 0x1E}}, 0x1D}},
      {0x07, {{{0x16, 0x0E}, {0x04, 0x70}, {0x0B, 0x90}}, 0x49}},
  };
  auto it = table.find(code);
  if (it == table.end() || b == 0) return code;
  auto v = it->second.first.find(b);
  return v == it->second.first.end() ? it->second.second : v->second;
}

class BlockCodes : public Prog2 {
 protected:
  uint32_t select(uint8_t code, uint16_t x) {
    g_cpu.flag_x = 0;
    g_cpu.X = x;
    g_cpu.Y = 0x1234;
    g_cpu.A = (uint16_t)(0xAB00 | code);
    g_cpu.PB = 0x05;
    g_cpu.D = 0x0300;
    cpu_mirrors_to_p(&g_cpu);
    return call(fn_05_8874_M1X0);
  }
};

TEST_F(BlockCodes, EveryCodeAgainstTheTable) {
  const uint8_t bs[] = {0x00, 0x18, 0x06, 0x16, 0x05, 0x12, 0x13, 0x04, 0x0B, 0x01, 0xFF};
  for (int code = 0; code < 256; code++) {
    for (uint8_t b : bs) {
      g_ram[0xD000 + 0x0123] = b;
      returned(select((uint8_t)code, 0x0123));
      const uint8_t want = variant((uint8_t)code, b);
      ASSERT_EQ(g_cpu.A, 0xAB00 | want) << std::hex << code << " " << (int)b;
      ram_is({{0x03E4, (uint8_t)code}}, "code " + std::to_string(code));
      EXPECT_EQ(g_cpu.X, 0x0123);
      EXPECT_EQ(g_cpu.Y, 0x1234);
      EXPECT_EQ(g_cpu.flag_x, 0);
      const bool listed = variant((uint8_t)code, 0x77) != code;
      if (listed) {
        EXPECT_EQ(g_cpu.flag_n, want >> 7);
        EXPECT_EQ(g_cpu.flag_z, want == 0);
      } else {
        // The flags of the last compare, with $07.
        EXPECT_EQ(g_cpu.flag_c, code >= 7);
        EXPECT_EQ(g_cpu.flag_z, 0);
        EXPECT_EQ(g_cpu.flag_n, ((code - 7) >> 7) & 1);
      }
    }
  }
}

// X from $3000 on reads the map byte in bank $7F; $8949 alone gives back
// whatever $E4 holds.
TEST_F(BlockCodes, MapIndexIntoBankSevenFAndTheReload) {
  g_ram[0x10000] = 0x0B;
  g_ram[0xD000] = 0x16;  // $7E:D000 + $3000 wrapped in the bank would give $0E
  returned(select(0x07, 0x3000));
  EXPECT_EQ(g_cpu.A & 0xFF, 0x90);
  ram_is({{0x03E4, 0x07}}, "bank $7F map byte");
  EXPECT_EQ(g_cpu.flag_n, 1);

  g_cpu.D = 0x0300;
  ram(0x03E4) = 0x42;
  g_cpu.A = 0x1299;
  g_cpu.flag_x = 0;
  cpu_mirrors_to_p(&g_cpu);
  returned(call(fn_05_8949_M1X0));
  EXPECT_EQ(g_cpu.A, 0x1242);
  ram_is(at_call(), "$8949 writes nothing");
}

}  // namespace
