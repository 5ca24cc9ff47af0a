// Program 4's entry vectors, start-up, main-loop head, frame tail and
// mid-screen IRQ handler ($0D:8000-$0D:83D7) on the machine, with counting
// stand-ins for every callee.
#include <algorithm>
#include <utility>

#include "bank0d_fixture.h"
#include "tests/common/curve_table_model.h"
#include "tests/common/io_access_log.h"
#include "tests/common/io_write_lists.h"
#include "high_table_model.h"
#include "snes/machine/dma.h"
#include "snes/machine/joypad.h"
#include "snes/video/ppu.h"

uint32_t fn_0D_8000_M1X1(CpuState* cpu);
uint32_t fn_0D_800D_M1X1(CpuState* cpu);
uint32_t fn_0D_80B8_M1X1(CpuState* cpu);
uint32_t bank_0D_8006_M1X1(CpuState* cpu);

namespace {

// The stand-ins' counters.
enum : uint16_t {
  kCnt8000 = 0x1F40,  // $0E:8000
  kCntEBC6 = 0x1F45,
  kCntEFAF = 0x1F46,
  kCntD94F = 0x1F47,
  kCnt834E = 0x1F49,
  kCnt810A = 0x1F4A,
  kCnt80DE = 0x1F4B,
  kCntWait = 0x1F4C,  // the interpreter at $0D:8062 (the loop head, see kPatchWait)
  kCnt8163 = 0x1F4D,  // $04:8163, the sound ports
  kFlagIn = 0x1F60,  // the frame flag the vertical blank during $04:80AE's fill leaves
};

void handshake_with_the_fill(uint8_t, uint16_t, uint16_t vram_addr, uint16_t) {
  if (vram_addr == 0x5800) g_ram[0x0154] = g_ram[kFlagIn];
}

class Prog4Frame : public Bank0d {
 protected:
  void SetUp() override {
    boot_stand_ins(false);
    dma_set_vram_notify_hook(handshake_with_the_fill);
  }
  void TearDown() override {
    dma_set_vram_notify_hook(nullptr);
    IoAccessLog::stop();
    Bank0d::TearDown();
  }
  // With wait_patch, the interpreter finds a counter and a return at the
  // loop head $0D:8062, so that a hand-over there shows and ends (the
  // listing's own wait would spin on: nothing raises the frame flag in a
  // bridge run).
  void boot_stand_ins(bool wait_patch) {
    boot([wait_patch](Bank0dImage& img) {
      // A counting stand-in: bank $0E's set-up $0E:8000 clears the step
      // count $15E5 that the freeze cases set and check.
      img.counter(0x0E8000, kCnt8000, true);
      img.count_calls(0x0FEBC6, kCntEBC6);
      img.count_calls(0x0FEFAF, kCntEFAF);
      img.count_calls(0x0FD94F, kCntD94F);
      img.count_calls(0x0E834E, kCnt834E);
      img.counter(0x0D810A, kCnt810A);
      img.counter(0x0080DE, kCnt80DE);
      // The port hand-shake's own cells are its business; here it counts.
      img.counter(0x048163, kCnt8163, true);
      if (wait_patch) img.counter(0x0D8062, kCntWait);
    });
    reset();
  }
  // The routines' entry state, with the curve phase $0EEC as $0E:834E
  // keeps it (even, below $200; the pattern's would read past the curve's
  // bank), near its wrap.
  static void reset() {
    Bank0d::reset();
    ram(0x0EEC) = 0xFA;
    ram(0x0EED) = 0x01;
  }
  // $0E:8000, a counter here, clears $0E67 among its request cells: the
  // start-up's $0D:841C then hides every sprite.
  static void set_up_cleared() { ram(0x0E67) = 0; }
  static void sram7(uint8_t v) { g_snes->cart->ram[7] = v; }
  static uint32_t run(TrovikEntryFn fn) { return call(fn); }
  // The register writes from here on in IoAccessLog::writes(), with the
  // reads among them in its accesses().
  static void log_writes() {
    registers_elsewhere();
    IoAccessLog::start();
  }
  // The joypad read of $0D:96A8 in m: the pad's two bytes held, and the
  // bits that were clear at the last read newly pressed.
  static void pad_read(Ram& m, uint8_t lo, uint8_t hi) {
    m[0x0FFA] = (uint8_t)((lo ^ m[0x0FFD]) & lo);
    m[0x0FF6] = (uint8_t)((hi ^ m[0x0FFC]) & hi);
    m[0x0FF8] = m[0x0FFD] = lo;
    m[0x0FF4] = m[0x0FFC] = hi;
  }
  // The start-up's own writes before its main loop, $0E:8000 counted and
  // $0E67 clear (so $0D:841C hides every sprite), $04:80AE's fill byte dp
  // $00 left 0.
  static void startup_cells(Ram& m) {
    for (uint16_t a : {0x1608, 0x1609, 0x160F, 0x160E, 0x160A}) m[a] = 0x00;
    m[0x160D] = 0xF0;  // A as $0D:841C leaves it
    m[0x160C] = 0x01;
    dpm(m, 0x09) = 0x81;
    dpm(m, 0x00) = 0x00;
    for (int k = 0; k < 128; k++) {
      m[0x0801 + 4 * k] = 0xF0;
      m[0x0C00 + 4 * k] = 0x00;
    }
    m[kCnt8000]++;
  }
  // One step of the shift register $07B7-$07BD: t = bit 1 of $07B7 XOR
  // bit 1 of $07B8 into bit 7 of $07B7, each byte's low bit into the next
  // one's bit 7, the last one's dropped; $07C7 = $07B7 AND 2.
  static void step_shift_register(Ram& m) {
    bool carry = ((m[0x07B7] >> 1) ^ (m[0x07B8] >> 1)) & 1;
    m[0x07C7] = m[0x07B7] & 0x02;
    for (int i = 0; i < 7; i++) {
      const uint8_t b = m[0x07B7 + i];
      m[0x07B7 + i] = (uint8_t)(b >> 1 | (carry ? 0x80 : 0));
      carry = b & 1;
    }
  }
  // $0D:98F2 in m: the row $07CE-$07D3 over the kept maximum $07C8-$07CD
  // when it is not smaller (the carry of a digit-by-digit subtraction).
  static void keep_maximum(Ram& m) {
    bool carry = true;
    for (int i = 5; i >= 0; i--) {
      const int d = m[0x07CE + i] - m[0x07C8 + i] - (carry ? 0 : 1);
      carry = d >= 0;
    }
    if (carry)
      for (int i = 0; i < 6; i++) m[0x07C8 + i] = m[0x07CE + i];
  }
  // A pass whose frame tail calls every per-frame routine: $0B76 and dp
  // $5C clear; $0770 clear keeps the menu of $0F:D94F shut, which then
  // changes nothing.
  static void all_per_frame_calls() {
    ram(0x0B76) = 0;
    dp(0x5C) = 0;
    ram(0x0770) = 0;
  }
  // $0F:EFAF in m: the transfer block $0285-$028A that the count dp $09
  // chooses, on two of every eight counts, and $028D.
  static void transfer_request(Ram& m) {
    const uint8_t c = dpm(m, 0x09);
    m[0x028D] = 0;
    if (c & 7) {
      const uint8_t next = (uint8_t)(c + 4);
      m[0x0285] = next;
      if (next & 7) return;
      m[0x0287] = 0x0C;
      put16(m, 0x0285, (uint16_t)(0xFB00 + (next & 0x38) * 8));
      put16(m, 0x028A, 0x5160);
      put16(m, 0x0288, 0x0040);
    } else {
      const uint8_t n = (uint8_t)((c & 0x38) >> 3);
      dpm(m, 0x04) = n;
      m[0x0287] = 0x10;
      put16(m, 0x0285, (uint16_t)(0xC000 + n * 0x0800));
      put16(m, 0x028A, 0x1C00);
      put16(m, 0x0288, 0x0600);
    }
    m[0x028D] = 1;
  }
  // What the real per-frame callees of the frame tail write: $0F:EFAF's
  // transfer block when $0B76 lets it run, $0D:98F2's kept maximum, and
  // when dp $5C is 0 $0E:834E's curve table in bank $7F with its phase and
  // scratch (the direct page at 0).
  void per_frame_cells(Ram& m) const {
    if (!m[0x0B76]) transfer_request(m);
    keep_maximum(m);
    if (!m[0x5C]) curve_table_model(m, [this](uint32_t a24) { return rom(a24); }, 0x0E83D8, 0);
  }
};

// The start-up up to the wait, with the frame flag clear: outside a
// scheduler slice the wait hands over at once, so the cells are as the
// start-up leaves them.
TEST_F(Prog4Frame, StartUpSetsTheMachineUpAndWaits) {
  boot_stand_ins(true);
  set_up_cleared();
  ram(kFlagIn) = 0;
  ram(0x0FFA) = 0x5A;
  // Every cell the start-up writes holds something else before.
  for (uint16_t a = 0x1608; a <= 0x160F; a++) ram(a) = 0x3C;
  dp(0x09) = 0x42;
  dp(0x00) = 0x99;  // $04:80AE's fill byte, left 0
  for (int k = 0; k < 128; k++) {
    ram(0x0801 + 4 * k) = (uint8_t)k;
    ram(0x0C00 + 4 * k) = (uint8_t)(k | 1);
  }
  Ram want = ram_now();
  startup_cells(want);
  want[kCntWait] = 1;  // no joypad read before the flag
  want[0x0154] = 0;  // the fill's vertical blank: no frame yet
  log_writes();
  const std::vector<std::pair<uint16_t, uint8_t>>& w = IoAccessLog::writes();
  returned(run(fn_0D_8000_M1X1), "$8000");
  ram_is(want, "$8000");
  // Step 1 in its order, then NMITIMEN $81, the only other write to it.
  std::vector<std::pair<uint16_t, uint8_t>> hw;
  for (const auto& x : w)
    if (x.first == 0x4200 || x.first == 0x420B || x.first == 0x420C || x.first == 0x2100) hw.push_back(x);
  const std::vector<std::pair<uint16_t, uint8_t>> head = {{0x4200, 0x00}, {0x420B, 0x00}, {0x420C, 0x00}, {0x2100, 0x80}};
  ASSERT_GE(hw.size(), 5u);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), hw.begin()));
  EXPECT_EQ(hw.back(), (std::pair<uint16_t, uint8_t>{0x4200, 0x81}));
  EXPECT_EQ(std::count_if(hw.begin(), hw.end(), [](const auto& x) { return x.first == 0x4200; }), 2);
  // The whole list: step 1, $04:80AE's fill (the set-up $0E:8000 is a
  // counter here, $0D:841C writes no register), then step 5's NMITIMEN.
  IoWriteList list;
  io_list_add(list, head);
  io_list_add(list, io_writes_80AE());
  io_list_add(list, {{0x4200, 0x81}});
  EXPECT_EQ(io_writes_mismatch(w, list), "");
  EXPECT_EQ(g_snes->nmiEnabled, 1);
  EXPECT_EQ(g_snes->autoJoyRead, 1);
  EXPECT_EQ(g_cpu.flag_i, 0);
  EXPECT_EQ(g_cpu.DB, 0x0D);
  EXPECT_EQ((uint8_t)g_cpu.A, 0x00) << "the interpreter took over after the flag's read";
}

TEST_F(Prog4Frame, OnePassRunsIntoTheFrameTail) {
  set_up_cleared();
  all_per_frame_calls();
  ram(kFlagIn) = 1;
  g_snes->cart->ram[0x1FF4] = 0;
  g_snes->padInput1 = joypad_auto_read_word(0x0880);
  ram(0x0FFC) = 0x0C;  // the high byte's last read: $08 held, not new
  Ram want = ram_now();
  startup_cells(want);
  pad_read(want, 0x80, 0x08);
  step_shift_register(want);
  // The main loop's head leaves the flag to the frame's own code.
  want[0x0154] = 1;
  for (uint16_t c : {kCnt8000, kCnt8163, kCntEFAF, kCntD94F, kCnt834E, kCnt810A}) want[c] = 1;
  log_writes();
  returned(run(fn_0D_8000_M1X1), "$8000");
  per_frame_cells(want);
  ram_is(want, "$8000");
  // The pass on the bus after the start-up's NMITIMEN: the joypad's wait,
  // strobe, battery-RAM index and two registers, then (past the sound
  // ports' stand-in) the step control's battery byte.
  const IoAccesses pass = {io_write(0x4200, 0x81), io_read(0x4212),       io_write(0x4016, 0x00),
                           io_read(0x701FF4, 0),   io_read(0x4218, 0x80), io_read(0x4219, 0x08),
                           io_read(0x700007)};
  EXPECT_EQ(io_in_order(IoAccessLog::accesses(), pass), "");
  IoAccesses battery;
  for (const IoAccess& a : IoAccessLog::reads())
    if (a.addr >> 16 == 0x70) battery.push_back(a);
  EXPECT_EQ(battery, (IoAccesses{io_read(0x701FF4, 0), io_read(0x700007)}));
  g_snes->padInput1 = 0;
}

TEST_F(Prog4Frame, InsideASchedulerSliceTheStartUpAndTheIrqHandlerYieldAtOnce) {
  for (std::pair<TrovikEntryFn, uint32_t> c :
       {std::pair<TrovikEntryFn, uint32_t>{fn_0D_8000_M1X1, 0x0D800D}, {fn_0D_800D_M1X1, 0x0D800D},
        {bank_0D_8006_M1X1, 0x0D8006}}) {
    reset();
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    g_snes->irqCondition = 1;
    g_ppu->regs.hofs[1] = 0x0123;
    ram(0x0EDE) = 1;
    ram(0x0ED1) = 1;
    frame();
    const uint32_t r = c.first(&g_cpu);
    const uint32_t at = g_br.unwind_pc24;
    interp_bridge_reset_scheduling_state();
    EXPECT_GE(r, 0x3FFFFF00u) << std::hex << c.second;
    EXPECT_EQ(at, c.second);
    EXPECT_EQ(ram(kCnt8000), 0) << "nothing of the start-up ran";
    EXPECT_EQ(g_snes->irqCondition, 1) << "TIMEUP not read";
    EXPECT_EQ(g_ppu->regs.hofs[1], 0x0123);
    g_trovik_stack_top = 0;
  }
}

TEST_F(Prog4Frame, ShiftRegisterStep) {
  struct Case {
    uint8_t b7, b8;
  } cases[] = {{0x02, 0x00}, {0x02, 0x02}, {0x00, 0x02}, {0x01, 0xFD}, {0xFF, 0x00}};
  for (const Case& c : cases) {
    reset();
    set_up_cleared();
    all_per_frame_calls();
    ram(kFlagIn) = 1;
    const uint8_t seed[7] = {c.b7, c.b8, 0x81, 0x00, 0xFF, 0x01, 0x80};
    for (int i = 0; i < 7; i++) ram(0x07B7 + i) = seed[i];
    ram(0x07C7) = 0x5D;
    Ram want = ram_now();
    startup_cells(want);
    pad_read(want, 0x00, 0x00);
    step_shift_register(want);
    want[0x0154] = 1;
    for (uint16_t t : {kCnt8163, kCntEFAF, kCntD94F, kCnt834E, kCnt810A}) want[t] = 1;
    returned(run(fn_0D_800D_M1X1), "$800D");
    per_frame_cells(want);
    ram_is(want, "$800D of " + std::to_string(c.b7));
  }
  // The description's own figures.
  reset();
  set_up_cleared();
  ram(kFlagIn) = 1;
  ram(0x07B7) = 0x02;
  ram(0x07B8) = 0x00;
  returned(run(fn_0D_800D_M1X1));
  EXPECT_EQ(ram(0x07B7), 0x81);
  reset();
  set_up_cleared();
  ram(kFlagIn) = 1;
  ram(0x07B7) = 0x02;
  ram(0x07B8) = 0x02;
  returned(run(fn_0D_800D_M1X1));
  EXPECT_EQ(ram(0x07B7), 0x01);
}

// The freeze-and-step control: $70:0007, $15E5 and L/R newly pressed. A
// frozen pass clears the frame flag and waits again; outside a scheduler
// slice that wait hands over to the interpreter at its head $0D:8062.
TEST_F(Prog4Frame, FreezeAndStep) {
  struct Case {
    const char* name;
    uint8_t sram7, count, pad;
    bool frozen;
    uint8_t count_after;
  } cases[] = {
      {"step control off: L and R change nothing", 0x00, 0x41, 0x30, false, 0x41},
      {"step control off, odd count", 0x00, 0x01, 0x00, false, 0x01},
      {"even count", 0x01, 0x02, 0x00, false, 0x02},
      {"odd count, nothing new: frozen", 0x01, 0x03, 0x00, true, 0x03},
      {"odd count, R lets one frame through", 0x01, 0x03, 0x10, false, 0x03},
      {"L makes the count odd: frozen", 0x01, 0x02, 0x20, true, 0x03},
      {"L and R: the increment, then R wins", 0x01, 0x00, 0x30, false, 0x01},
      {"L at $FF wraps to 0", 0x01, 0xFF, 0x20, false, 0x00},
      {"other buttons are not L or R", 0x01, 0x01, 0xCF, true, 0x01},
  };
  boot_stand_ins(true);
  for (const Case& c : cases) {
    reset();
    set_up_cleared();
    all_per_frame_calls();
    ram(kFlagIn) = 1;
    sram7(c.sram7);
    ram(0x15E5) = c.count;
    ram(0x0FFC) = ram(0x0FFD) = 0;  // the last read: every button of the pad new
    g_snes->cart->ram[0x1FF4] = 0;
    g_snes->padInput1 = joypad_auto_read_word(c.pad);
    Ram want = ram_now();
    startup_cells(want);
    pad_read(want, c.pad, 0x00);
    step_shift_register(want);
    want[kCnt8163] = 1;
    want[0x15E5] = c.count_after;
    if (c.frozen) {
      high_table_pack(want.data());
      want[kCntEBC6] = want[kCntWait] = 1;
      want[0x0154] = 0;
    } else {
      want[0x0154] = 1;
      for (uint16_t t : {kCntEFAF, kCntD94F, kCnt834E, kCnt810A}) want[t] = 1;
    }
    returned(run(fn_0D_800D_M1X1), c.name);
    if (!c.frozen) per_frame_cells(want);
    ram_is(want, c.name);
  }
  sram7(0);
  g_snes->padInput1 = 0;
}

TEST_F(Prog4Frame, FrameTailChecks) {
  struct Case {
    const char* name;
    uint8_t ed6, b0, ffa, ff6, f1201;
    bool exit;  // left by JML $00:80DE
    uint8_t ed6_after, b0_after;
  } cases[] = {
      {"neither check", 0x00, 0x01, 0x80, 0x90, 0x0F, false, 0x00, 0x01},
      {"exit check: X new, display on", 0x80, 0x01, 0x40, 0x00, 0x0F, true, 0x80, 0x01},
      {"exit check: Y new (high byte), display on", 0xC3, 0x00, 0x00, 0x40, 0x0F, true, 0xC3, 0x00},
      {"exit check: X new, $1201 = $0E", 0x80, 0x00, 0x40, 0x00, 0x0E, false, 0x80, 0x00},
      {"exit check: nothing new", 0x80, 0x00, 0x80, 0x90, 0x0F, false, 0x80, 0x00},
      {"clear check, $07B0 clear", 0x05, 0x00, 0x80, 0x90, 0x0F, false, 0x05, 0x00},
      {"clear check, only Select", 0x05, 0x01, 0x00, 0x20, 0x0F, false, 0x05, 0x01},
      {"clear check, A new", 0x05, 0x01, 0x80, 0x00, 0x0F, false, 0x00, 0x00},
      {"clear check, B new", 0x7F, 0x01, 0x00, 0x80, 0x0F, false, 0x00, 0x00},
      {"clear check, Start new", 0x01, 0x02, 0x00, 0x10, 0x0F, false, 0x00, 0x00},
      {"clear check, X new is no A, B or Start", 0x05, 0x01, 0x40, 0x40, 0x0F, false, 0x05, 0x01},
      // The buttons beside the tested ones: no check met.
      {"clear check, the four low buttons", 0x05, 0x01, 0x00, 0x0F, 0x0F, false, 0x05, 0x01},
      {"exit check, every other button of the low byte", 0x80, 0x00, 0x2F, 0x00, 0x0F, false, 0x80, 0x00},
  };
  for (const Case& c : cases) {
    reset();
    all_per_frame_calls();
    ram(0x0ED6) = c.ed6;
    ram(0x07B0) = c.b0;
    ram(0x0FFA) = c.ffa;
    ram(0x0FF6) = c.ff6;
    ram(0x1201) = c.f1201;
    ram(0x1602) = 0x11;
    Ram want = ram_now();
    for (uint16_t t : {kCntEFAF, kCntD94F, kCnt834E}) want[t] = 1;
    want[c.exit ? kCnt80DE : kCnt810A] = 1;
    if (c.exit) want[0x1602] = 0x80;
    want[0x0ED6] = c.ed6_after;
    want[0x07B0] = c.b0_after;
    returned(run(fn_0D_80B8_M1X1), c.name);
    per_frame_cells(want);
    ram_is(want, c.name);
  }
}

TEST_F(Prog4Frame, FrameTailPerFrameCalls) {
  struct Case {
    uint8_t b76, d5c;
  } cases[] = {{0x00, 0x00}, {0x01, 0x00}, {0x00, 0x80}, {0xFF, 0x01}};
  for (const Case& c : cases) {
    reset();
    ram(0x0B76) = c.b76;
    dp(0x5C) = c.d5c;
    ram(0x0770) = 0;
    ram(0x0ED6) = 0;  // neither check
    const uint8_t row[6] = {0, 0, 1, 0, 0, 0}, kept[6] = {0, 0, 0, 9, 9, 9};
    for (int i = 0; i < 6; i++) {
      ram(0x07CE + i) = row[i];  // above the kept maximum: copied
      ram(0x07C8 + i) = kept[i];
    }
    Ram want = ram_now();
    want[kCntEFAF] = c.b76 == 0 ? 1 : 0;
    want[kCntD94F] = 1;
    want[kCnt834E] = c.d5c == 0 ? 1 : 0;
    want[kCnt810A] = 1;
    returned(run(fn_0D_80B8_M1X1), "$80B8");
    per_frame_cells(want);
    ram_is(want, "$80B8 with $0B76 " + std::to_string(c.b76) + ", dp $5C " + std::to_string(c.d5c));
  }
}

// The IRQ handler on the machine: the scroll register and its two writes,
// the data bank kept, X, Y and D untouched.
TEST_F(Prog4Frame, IrqHandlerReloadsOneBackgroundsScroll) {
  struct Case {
    const char* name;
    bool timeup;
    uint8_t armed, bg2;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
  } cases[] = {
      {"BG2", true, 0x01, 0x01, {{0x210F, 0x34}, {0x210F, 0x02}}},
      {"BG3", true, 0x80, 0x00, {{0x2111, 0x56}, {0x2111, 0x01}}},
      {"TIMEUP bit 7 clear", false, 0x01, 0x01, {}},
      {"not armed", true, 0x00, 0x00, {}},
  };
  for (const Case& c : cases) {
    reset();
    g_snes->irqCondition = c.timeup;
    ram(0x0EDE) = c.armed;
    ram(0x0ED1) = c.bg2;
    ram(0x0EFD) = 0x34;
    ram(0x0EFE) = 0x02;
    ram(0x0EEE) = 0x56;
    ram(0x0EEF) = 0x01;
    g_cpu.DB = 0x7E;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    g_cpu.D = 0x0300;
    const Ram want = ram_now();  // the handler writes no work RAM
    log_writes();
    kit_push8(&g_cpu, 0x00);
    kit_push8(&g_cpu, 0x90);
    kit_push8(&g_cpu, 0x02);
    g_cpu.host_return_valid = 3;
    returned(bank_0D_8006_M1X1(&g_cpu), c.name);
    IoAccessLog::stop();
    std::vector<std::pair<uint16_t, uint8_t>> ppu;
    for (const auto& x : IoAccessLog::writes())
      if (x.first >= 0x2100 && x.first < 0x2140) ppu.push_back(x);
    EXPECT_EQ(ppu, c.writes) << c.name;
    // The bus: TIMEUP first; when it acts, the wait's reads of HVBJOY, then
    // the two scroll writes.
    IoAccesses order{io_read(0x4211)};
    if (!c.writes.empty()) order.push_back(io_read(0x4212));
    for (const IoAccess& a : io_as_accesses(c.writes)) order.push_back(a);
    EXPECT_EQ(io_polls_folded(IoAccessLog::accesses()), order) << c.name;
    EXPECT_EQ(g_snes->irqCondition, 0) << c.name << ": TIMEUP read";
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.name;
    EXPECT_EQ(g_cpu.X, 0x12) << c.name;
    EXPECT_EQ(g_cpu.Y, 0x34) << c.name;
    EXPECT_EQ(g_cpu.D, 0x0300) << c.name;
    ram_is(want, c.name);
  }
}

}  // namespace
