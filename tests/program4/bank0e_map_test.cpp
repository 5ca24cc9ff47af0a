// Program 4's decoded map builder $0E:9327 and its clearing loop's own
// entry $0E:932E, against a model of the command list written from the
// description: the whole buffer $7F:3000-$7F:3AFF and the direct-page
// cells the commands leave.
#include "bank0f800_fixture.h"
#include "callee_models.h"

uint32_t fn_0E_9327_M1X1(CpuState* cpu);
uint32_t fn_0E_932E_M1X1(CpuState* cpu);

namespace {

class MapDecode : public Window0f800 {
 protected:
  void boot_list(std::vector<uint16_t> words) {
    boot_own([&](Bank0dImage& img) {
      for (size_t k = 0; k < words.size(); k++)
        img.put(0x0EB4E7 + 2 * (uint32_t)k, {(uint8_t)words[k], (uint8_t)(words[k] >> 8)});
    });
  }
  static void dirty_buffer() {
    for (uint32_t a = 0x13000; a < 0x13B00; a++) g_ram[a] = 0x99;
  }
};

// The edge cases of the commands, each list against the model, with the
// bytes the description counts.
TEST_F(MapDecode, CommandEdges) {
  struct Case {
    const char* what;
    std::vector<uint16_t> list;
    int written;  // bytes the commands write (-1: not counted)
  } cases[] = {
      {"first word $FFFF", {0xFFFF}, 0},
      {"bit 14 clear: one byte", {0x1523, 0xFFFF}, 1},
      {"bit 14, row 0: 14 bytes", {0x4A05, 0xFFFF}, 14},
      {"bit 14, row 13: one byte", {0x4AD5, 0xFFFF}, 1},
      {"bit 14, row 14: 16 bytes", {0x4AE5, 0xFFFF}, 16},
      {"bit 14, row 15: 15 bytes", {0x4AF5, 0xFFFF}, 15},
      {"$7FFF: advancing, $3F from $FF", {0x7FFF, 0xFFFF}, 15},
      {"two advancing words: one byte in each of the next two screens", {0x8A12, 0x8B34, 0xFFFF}, 2},
      {"values and positions", {0x0001, 0x3F10, 0x4102, 0x80FF, 0xC7E0, 0x2010, 0xFFFF}, -1},
  };
  for (const Case& c : cases) {
    boot_list(c.list);
    dirty_buffer();
    g_cpu.DB = 0x3C;
    Ram want = ram_now();
    prog4_model::map_decode(want, image_);
    returned(jsr0e(fn_0E_9327_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.DB, 0x3C) << c.what;
    EXPECT_EQ(g_cpu.flag_m, 1) << c.what;
    EXPECT_EQ(g_cpu.flag_x, 1) << c.what;
    if (c.written >= 0) {
      int n = 0;
      for (uint32_t a = 0x13000; a < 0x13B00; a++) n += g_ram[a] != 0;
      EXPECT_EQ(n, c.written) << c.what;
    }
  }
  // The first word $FFFF leaves the pointer and the offset at their start.
  boot_list({0xFFFF});
  returned(jsr0e(fn_0E_9327_M1X1), "empty list");
  EXPECT_EQ(dp(0xF3) | dp(0xF4) << 8, 0x3000);
  EXPECT_EQ(dp(0xF8) | dp(0xF9) << 8, 0x0000);
  // Two advancing words: screens 1 and 2.
  boot_list({0x8A12, 0x8B34, 0xFFFF});
  returned(jsr0e(fn_0E_9327_M1X1), "advancing");
  EXPECT_EQ(g_ram[0x13000 + 0xE0 + 0x12], 0x0A);
  EXPECT_EQ(g_ram[0x13000 + 0x1C0 + 0x34], 0x0B);
}

// $932E with X = 5 clears offsets 1-5 of each of the 11 pages in bank DB,
// then decodes as $9327, the byte on top of the stack its DB on return.
TEST_F(MapDecode, ClearingLoopEntry) {
  struct Case {
    uint8_t x, db;
  } cases[] = {{0x05, 0x7F}, {0x00, 0x7F}, {0x05, 0x7E}};
  for (const Case& c : cases) {
    boot_list({0x0020, 0xFFFF});
    dirty_buffer();
    for (uint32_t a = 0x3000; a < 0x3B00; a++) g_ram[a] = 0x99;
    g_cpu.DB = c.db;
    g_cpu.X = c.x;
    g_cpu.PB = 0x0E;
    Ram want = ram_now();
    // The clear in bank DB, then the commands: the decode clears nothing
    // more of the buffer when X is not 0.
    const uint32_t base = c.db == 0x7F ? 0x13000 : 0x3000;
    for (int page = 0; page < 11; page++)
      for (int k = 0; k < 0x100; k++) {
        const bool cleared = c.x == 0 || (k >= 1 && k <= c.x);
        if (cleared) want[base + 0x100 * page + k] = 0;
      }
    prog4_model::map_decode(want, image_, false);
    EXPECT_EQ(want[0x13000 + 0x20], 0x00) << "the one command";
    returned(call_pushed(fn_0E_932E_M1X1, 2, {0x3C}), "$932E");
    ram_is(want, "$932E X " + std::to_string(c.x));
    EXPECT_EQ(g_cpu.DB, 0x3C);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

}  // namespace
