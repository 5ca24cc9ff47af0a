// Bank $05's joypad reading and button merging on the machine: the wait for
// the automatic read, the one strobe write, the register pair each logical
// pad's battery-RAM index selects, and the two merges of the low byte's
// buttons into the high byte.
#include <random>

#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"
#include "snes/machine/joypad.h"

uint32_t fn_05_C800_M1X1(CpuState* cpu);
uint32_t fn_05_C860_M1X1(CpuState* cpu);
uint32_t fn_05_C8F3_M1X1(CpuState* cpu);

namespace {

class Pads : public Prog2 {
 protected:
  void SetUp() override {
    Prog2::SetUp();
    g_snes->padInput1 = g_snes->padInput2 = 0;
    g_snes->autoJoyTimer = 0;
    IoWriteLog::start();
  }
  void TearDown() override {
    IoWriteLog::stop();
    g_snes->padInput1 = g_snes->padInput2 = 0;
    Prog2::TearDown();
  }
  // The auto-read registers of port 1 or 2 show low (first register) and
  // high (second register).
  static void pad(int port, uint8_t low, uint8_t high) {
    uint16_t input = joypad_auto_read_word((uint16_t)(high << 8 | low));
    (port == 1 ? g_snes->padInput1 : g_snes->padInput2) = input;
  }
  uint32_t read_pads(uint8_t index1, uint8_t index2) {
    set_sram(0x1FF4, index1);
    set_sram(0x1FF6, index2);
    g_cpu.PB = 0x05;
    IoWriteLog::start();
    return call(fn_05_C800_M1X1, 3);
  }
  // The bus's order after the wait: the strobe, then each logical pad's
  // battery-RAM index and its two registers (low, then high), pad 1 first.
  static IoAccesses after_wait(uint8_t index1, uint8_t index2) {
    IoAccesses a = {io_write(0x4016, 0x00)};
    for (auto [cell, index] : {std::pair<uint32_t, uint8_t>{0x701FF4, index1}, {0x701FF6, index2}}) {
      a.push_back(io_read(cell, index));
      a.push_back(io_read((uint16_t)(0x4218 + index)));
      a.push_back(io_read((uint16_t)(0x4219 + index)));
    }
    return a;
  }
  // The wait's reads of $4212 at the log's head, with bit 0 clear in the last.
  static size_t wait_reads() {
    const IoAccesses& log = IoWriteLog::accesses();
    size_t n = 0;
    while (n < log.size() && log[n] == io_read(0x4212)) n++;
    EXPECT_GT(n, 0u) << "the wait reads $4212";
    if (n > 0) {
      EXPECT_EQ(log[n - 1].value & 1, 0) << "the wait ends on bit 0 clear";
    }
    return n;
  }
  // The whole log: the wait's reads, then after_wait().
  static void bus_order_is(uint8_t index1, uint8_t index2, const std::string& what) {
    const size_t n = wait_reads();
    const IoAccesses& log = IoWriteLog::accesses();
    EXPECT_EQ(IoAccesses(log.begin() + (long)n, log.end()), after_wait(index1, index2)) << what;
  }
  // Held high/low, newly pressed high/low, previous high/low of a pad.
  struct Cells {
    uint8_t held_hi, held_lo, new_hi, new_lo, prev_hi, prev_lo;
    bool operator==(const Cells&) const = default;
  };
  static Cells cells(int pad) {
    return pad == 1 ? Cells{ram(0x0FF4), ram(0x0FF8), ram(0x0FF6), ram(0x0FFA), ram(0x0FFC), ram(0x0FFD)}
                    : Cells{ram(0x0FF5), ram(0x0FF9), ram(0x0FF7), ram(0x0FFB), ram(0x0FFF), ram(0x0FFE)};
  }
};

// Two calls in a row: a button pressed on the first is newly pressed there
// only; one released clears from held and never shows as newly pressed.
// Each pad keeps its own previous values, in their out-of-order cells.
TEST_F(Pads, HeldNewlyPressedAndPreviousPerPad) {
  ram(0x0FFC) = 0x0F;  // pad 1 high: right, left, down, up were held
  ram(0x0FFD) = 0x00;
  ram(0x0FFE) = 0x80;  // pad 2 low: A was held
  ram(0x0FFF) = 0x00;
  pad(1, 0x80, 0x09);  // A; up and right stay, down and left released
  pad(2, 0x80, 0x10);  // A still held; Start pressed
  returned(read_pads(0, 2));
  Ram want = at_call();
  callee_model::pads(want, 0x80, 0x09, 0x80, 0x10);
  ram_is(want, "first call");
  bus_order_is(0, 2, "first call");
  EXPECT_EQ(IoWriteLog::reads().back(), io_read(0x421B, 0x10)) << "port 2's high byte";
  EXPECT_EQ(cells(1), (Cells{0x09, 0x80, 0x00, 0x80, 0x09, 0x80}));
  EXPECT_EQ(cells(2), (Cells{0x10, 0x80, 0x10, 0x00, 0x10, 0x80}));
  // Registers at exit: X the pad-2 index, Y pad 2's high held, A its newly
  // pressed byte, carry clear from the wait.
  EXPECT_EQ(g_cpu.X, 2);
  EXPECT_EQ(g_cpu.Y, 0x10);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x10);
  EXPECT_EQ(g_cpu.flag_c, 0);
  EXPECT_EQ(g_cpu.flag_z, 0);
  EXPECT_EQ(g_cpu.DB, 0x03);

  returned(read_pads(0, 2));
  want = at_call();
  callee_model::pads(want, 0x80, 0x09, 0x80, 0x10);
  ram_is(want, "second call");
  EXPECT_EQ(cells(1), (Cells{0x09, 0x80, 0x00, 0x00, 0x09, 0x80}));
  EXPECT_EQ(cells(2), (Cells{0x10, 0x80, 0x00, 0x00, 0x10, 0x80}));
  EXPECT_EQ(g_cpu.flag_z, 1);
}

// The battery-RAM index picks the register pair: 2 reads port 2's for pad 1,
// equal indexes read one port for both pads, and $FF reads $4317/$4318.
TEST_F(Pads, IndexSelectsTheRegisterPair) {
  struct Case {
    uint8_t index1, index2;
    Cells pad1, pad2;
  } cases[] = {
      {2, 0, {0x22, 0x11, 0x22, 0x11, 0x22, 0x11}, {0x44, 0x33, 0x44, 0x33, 0x44, 0x33}},
      {0, 0, {0x44, 0x33, 0x44, 0x33, 0x44, 0x33}, {0x44, 0x33, 0x44, 0x33, 0x44, 0x33}},
      {0xFF, 2, {0xB8, 0xA7, 0xB8, 0xA7, 0xB8, 0xA7}, {0x22, 0x11, 0x22, 0x11, 0x22, 0x11}},
      {6, 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x44, 0x33, 0x44, 0x33, 0x44, 0x33}},
  };
  for (const Case& c : cases) {
    SetUp();
    pad(1, 0x33, 0x44);
    pad(2, 0x11, 0x22);
    cpu_write8(&g_cpu, 0, 0x4317, 0xA7);
    cpu_write8(&g_cpu, 0, 0x4318, 0xB8);
    for (uint16_t a = 0x0FFC; a <= 0x0FFF; a++) ram(a) = 0;
    if (c.index1 == 6) ram(0x0FFC) = ram(0x0FFD) = 0xFF;  // released everything on port 4 (empty)
    returned(read_pads(c.index1, c.index2));
    Ram want = at_call();
    callee_model::pads(want, c.pad1.held_lo, c.pad1.held_hi, c.pad2.held_lo, c.pad2.held_hi);
    ram_is(want, std::to_string(c.index1));
    bus_order_is(c.index1, c.index2, "index " + std::to_string(c.index1));
    EXPECT_EQ(cells(1), c.pad1) << (int)c.index1;
    EXPECT_EQ(cells(2), c.pad2) << (int)c.index1;
  }
}

// While the automatic read runs the routine only polls $4212; the strobe
// port gets its single $00 after the wait, and it is the only write to a
// register.
TEST_F(Pads, WaitsForTheAutomaticReadThenStrobesOnce) {
  pad(1, 0x80, 0x00);
  returned(read_pads(0, 2));
  const uint64_t one_pass = cycles();
  Ram want = at_call();
  callee_model::pads(want, 0x80, 0x00, 0x00, 0x00);
  ram_is(want, "no wait");
  EXPECT_EQ(IoWriteLog::writes(), (Writes{{0x4016, 0x00}}));
  EXPECT_EQ(wait_reads(), 1u) << "one read of $4212";
  bus_order_is(0, 2, "no wait");

  SetUp();
  pad(1, 0x80, 0x00);
  ram(0x0FFD) = 0;
  // The read's busy time is the machine's: it runs down as the polls'
  // time reaches the beam.
  g_snes->autoJoyTimer = 4000;
  returned(read_pads(0, 2));
  want = at_call();
  callee_model::pads(want, 0x80, 0x00, 0x00, 0x00);
  ram_is(want, "after the wait");
  EXPECT_GT(cycles(), one_pass + 9 * 10) << "ten polls of $4212 at least";
  EXPECT_EQ(g_snes->autoJoyTimer, 0);
  EXPECT_EQ(IoWriteLog::writes(), (Writes{{0x4016, 0x00}}));
  EXPECT_GE(wait_reads(), 10u) << "nothing but $4212 until the read is done";
  bus_order_is(0, 2, "after the wait");
  EXPECT_EQ(ram(0x0FFA), 0x80);
}

// A deadline during the wait resumes at $05:C800 with nothing touched.
TEST_F(Pads, DeadlineInTheWaitTouchesNothing) {
  g_snes->autoJoyTimer = 4000;
  const std::vector<uint8_t> before = ram_now();
  g_cpu.PB = 0x05;
  frame(3);
  deadline_passed();
  EXPECT_EQ(fn_05_C800_M1X1(&g_cpu), 0x40000000u);
  EXPECT_TRUE(IoWriteLog::writes().empty());
  for (const IoAccess& a : IoWriteLog::accesses()) EXPECT_EQ(a, io_read(0x4212)) << "only the wait's reads";
  EXPECT_TRUE(changed_outside(before, {}).empty());
}

// The merges, by the description of their results, over random bytes:
// the OR merge adds the low byte's bits 7-6; the move merge takes bit 7 from
// the low byte and sets bit 6 from old bits 6, 7 and the low byte's bit 6.
TEST_F(Pads, MergesMatchTheirStatedResults) {
  const uint16_t dst[] = {0x0FF4, 0x0FF6, 0x0FF5, 0x0FF7}, src[] = {0x0FF8, 0x0FFA, 0x0FF9, 0x0FFB};
  std::mt19937 rng(66);
  for (int round = 0; round < 64; round++) {
    const bool move = round & 1;
    SetUp();
    set_sram(0x0006, move ? (uint8_t)(1 + rng() % 255) : 0);
    uint8_t d[4], s[4];
    for (int k = 0; k < 4; k++) ram(dst[k]) = d[k] = (uint8_t)rng(), ram(src[k]) = s[k] = (uint8_t)rng();
    g_cpu.DB = 0x7E;
    g_cpu.PB = 0x05;
    const std::vector<uint8_t> before = ram_now();
    returned(call(fn_05_C860_M1X1, 3));
    Ram want = at_call();
    callee_model::button_merge(want, move, g_cpu.D);
    ram_is(want, std::to_string(round));
    for (int k = 0; k < 4; k++) {
      uint8_t want = move ? (uint8_t)((s[k] & 0x80) | (d[k] & 0x3F) | ((d[k] | d[k] >> 1 | s[k]) & 0x40))
                          : (uint8_t)(d[k] | (s[k] & 0xC0));
      EXPECT_EQ(ram(dst[k]), want) << round << " " << k;
      EXPECT_EQ(ram(src[k]), s[k]);
    }
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(g_cpu.flag_n, 0);  // from the restored data bank
    EXPECT_EQ(g_cpu.flag_z, 0);
    if (move) {
      EXPECT_EQ(g_ram[g_cpu.D], s[3] & 0xC0) << "direct page $00: the last masked byte";
      EXPECT_TRUE(changed_outside(before, {{0x0FF4, 0x0FF7}, {g_cpu.D, g_cpu.D}}).empty());
    } else {
      EXPECT_TRUE(changed_outside(before, {{0x0FF4, 0x0FF7}}).empty());
    }
  }
}

// The named merge cases of the description.
TEST_F(Pads, MergeCases) {
  struct Case {
    uint8_t mode, high, low, want;
  } cases[] = {
      {0, 0x05, 0x80, 0x85},  // OR: only A held, own bits kept
      {1, 0x80, 0x00, 0x40},  // move: only B held
      {1, 0x80, 0x80, 0xC0},  // move: A and B held
      {1, 0x00, 0x40, 0x40},  // move: X held
      {0, 0x00, 0x3F, 0x00},  // the low byte's other bits never count
  };
  for (const Case& c : cases) {
    SetUp();
    set_sram(0x0006, c.mode);
    ram(0x0FF4) = c.high;
    ram(0x0FF8) = c.low;
    for (uint16_t a : {0x0FF5, 0x0FF6, 0x0FF7, 0x0FF9, 0x0FFA, 0x0FFB}) ram(a) = 0;
    g_cpu.PB = 0x05;
    returned(call(fn_05_C860_M1X1, 3));
    Ram want = at_call();
    callee_model::button_merge(want, c.mode != 0);
    ram_is(want, std::to_string(c.mode));
    EXPECT_EQ(IoWriteLog::accesses(), (IoAccesses{io_read(0x700006, c.mode)})) << "the mode, and no register";
    EXPECT_EQ(ram(0x0FF4), c.want) << (int)c.mode << " " << (int)c.high << " " << (int)c.low;
    EXPECT_EQ(ram(0x0FF6), 0);
  }
}

// $05:C8F3 entered by its own row: the data bank pulled from the byte above
// the JSL frame (N and Z from it) and a long return; nothing else changes.
TEST_F(Pads, ExitEntryOnItsOwn) {
  for (uint8_t db : {0x00, 0x7E, 0x80}) {
    SetUp();
    g_cpu.PB = 0x05;
    g_cpu.A = 0x1234;
    g_cpu.X = 0x56;
    g_cpu.Y = 0x78;
    g_cpu.flag_c = 1;
    const std::vector<uint8_t> before = ram_now();
    prog2_pushed_frame({db});
    returned(fn_05_C8F3_M1X1(&g_cpu), "$C8F3");
    EXPECT_TRUE(work_ram_differs_from(before).empty()) << (int)db;
    EXPECT_EQ(g_cpu.DB, db);
    EXPECT_EQ(g_cpu.flag_n, db >> 7);
    EXPECT_EQ(g_cpu.flag_z, db == 0 ? 1 : 0);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(g_cpu.A, 0x1234);
    EXPECT_EQ(g_cpu.X, 0x56);
    EXPECT_EQ(g_cpu.Y, 0x78);
  }
}

// $05:C8F3, the merge's own tail: a stop there finishes as the whole run.
TEST_F(Pads, MergeResumesAtItsExitEntry) {
  for (uint8_t mode : {0, 1}) {
    SetUp();
    set_sram(0x0006, mode);
    for (uint16_t a = 0x0FF4; a <= 0x0FFB; a++) ram(a) = (uint8_t)(a * 37);
    g_cpu.DB = 0x7E;
    g_cpu.PB = 0x05;
    frame(3);
    EXPECT_GT(prog2_resume_check(fn_05_C860_M1X1, fn_05_C8F3_M1X1, 0x05C8F3, 1), 0) << (int)mode;
  }
}

}  // namespace
