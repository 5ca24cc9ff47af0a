// Bank $05's short entries: the table word fetch handed on at $05:8F22 with
// its printed 23 cycles, the cell copy, the counter and the HDMA effect
// choice; the audio request byte; the reload of kept values; the
// battery-RAM copy with the state reset.
#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_05_8F19_M0X0(CpuState* cpu);
uint32_t fn_05_8FFA_M0X0(CpuState* cpu);
uint32_t fn_05_90B6_M0X0(CpuState* cpu);
uint32_t fn_05_90BA_M0X0(CpuState* cpu);
uint32_t fn_05_C8FB_M1X1(CpuState* cpu);
uint32_t fn_05_C95B_M1X1(CpuState* cpu);
uint32_t fn_05_C994_M1X1(CpuState* cpu);
uint32_t bank_05_EB5A_M1X1(CpuState* cpu);
uint32_t bank_05_CBE5_M1X1(CpuState* cpu);
uint32_t bank_05_CC6C_M1X1(CpuState* cpu);

namespace {

class Cells : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // $8F22: a 16-bit STA abs (5 cycles), then the table, whose word 0
      // begins with an RTS.
      img.put(0x058F22, {0x8D, 0x40, 0x00});
      for (int i = 0; i < 0x100; i++) img.word(0x058F25 + 2 * i, (uint16_t)(i ? 0x1000 + 0x0101 * i : 0x0060));
      img.word(0x068F23, 0xBEEF);  // index $FFFE carries into bank $06
      for (int i = 0; i < 6; i++) img.put(0x05C8F5 + i, {(uint8_t)(0xA0 + i)});
      img.put(0x05C8FB, {0x8B});  // the routine's first byte, read for index 6
    });
  }
  // The copy loop's reads of $70:1FE0-$70:1FE5, the bytes first + step * i.
  static IoAccesses battery_reads(uint8_t first, uint8_t step) {
    IoAccesses a;
    for (uint8_t i = 0; i < 6; i++) a.push_back(io_read(0x701FE0 + i, (uint8_t)(first + step * i)));
    return a;
  }
  void m0x0() {
    g_cpu.flag_m = g_cpu.flag_x = 0;
    cpu_mirrors_to_p(&g_cpu);
  }
};

// The word fetch: A, X and dp $00 from the table, the carry from bit 15
// of the index word; the interpreter then runs $8F22 (charged once) and the
// table word's RTS.
TEST_F(Cells, TableWordFetchHandsOnAtItsTail) {
  struct Case {
    uint16_t index, want_x, want_a;
    uint8_t carry;
  } cases[] = {{0x0000, 0x0000, 0x0060, 0}, {0x8000, 0x0000, 0x0060, 1}};
  for (const Case& c : cases) {
    SetUp();
    m0x0();
    g_cpu.PB = g_cpu.DB = 0x05;
    set16(0xEF, c.index);
    returned(call(fn_05_8F19_M0X0));
    // The table word into dp $00-$01; the interpreter's $8F22 stores it at
    // $40-$41.
    ram_is({{0x0000, (uint8_t)c.want_a}, {0x0001, (uint8_t)(c.want_a >> 8)}, {0x0040, (uint8_t)c.want_a},
            {0x0041, (uint8_t)(c.want_a >> 8)}},
           std::to_string(c.index));
    EXPECT_EQ(g_cpu.X, c.want_x);
    EXPECT_EQ(g_cpu.A, c.want_a);
    EXPECT_EQ(ram16(0x00), c.want_a);
    EXPECT_EQ(ram16(0x40), c.want_a) << "the interpreter ran $8F22";
    EXPECT_EQ(g_cpu.flag_c, c.carry);
    // 23 through the instruction at $8F22, then the RTS's 6.
    EXPECT_EQ(cycles(), 23u + 6u);
  }
  // The direct page off a page boundary: one cycle more per access.
  SetUp();
  m0x0();
  g_cpu.PB = g_cpu.DB = 0x05;
  g_cpu.D = 0x0301;
  set16(0x03F0, 0);
  returned(call(fn_05_8F19_M0X0));
  EXPECT_EQ(cycles(), 25u + 6u);
}

TEST_F(Cells, CopyAndCounter) {
  m0x0();
  g_cpu.A = 0x5A00;
  ram(0xF1) = 0x83;
  returned(call(fn_05_8FFA_M0X0));
  ram_is({{0x0EDC, 0x83}}, "$8FFA");
  EXPECT_EQ(g_cpu.A, 0x5A83) << "the high byte stays";
  EXPECT_EQ(g_cpu.flag_n, 1);
  EXPECT_EQ(g_cpu.flag_m, 0);

  struct Case {
    uint16_t before, after;
    uint8_t n, z;
  } cases[] = {{0xFFFF, 0x0000, 0, 1}, {0x7FFF, 0x8000, 1, 0}, {0x00FF, 0x0100, 0, 0}};
  for (const Case& c : cases) {
    SetUp();
    m0x0();
    g_cpu.A = 0x1111;
    g_cpu.X = 0x2222;
    g_cpu.Y = 0x3333;
    set16(0x0EC0, c.before);
    returned(call(fn_05_90B6_M0X0));
    ram_is({{0x0EC0, (uint8_t)c.after}, {0x0EC1, (uint8_t)(c.after >> 8)}}, std::to_string(c.before));
    EXPECT_EQ(g_cpu.flag_n, c.n);
    EXPECT_EQ(g_cpu.flag_z, c.z);
    EXPECT_EQ(g_cpu.A, 0x1111);
    EXPECT_EQ(g_cpu.X, 0x2222);
    EXPECT_EQ(g_cpu.Y, 0x3333);
  }
}

// The effect number reaches bank $04's set-up (which keeps it in dp $00
// unless it is $FF, the switch-off); 1 marks $0ED1, nothing clears it.
TEST_F(Cells, HdmaEffectChoice) {
  struct Case {
    uint8_t f1;
    bool to_setup;
    uint8_t ed1;
  } cases[] = {{1, true, 1}, {2, false, 0x44}, {0, true, 0x44}, {3, true, 0x44}, {0xFF, false, 0x44}};
  for (const Case& c : cases) {
    SetUp();
    m0x0();
    g_cpu.PB = 0x05;
    g_cpu.X = 0x1234;
    ram(0xF1) = c.f1;
    ram(0x00) = 0xEE;
    ram(0x0ED1) = 0x44;
    ram(0x120A) = 0;
    const uint8_t db = g_cpu.DB;
    returned(call(fn_05_90BA_M0X0));
    Ram want = at_call();
    if (c.f1 == 1) want[0x0ED1] = 1;
    // $04:825E with the effect (2 asks for $FF).
    callee_model::hdma_effect(want, c.to_setup ? c.f1 : 0xFF, image_, db);
    ram_is(want, std::to_string(c.f1));
    EXPECT_EQ(ram(0x0ED1), c.ed1) << (int)c.f1;
    EXPECT_EQ(ram(0x00), c.to_setup ? c.f1 : 0xEE) << (int)c.f1;
    EXPECT_EQ(ram(0x120A), 0x20) << "bank $04 ran";
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(g_cpu.flag_x, 0);
  }
}

TEST_F(Cells, AudioRequestByte) {
  struct Case {
    const char* name;
    uint8_t e770, e752, e710, e743, edf, ba, f0f, db;
    int req, latch;  // -1: not written
    uint8_t a, y;
  } cases[] = {
      {"off", 0, 0, 0, 0, 0, 1, 0, 0x21, -1, -1, 0, 0x99},
      {"$0752 = 2 skips the $0710 test", 1, 2, 6, 0, 0, 2, 0, 0, 0xA2, -1, 0xA2, 2},
      {"$0752 = 2, $0743 set: index 4", 1, 2, 7, 1, 0, 2, 0, 0, 0xA4, -1, 0xA4, 4},
      {"$0710 = 6: index 5", 1, 0, 6, 1, 0, 2, 0, 0, 0xA5, -1, 0xA5, 5},
      {"$0710 = 7: index 5", 1, 0, 7, 0, 0, 0, 0, 0, 0xA5, -1, 0xA5, 5},
      {"$0710 other: dp $BA", 1, 0, 3, 0, 0, 1, 0, 0, 0xA1, -1, 0xA1, 1},
      {"dp $0F = 4 skips the request", 1, 0, 3, 0, 0, 1, 4, 0x21, -1, 4, 4, 1},
      {"dp $0F = 5", 1, 0, 3, 0, 0, 1, 5, 0, -1, -1, 5, 1},
      {"dp $DB = $1B: 1", 1, 0, 6, 0, 0, 3, 0, 0x1B, 1, -1, 1, 5},
      {"dp $DB = $21: both", 1, 0, 3, 0, 0, 3, 0, 0x21, 0xA3, 0xA3, 0xA3, 3},
      {"latched: no request", 1, 0, 3, 0, 7, 3, 0, 0, -1, -1, 0xA3, 3},
      {"index 6 reads past the table", 1, 0, 3, 0, 0, 6, 0, 0, 0x8B, -1, 0x8B, 6},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0770) = c.e770;
    ram(0x0752) = c.e752;
    ram(0x0710) = c.e710;
    ram(0x0743) = c.e743;
    ram(0x0EDF) = c.edf;
    g_cpu.D = 0x0200;
    ram(0x02BA) = c.ba;
    ram(0x020F) = c.f0f;
    ram(0x02DB) = c.db;
    ram(0x1602) = 0x55;
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x7E;
    g_cpu.X = 0x42;
    g_cpu.Y = 0x99;
    returned(call(fn_05_C8FB_M1X1, 3));
    ram_is({{0x1602, (uint8_t)(c.req < 0 ? 0x55 : c.req)}, {0x0EDF, (uint8_t)(c.latch < 0 ? c.edf : c.latch)}},
           c.name);
    EXPECT_EQ(g_cpu.A & 0xFF, c.a) << c.name;
    EXPECT_EQ(g_cpu.Y, c.y) << c.name;
    EXPECT_EQ(g_cpu.X, 0x42) << c.name;
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.name;
    EXPECT_EQ(g_cpu.flag_n, 0) << c.name;
  }
}

TEST_F(Cells, ReloadOfKeptValues) {
  struct Case {
    uint8_t fb02, stored;
  } cases[] = {{0x7F, 0x7F}, {0x80, 0x81}, {0xFF, 0x00}};
  for (const Case& c : cases) {
    SetUp();
    const uint8_t kept[6] = {0x11, 0x22, c.fb02, 0x44, 0x55, 0x66};
    for (int i = 0; i < 6; i++) {
      g_ram[0x1FB00 + i] = kept[i];
      set_sram(0x1FE0 + i, (uint8_t)(0xC0 + i));
    }
    ram(0x07CE) = 0x77;
    ram(0x075F) = ram(0x0766) = 0x99;  // the caller's store, overwritten
    g_cpu.PB = 0x05;
    g_cpu.X = 0x3C;
    g_cpu.Y = 0x5D;
    IoWriteLog::start();
    returned(call(fn_05_C95B_M1X1, 3));
    EXPECT_EQ(IoWriteLog::accesses(), battery_reads(0xC0, 1))
        << "the battery bytes in ascending order, and no more";
    const std::pair<uint16_t, uint8_t> want[] = {{0x075F, 0x11}, {0x0766, 0x11}, {0x075C, 0x22}, {0x0763, 0x22},
                                                 {0x0760, c.stored}, {0x0767, c.stored}, {0x075A, 0x44},
                                                 {0x0761, 0x55}, {0x07FC, 0x66}, {0x0781, 0x66}};
    // The kept values, then the battery bytes into $07C8-$07CD; nothing else.
    Ram model = at_call();
    for (auto [cell, v] : want) model[cell] = v;
    for (int i = 0; i < 6; i++) model[0x07C8 + i] = (uint8_t)(0xC0 + i);
    ram_is(model, std::to_string(c.fb02));
    EXPECT_EQ(g_cpu.X, 0x3C);
    EXPECT_EQ(g_cpu.Y, 0x5D);
    EXPECT_EQ(g_cpu.A & 0xFF, 0xC5);
    EXPECT_EQ(g_cpu.flag_c, 1);
  }
}

// $05:C994 entered by its own row, as $03:9F3E's JSL enters it: the six
// battery-RAM bytes $70:1FE0-$1FE5 to $07C8-$07CD of the caller's data bank
// and nothing else; X kept (N and Z from it), Y untouched, A the last byte,
// carry set.
TEST_F(Cells, BatteryCopyTailOnItsOwn) {
  struct Case {
    uint8_t db, x;
  } cases[] = {{0x03, 0x3C}, {0x7F, 0x00}, {0x7E, 0x80}};
  for (const Case& c : cases) {
    SetUp();
    for (int i = 0; i < 6; i++) set_sram(0x1FE0 + i, (uint8_t)(0xC0 + 3 * i));
    set_sram(0x1FE6, 0xEE);
    for (int i = 0; i < 0x10; i++) g_ram[0x07C4 + i] = g_ram[0x107C4 + i] = 0x77;
    std::vector<uint8_t> want = ram_now();
    for (int i = 0; i < 6; i++) want[(c.db == 0x7F ? 0x10000u : 0u) + 0x07C8 + i] = (uint8_t)(0xC0 + 3 * i);
    g_cpu.PB = 0x05;
    g_cpu.DB = c.db;
    g_cpu.X = c.x;
    g_cpu.Y = 0x5D;
    IoWriteLog::start();
    returned(call(fn_05_C994_M1X1, 3));
    EXPECT_EQ(IoWriteLog::accesses(), battery_reads(0xC0, 3))
        << "$70:1FE0 to $70:1FE5 in ascending order, once each";
    for (uint32_t a : work_ram_differs_from(want))
      ADD_FAILURE() << "DB $" << std::hex << (int)c.db << ": $" << a << " is $" << (int)ram(a) << ", want $"
                    << (int)want[a];
    EXPECT_EQ(g_cpu.X, c.x);
    EXPECT_EQ(g_cpu.Y, 0x5D);
    EXPECT_EQ(g_cpu.A & 0xFF, 0xC0 + 15);
    EXPECT_EQ(g_cpu.flag_n, c.x >> 7);
    EXPECT_EQ(g_cpu.flag_z, c.x == 0 ? 1 : 0);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(g_cpu.DB, c.db);
  }
}

// $05:C994, the reload's own tail, also as the stop point of the whole run.
TEST_F(Cells, ReloadResumesAtItsTailEntry) {
  for (int i = 0; i < 6; i++) {
    g_ram[0x1FB00 + i] = (uint8_t)(0x81 + i);
    set_sram(0x1FE0 + i, (uint8_t)(0xD0 + i));
  }
  g_cpu.PB = 0x05;
  g_cpu.X = 0x3C;
  frame(3);
  EXPECT_GT(prog2_resume_check(fn_05_C95B_M1X1, fn_05_C994_M1X1, 0x05C994), 0);
}

// The two live cells into battery RAM before the reset values, the reset
// in full, then bank $03's $A287 with the caller's data bank.
TEST_F(Cells, BatteryCopyAndStateReset) {
  ram(0x07FC) = 0x05;
  ram(0x075F) = 0x03;
  ram(0x0F0B) = 0x9C;
  for (uint16_t a : {0x075D, 0x07FB, 0x076A, 0x0760, 0x075C, 0x075B, 0x1602}) ram(a) = 0x5E;
  g_ram[0x1FB05] = 0x5E;
  g_cpu.PB = 0x05;
  g_cpu.DB = 0x03;
  returned(call(bank_05_EB5A_M1X1, 3));
  // The reset's cells; $03:A287 writes nothing with $077A clear.
  auto reset = [](Ram& m) {
    for (uint16_t a : {0x07FC, 0x075D, 0x07FB, 0x076A}) m[a] = 1;
    m[0x1FB05] = 1;
    m[0x1602] = 0x80;
    for (uint16_t a : {0x075F, 0x0760, 0x075C, 0x075B, 0x0F0B}) m[a] = 0;
  };
  Ram want = at_call();
  reset(want);
  ram_is(want, "the reset");
  EXPECT_EQ(sram(0x1FF8), 0x05);
  EXPECT_EQ(sram(0x1FF9), 0x03);
  for (uint16_t a : {0x075D, 0x07FB, 0x076A}) EXPECT_EQ(ram(a), 1) << std::hex << a;
  EXPECT_EQ(g_ram[0x1FB05], 1);
  EXPECT_EQ(ram(0x1602), 0x80);
  for (uint16_t a : {0x0760, 0x075C, 0x075B, 0x0F0B}) EXPECT_EQ(ram(a), 0) << std::hex << a;
  EXPECT_EQ(g_cpu.DB, 0x03);
  // A second call keeps the first call's reset values, unless $A287 changed
  // them in between.
  const uint8_t fc = ram(0x07FC), f5f = ram(0x075F);
  returned(call(bank_05_EB5A_M1X1, 3));
  want = at_call();
  reset(want);
  ram_is(want, "again");
  EXPECT_EQ(sram(0x1FF8), fc);
  EXPECT_EQ(sram(0x1FF9), f5f);
}

// The threshold test, the countdown and the finishing step, one call each.
TEST_F(Cells, ThresholdCountdownAndFinish) {
  struct Case {
    const char* name;
    uint8_t fa, cf, e754, fb, e746;
    uint16_t sum_lo, limit;  // the byte $02FD and the word $03CC add up against the limit
    uint8_t a, fa_after, cf_after, ce_after, fb_after, e746_after;
  } cases[] = {
      {"sum equal to the limit: passes", 1, 9, 0, 0, 0, 0x10, 0x1234, 1, 1, 9, 0x55, 0, 0},
      {"one below: fails into the first step", 1, 9, 0, 0, 0, 0x0F, 0x1234, 0, 0, 0x33, 0xF8, 0, 0},
      {"one below, $0754 set", 1, 9, 1, 0, 0, 0x0F, 0x1234, 0, 0, 0x33, 0xE8, 0, 0},
      {"countdown at $28", 0, 0x28, 0, 0, 0, 0, 0, 0, 0, 0x27, 0xF8, 0, 0},
      {"countdown at $27", 0, 0x27, 0, 0, 0, 0, 0, 0, 0, 0x26, 0xF0, 0, 0},
      {"finish with $03FB = 2", 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0x00, 1, 0},
      {"finish with $03FB = 0", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 1},
      {"finish, $0746 kept", 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0x00, 0, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x03FA) = c.fa;
    ram(0x03CF) = c.cf;
    ram(0x0754) = c.e754;
    ram(0x03FB) = c.fb;
    ram(0x0746) = c.e746;
    ram(0x03CE) = 0x55;
    ram(0x02FD) = (uint8_t)c.sum_lo;
    ram(0x02FE) = 0x99;  // cleared first: the addend is the byte alone
    set16(0x03CC, 0x1224);
    ram(0x0219) = (uint8_t)c.limit;
    ram(0x0078) = (uint8_t)(c.limit >> 8);
    g_cpu.PB = 0x05;
    returned(call(bank_05_CBE5_M1X1, 3), c.name);
    Ram model = at_call();
    callee_model::sequence_step(model);
    ram_is(model, c.name);
    EXPECT_EQ(g_cpu.A & 0xFF, c.a) << c.name;
    EXPECT_EQ(g_cpu.flag_z, c.a == 0) << c.name;
    EXPECT_EQ(g_cpu.flag_m, 1) << c.name;
    EXPECT_EQ(ram(0x03FA), c.fa_after) << c.name;
    EXPECT_EQ(ram(0x03CF), c.cf_after) << c.name;
    EXPECT_EQ(ram(0x03CE), c.ce_after) << c.name;
    EXPECT_EQ(ram(0x03FB), c.fb_after) << c.name;
    EXPECT_EQ(ram(0x0746), c.e746_after) << c.name;
    if (c.fa) {
      EXPECT_EQ(ram(0x02FE), 0) << c.name;
    }
    const bool finished = !c.fa && !c.cf;
    EXPECT_EQ(ram(0x1200), (uint8_t)(at_call()[0x1200] + (finished ? 1 : 0)))
        << c.name << ": the palette row darkened";
    EXPECT_EQ(ram(0x0723), finished ? 1 : at_call()[0x0723]) << c.name;
  }
}

TEST_F(Cells, PaletteRowOneStepDarker) {
  const uint16_t colours[16] = {0x7FFF, 0x0401, 0x0000, 0x0021, 0x7C00, 0x03E0, 0x001F, 0x1234};
  for (int k = 0; k < 16; k++) set16(0x11E0 + 2 * k, colours[k]);
  set16(0x11DE, 0x7FFF);
  ram(0x1200) = 0xFF;
  g_cpu.Y = 0x42;
  returned(call(bank_05_CC6C_M1X1));
  Ram model = at_call();
  callee_model::darken(model);
  ram_is(model);
  const uint16_t want[8] = {0x7BDE, 0x0000, 0x0000, 0x0000, 0x7800, 0x03C0, 0x001E, 0x0E13};
  for (int k = 0; k < 8; k++) EXPECT_EQ(ram16(0x11E0 + 2 * k), want[k]) << k;
  EXPECT_EQ(ram16(0x11DE), 0x7FFF);
  EXPECT_EQ(ram(0x1200), 0x00);
  EXPECT_EQ(g_cpu.X, 0x20);
  EXPECT_EQ(g_cpu.Y, 0x42);
  EXPECT_EQ(g_cpu.flag_m, 1);
  // Each field by one of its bits alone, and bit 15, which is in none.
  const uint16_t one_bit[8] = {0x0800, 0x8000, 0x0040, 0x0080, 0x0008, 0x0010, 0x0020, 0x0400};
  const uint16_t darker[8] = {0x0400, 0x8000, 0x0020, 0x0060, 0x0007, 0x000F, 0x0000, 0x0000};
  for (int k = 0; k < 16; k++) set16(0x11E0 + 2 * k, k < 8 ? one_bit[k] : 0);
  ram(0x1200) = 0xFF;
  returned(call(bank_05_CC6C_M1X1));
  model = at_call();
  callee_model::darken(model);
  ram_is(model, "one bit each");
  for (int k = 0; k < 8; k++) EXPECT_EQ(ram16(0x11E0 + 2 * k), darker[k]) << std::hex << one_bit[k];
}

}  // namespace
