// Program 4's joypad read, OAM transfer with its two descriptor transfers,
// and the VRAM upload-list walk ($0D:96A8-$0D:981E) on the machine.
#include <algorithm>
#include <utility>

#include "bank0d_fixture.h"
#include "tests/common/io_access_log.h"
#include "tests/common/io_write_lists.h"
#include "bank0d_long_resume.h"
#include "snes/machine/joypad.h"
#include "snes/video/ppu.h"

uint32_t fn_0D_96A8_M1X1(CpuState* cpu);
uint32_t fn_0D_96DD_M1X1(CpuState* cpu);
uint32_t fn_0D_9751_M1X1(CpuState* cpu);
uint32_t fn_0D_9755_M1X1(CpuState* cpu);
uint32_t fn_0D_977C_M1X1(CpuState* cpu);

namespace {

class Prog4Io : public Bank0d {
 protected:
  void TearDown() override {
    IoAccessLog::stop();
    g_snes->padInput1 = g_snes->padInput2 = 0;
    g_snes->autoJoyTimer = 0;
    Bank0d::TearDown();
  }
  // The register writes into writes_, the reads with them into the log's
  // accesses().
  static void log_writes() { IoAccessLog::start(); }
  // The writes to one register, in order.
  std::vector<uint8_t> to(uint16_t reg) const {
    std::vector<uint8_t> out;
    for (const auto& w : writes_)
      if (w.first == reg) out.push_back(w.second);
    return out;
  }
  static void pads(uint16_t pad1, uint16_t pad2) {
    g_snes->padInput1 = joypad_auto_read_word(pad1);
    g_snes->padInput2 = joypad_auto_read_word(pad2);
  }
  static uint16_t vram(uint16_t w) { return g_ppu->vram[w & 0x7FFF]; }
  static void put16(uint16_t a, uint16_t v) {
    ram(a) = (uint8_t)v;
    ram((uint16_t)(a + 1)) = (uint8_t)(v >> 8);
  }
  std::vector<std::pair<uint16_t, uint8_t>>& writes_ = IoAccessLog::writes();
};

TEST_F(Prog4Io, JoypadCurrentPreviousAndNewlyPressed) {
  struct Case {
    const char* name;
    uint8_t pad_index;
    uint16_t pad1, pad2;
    uint8_t prev_lo, prev_hi;
    uint8_t lo, new_lo, hi, new_hi;
  } cases[] = {
      {"pad 1, all new", 0, 0x0880, 0x4321, 0x00, 0x00, 0x80, 0x80, 0x08, 0x08},
      {"pad 1, held from before", 0, 0x0880, 0x0000, 0x80, 0x08, 0x80, 0x00, 0x08, 0x00},
      {"pad 1, some released, some new", 0, 0x90C0, 0x0000, 0x40 | 0x20, 0x10 | 0x01, 0xC0, 0x80, 0x90, 0x80},
      {"pad 2 through $70:1FF4 = 2", 2, 0xFFFF, 0x2010, 0x00, 0x00, 0x10, 0x10, 0x20, 0x20},
  };
  for (const Case& c : cases) {
    reset();
    g_snes->cart->ram[0x1FF4] = c.pad_index;
    pads(c.pad1, c.pad2);
    ram(0x0FFD) = c.prev_lo;
    ram(0x0FFC) = c.prev_hi;
    for (uint16_t a : {0x0FF4, 0x0FF6, 0x0FF8, 0x0FFA}) ram(a) = 0x5A;
    Ram want = ram_now();
    want[0x0FF8] = want[0x0FFD] = c.lo;
    want[0x0FFA] = c.new_lo;
    want[0x0FF4] = want[0x0FFC] = c.hi;
    want[0x0FF6] = c.new_hi;
    log_writes();
    returned(call(fn_0D_96A8_M1X1), c.name);
    EXPECT_EQ(to(0x4016), std::vector<uint8_t>{0x00}) << c.name;
    // The steps' order on the bus: the wait's one read of $4212 (no read in
    // progress), the strobe, the battery-RAM index, the low register, then
    // the high one.
    EXPECT_EQ(IoAccessLog::accesses(),
              (IoAccesses{io_read(0x4212), io_write(0x4016, 0x00), io_read(0x701FF4, c.pad_index),
                          io_read((uint16_t)(0x4218 + c.pad_index), c.lo),
                          io_read((uint16_t)(0x4219 + c.pad_index), c.hi)}))
        << c.name;
    ram_is(want, c.name);
    EXPECT_EQ((uint8_t)g_cpu.A, c.new_hi) << c.name;
    EXPECT_EQ(g_cpu.X, c.pad_index) << c.name;
    EXPECT_EQ(g_cpu.Y, c.hi) << c.name;
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  // The same state on the next call reports nothing new.
  Ram want = ram_now();
  want[0x0FFA] = want[0x0FF6] = 0x00;
  returned(call(fn_0D_96A8_M1X1), "again");
  ram_is(want, "again");
  g_snes->cart->ram[0x1FF4] = 0;
}

TEST_F(Prog4Io, JoypadWaitsForTheAutomaticReadAndYieldsThereAtTheDeadline) {
  g_snes->autoJoyTimer = 0xFFFF;
  pads(0x0880, 0);
  g_cpu.master_cycles = 100000;
  frame();
  g_br.lle_sched_depth = 1;
  g_br.bounce_owner_depth = 1;
  interp_bridge_set_master_deadline(100000 + 400);
  const Ram want = ram_now();
  log_writes();
  const uint32_t r = fn_0D_96A8_M1X1(&g_cpu);
  const uint32_t at = g_br.unwind_pc24;
  interp_bridge_reset_scheduling_state();
  interp_bridge_set_master_deadline(0);
  EXPECT_GE(r, 0x3FFFFF00u);
  EXPECT_EQ(at, 0x0D96A8u);
  EXPECT_GT(g_cpu.master_cycles, 100000u + 100) << "some polls ran";
  EXPECT_TRUE(to(0x4016).empty());
  EXPECT_GT(IoAccessLog::accesses().size(), 1u);
  for (const IoAccess& a : IoAccessLog::accesses()) EXPECT_EQ(a, io_read(0x4212)) << "only the wait's reads";
  ram_is(want, "waiting");
}

class Prog4Oam : public Prog4Io {
 protected:
  void SetUp() override {
    Prog4Io::SetUp();
    start();
  }
  void start() {
    reset();
    g_cpu.D = 0x4300;
    cpu_write8(&g_cpu, 0, 0x2115, 0x80);  // as the vertical-blank handler leaves VMAIN
    for (int k = 0; k < 0x220; k++) ram(0x0800 + k) = (uint8_t)(k * 7 + 1);
    // Descriptor B: 4 bytes from $7E:1000 (+ $800 per chunk) to word $2000 (+ $400).
    for (int k = 0; k < 0x1800; k++) ram(0x1000 + k) = (uint8_t)(k >> 8 ^ k);
    ram(0x0285) = 0x00;
    ram(0x0286) = 0x10;
    ram(0x0287) = 0x7E;
    put16(0x0288, 4);
    put16(0x028A, 0x2000);
    // Descriptor A: 2 bytes from $7E:1100 to word $3000.
    ram(0x028F) = 0x00;
    ram(0x0290) = 0x11;
    ram(0x0291) = 0x7E;
    put16(0x0293, 2);
    put16(0x0295, 0x3000);
    for (uint16_t w : {0x2000, 0x2001, 0x2400, 0x2401, 0x2800, 0x2801, 0x3000}) g_ppu->vram[w] = 0xEEEE;
  }
  static uint16_t src16(uint16_t a) { return (uint16_t)(g_ram[a] | g_ram[a + 1] << 8); }
};

TEST_F(Prog4Oam, OamBufferThenTheDescriptorsAsTheFlagsSay) {
  struct Case {
    const char* name;
    uint8_t b76, a_on, skip, b_on;
    bool a_runs, b_runs;
  } cases[] = {
      {"nothing enabled", 0, 0, 0, 0, false, false},
      {"skip request: only OAM", 0, 0, 1, 1, false, false},
      {"A only", 0, 1, 0, 0, true, false},
      {"B only", 0, 0, 0, 1, false, true},
      {"A and B", 0, 1, 0, 1, true, true},
      {"A, B skipped once", 0, 1, 1, 1, true, false},
      {"a chunk count runs B alone, whatever the flags", 1, 1, 1, 0, false, true},
  };
  for (const Case& c : cases) {
    start();
    ram(0x0B76) = c.b76;
    ram(0x028E) = c.a_on;
    ram(0x028C) = c.skip;
    ram(0x028D) = c.b_on;
    Ram want = ram_now();
    want[0x028C] = 0x00;
    want[0x0B76] = 0x00;  // the last chunk: no advance
    log_writes();
    returned(call(fn_0D_96DD_M1X1), c.name);
    ram_is(want, c.name);
    // OAM: the address cleared by a word store, the buffer, then $80 and $00.
    EXPECT_EQ(to(0x2102), (std::vector<uint8_t>{0x00, 0x00})) << c.name;
    EXPECT_EQ(to(0x2103), (std::vector<uint8_t>{0x00, 0x80})) << c.name;
    EXPECT_EQ(g_ppu->oam[0], (uint16_t)(ram(0x0800) | ram(0x0801) << 8)) << c.name;
    EXPECT_EQ(g_ppu->oam[255], (uint16_t)(ram(0x09FE) | ram(0x09FF) << 8)) << c.name;
    EXPECT_EQ(g_ppu->high_oam[31], ram(0x0A1F)) << c.name;
    const size_t transfers = 1 + c.a_runs + c.b_runs;
    EXPECT_EQ(to(0x420B), std::vector<uint8_t>(transfers, 0x01)) << c.name;
    EXPECT_EQ(vram(0x3000), c.a_runs ? src16(0x1100) : 0xEEEE) << c.name;
    EXPECT_EQ(vram(0x2000), c.b_runs ? src16(0x1000) : 0xEEEE) << c.name;
    EXPECT_EQ(vram(0x2001), c.b_runs ? src16(0x1002) : 0xEEEE) << c.name;
    EXPECT_EQ(g_cpu.X, 0x01) << c.name;
    EXPECT_EQ(g_cpu.D, 0x4300) << c.name;
  }
}

// Every register write of the OAM transfer and the descriptors in the
// order of the steps (descriptor A through $0D:9755 before B), and the
// joypad read's one write; the registers hold other values before.
TEST_F(Prog4Oam, RegistersInTheOrderOfTheSteps) {
  const struct {
    const char* name;
    uint8_t b76, a_on, b_on;
    bool a_runs, b_runs;
  } cases[] = {{"OAM only", 0, 0, 0, false, false},
               {"A and B", 0, 1, 1, true, true},
               {"a chunk: B alone", 2, 1, 0, false, true}};
  for (const auto& c : cases) {
    start();
    ram(0x0B76) = c.b76;
    ram(0x028E) = c.a_on;
    ram(0x028C) = 0;
    ram(0x028D) = c.b_on;
    registers_elsewhere();
    log_writes();
    returned(call(fn_0D_96DD_M1X1), c.name);
    IoWrites want;
    io_oam_upload(want);
    if (c.a_runs) io_queued_transfer(want, 0x3000, 0x7E1100, 2);
    if (c.b_runs) io_queued_transfer(want, 0x2000, 0x7E1000, 4);
    EXPECT_EQ(writes_, want) << c.name;
  }
  reset();
  pads(0x0880, 0);
  registers_elsewhere();
  log_writes();
  returned(call(fn_0D_96A8_M1X1), "$96A8");
  EXPECT_EQ(writes_, (IoWrites{{0x4016, 0x00}})) << "$96A8";
}

TEST_F(Prog4Oam, ThreeChunksOnThreeCalls) {
  ram(0x0B76) = 3;
  ram(0x028E) = 1;
  ram(0x028C) = 1;
  for (int call_no = 0; call_no < 3; call_no++) {
    Ram want = ram_now();
    want[0x028C] = 0;
    want[0x0B76] = (uint8_t)(2 - call_no);
    if (call_no < 2) {
      want[0x0286] += 8;
      want[0x028B] += 4;
    }
    returned(call(fn_0D_96DD_M1X1), "chunk");
    ram_is(want, "chunk " + std::to_string(call_no));
  }
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(vram((uint16_t)(0x2000 + 0x400 * k)), src16((uint16_t)(0x1000 + 0x800 * k))) << k;
    EXPECT_EQ(vram((uint16_t)(0x2001 + 0x400 * k)), src16((uint16_t)(0x1002 + 0x800 * k))) << k;
  }
  EXPECT_EQ(vram(0x3000), 0xEEEE) << "descriptor A is not looked at while chunks run";
  EXPECT_EQ(ram(0x0286), 0x20);
  EXPECT_EQ(ram(0x028B), 0x28);
}

TEST_F(Prog4Oam, ChunkAdvanceAddsWithoutCarry) {
  ram(0x0B76) = 2;
  ram(0x0286) = 0xFC;
  ram(0x028B) = 0xFE;
  ram(0x0287) = 0x7E;
  Ram want = ram_now();
  want[0x028C] = 0;
  want[0x0B76] = 1;
  want[0x0286] = 0x04;  // no carry into $0287 or $028B
  want[0x028B] = 0x02;
  returned(call(fn_0D_96DD_M1X1), "wrap");
  ram_is(want, "wrap");
}

TEST_F(Prog4Oam, SharedExitAndDescriptorAAlone) {
  ram(0x028C) = 0x5A;
  g_cpu.A = 0x33;
  g_cpu.X = 0x44;
  g_cpu.Y = 0x55;
  Ram want = ram_now();
  want[0x028C] = 0x00;
  returned(call(fn_0D_9751_M1X1), "$9751");
  ram_is(want, "$9751");
  EXPECT_EQ(g_cpu.A, 0x33);
  EXPECT_EQ(g_cpu.X, 0x44);
  EXPECT_EQ(g_cpu.Y, 0x55);

  for (uint8_t on : {0, 1}) {
    start();
    ram(0x028E) = on;
    g_cpu.X = 0x01;
    const Ram same = ram_now();
    log_writes();
    returned(call(fn_0D_9755_M1X1), "$9755");
    EXPECT_EQ(to(0x420B), on ? std::vector<uint8_t>{0x01} : std::vector<uint8_t>{});
    EXPECT_EQ(vram(0x3000), on ? src16(0x1100) : 0xEEEE);
    ram_is(same, "$9755");
    EXPECT_EQ(g_cpu.X, 0x01);
  }
}

// Called on the state a deadline stop at $9751 leaves, the shared exit ends
// as the uninterrupted $96DD: registers, work RAM, VRAM and cycles. (The
// OAM transfer before it is longer than the fixture's sweep.)
TEST_F(Prog4Oam, ResumingAtTheSharedExitEndsAsTheWholeCall) {
  struct Case {
    const char* name;
    uint8_t skip, b76;
  } cases[] = {{"skip request", 1, 0}, {"last chunk", 0, 1}, {"B runs on", 0, 0}};
  for (const Case& c : cases) {
    start();
    ram(0x028E) = 1;
    ram(0x028D) = 1;
    ram(0x028C) = c.skip;
    ram(0x0B76) = c.b76;
    cpu_set_io_write_hook(nullptr);
    g_cpu.master_cycles = 100000;
    long_run_resumes_as_whole(fn_0D_96DD_M1X1, 0x0D9751, fn_0D_9751_M1X1, 2, c.name);
  }
}

class Prog4List : public Prog4Io {
 protected:
  // The list at $7E:1702 through dp $00-$02, channel 1's bank $7E.
  void list(std::initializer_list<uint8_t> bytes) {
    reset();
    ram(0x00) = 0x02;
    ram(0x01) = 0x17;
    ram(0x02) = 0x7E;
    ram(0x06) = 0x77;
    uint16_t a = 0x1702;
    for (uint8_t b : bytes) ram(a++) = b;
    cpu_write8(&g_cpu, 0, 0x4314, 0x7E);
    for (uint16_t w = 0x1000; w < 0x1080; w++) g_ppu->vram[w] = 0xEEEE;
    log_writes();
  }
};

TEST_F(Prog4List, EmptyListWritesNothing) {
  list({0x80});
  g_cpu.Y = 0x33;
  ram(0x03) = ram(0x04) = ram(0x05) = ram(0x07) = 0x66;
  Ram want = ram_now();
  want[0x06] = 0x00;
  returned(call(fn_0D_977C_M1X1), "empty");
  EXPECT_TRUE(writes_.empty());
  ram_is(want, "empty");
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
  EXPECT_EQ(g_cpu.Y, 0x00);
  EXPECT_EQ((uint8_t)g_cpu.A, 0x80);
}

TEST_F(Prog4List, Records) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint16_t, uint16_t>> words;  // VRAM word, value
    std::vector<uint8_t> vmain;
    uint8_t end_y;
    // The scratch the last record leaves: dp $03-$04 its data bytes
    // consumed, $05 its fill flag, $07 its step bit.
    uint16_t consumed;
    uint8_t fill, step;
  } cases[] = {
      {"normal, 4 bytes", {0x10, 0x00, 0x00, 0x03, 0x11, 0x22, 0x33, 0x44, 0xFF},
       {{0x1000, 0x2211}, {0x1001, 0x4433}, {0x1002, 0xEEEE}}, {0x80}, 8, 4, 0x00, 0},
      {"fill of length 5: three words", {0x10, 0x10, 0x40, 0x04, 0x34, 0x12, 0x80},
       {{0x1010, 0x1234}, {0x1011, 0x1234}, {0x1012, 0x1234}, {0x1013, 0xEEEE}}, {0x00, 0x80}, 6, 2, 0x40, 0},
      {"one word, 32-word step", {0x10, 0x20, 0x80, 0x01, 0x78, 0x56, 0xC0},
       {{0x1020, 0x5678}, {0x1021, 0xEEEE}}, {0x81}, 6, 2, 0x00, 1},
      {"two records", {0x10, 0x00, 0x00, 0x01, 0xAA, 0xBB, 0x10, 0x05, 0x40, 0x01, 0xCD, 0xAB, 0xFE},
       {{0x1000, 0xBBAA}, {0x1005, 0xABCD}, {0x1006, 0xEEEE}}, {0x80, 0x00, 0x80}, 12, 2, 0x40, 0},
  };
  for (const Case& c : cases) {
    list({});
    uint16_t a = 0x1702;
    for (uint8_t b : c.bytes) ram(a++) = b;
    ram(0x03) = ram(0x04) = ram(0x05) = ram(0x07) = 0x66;
    Ram want = ram_now();
    want[0x03] = (uint8_t)c.consumed;
    want[0x04] = (uint8_t)(c.consumed >> 8);
    want[0x05] = c.fill;
    want[0x06] = 0x00;
    want[0x07] = c.step;
    returned(call(fn_0D_977C_M1X1), c.name);
    ram_is(want, c.name);
    for (const auto& [w, v] : c.words) EXPECT_EQ(vram(w), v) << c.name << " word " << std::hex << w;
    EXPECT_EQ(to(0x2115), c.vmain) << c.name;
    EXPECT_EQ(g_cpu.Y, c.end_y) << c.name;
    EXPECT_EQ((uint8_t)g_cpu.A, c.bytes.back()) << c.name;
    EXPECT_EQ(g_cpu.flag_x, 1) << c.name;
    for (uint8_t v : to(0x420B)) EXPECT_EQ(v, 0x02) << c.name << ": channel 1 only";
  }
}

// Every register write of a list's records in the order of the steps
// (channel 1's bank is the caller's, not written here); the registers
// hold other values before.
TEST_F(Prog4List, RegistersInTheOrderOfTheSteps) {
  IoWrites normal, fill, column, two;
  io_copy_record(normal, 0x1702, 0, 0x1000, 4, 0);
  io_fill_record(fill, 0x1702, 0, 0x1010, 5);
  io_copy_record(column, 0x1702, 0, 0x1020, 2, 1);
  io_copy_record(two, 0x1702, 0, 0x1000, 2, 0);
  io_fill_record(two, 0x1702, 6, 0x1005, 2);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    IoWrites want;
  } cases[] = {
      {"normal, 4 bytes", {0x10, 0x00, 0x00, 0x03, 0x11, 0x22, 0x33, 0x44, 0xFF}, normal},
      {"fill of length 5", {0x10, 0x10, 0x40, 0x04, 0x34, 0x12, 0x80}, fill},
      {"one word, 32-word step", {0x10, 0x20, 0x80, 0x01, 0x78, 0x56, 0xC0}, column},
      {"two records", {0x10, 0x00, 0x00, 0x01, 0xAA, 0xBB, 0x10, 0x05, 0x40, 0x01, 0xCD, 0xAB, 0xFE}, two},
  };
  for (const auto& c : cases) {
    list({});
    uint16_t a = 0x1702;
    for (uint8_t b : c.bytes) ram(a++) = b;
    registers_elsewhere();
    log_writes();
    returned(call(fn_0D_977C_M1X1), c.name);
    EXPECT_EQ(writes_, c.want) << c.name;
  }
}

}  // namespace
