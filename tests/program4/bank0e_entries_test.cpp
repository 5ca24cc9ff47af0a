// The entries of program 4's routines of $0D:F800-$0D:FFFF and bank $0E,
// from their catalogue: one dispatch row each, the entry state's slot the
// only one filled (none for the interpreter-only rows), every variant
// entry past the deadline yielding at its own address in the current
// program bank under its own name with nothing changed, and the aliases
// that pick the variant by the m and x flags or hand the routine to the
// interpreter, stopping the process when a yield reaches them.
#include <cstdio>
#include <cstring>

#include "bank0f800_fixture.h"

uint32_t fn_0D_F832(CpuState* cpu);
uint32_t fn_0E_8633(CpuState* cpu);
uint32_t bank_0E_82EE(CpuState* cpu);
uint32_t fn_0E_8000(CpuState* cpu);
uint32_t fn_0D_F802(CpuState* cpu);
uint32_t fn_0D_F85F(CpuState* cpu);
uint32_t fn_0D_F883(CpuState* cpu);
uint32_t fn_0D_FB6E(CpuState* cpu);
uint32_t fn_0E_8D2E(CpuState* cpu);
uint32_t fn_0E_8D51(CpuState* cpu);
uint32_t fn_0E_8F43(CpuState* cpu);
uint32_t fn_0E_90CB(CpuState* cpu);
uint32_t fn_0E_9147(CpuState* cpu);
uint32_t fn_0E_8000_M1X1(CpuState* cpu);

namespace {

// The catalogue: address, prefix, entry state (null: interpreter only).
struct Row {
  uint32_t addr;
  const char* prefix;
  const char* state;
};
constexpr Row kCatalogue[] = {
    {0x0DF802, "fn", nullptr},  {0x0DF832, "fn", "M1X1"},   {0x0DF85F, "fn", nullptr},  {0x0DF883, "fn", nullptr},
    {0x0DF920, "fn", "M1X1"},   {0x0DF999, "fn", "M1X1"},   {0x0DFA84, "bank", "M1X1"}, {0x0DFB4C, "bank", "M1X1"},
    {0x0DFB6E, "fn", nullptr},  {0x0DFB94, "fn", "M1X1"},   {0x0DFBB7, "fn", "M1X1"},   {0x0DFBB8, "fn", "M1X1"},
    {0x0DFC29, "fn", "M1X1"},   {0x0DFC57, "fn", "M1X1"},   {0x0DFC76, "bank", "M1X1"}, {0x0DFC96, "fn", "M1X1"},
    {0x0DFCAF, "fn", "M1X1"},   {0x0DFCCC, "fn", "M1X1"},   {0x0DFD28, "fn", "M1X1"},   {0x0DFD29, "fn", "M1X1"},
    {0x0DFD30, "bank", "M1X1"}, {0x0DFD39, "bank", "M1X1"}, {0x0DFD40, "fn", "M1X1"},   {0x0DFD46, "bank", "M1X1"},
    {0x0DFD4F, "fn", "M1X1"},   {0x0DFD56, "bank", "M1X1"}, {0x0DFD62, "fn", "M1X1"},   {0x0DFD6E, "fn", "M1X1"},
    {0x0DFD84, "fn", "M1X1"},   {0x0DFDB2, "fn", "M1X1"},   {0x0DFDB9, "bank", "M1X1"}, {0x0DFDC3, "bank", "M1X1"},
    {0x0DFDCD, "bank", "M1X1"}, {0x0DFDDA, "bank", "M1X1"}, {0x0DFDE1, "fn", "M1X1"},   {0x0DFDE7, "bank", "M1X1"},
    {0x0DFE15, "fn", "M1X1"},   {0x0DFE34, "fn", "M1X1"},   {0x0DFE78, "fn", "M1X1"},   {0x0DFEAD, "fn", "M1X1"},
    {0x0DFEC2, "fn", "M1X1"},   {0x0DFEFB, "fn", "M1X1"},   {0x0DFF51, "fn", "M1X1"},   {0x0DFF78, "fn", "M1X1"},
    {0x0DFFCA, "fn", "M1X1"},   {0x0E8000, "fn", "M1X1"},   {0x0E82EE, "bank", "M1X0"}, {0x0E834E, "fn", "M1X1"},
    {0x0E85D8, "fn", "M1X1"},   {0x0E85DD, "fn", "M1X1"},   {0x0E8601, "fn", "M1X1"},   {0x0E8616, "fn", "M1X1"},
    {0x0E8633, "fn", "M0X0"},   {0x0E86B7, "bank", "M1X1"}, {0x0E8706, "fn", "M1X1"},   {0x0E8714, "fn", "M1X1"},
    {0x0E877D, "bank", "M1X1"}, {0x0E87FF, "fn", "M0X0"},   {0x0E884F, "fn", "M0X0"},   {0x0E88A2, "fn", "M0X0"},
    {0x0E88C0, "fn", "M1X0"},   {0x0E8A4A, "fn", "M1X1"},   {0x0E8D11, "fn", "M1X1"},   {0x0E8D2E, "fn", nullptr},
    {0x0E8D51, "fn", nullptr},  {0x0E8F35, "fn", "M1X1"},   {0x0E8F43, "fn", nullptr},  {0x0E905C, "fn", "M0X0"},
    {0x0E90CB, "fn", nullptr},  {0x0E9147, "fn", nullptr},  {0x0E91C1, "fn", "M1X1"},   {0x0E91F8, "fn", "M1X1"},
    {0x0E92BA, "fn", "M0X0"},   {0x0E92D8, "fn", "M1X1"},   {0x0E930F, "fn", "M0X0"},   {0x0E9327, "fn", "M1X1"},
    {0x0E932E, "fn", "M1X1"},   {0x0E98B8, "fn", "M1X1"},   {0x0E98C3, "fn", "M1X1"},   {0x0E98F2, "fn", "M0X0"},
    {0x0E9934, "fn", "M0X0"},   {0x0E9970, "fn", "M1X1"},   {0x0E99BA, "fn", "M1X1"},   {0x0E99E0, "fn", "M1X1"},
    {0x0E9A06, "fn", "M1X1"},   {0x0E9A58, "fn", "M0X0"},   {0x0EC34C, "fn", "M1X1"},   {0x0EC374, "fn", "M1X1"},
    {0x0EC396, "fn", "M1X1"},   {0x0EC3BD, "fn", "M1X1"},   {0x0EC3E0, "fn", "M1X1"},   {0x0EC47E, "fn", "M1X1"},
};

int slot_of(const char* state) { return (state[1] - '0') << 1 | (state[3] - '0'); }

std::string name_of(const Row& r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s_%02X_%04X_%s", r.prefix, r.addr >> 16, r.addr & 0xFFFF, r.state);
  return buf;
}

const DispatchEntry* row_of(uint32_t a24) {
  for (uint32_t r = 0; r < g_dispatch_table_count; r++)
    if (g_dispatch_table[r].addr == a24) return &g_dispatch_table[r];
  return nullptr;
}

class WindowEntries : public Window0f800 {
 protected:
  // The interpreter-only routines and $0D:F832 / $0E:8633 count their
  // interpreted runs in $1F00 and return (the aliases' tests only).
  void SetUp() override {
    boot_own([](Bank0dImage& img) {
      for (uint32_t a : {0x0DF802, 0x0DF85F, 0x0DF883, 0x0DFB6E, 0x0E8D2E, 0x0E8D51, 0x0E8F43, 0x0E90CB, 0x0E9147,
                         0x0DF832, 0x0E8633})
        img.put(a, {0xEE, 0x00, 0x1F, 0x60});
    });
    saved_ = g_trovik_stack[0];
  }
  void TearDown() override {
    g_trovik_stack[0] = saved_;
    Window0f800::TearDown();
  }
  const char* saved_ = nullptr;
};

// Each row once, in ascending order, with its one slot (or none) and no
// inline-argument bytes; the window holds no other rows.
TEST_F(WindowEntries, DispatchRows) {
  uint32_t rows = 0;
  for (uint32_t r = 0; r < g_dispatch_table_count; r++)
    rows += g_dispatch_table[r].addr >= 0x0DF800 && g_dispatch_table[r].addr <= 0x0EFFFF;
  EXPECT_EQ(rows, 92u);
  uint32_t last = 0;
  for (const Row& c : kCatalogue) {
    EXPECT_GT(c.addr, last);
    last = c.addr;
    const DispatchEntry* e = row_of(c.addr);
    ASSERT_NE(e, nullptr) << std::hex << c.addr;
    for (int s = 0; s < 4; s++) {
      const bool filled = c.state && s == slot_of(c.state);
      EXPECT_EQ(e->fn[s] != nullptr, filled) << std::hex << c.addr << " slot " << s;
    }
    EXPECT_EQ(e->inline_arg_bytes, 0) << std::hex << c.addr;
  }
  // The description's two look-ups.
  const DispatchEntry* io = row_of(0x0E8D2E);
  ASSERT_NE(io, nullptr);
  for (int s = 0; s < 4; s++) EXPECT_EQ(io->fn[s], nullptr) << s;
  const DispatchEntry* m0 = row_of(0x0E8633);
  ASSERT_NE(m0, nullptr);
  EXPECT_NE(m0->fn[0], nullptr);
  for (int s = 1; s < 4; s++) EXPECT_EQ(m0->fn[s], nullptr) << s;
}

// Every variant entry past the deadline: its name pushed and popped, the
// yield code at PB:address, no register, flag or cell changed.
TEST_F(WindowEntries, EveryVariantYieldsAtEntry) {
  int n = 0;
  for (const Row& c : kCatalogue) {
    if (!c.state) continue;
    n++;
    for (uint8_t pb : {(uint8_t)(c.addr >> 16), (uint8_t)((c.addr >> 16) | 0x80)}) {
      reset();
      const int slot = slot_of(c.state);
      g_cpu.flag_m = slot >> 1;
      g_cpu.flag_x = slot & 1;
      g_cpu.PB = pb;
      g_cpu.A = 0x1357;
      g_cpu.X = 0x24;
      g_cpu.Y = 0x68;
      frame();
      deadline_passed();
      const CpuState before = g_cpu;
      const Ram ram0 = ram_now();
      g_trovik_stack[0] = nullptr;
      const uint32_t r = row_of(c.addr)->fn[slot](&g_cpu);
      const std::string what = name_of(c);
      EXPECT_EQ(r, 0x40000000u) << what;
      EXPECT_EQ(g_br.unwind_pc24, (uint32_t)pb << 16 | (c.addr & 0xFFFF)) << what;
      ASSERT_NE(g_trovik_stack[0], nullptr) << what;
      EXPECT_STREQ(g_trovik_stack[0], what.c_str());
      EXPECT_EQ(g_trovik_stack_top, 0) << what;
      EXPECT_EQ(g_cpu.A, before.A) << what;
      EXPECT_EQ(g_cpu.X, before.X) << what;
      EXPECT_EQ(g_cpu.Y, before.Y) << what;
      EXPECT_EQ(g_cpu.S, before.S) << what;
      EXPECT_EQ(g_cpu.DB, before.DB) << what;
      EXPECT_EQ(g_cpu.cycles, before.cycles) << what;
      ram_is(ram0, what);
      no_deadline();
    }
  }
  EXPECT_EQ(n, 83);
}

// The aliases: the variant for its own m and x only, the interpreter at
// the home address for the others; the interpreter-only aliases the same
// for all four.
TEST_F(WindowEntries, AliasesByTheFlags) {
  struct Case {
    TrovikEntryFn alias;
    uint8_t kind, m, x;
    const char* variant;  // null: the guest code ran on the interpreter
  } cases[] = {
      {fn_0D_F832, 2, 1, 1, "fn_0D_F832_M1X1"}, {fn_0D_F832, 2, 0, 1, nullptr}, {fn_0D_F832, 2, 1, 0, nullptr},
      {fn_0D_F832, 2, 0, 0, nullptr},           {fn_0E_8633, 2, 0, 0, "fn_0E_8633_M0X0"},
      {fn_0E_8633, 2, 1, 0, nullptr},           {fn_0E_8633, 2, 0, 1, nullptr},
      {fn_0E_8633, 2, 1, 1, nullptr},           {bank_0E_82EE, 3, 1, 0, "bank_0E_82EE_M1X0"},
      {bank_0E_82EE, 3, 1, 1, nullptr},
  };
  for (const Case& c : cases) {
    reset();
    frame_kind = c.kind;
    g_cpu.PB = c.alias == fn_0D_F832 ? 0x0D : 0x0E;
    g_cpu.flag_m = c.m;
    g_cpu.flag_x = c.x;
    cpu_mirrors_to_p(&g_cpu);
    // $0E:8633's one row pass (for its variant): rows left 1, the record
    // at the queue's start, map offset 0.
    ram(0xF7) = 0x01;
    ram(0xF8) = ram(0x00) = ram(0x01) = 0x00;
    g_cpu.X = 0;
    g_trovik_stack[0] = nullptr;
    returned(call(c.alias), c.variant ? c.variant : "interpreted");
    frame_kind = 2;
    if (c.variant) {
      ASSERT_NE(g_trovik_stack[0], nullptr) << c.variant;
      EXPECT_STREQ(g_trovik_stack[0], c.variant);
    } else {
      const char* top = g_trovik_stack[0];
      EXPECT_TRUE(top == nullptr || std::strncmp(top, "interp", 6) == 0) << top;
    }
    // The stand-ins count the interpreted runs of $F832 and $8633.
    if (c.alias != bank_0E_82EE) {
      EXPECT_EQ(ram(0x1F00), c.variant ? 0 : 1) << (int)c.m << (int)c.x;
    } else {
      EXPECT_EQ(ram(0x0EC9), 1) << "the work block reset ran either way";
    }
  }
  const TrovikEntryFn only[] = {fn_0D_F802, fn_0D_F85F, fn_0D_F883, fn_0D_FB6E, fn_0E_8D2E,
                                fn_0E_8D51, fn_0E_8F43, fn_0E_90CB, fn_0E_9147};
  for (TrovikEntryFn fn : only)
    for (int st = 0; st < 4; st++) {
      reset();
      g_cpu.flag_m = st >> 1;
      g_cpu.flag_x = st & 1;
      cpu_mirrors_to_p(&g_cpu);
      g_trovik_stack[0] = nullptr;
      returned(call(fn), "interpreter only");
      EXPECT_EQ(ram(0x1F00), 1) << st;
      const char* top = g_trovik_stack[0];
      EXPECT_TRUE(top == nullptr || std::strncmp(top, "interp", 6) == 0) << top;
    }
}

using WindowEntriesDeathTest = WindowEntries;

// A yield meets the alias $0E:8000: its message with the yield code as a
// signed number and its own name, then the process stops.
TEST_F(WindowEntriesDeathTest, AliasMeetingAYieldStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        frame_kind = 3;
        g_cpu.PB = 0x0E;
        frame();
        deadline_passed();
        fn_0E_8000(&g_cpu);
      },
      "non-local-return SKIP_1073741824 leaked past void alias fn_0E_8000\n");
}

}  // namespace
