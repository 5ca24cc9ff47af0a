// Program 2's entry vectors, start-up with the first pass of the frame loop,
// and the timer-interrupt scroll split.
#include "callee_models.h"
#include "program2_fixture.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/machine/dma.h"
#include "snes/machine/joypad.h"
#include "tests/common/io_write_lists.h"

uint32_t fn_03_8015_M1X1(CpuState* cpu);

namespace {

// The vertical blank's handshake arrives while $04:80AE fills VRAM from word
// $5800 (the start-up's last fill before its wait); with s_copy_counter it
// also brings $15E5 from $1F60, since the start-up has cleared it.
bool s_copy_counter = false;
void handshake_with_the_fill(uint8_t, uint16_t, uint16_t vram_addr, uint16_t) {
  if (vram_addr != 0x5800) return;
  g_ram[0x0154] = 1;
  if (s_copy_counter) g_ram[0x15E5] = g_ram[0x1F60];
}
// The sound ports read 0: no echo matches a kept command.
const uint8_t kNoEcho[4] = {0, 0, 0, 0};
int no_echo(uint16_t addr, uint8_t* value) {
  *value = kNoEcho[addr & 3];
  return 1;
}

class Startup : public Prog2 {
 protected:
  void SetUp() override {
    Prog2::SetUp();
    dma_set_vram_notify_hook(handshake_with_the_fill);
    RtlAddApuPortReadObserver(no_echo);
  }
  void TearDown() override {
    RtlRemoveApuPortReadObserver(no_echo);
    dma_set_vram_notify_hook(nullptr);
    s_copy_counter = false;
    Prog2::TearDown();
  }
  void boot_with_graphics() {
    boot([](Prog2Image& img) {
      img.put(0x05D272 + 6, {0x5A});  // index 4 * $41 + 2 wraps to 6
      img.put(0x068000, {0x11, 0x12, 0x13, 0x14});
      img.put(0x06BFFE, {0x1E, 0x1F});
      img.put(0x078000, {0x21, 0x22});
      img.put(0x0CF800, {0x31, 0x32});
      img.put(0x0CFFFE, {0x3E, 0x3F});
    });
    set_sram(0x0008, 0x41);
    set_sram(0x0009, 0x02);
    frame_inputs();
  }
  // The cells the first frame reads that the start-up leaves: nothing held
  // the frame before, nothing posted to the sound ports, the wave on at
  // phase 0 over base 0, step mode reading pad 1.
  static void frame_inputs() {
    for (uint32_t a = 0x0FFC; a <= 0x0FFF; a++) ram(a) = 0;
    for (uint32_t a = 0x1600; a <= 0x1603; a++) ram(a) = 0;
    ram(0x005C) = 0;
    set16(0x0EEC, 0x0000);
    set16(0x0EFD, 0x0000);
    ram(0x0EC3) = 0;
  }
  // One pass of the frame loop into the frame work and its hand-over,
  // both logical pads on port 1 (battery-RAM indexes 0) reading lo and hi,
  // and no step mode: the pads, the random step, $04:8163 with no echo,
  // then $8205 with its callees.
  void frame_cells(Ram& m, uint8_t lo, uint8_t hi) const {
    loop_cells(m, lo, hi);
    work_cells(m);
  }
  // $8205 with its callees.
  void work_cells(Ram& m) const {
    callee_model::queued_transfer(m);
    callee_model::keep_maximum(m);
    callee_model::wave_table(m, image_);
    m[kCnt825F]++;
  }
  // The loop's pass before the step-mode test; with sound, the sound
  // pass's port writes.
  static void loop_cells(Ram& m, uint8_t lo, uint8_t hi, Writes* sound = nullptr) {
    callee_model::pads(m, lo, hi, lo, hi);
    bool carry = ((m[0x07B7] ^ m[0x07B8]) & 2) != 0;
    m[0x07C7] = m[0x07B7] & 2;
    for (int i = 0; i < 7; i++) {
      const bool out = m[0x07B7 + i] & 1;
      m[0x07B7 + i] = (uint8_t)(m[0x07B7 + i] >> 1 | (carry ? 0x80 : 0));
      carry = out;
    }
    callee_model::mailbox_pass(m, kNoEcho, sound);
  }
  // The start-up's own stores, as its steps list them, over the model m
  // (the saved bytes $41 and $02, the table value $5A).
  static void startup_cells(Ram& m) {
    m[0x028C] = 0x01;
    m[0x0F0B] = 0x03;
    m[0x028E] = m[0x0E67] = 0;
    m[0x0E24] = m[0x1FB01] = 0x02;
    m[0x075F] = m[0x1FB00] = 0x41;
    m[0x1FB02] = m[0x0760] = 0x5A;
    m[0x1681] = m[0x0770] = m[0x0772] = m[0x1FFFF] = 0;
    m[0x073F] = m[0x0740] = 0;  // $04:FDC4
    m[0x120D] = 0x09;
    m[0x0E7E] = 0;
    m[0x120B] = 0x10;
    for (uint32_t a : {0x120C, 0x1204, 0x1205, 0x1206, 0x1209, 0x1203}) m[a] = 0;
    m[0x120A] = 0x20;
    m[0x0EE0] = 0x20;
    m[0x0EE1] = 0x40;
    m[0x0EE2] = 0x80;
    m[0x1201] = 0x80;
    for (uint32_t a : {0x0154, 0x15E5, 0x0E7F, 0x0776, 0x00BA, 0x0ED6, 0x0EF9, 0x0ED4, 0x1200, 0x0773, 0x028D}) m[a] = 0;
    m[0x0722] = 0x80;
    put16(m, 0x1000, 0);
    put16(m, 0x1100, 0);
    put16(m, 0x1702, 0xFFFF);
    put16(m, 0x10002, 0xFFFF);
    put16(m, 0x12002, 0xFFFF);
    m[0x0000] = 0;  // $04:80AE's fill byte, left 0
    for (uint32_t a : {0x1608, 0x1609, 0x160F, 0x160E, 0x160A}) m[a] = 0;
    m[0x160D] = 0x19;
    m[0x160C] = 0x01;
    m[0x0009] = 0x81;
  }
};

TEST_F(Startup, StartUpSetsTheMachineUpAndRunsTheFirstFrameIntoTheInterpreter) {
  boot_with_graphics();
  ram(0x0154) = 0x55;
  ram(0x0ED6) = 0x33;
  set16(0x1702, 0x1234);
  // Pad 1 holds A and up; the packing's scratch byte shows whether the
  // high table was packed.
  g_snes->padInput1 = joypad_auto_read_word(0x0880);
  ram(0x0C01) = 0x5A;
  uint32_t r = call(fn_03_8000_M1X1, 3);
  returned(r);
  // Saved bytes and the table value.
  EXPECT_EQ(ram(0x0E24), 0x02);
  EXPECT_EQ(ram(0x1FB01), 0x02);
  EXPECT_EQ(ram(0x075F), 0x41);
  EXPECT_EQ(ram(0x1FB00), 0x41);
  EXPECT_EQ(sram(0x0009), 0x5A);
  EXPECT_EQ(ram(0x1FB02), 0x5A);
  EXPECT_EQ(ram(0x0760), 0x5A);
  // PPU set-up.
  EXPECT_EQ(g_ppu->regs.obsel, 0x03);
  EXPECT_EQ(g_ppu->regs.bgsc[0], 0x01);
  EXPECT_EQ(g_ppu->regs.bgsc[1], 0x09);
  EXPECT_EQ(g_ppu->regs.bgsc[2], 0x59);
  EXPECT_EQ(g_ppu->regs.bg12nba, 0x11);
  EXPECT_EQ(g_ppu->regs.bg34nba, 0x05);
  EXPECT_EQ(g_ppu->regs.inidisp, 0x80) << "forced blank stays on";
  // The three graphics transfers.
  EXPECT_EQ(g_ppu->vram[0x1000], 0x1211);
  EXPECT_EQ(g_ppu->vram[0x1001], 0x1413);
  EXPECT_EQ(g_ppu->vram[0x2FFF], 0x1F1E);
  EXPECT_EQ(g_ppu->vram[0x6000], 0x2221);
  EXPECT_EQ(g_ppu->vram[0x5000], 0x3231);
  EXPECT_EQ(g_ppu->vram[0x53FF], 0x3F3E);
  // Shadows, flags, lists and sound state.
  EXPECT_EQ(ram(0x120D), 0x09);
  EXPECT_EQ(ram(0x120B), 0x10);
  EXPECT_EQ(ram(0x120A), 0x20);
  EXPECT_EQ(ram(0x0EE2), 0x80);
  EXPECT_EQ(ram(0x1201), 0x80);
  EXPECT_EQ(ram(0x0722), 0x80);
  EXPECT_EQ(ram(0x0F0B), 0x03);
  EXPECT_EQ(ram(0x028C), 0x01);
  EXPECT_EQ(ram16(0x1702), 0xFFFF);
  EXPECT_EQ(ram16(0x10002), 0xFFFF);
  EXPECT_EQ(ram16(0x12002), 0x0008) << "column mode 0: the frame's wave table over the column buffer";
  EXPECT_EQ(ram16(0x0EEC), 0x0004);
  EXPECT_EQ(ram(0x160D), 0x00) << "the start-up's $19 there, cleared by the frame's mailbox pass on port 3";
  EXPECT_EQ(ram(0x160C), 0x01);
  EXPECT_EQ(ram(0x0009), 0x81);
  EXPECT_EQ(g_snes->nmiEnabled, 1);
  EXPECT_EQ(g_snes->autoJoyRead, 1);
  EXPECT_EQ(g_cpu.flag_i, 0);
  // One frame: pads read, then the frame's work handed to the interpreter.
  EXPECT_EQ(ram(0x0FF8), 0x80);
  EXPECT_EQ(ram(0x0FFA), 0x80);
  EXPECT_EQ(ram(0x0FF4), 0x08);
  EXPECT_EQ(ram(0x0FF6), 0x08);
  EXPECT_EQ(ram(0x0C01), 0x5A) << "no packing before the frame's work";
  EXPECT_EQ(ram(kCnt825F), 1);
  EXPECT_EQ(ram(0x0154), 1) << "the frame's code clears it, not the translated part";
  EXPECT_EQ(g_cpu.DB, 0x03);
  Ram want = at_call();
  startup_cells(want);
  want[0x0154] = 1;  // the vertical blank's handshake
  frame_cells(want, 0x80, 0x08);
  ram_is(want, "start-up and one frame");
}

// The start-up's register writes in the order of its steps, its callees'
// lists where it calls them ($04:FDC4's scroll reset, $04:80AE's fill),
// then the frame's pad read and sound pass; every register of the list
// holds another value before, so a write left out or moved shows. Step 9
// names only the registers a transfer is programmed through before its
// start: those come in any order.
TEST_F(Startup, RegistersInTheOrderOfTheSteps) {
  boot_with_graphics();
  g_snes->padInput1 = joypad_auto_read_word(0x0880);
  registers_hold_other_values();
  for (uint16_t r : {0x2100, 0x2101, 0x2107, 0x2108, 0x2109, 0x210A, 0x210B, 0x210C, 0x2133})
    cpu_write8(&g_cpu, 0x00, r, 0x5A);
  IoWriteLog::start();
  returned(call(fn_03_8000_M1X1, 3));
  IoWriteLog::stop();
  IoWriteList want;
  io_list_add(want, {{0x4200, 0x00}, {0x420C, 0x00}, {0x420B, 0x00}, {0x2100, 0x80}});
  io_list_add(want, {{0x2101, 0x03}, {0x2107, 0x01}, {0x2108, 0x09}, {0x2109, 0x59}, {0x210A, 0x00}, {0x210B, 0x11},
                     {0x210C, 0x05}, {0x2133, 0x00}});
  io_list_add(want, io_writes_FDC4());
  io_list_add(want, {{0x2115, 0x80}, {0x4300, 0x01}, {0x4301, 0x18}});
  const struct {
    uint16_t vram;
    uint32_t source;
    uint16_t bytes;
  } transfers[] = {{0x1000, 0x068000, 0x4000}, {0x6000, 0x078000, 0x4000}, {0x5000, 0x0CF800, 0x0800}};
  for (const auto& t : transfers) {
    IoWrites w;
    io_word(w, 0x2116, t.vram);
    io_word(w, 0x4302, (uint16_t)t.source);
    w.emplace_back(0x4304, (uint8_t)(t.source >> 16));
    io_word(w, 0x4305, t.bytes);
    io_list_any_order(want, w);
    io_list_add(want, {{0x420B, 0x01}});
  }
  io_list_add(want, io_writes_80AE());
  io_list_add(want, {{0x4200, 0x81}});
  // The first frame: $05:C800's one write, then $04:8163's pass over the
  // sound cells as the start-up leaves them.
  Ram m = at_call();
  startup_cells(m);
  m[0x0154] = 1;
  Writes sound;
  loop_cells(m, 0x80, 0x08, &sound);
  io_list_add(want, {{0x4016, 0x00}});
  io_list_add(want, sound);
  EXPECT_EQ(io_writes_mismatch(IoWriteLog::writes(), want), "");
  EXPECT_EQ(ram(kCnt825F), 1);
  // The reads among them: the saved bytes between forced blank and the PPU
  // set-up (step 3 adds [$70:0009] to four times [$70:0008]); the first
  // frame's pad read after the interrupts are enabled (the wait, the
  // strobe, each logical pad's index and registers); the step-mode switch
  // after the sound pass.
  IoAccesses order = {io_write(0x2100, 0x80),  io_read(0x700009, 0x02), io_read(0x700008, 0x41),
                      io_read(0x700009, 0x02), io_write(0x2101, 0x03),  io_write(0x4200, 0x81),
                      io_read(0x4212),         io_write(0x4016, 0x00),  io_read(0x701FF4, 0),
                      io_read(0x4218, 0x80),   io_read(0x4219, 0x08),   io_read(0x701FF6, 0),
                      io_read(0x4218, 0x80),   io_read(0x4219, 0x08)};
  for (const IoAccess& a : io_as_accesses(sound)) order.push_back(a);
  order.push_back(io_read(0x700007));
  EXPECT_EQ(io_in_order(IoWriteLog::accesses(), order), "");
  IoAccesses battery;
  for (const IoAccess& a : IoWriteLog::reads())
    if (a.addr >> 16 == 0x70) battery.push_back(a);
  EXPECT_EQ(battery, (IoAccesses{io_read(0x700009), io_read(0x700008), io_read(0x700009), io_read(0x701FF4),
                                 io_read(0x701FF6), io_read(0x700007)}))
      << "each battery byte where its step reads it, and no other";
}

TEST_F(Startup, RandomStepRotatesSevenBytesThroughTheCarry) {
  struct Case {
    uint8_t b7, b8;
  } cases[] = {{0x02, 0x00}, {0x00, 0x02}, {0x02, 0x02}, {0x01, 0xFD},
                // Every bit of $07B7 but bit 1 set, then all but bit 0.
                {0xFD, 0x02}, {0xFE, 0xFF}};
  for (const Case& c : cases) {
    boot_with_graphics();
    uint8_t seed[7] = {c.b7, c.b8, 0x81, 0x00, 0xFF, 0x01, 0x80};
    for (int i = 0; i < 7; i++) ram(0x07B7 + i) = seed[i];
    g_snes->padInput1 = joypad_auto_read_word(0x0000);
    returned(call(fn_03_8000_M1X1, 3));
    bool carry = ((c.b7 ^ c.b8) & 2) != 0;
    uint8_t want[7];
    for (int i = 0; i < 7; i++) {
      want[i] = (uint8_t)(seed[i] >> 1 | (carry ? 0x80 : 0));
      carry = seed[i] & 1;
    }
    for (int i = 0; i < 7; i++) EXPECT_EQ(ram(0x07B7 + i), want[i]) << i;
    EXPECT_EQ(ram(0x07C7), c.b7 & 2);
    Ram model = at_call();
    startup_cells(model);
    model[0x0154] = 1;
    frame_cells(model, 0, 0);
    ram_is(model, "the random step");
  }
}

// Step mode: pad 1's low byte, newly pressed. A skipped frame
// clears the handshake and waits again; nothing sets it now, so the wait at
// $81A9 goes on as the guest's does until the frame watchdog cuts it off.
uint64_t s_wait_ms;
uint64_t wait_clock() { return s_wait_ms += 600; }

TEST_F(Startup, StepModeSkipsAFrozenFrameUnlessRIsPressed) {
  struct Case {
    const char* name;
    uint8_t step_switch, counter, pad;
    bool skipped;
    uint8_t counter_after;
  } cases[] = {
      {"switch off: pads do nothing", 0, 1, 0x20, false, 1},
      {"not frozen", 1, 0, 0x00, false, 0},
      {"frozen, no R: skipped", 1, 1, 0x00, true, 1},
      {"frozen, R: the frame runs", 1, 1, 0x10, false, 1},
      {"L and R together both act", 1, 1, 0x30, false, 2},
      {"L freezes this frame", 1, 0, 0x20, true, 1},
      // The other bits of the byte, with L and R clear, then set.
      {"frozen, every button but L and R: skipped", 1, 1, 0xCF, true, 1},
      {"frozen, every button: L counts and the frame runs", 1, 1, 0xFF, false, 2},
  };
  const int32_t saved_frame = snes_frame_counter;
  const int32_t saved_enabled = g_watchdog_enabled;
  for (const Case& c : cases) {
    // The handshake and $15E5 arrive with $04:80AE's fill (see the hook above).
    s_copy_counter = true;
    boot_with_graphics();
    set_sram(0x0007, c.step_switch);
    ram(0x1F60) = c.counter;
    g_snes->padInput1 = joypad_auto_read_word(c.pad);
    ram(0x0C01) = 0x5A;
    watchdog_set_clock(wait_clock);
    snes_frame_counter = 7;
    WatchdogFrameStart();
    bool cut = false;
    testing::internal::CaptureStderr();
    try {
      returned(call(fn_03_8000_M1X1, 3), c.name);
    } catch (const WatchdogCutoff&) {
      cut = true;
    }
    testing::internal::GetCapturedStderr();
    watchdog_set_clock(nullptr);
    snes_frame_counter = saved_frame;
    WatchdogFrameStart();
    g_watchdog_enabled = saved_enabled;
    EXPECT_EQ(cut, c.skipped) << c.name << ": only the wait after a skipped frame never ends";
    EXPECT_EQ(ram(0x0FFA), c.pad) << c.name;
    // A skipped frame packs the high table before it waits again.
    Ram want = at_call();
    startup_cells(want);
    want[0x0154] = 1;
    want[0x15E5] = c.counter;
    loop_cells(want, c.pad, 0);
    if (c.step_switch && (c.pad & 0x20)) want[0x15E5]++;
    if (c.skipped) {
      callee_model::high_table(want);
      want[0x0154] = 0;
    } else {
      work_cells(want);
    }
    ram_is(want, c.name);
    EXPECT_EQ(ram(kCnt825F), c.skipped ? 0 : 1) << c.name;
    EXPECT_EQ(ram(0x0154), c.skipped ? 0 : 1) << c.name;
    EXPECT_EQ(ram(0x15E5), c.counter_after) << c.name;
  }
}

// $8015 is scheduler-sensitive: in a scheduler run the vector's tail call
// yields at $8015 before anything of the start-up ran.
TEST_F(Startup, StartUpYieldsAtItsEntryInASchedulerRun) {
  frame(3);
  g_cpu.flag_i = 0;
  g_br.lle_sched_depth = 1;
  uint16_t s = g_cpu.S;
  EXPECT_EQ(fn_03_8000_M1X1(&g_cpu), kTrovikYield);
  EXPECT_EQ(g_br.unwind_pc24, 0x038015u);
  EXPECT_EQ(g_cpu.S, s);
  EXPECT_EQ(g_cpu.flag_i, 0) << "SEI did not run";
  EXPECT_EQ(g_trovik_stack_top, 0);
}

// $8015 entered at its own address (its dispatch row) does the same as
// the vector, whose JMP is one block of 3 cycles; in a scheduler run it
// yields at its entry before anything ran.
TEST_F(Startup, StartUpEnteredAtItsOwnAddress) {
  uint64_t total[2];
  for (int own = 0; own < 2; own++) {
    boot_with_graphics();
    ram(0x0154) = 0x55;
    g_snes->padInput1 = joypad_auto_read_word(0x0880);
    returned(call(own ? fn_03_8015_M1X1 : fn_03_8000_M1X1, 3));
    total[own] = cycles();
    EXPECT_EQ(ram(0x0E24), 0x02) << own;
    EXPECT_EQ(ram(0x075F), 0x41) << own;
    EXPECT_EQ(ram(0x0760), 0x5A) << own;
    EXPECT_EQ(g_ppu->vram[0x6000], 0x2221) << own;
    EXPECT_EQ(ram(0x0FFA), 0x80) << own;
    EXPECT_EQ(ram(kCnt825F), 1) << own;
    EXPECT_EQ(ram(0x0154), 1) << own;
    Ram want = at_call();
    startup_cells(want);
    want[0x0154] = 1;
    frame_cells(want, 0x80, 0x08);
    ram_is(want, own ? "$8015" : "$8000");
  }
  EXPECT_EQ(total[0], total[1] + 3) << "the vector's JMP";
  boot();
  frame(3);
  g_cpu.flag_i = 0;
  g_br.lle_sched_depth = 1;
  const uint16_t s = g_cpu.S;
  EXPECT_EQ(fn_03_8015_M1X1(&g_cpu), kTrovikYield);
  EXPECT_EQ(g_br.unwind_pc24, 0x038015u);
  EXPECT_EQ(g_cpu.S, s);
  EXPECT_EQ(g_cpu.flag_i, 0) << "SEI did not run";
  EXPECT_EQ(g_trovik_stack_top, 0);
}

// ---- $03:8006 ----

class Split : public Prog2 {
 protected:
  uint32_t run() {
    g_cpu.DB = 0x00;
    ram(0x0EFD) = 0xFD;
    ram(0x0EFE) = 0x01;
    ram(0x0EEE) = 0xEE;
    ram(0x0EEF) = 0x02;
    IoWriteLog::start();
    return call(bank_03_8006_M1X1, 3);
  }
};

TEST_F(Split, ScrollSplitCases) {
  struct Case {
    const char* name;
    uint8_t flag, enable, which;
    uint16_t reg;  // 0: no write
    uint8_t lo, hi;
    uint64_t cycles;
  } cases[] = {
      {"no timer flag", 0, 1, 1, 0, 0, 0, 3 + 16 + 1 + 10},
      {"split off", 1, 0, 1, 0, 0, 0, 3 + 16 + 6 + 1 + 10},
      {"BG2", 1, 1, 1, 0x210F, 0xFD, 0x01, 3 + 16 + 6 + 6 + 6 + 19 + 10},
      {"BG3", 1, 1, 0, 0x2111, 0xEE, 0x02, 3 + 16 + 6 + 7 + 6 + 16 + 10},
  };
  for (const Case& c : cases) {
    boot();
    g_snes->irqCondition = c.flag;
    ram(0x0EDE) = c.enable;
    ram(0x0ED1) = c.which;
    returned(run(), c.name);
    Writes want;
    if (c.reg) want = {{c.reg, c.lo}, {c.reg, c.hi}};
    EXPECT_EQ(writes(), want) << c.name;
    // The bus: $4211 first, then (split on) the wait's one read of $4212 in
    // horizontal blank and the two writes.
    IoAccesses order{io_read(0x4211)};
    if (c.reg) order.insert(order.end(), {io_read(0x4212), io_write(c.reg, c.lo), io_write(c.reg, c.hi)});
    EXPECT_EQ(IoWriteLog::accesses(), order) << c.name;
    if (!IoWriteLog::accesses().empty()) {
      EXPECT_EQ(IoWriteLog::accesses()[0].value >> 7, c.flag) << c.name << ": the timer flag read";
    }
    ram_is(at_call(), c.name);
    EXPECT_EQ(g_cpu.DB, 0x00) << c.name;
    EXPECT_EQ(g_snes->irqCondition, 0) << c.name << ": reading $4211 acknowledges";
    EXPECT_EQ(cycles(), c.cycles) << c.name;
  }
}

TEST_F(Split, YieldsAtItsEntryInASchedulerRunAndRunsOutsideOne) {
  frame(3);
  g_br.lle_sched_depth = 1;
  EXPECT_EQ(bank_03_8006_M1X1(&g_cpu), kTrovikYield);
  EXPECT_EQ(g_br.unwind_pc24, 0x038006u);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

}  // namespace
