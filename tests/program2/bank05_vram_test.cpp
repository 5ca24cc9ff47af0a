// Bank $05's VRAM uploads on the machine: the numbered upload from the four
// transfer tables through DMA channel 0 (record, register writes in their
// order, the VRAM after the transfer), and the per-frame queued transfer's
// record by the counter's phase.
#include "program2_fixture.h"

uint32_t fn_05_E82A_M1X1(CpuState* cpu);
uint32_t fn_05_E84C_M1X1(CpuState* cpu);
uint32_t fn_05_E634_M1X1(CpuState* cpu);
uint32_t fn_05_E6B1_M0X0(CpuState* cpu);
uint32_t fn_05_E6B1_M1X1(CpuState* cpu);
uint32_t fn_05_E727_M1X1(CpuState* cpu);
uint32_t fn_05_E6B1(CpuState* cpu);

namespace {

// Element i of the four tables (stand-ins): source in work RAM, the bank
// byte's high half never read.
struct Element {
  uint8_t bank;
  uint16_t source, vram, count;
};
Element element(int i) {
  return {0x7E, (uint16_t)(0x2000 + 0x0140 * i), (uint16_t)(0x3000 + 0x0100 * i), (uint16_t)(0x0020 + 2 * i)};
}
// Index $FE, reached by entry number $7F past all four tables.
const Element kPast = {0x7F, 0x4321, 0x0777, 0x0010};

uint16_t handler(int n) { return (uint16_t)(0x9000 + 0x11 * n); }

// Work RAM as the transfers' source: the fixture's pattern (never zero,
// neighbours differ), so a word copied from the wrong place shows.
uint8_t source_byte(uint32_t a) { return guest_ram_pattern_byte(a); }

// $05:E82A's record of an element: source, bank, count and VRAM address.
void record(std::vector<uint8_t>& m, const Element& e) {
  m[0x0285] = (uint8_t)e.source;
  m[0x0286] = (uint8_t)(e.source >> 8);
  m[0x0287] = e.bank;
  m[0x0288] = (uint8_t)e.count;
  m[0x0289] = (uint8_t)(e.count >> 8);
  m[0x028A] = (uint8_t)e.vram;
  m[0x028B] = (uint8_t)(e.vram >> 8);
}

class VramUploads : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      for (int i = 0; i < 25; i++) {
        const Element e = element(i);
        img.put(0x05E762 + 2 * i, {e.bank, 0xC3});
        img.word(0x05E794 + 2 * i, e.source);
        img.word(0x05E7C6 + 2 * i, e.vram);
        img.word(0x05E7F8 + 2 * i, e.count);
      }
      img.put(0x05E762 + 0xFE, {kPast.bank});
      img.word(0x05E794 + 0xFE, kPast.source);
      img.word(0x05E7C6 + 0xFE, kPast.vram);
      img.word(0x05E7F8 + 0xFE, kPast.count);
      // The request loads: the replacements of request 1, the code at
      // $E6D8 (here: the data bank back and the return) and the handlers.
      img.put(0x05E6AF, {0x03, 0x05});
      img.put(0x05E6D8, {0xAB, 0x6B});
      // The guest code at $E6B1 for the entry states without a variant
      // (the alias hands those to the interpreter): INC $1F8C, RTL.
      img.put(0x05E6B1, {0xEE, 0x8C, 0x1F, 0x6B});
      for (int n = 0; n < 32; n++) img.word(0x05E6DB + 2 * n, handler(n));
    });
    for (uint32_t a = 0; a < 0x20000; a++) g_ram[a] = source_byte(a);
    for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
    registers_hold_other_values();
    IoWriteLog::start();
  }
  void TearDown() override {
    IoWriteLog::stop();
    Prog2::TearDown();
  }
  static Writes upload_writes(const Element& e) {
    return {{0x2115, 0x80},
            {0x2116, (uint8_t)e.vram},
            {0x2117, (uint8_t)(e.vram >> 8)},
            {0x4300, 0x01},
            {0x4301, 0x18},
            {0x4302, (uint8_t)e.source},
            {0x4303, (uint8_t)(e.source >> 8)},
            {0x4304, e.bank},
            {0x4305, (uint8_t)e.count},
            {0x4306, (uint8_t)(e.count >> 8)},
            {0x420B, 0x01}};
  }
  static void expect_record(const Element& e, const char* what) {
    EXPECT_EQ(ram16(0x0285), e.source) << what;
    EXPECT_EQ(ram(0x0287), e.bank) << what;
    EXPECT_EQ(ram16(0x0288), e.count) << what;
    EXPECT_EQ(ram16(0x028A), e.vram) << what;
  }
  // The words the transfer left from the element's source, and the word
  // after them untouched.
  static void expect_vram(const Element& e) {
    const uint32_t src = (uint32_t)(e.bank - 0x7E) << 16 | e.source;
    for (uint32_t w = 0; w < e.count / 2u; w++)
      EXPECT_EQ(g_ppu->vram[(e.vram + w) & 0x7FFF], source_byte(src + 2 * w) | source_byte(src + 2 * w + 1) << 8)
          << std::hex << e.vram << " +" << w;
    EXPECT_EQ(g_ppu->vram[(e.vram + e.count / 2) & 0x7FFF], 0xABCD);
  }
};

TEST_F(VramUploads, NumberedUploadThroughChannelZero) {
  struct Case {
    uint8_t number;
    Element e;
    uint8_t carry;
  } cases[] = {{0, element(0), 0}, {24, element(24), 0}, {0x80, element(0), 1}, {0x7F, kPast, 0}, {7, element(7), 0}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x028C) = 0x5C;
    ram(0x028D) = 0x5D;
    g_cpu.A = c.number;
    g_cpu.PB = g_cpu.DB = 0x05;
    returned(call(fn_05_E82A_M1X1));
    Ram want = at_call();
    record(want, c.e);
    ram_is(want, std::to_string(c.number));
    EXPECT_EQ(IoWriteLog::writes(), upload_writes(c.e)) << (int)c.number;
    expect_vram(c.e);
    EXPECT_EQ(g_cpu.X, 0x01);
    EXPECT_EQ(g_cpu.A, c.e.count);
    EXPECT_EQ(g_cpu.flag_c, c.carry);
    EXPECT_EQ(g_cpu.flag_n, 0);
    EXPECT_EQ(g_cpu.flag_z, 0);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

// Started on its own from a record left by the numbered upload, $05:E84C
// repeats the same transfer; the carry stays as it was.
TEST_F(VramUploads, RecordAloneReproducesTheTransfer) {
  g_cpu.A = 9;
  g_cpu.PB = g_cpu.DB = 0x05;
  returned(call(fn_05_E82A_M1X1));
  for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
  IoWriteLog::writes().clear();
  g_cpu.flag_c = 1;
  returned(call(fn_05_E84C_M1X1));
  ram_is(at_call(), "the record is only read");
  EXPECT_EQ(IoWriteLog::writes(), upload_writes(element(9)));
  expect_vram(element(9));
  EXPECT_EQ(g_cpu.flag_c, 1);
}

// The queued transfer by the counter's phase: the record, the request flag
// and the scratch byte, and no register write.
TEST_F(VramUploads, QueuedTransferByPhase) {
  struct Case {
    uint8_t chunks, counter;
    bool queued;
    uint8_t bank;
    uint16_t source, count, vram;
  } cases[] = {
      {0, 0x00, true, 0x06, 0xC000, 0x0600, 0x1C00},  //
      {0, 0x38, true, 0x06, 0xF800, 0x0600, 0x1C00},  // n = 7
      {0, 0x04, true, 0x0C, 0xFB40, 0x0040, 0x5160},  // A = 8: k = 1
      {0, 0x3C, true, 0x0C, 0xFB00, 0x0040, 0x5160},  // A = $40: k = 0
      {0, 0xFC, true, 0x0C, 0xFB00, 0x0040, 0x5160},  // A wraps to 0
      {0, 0x2C, true, 0x0C, 0xFC80, 0x0040, 0x5160},  // A = $30: k = 6
      {0, 0xC0, true, 0x06, 0xC000, 0x0600, 0x1C00},  // bits 6-7 are no part of n
      {0, 0x7C, true, 0x0C, 0xFB00, 0x0040, 0x5160},  // A = $80: k = 0
      {0, 0x01, false, 0, 0, 0, 0},
      {0, 0x07, false, 0, 0, 0, 0},
      {1, 0x00, false, 0, 0, 0, 0},  // a transfer in chunks: nothing at all
      // The counter plus 4 with one low bit alone is no phase either.
      {0, 0x02, false, 0, 0, 0, 0},
      {0, 0x05, false, 0, 0, 0, 0},
      {0, 0x06, false, 0, 0, 0, 0},
  };
  // The record's old bytes both ways: the byte above the counter sum is
  // read with it and shifted away.
  for (uint8_t old : {0xEE, 0x11}) {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0B76) = c.chunks;
      for (uint16_t a = 0x0285; a <= 0x028D; a++) ram(a) = old;
      g_cpu.D = 0x0200;
      ram(0x0209) = c.counter;
      ram(0x0204) = 0x77;
      g_cpu.PB = 0x05;
      g_cpu.X = 0x42;
      g_cpu.Y = 0x33;
      returned(call(fn_05_E634_M1X1, 3));
      EXPECT_TRUE(IoWriteLog::writes().empty());
      EXPECT_EQ(g_cpu.X, 0x42);
      // The request flag, dp $04 (D = $0200) at phase 0, and either the whole
      // record or its byte $0285 with the counter plus 4.
      Ram want = at_call();
      if (!c.chunks) {
        want[0x028D] = c.queued;
        if ((c.counter & 7) == 0) want[0x0204] = (c.counter >> 3) & 7;
        if (c.queued)
          record(want, {c.bank, c.source, c.vram, c.count});
        else
          want[0x0285] = (uint8_t)(c.counter + 4);
      }
      ram_is(want, std::to_string(c.counter));
      if (c.chunks) continue;
      EXPECT_EQ(ram(0x028D), c.queued ? 1 : 0) << std::hex << (int)c.counter;
      EXPECT_EQ(ram(0x028C), old);
      const bool phase0 = (c.counter & 7) == 0;
      EXPECT_EQ(ram(0x0204), phase0 ? (c.counter >> 3) & 7 : 0x77);
      if (c.queued) {
        EXPECT_EQ(ram16(0x0285), c.source) << std::hex << (int)c.counter;
        EXPECT_EQ(ram(0x0287), c.bank);
        EXPECT_EQ(ram16(0x0288), c.count);
        EXPECT_EQ(ram16(0x028A), c.vram);
        EXPECT_EQ(g_cpu.A & 0xFF, c.count & 0xFF);
        EXPECT_EQ(g_cpu.flag_z, 0);
        if (phase0) {
          EXPECT_EQ(g_cpu.Y, 0xFF);
        }
      } else {
        // Only the byte $0285, with the counter plus 4.
        EXPECT_EQ(ram(0x0285), (uint8_t)(c.counter + 4));
      }
    }
  }
}

// The numbered load: request 1 replaced by [$0753]'s byte, the transfer of
// the (replaced) entry, the handler's address for the code at $E6D8, which
// the interpreter runs; both entry states alike.
TEST_F(VramUploads, RequestLoadThenTheHandlersAddress) {
  struct Case {
    uint8_t request, selector;
    int entry;
    bool replaced;
  } cases[] = {{1, 0, 3, true}, {1, 1, 5, true}, {0, 0, 0, false}, {0x84, 0, 4, false}, {7, 1, 7, false}};
  for (bool wide : {false, true})
    for (const Case& c : cases) {
      SetUp();
      g_cpu.D = 0x0400;
      ram(0x0499) = c.request;
      ram(0x0753) = c.selector;
      ram(0x02F8) = 0x5F;
      g_cpu.PB = 0x05;
      g_cpu.DB = 0x7E;
      if (wide) {
        g_cpu.flag_m = g_cpu.flag_x = 0;
        g_cpu.X = 0xAB12;
        g_cpu.Y = 0xCD34;
        cpu_mirrors_to_p(&g_cpu);
      }
      returned(call(wide ? fn_05_E6B1_M0X0 : fn_05_E6B1_M1X1, 3));
      // The entry's record, the handler's address in dp $00-$01 (D =
      // $0400) and, for request 1, $02F8 and the replaced number; the code
      // at $E6D8 only pulls the data bank.
      Ram want = at_call();
      record(want, element(c.entry));
      want[0x0400] = (uint8_t)handler(c.entry & 0x7F);
      want[0x0401] = (uint8_t)(handler(c.entry & 0x7F) >> 8);
      if (c.replaced) {
        want[0x02F8] = 1;
        want[0x0499] = (uint8_t)c.entry;
      }
      ram_is(want, std::to_string(c.request) + (wide ? " M0X0" : " M1X1"));
      expect_record(element(c.entry), "E6B1");
      expect_vram(element(c.entry));
      EXPECT_EQ(ram(0x02F8), c.replaced ? 1 : 0x5F);
      EXPECT_EQ(ram(0x0499), c.replaced ? c.entry : c.request);
      EXPECT_EQ(ram16(0x0400), handler(c.entry & 0x7F)) << (int)c.request;
      EXPECT_EQ(g_cpu.DB, 0x7E) << "pulled by the code at $E6D8";
      EXPECT_EQ(g_cpu.flag_m, 1);
      EXPECT_EQ(g_cpu.flag_x, 1);
      EXPECT_EQ(g_cpu.X >> 8, 0);
      EXPECT_EQ(g_cpu.Y >> 8, 0);
    }
}

// The alias of $E6B1: states 0 and 3 run the one translated code under
// their own names (the name the first register write of the upload finds
// at the bottom of the call-name stack; the hand-over at $E6D8 takes its
// place later), states 1 and 2 the guest code on the interpreter.
TEST_F(VramUploads, RequestLoadAliasByTheFlags) {
  static const char* seen;
  const char* const saved = g_trovik_stack[0];
  const char* const names[4] = {"fn_05_E6B1_M0X0", nullptr, nullptr, "fn_05_E6B1_M1X1"};
  for (int state = 0; state < 4; state++) {
    SetUp();
    seen = nullptr;
    cpu_set_io_write_hook([](uint8_t, uint16_t, uint8_t) {
      if (!seen && g_trovik_stack_top > 0) seen = g_trovik_stack[0];
    });
    g_cpu.D = 0x0400;
    ram(0x0499) = 7;
    ram(0x02F8) = 0x5F;
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x7E;
    g_cpu.flag_m = (uint8_t)(state >> 1);
    g_cpu.flag_x = (uint8_t)(state & 1);
    cpu_mirrors_to_p(&g_cpu);
    const uint16_t handler0 = ram16(0x0400);
    const uint8_t runs = ram(0x1F8C);
    returned(call(fn_05_E6B1, 3));
    if (names[state]) {
      ASSERT_NE(seen, nullptr) << state;
      EXPECT_STREQ(seen, names[state]);
      expect_record(element(7), "E6B1");
      expect_vram(element(7));
      EXPECT_EQ(ram16(0x0400), handler(7));
      EXPECT_EQ(ram(0x1F8C), runs);
    } else {
      EXPECT_EQ(seen, nullptr) << state << ": no upload";
      EXPECT_EQ(ram(0x1F8C), (uint8_t)(runs + 1)) << state;
      EXPECT_EQ(ram16(0x0400), handler0) << state;
      EXPECT_EQ(ram(0x0499), 7) << state;
    }
  }
  g_trovik_stack[0] = saved;
}

// The handler $E727: entry $12 for dp $DB = $0D, $14 or $16, else $17;
// then the tail pulls the saved data bank and suppresses the deferred
// transfer for one frame.
TEST_F(VramUploads, HandlerUploadAndTail) {
  struct Case {
    uint8_t db;
    int entry;
  } cases[] = {{0x0D, 0x12}, {0x14, 0x12}, {0x16, 0x12}, {0x00, 0x17}, {0x15, 0x17}, {0x17, 0x17}, {0xFF, 0x17}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      g_cpu.D = 0x0400;
      ram(0x04DB) = c.db;
      ram(0x0499) = 0x33;
      ram(0x028C) = 0;
      ram(0x028D) = 1;
      g_cpu.PB = g_cpu.DB = 0x05;
      prog2_pushed_frame({0x7E});  // the data bank $E6B1 saved
      cyc_ = g_cpu.cycles;
      note_ram();
      returned(fn_05_E727_M1X1(&g_cpu));
      Ram want = at_call();
      record(want, element(c.entry));
      want[0x0499] = 0;
      want[0x028D] = 0;
      want[0x028C] = 1;
      ram_is(want, std::to_string(c.db));
      expect_record(element(c.entry), "E727");
      expect_vram(element(c.entry));
      EXPECT_EQ(ram(0x0499), 0);
      EXPECT_EQ(ram(0x028D), 0);
      EXPECT_EQ(ram(0x028C), 1);
      EXPECT_EQ(g_cpu.DB, 0x7E);
      EXPECT_EQ(g_cpu.A & 0xFF, 1);
      EXPECT_EQ(g_cpu.X, 1);
      EXPECT_EQ(g_cpu.flag_n, 0);
      EXPECT_EQ(g_cpu.flag_z, 0);
      EXPECT_EQ(g_cpu.flag_c, 0);
    }
  });
}

}  // namespace
