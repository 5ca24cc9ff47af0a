// Bank $0F's VRAM transfer requests and the channel-0 transfer, from the
// routines' descriptions: the two fixed requests, the deferred request by
// the counter's step, the numbered transfer on the machine (parameter
// block, register writes in their order, VRAM after it), the
// transfer-and-dispatch step with its hand-over and its two handlers.
// Each run is compared, work RAM whole, with a model of the routine's
// steps.
#include "bank0f_fixture.h"
#include "bank0f_requests_model.h"
#include "snes/video/ppu.h"

uint32_t bank_0F_D9BB_M1X1(CpuState* cpu);
uint32_t bank_0F_D9DA_M1X1(CpuState* cpu);
uint32_t fn_0F_EFAF_M1X1(CpuState* cpu);
uint32_t fn_0F_F027_M0X0(CpuState* cpu);
uint32_t fn_0F_F027_M1X1(CpuState* cpu);
uint32_t fn_0F_F0AC_M1X1(CpuState* cpu);
uint32_t fn_0F_F0E0_M1X1(CpuState* cpu);
uint32_t fn_0F_F1AF_M1X1(CpuState* cpu);
uint32_t fn_0F_F1D1_M1X1(CpuState* cpu);

namespace {

struct Block {
  uint8_t bank;
  uint16_t source, vram, count;
};

uint8_t source_byte(uint32_t a) { return (uint8_t)(a * 7 + (a >> 8)); }

class Transfers : public Bank0f {
 protected:
  void SetUp() override {
    Bank0f::SetUp();
    for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
  }
  // Entry n of the four transfer tables as the image holds them.
  Block entry(uint8_t n) const {
    const uint32_t x = (uint8_t)(n << 1);
    auto word = [&](uint32_t t) { return (uint16_t)(rom(t + x) | rom(t + x + 1) << 8); };
    return {rom(0x0FF0E7 + x), word(0x0FF119), word(0x0FF14B), word(0x0FF17D)};
  }
  // $F1AF's steps in work RAM ($F1D1 writes none).
  void numbered(uint8_t n) const {
    const Block b = entry(n);
    bank0f_requests::block(b.bank, b.source, b.count, b.vram);
  }
  // $F027's steps; the harness's code at $F04E only pulls and returns.
  void dispatch() const {
    if (dp(0x99) == 1) {
      ram(0x02F8) = 1;
      dp(0x99) = rom(0x0FF025 + ram(0x0753));
    }
    numbered(dp(0x99));
    const uint8_t x = (uint8_t)(dp(0x99) << 1);
    dp(0x00) = rom(0x0FF051 + x);
    dp(0x01) = rom(0x0FF052 + x);
  }
  // $F0AC's and $F0E0's steps with transfer n, then the shared tail.
  void handler(uint8_t n) const {
    numbered(n);
    dp(0x99) = 0;
    ram(0x028D) = 0;
    ram(0x028C) = 1;
  }
  static void expect_block(const Block& b, const std::string& what) {
    EXPECT_EQ(ram16(0x0285), b.source) << what;
    EXPECT_EQ(ram(0x0287), b.bank) << what;
    EXPECT_EQ(ram16(0x0288), b.count) << what;
    EXPECT_EQ(ram16(0x028A), b.vram) << what;
  }
  static Writes transfer_writes(const Block& b) {
    return {{0x2115, 0x80},
            {0x2116, (uint8_t)b.vram},
            {0x2117, (uint8_t)(b.vram >> 8)},
            {0x4300, 0x01},
            {0x4301, 0x18},
            {0x4302, (uint8_t)b.source},
            {0x4303, (uint8_t)(b.source >> 8)},
            {0x4304, b.bank},
            {0x4305, (uint8_t)b.count},
            {0x4306, (uint8_t)(b.count >> 8)},
            {0x420B, 0x01}};
  }
  // The words the transfer left from its source (work RAM, or the image
  // for a source in bank $0F), and the next word untouched.
  void expect_vram(const Block& b) const {
    auto at = [&](uint16_t a) { return b.bank == 0x0F ? rom(0x0F0000 | a) : source_byte(a); };
    for (uint32_t w = 0; w < b.count / 2u; w++)
      EXPECT_EQ(g_ppu->vram[(b.vram + w) & 0x7FFF], at((uint16_t)(b.source + 2 * w)) | at((uint16_t)(b.source + 2 * w + 1)) << 8)
          << std::hex << b.vram << " +" << w;
    EXPECT_EQ(g_ppu->vram[(b.vram + b.count / 2) & 0x7FFF], 0xABCD);
  }
};

TEST_F(Transfers, FixedRequestsCountedInTheChunkCounter) {
  struct Case {
    TrovikEntryFn fn;
    uint8_t chunks;
    Block want;
  } cases[] = {
      {bank_0F_D9BB_M1X1, 0x00, {0x38, 0xB000, 0x7C00, 0x0800}},
      {bank_0F_D9BB_M1X1, 0xFF, {0x38, 0xB000, 0x7C00, 0x0800}},
      {bank_0F_D9DA_M1X1, 0x02, {0x07, 0xB800, 0x7C00, 0x0800}},
      {bank_0F_D9DA_M1X1, 0xFF, {0x07, 0xB800, 0x7C00, 0x0800}},
  };
  for (const Case& c : cases) {
    enter();
    frame_kind = 2;
    g_cpu.DB = 0x00;
    ram(0x0B76) = c.chunks;
    ram(0x028C) = 0x5C;
    ram(0x028D) = 0x5D;
    log_io();
    const std::vector<uint8_t> before = ram_now();
    is_after(c.fn, [&c] { bank0f_requests::fixed(c.want.bank, c.want.source); }, "fixed");
    expect_block(c.want, "fixed");
    EXPECT_EQ(ram(0x0B76), (uint8_t)(c.chunks + 1));
    EXPECT_TRUE(changed_outside(before, {{0x0285, 0x028B}, {0x0B76, 0x0B76}}).empty());
    EXPECT_TRUE(io_writes().empty());
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

TEST_F(Transfers, DeferredRequestByTheCountersStep) {
  struct Case {
    uint8_t counter;
    bool requested;
    Block want;
    uint8_t hi = 0xEE;  // $0286
  } cases[] = {
      {0x00, true, {0x10, 0xC000, 0x1C00, 0x0600}}, {0x38, true, {0x10, 0xF800, 0x1C00, 0x0600}},
      {0x18, true, {0x10, 0xD800, 0x1C00, 0x0600}}, {0x04, true, {0x0C, 0xFB40, 0x5160, 0x0040}},
      {0x3C, true, {0x0C, 0xFB00, 0x5160, 0x0040}}, {0xFC, true, {0x0C, 0xFB00, 0x5160, 0x0040}},
      {0x2C, true, {0x0C, 0xFC80, 0x5160, 0x0040}}, {0x01, false, {}},
      {0x07, false, {}},                            {0x2B, false, {}},
      // Counters whose only bit a mask keeps or drops is the one that
      // decides: bit 1 and bit 6 alone; after the 4, bit 7 alone and bits
      // 0 and 1 alone.
      {0x02, false, {}}, {0x40, true, {0x10, 0xC000, 0x1C00, 0x0600}},
      {0x7C, true, {0x0C, 0xFB00, 0x5160, 0x0040}}, {0xFD, false, {}}, {0xFE, false, {}},
      // The source's high byte, read with the word: none of its bits.
      {0x04, true, {0x0C, 0xFB40, 0x5160, 0x0040}, 0x11},
  };
  for (const Case& c : cases) {
    enter();
    g_cpu.DB = 0x00;
    g_cpu.D = 0x0200;
    dp(0x09) = c.counter;
    dp(0x04) = 0x77;
    for (uint16_t a = 0x0285; a <= 0x028D; a++) ram(a) = 0xEE;
    ram(0x0286) = c.hi;
    g_cpu.X = 0x42;
    log_io();
    const std::vector<uint8_t> before = ram_now();
    is_after(fn_0F_EFAF_M1X1, bank0f_requests::deferred, "$EFAF");
    EXPECT_TRUE(io_writes().empty());
    EXPECT_EQ(ram(0x028D), c.requested ? 1 : 0) << std::hex << (int)c.counter;
    EXPECT_EQ(ram(0x028C), 0xEE);
    const bool eighth = (c.counter & 7) == 0;
    EXPECT_EQ(dp(0x04), eighth ? (c.counter >> 3) & 7 : 0x77);
    if (c.requested) {
      expect_block(c.want, "deferred");
    } else {
      // Only the low byte of the source, with the counter plus 4.
      EXPECT_EQ(ram(0x0285), (uint8_t)(c.counter + 4));
      EXPECT_TRUE(changed_outside(before, {{0x0285, 0x0285}, {0x028D, 0x028D}}).empty());
    }
    EXPECT_EQ(g_cpu.X, 0x42);
  }
}

// The numbered transfer on the machine: the block from the tables, the
// channel-0 registers in their order and the VRAM after it; the number's
// bit 7 leaves the doubled index.
TEST_F(Transfers, NumberedTransferOnChannelZero) {
  for (uint8_t n : {0x00, 0x01, 0x0C, 0x18, 0x80, 0x98}) {
    SetUp();
    frame_kind = 2;
    for (uint32_t a = 0; a < 0x20000; a++) g_ram[a] = source_byte(a);
    const Block b = entry(n);
    ASSERT_TRUE(b.bank == 0x0F || b.bank == 0x7E);
    log_io();
    g_cpu.A = n;
    is_after(fn_0F_F1AF_M1X1, [&, this] { numbered(n); }, "$F1AF");
    expect_block(b, "numbered");
    EXPECT_EQ(io_writes(), transfer_writes(b)) << (int)n;
    expect_vram(b);
    EXPECT_EQ(g_cpu.X, 0x01);
    EXPECT_EQ(g_cpu.A & 0xFF, b.count & 0xFF);
    EXPECT_EQ(g_cpu.flag_c, n >> 7);
  }
}

// $0F:F1D1 alone runs the block as it stands: a count of 0 goes to the DMA
// unit unchanged; X ends 1.
TEST_F(Transfers, ImmediateTransferOfTheBlockAsItStands) {
  frame_kind = 2;
  for (uint32_t a = 0; a < 0x20000; a++) g_ram[a] = source_byte(a);
  const Block b = {0x7E, 0x3456, 0x2345, 0x0040};
  set16(0x0285, b.source);
  ram(0x0287) = b.bank;
  set16(0x0288, b.count);
  set16(0x028A, b.vram);
  log_io();
  const Ram before = ram_now();
  returned(call(fn_0F_F1D1_M1X1));
  ram_is(before, "$F1D1 writes no cell");
  EXPECT_EQ(io_writes(), transfer_writes(b));
  expect_vram(b);
  EXPECT_EQ(g_cpu.X, 0x01);
  EXPECT_EQ(g_cpu.flag_m, 1);
}

// The transfer-and-dispatch step: number 1 replaced by the table byte at
// $0F:F025 + [$0753], the handler word by the replaced number, data bank
// $0F pushed over the caller's; the image's code at $F04E (here the
// harness's PLB and RTL) runs on the interpreter. Entered in M0X0 with
// 16-bit X and Y, the first SEP leaves their high bytes 0.
TEST_F(Transfers, DispatchStepRunsTheNumberAndHandsOver) {
  struct Case {
    uint8_t number, selector;
    bool m0x0;
  } cases[] = {{0x00, 0, false}, {0x01, 0, false}, {0x01, 1, true}, {0x07, 1, true}, {0x18, 0, false}, {0x81, 0, false}};
  for (const Case& c : cases) {
    SetUp();
    g_cpu.DB = 0x7E;
    dp(0x99) = c.number;
    ram(0x0753) = c.selector;
    if (c.m0x0) {
      g_cpu.flag_m = g_cpu.flag_x = 0;
      g_cpu.X = 0x1234;
      g_cpu.Y = 0x5678;
      cpu_mirrors_to_p(&g_cpu);
    }
    const uint8_t n = c.number == 1 ? rom(0x0FF025 + c.selector) : c.number;
    const uint8_t x = (uint8_t)(n << 1);
    const uint8_t f8 = ram(0x02F8);
    const Ram want = built([this] { dispatch(); });
    log_io();
    returned(call(c.m0x0 ? fn_0F_F027_M0X0 : fn_0F_F027_M1X1));
    ram_is(want, "$F027");
    EXPECT_EQ(dp(0x99), n);
    EXPECT_EQ(ram(0x02F8), c.number == 1 ? 1 : f8);
    EXPECT_EQ(dp(0x00), rom(0x0FF051 + x)) << (int)c.number;
    EXPECT_EQ(dp(0x01), rom(0x0FF052 + x));
    expect_block(entry(n), "dispatch");
    EXPECT_EQ(io_writes(), transfer_writes(entry(n)));
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.Y >> 8, 0);
    EXPECT_EQ(g_cpu.DB, 0x7E) << "the harness's code at $F04E pulls the pushed bank";
  }
}

// The two handlers, entered with $0F:F027's data bank byte above its long
// return: transfer $12 for the areas $13, $19 and $2F, $17 otherwise, $15
// for the other; then the shared tail.
TEST_F(Transfers, HandlersRunTheirTransferThenTheSharedTail) {
  struct Case {
    TrovikEntryFn fn;
    uint8_t area, number;
  } cases[] = {{fn_0F_F0AC_M1X1, 0x13, 0x12}, {fn_0F_F0AC_M1X1, 0x19, 0x12}, {fn_0F_F0AC_M1X1, 0x2F, 0x12},
               {fn_0F_F0AC_M1X1, 0x14, 0x17}, {fn_0F_F0AC_M1X1, 0x00, 0x17}, {fn_0F_F0E0_M1X1, 0x13, 0x15}};
  for (const Case& c : cases) {
    SetUp();
    dp(0xDB) = c.area;
    dp(0x99) = 0x33;
    ram(0x028D) = 0x01;
    const Ram want = built([&, this] { handler(c.number); });
    pushed_frame({0x00});  // the caller's data bank
    log_io();
    returned(c.fn(&g_cpu));
    ram_is(want, "handler");
    expect_block(entry(c.number), "handler");
    EXPECT_EQ(io_writes(), transfer_writes(entry(c.number))) << (int)c.area;
    EXPECT_EQ(dp(0x99), 0);
    EXPECT_EQ(ram(0x028D), 0);
    EXPECT_EQ(ram(0x028C), 1);
    EXPECT_EQ(g_cpu.A & 0xFF, 1);
    EXPECT_EQ(g_cpu.DB, 0x00);
  }
}

}  // namespace
