// DSP-1 with firmware: clock, firmware files, uPD77C25 ALU, flow and host ports.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/state_stream.h"
#include "snes/coproc/dsp1.h"
#include "test_support.h"

namespace {

constexpr uint64_t kMaster = 21477272;
constexpr uint64_t kRate = 7600000;

struct Dsp1Deleter {
  void operator()(Dsp1* d) const { dsp1_destroy(d); }
};
using Dsp1Ptr = std::unique_ptr<Dsp1, Dsp1Deleter>;

uint32_t op(uint32_t psel, uint32_t alu, uint32_t asl, uint32_t dpl, uint32_t dphm, uint32_t rpdcr, uint32_t src,
            uint32_t dst) {
  return psel << 20 | alu << 16 | asl << 15 | dpl << 13 | dphm << 9 | rpdcr << 8 | src << 4 | dst;
}
uint32_t rt(uint32_t src, uint32_t dst) { return 1u << 22 | src << 4 | dst; }
uint32_t jp(uint32_t code, uint32_t target) { return 2u << 22 | code << 13 | target << 2; }
uint32_t ld(uint32_t imm, uint32_t dst) { return 3u << 22 | imm << 6 | dst; }

// A chip with an all-zero firmware image (every word a no-op) ready to poke.
Dsp1Ptr make_chip() {
  Dsp1Ptr d(dsp1_create());
  std::vector<uint8_t> zeros(kDsp1FirmwareBytes, 0);
  testing::internal::CaptureStderr();
  dsp1_load_firmware_bytes(d.get(), zeros.data(), kDsp1FirmwareBytes, "zeros");
  testing::internal::GetCapturedStderr();
  return d;
}

// Master clock value at which the chip has been owed exactly n cycles.
uint64_t master_for_cycles(uint64_t n) { return (n * kMaster + kRate - 1) / kRate; }

// Executes exactly n further instructions through the public clock.
struct Stepper {
  Dsp1* d;
  uint64_t owed = 0;
  void step(uint64_t n = 1) {
    owed += n;
    dsp1_sync(d, master_for_cycles(owed));
  }
};

TEST(Dsp1Clock, ExactRateOverAnySplit) {
  struct Split { const char* name; uint64_t a, c, m; };  // chunk = 1 + (x*a + c) % m
  const Split splits[] = {{"whole second", 0, kMaster - 1, kMaster}, {"prime chunks", 0, 7918, 7919},
                          {"pseudo-random", 1103515245, 12345, 5000}, {"tiny chunks", 0, 2, 3}};
  for (const Split& sp : splits) {
    Dsp1Ptr d = make_chip();
    uint64_t t = 0, x = 1;
    while (t < kMaster) {
      x = (x * sp.a + sp.c) % sp.m;
      t += 1 + x;
      if (t > kMaster) t = kMaster;
      dsp1_sync(d.get(), t);
    }
    EXPECT_EQ(dsp1_instructions_executed(d.get()), kRate) << sp.name;
    EXPECT_EQ(d->clock_remainder, 0u) << sp.name;
  }
}

TEST(Dsp1Clock, RepeatedAndBackwardTimeRunNothingAndReanchor) {
  Dsp1Ptr d = make_chip();
  dsp1_sync(d.get(), 100000);
  uint64_t ran = dsp1_instructions_executed(d.get());
  EXPECT_EQ(ran, 100000 * kRate / kMaster);
  dsp1_sync(d.get(), 100000);
  EXPECT_EQ(dsp1_instructions_executed(d.get()), ran);
  dsp1_sync(d.get(), 50000);  // time went backwards, as after loading a state
  EXPECT_EQ(dsp1_instructions_executed(d.get()), ran);
  EXPECT_EQ(d->last_sync, 50000u);
  dsp1_sync(d.get(), 50000 + kMaster);  // measured from the new anchor
  EXPECT_EQ(dsp1_instructions_executed(d.get()) - ran, kRate);
}

TEST(Dsp1Clock, HugeForwardJumpReanchorsInsteadOfStalling) {
  Dsp1Ptr d = make_chip();
  dsp1_sync(d.get(), 1000);
  uint64_t ran = dsp1_instructions_executed(d.get());
  testing::internal::CaptureStderr();
  dsp1_sync(d.get(), 1000 + 3600 * kMaster);  // an hour ahead
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(dsp1_instructions_executed(d.get()), ran);
  EXPECT_NE(err.find("re-anchoring"), std::string::npos);
  dsp1_sync(d.get(), 1000 + 3600 * kMaster + kMaster);
  EXPECT_EQ(dsp1_instructions_executed(d.get()) - ran, kRate);
}

TEST(Dsp1Clock, FirmwareModeWithoutFirmwareReportsOnceAndDropsTime) {
  Dsp1Ptr d(dsp1_create());
  testing::internal::CaptureStderr();
  dsp1_sync(d.get(), 10000);
  dsp1_sync(d.get(), 20000);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(dsp1_instructions_executed(d.get()), 0u);
  EXPECT_EQ(d->cycle_budget, 0);
  size_t first = err.find("firmware missing");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(err.find("firmware missing", first + 1), std::string::npos);
}

TEST(Dsp1Clock, NullRecordIsANoOp) {
  dsp1_sync(nullptr, 5);
  dsp1_reset(nullptr);
  dsp1_write(nullptr, 0, 1);
  EXPECT_EQ(dsp1_read(nullptr, 0), 0);
  EXPECT_EQ(dsp1_load_firmware(nullptr, nullptr), 0);
  EXPECT_EQ(dsp1_command_count(nullptr, 0), 0u);
  dsp1_destroy(nullptr);
}

std::vector<uint8_t> firmware_image(bool little, uint32_t first_word) {
  std::vector<uint8_t> img(kDsp1FirmwareBytes, 0);
  for (int i = 0; i < 2048; i++) {
    uint32_t w = i == 0 ? first_word : (0x123456u + i) & 0xFFFFFF;
    uint8_t* p = &img[i * 3];
    if (little) { p[0] = w & 0xFF; p[1] = w >> 8 & 0xFF; p[2] = w >> 16; }
    else { p[0] = w >> 16; p[1] = w >> 8 & 0xFF; p[2] = w & 0xFF; }
  }
  for (int i = 0; i < 1024; i++) {
    uint16_t w = static_cast<uint16_t>(0xA000 + i);
    uint8_t* p = &img[6144 + i * 2];
    if (little) { p[0] = w & 0xFF; p[1] = w >> 8; }
    else { p[0] = w >> 8; p[1] = w & 0xFF; }
  }
  return img;
}

TEST(Dsp1Firmware, SizeAndByteOrderDetection) {
  TempDir dir;
  struct Case { const char* name; std::vector<uint8_t> bytes; int ok; const char* message; uint32_t word0; };
  std::vector<uint8_t> big(9000, 0), small(8191, 0);
  const Case cases[] = {
      {"le.rom", firmware_image(true, 0x97C000), 1, "little-endian", 0x97C000},
      {"be.rom", firmware_image(false, 0x97C000), 1, "reversed", 0x97C000},
      // no signature: top bits 11 read little-endian, a first byte >= 0xC0 otherwise reads reversed
      {"le_top.rom", firmware_image(true, 0xC01234), 1, "little-endian", 0xC01234},
      {"be_guess.rom", firmware_image(false, 0xC01234), 1, "reversed", 0xC01234},
      {"long.rom", big, 0, "is 8193 bytes, expected 8192 - ignoring", 0},
      {"short.rom", small, 0, "is 8191 bytes, expected 8192 - ignoring", 0},
  };
  for (const Case& c : cases) {
    Dsp1Ptr d(dsp1_create());
    std::string path = dir.write(c.name, c.bytes);
    testing::internal::CaptureStderr();
    int ok = dsp1_load_firmware_file(d.get(), path.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    if (c.ok) {
      EXPECT_EQ(d->program_rom[0], c.word0) << c.name;
      EXPECT_EQ(d->program_rom[5], 0x123456u + 5) << c.name;
      EXPECT_EQ(d->data_rom[7], 0xA007) << c.name;
      EXPECT_EQ(dsp1_firmware_loaded(d.get()), 1u);
    }
  }
  Dsp1Ptr d(dsp1_create());
  EXPECT_EQ(dsp1_load_firmware_file(d.get(), dir.file("absent.rom").c_str()), 0);
}

TEST(Dsp1Firmware, SearchTriesCaseVariantsAndFallsBackToFirmwareFree) {
  TempDir dir;
  dir.write("junk", "");
  {
    // Only an upper-case name on disk: the lower-case search name finds it.
    TempDir cwd;
    cwd.write("DSP1B.ROM", firmware_image(true, 0x97C000));
    ScopedCwdEnv scope(cwd.path, "RERIRERIRU_DSP1_ROM", nullptr);
    Dsp1Ptr d(dsp1_create());
    testing::internal::CaptureStderr();
    EXPECT_EQ(dsp1_load_firmware(d.get(), nullptr), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("DSP1B.ROM"), std::string::npos) << err;
    EXPECT_EQ(dsp1_hle_active(d.get()), 0u);
  }
  {
    // The environment path in another case than on disk, with firmware/ empty.
    TempDir cwd;
    std::string real = dir.write("dsp1.rom", firmware_image(false, 0x97C000));
    std::string asked = dir.file("Dsp1.Rom");
    ScopedCwdEnv scope(cwd.path, "RERIRERIRU_DSP1_ROM", asked.c_str());
    Dsp1Ptr d(dsp1_create());
    testing::internal::CaptureStderr();
    EXPECT_EQ(dsp1_load_firmware(d.get(), nullptr), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("reversed"), std::string::npos) << err;
  }
  {
    // Beside the ROM image, when the caller names one.
    TempDir cwd, game;
    game.write("dsp1.bin", firmware_image(true, 0x97C000));
    ScopedCwdEnv scope(cwd.path, "RERIRERIRU_DSP1_ROM", nullptr);
    Dsp1Ptr d(dsp1_create());
    testing::internal::CaptureStderr();
    EXPECT_EQ(dsp1_load_firmware(d.get(), game.file("game.sfc").c_str()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(game.file("dsp1.bin")), std::string::npos) << err;
  }
  {
    TempDir cwd;
    ScopedCwdEnv scope(cwd.path, "RERIRERIRU_DSP1_ROM", nullptr);
    Dsp1Ptr d(dsp1_create());
    testing::internal::CaptureStderr();
    EXPECT_EQ(dsp1_load_firmware(d.get(), nullptr), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no firmware found; using firmware-free HLE"), std::string::npos);
    EXPECT_EQ(dsp1_hle_active(d.get()), 1u);
    EXPECT_EQ(dsp1_status(d.get()) & 0x8400, 0x8400);  // RQM and 8-bit transfers: ready for a command
  }
}

struct AluCase {
  const char* name;
  uint32_t code;
  uint32_t asl;         // 0 = A, 1 = B
  uint16_t acc, p;
  uint8_t other_carry;
  Dsp1Flags before;
  uint16_t result;
  Dsp1Flags after;      // ov0, ov1, z, c, s0, s1
};

TEST(Dsp1Interpreter, AluResultsAndFlags) {
  const Dsp1Flags none{};
  const AluCase cases[] = {
      {"OR", 1, 0, 0x00F0, 0x0F00, 0, none, 0x0FF0, {0, 0, 0, 0, 0, 0}},
      {"AND to zero", 2, 0, 0x1234, 0x0000, 0, none, 0x0000, {0, 0, 1, 0, 0, 0}},
      {"XOR sign", 3, 0, 0xFFFF, 0x7FFF, 0, none, 0x8000, {0, 0, 0, 0, 1, 1}},
      {"SUB borrow", 4, 0, 0x0000, 0x0001, 0, none, 0xFFFF, {0, 0, 0, 1, 1, 1}},
      {"SUB overflow", 4, 0, 0x8000, 0x0001, 0, none, 0x7FFF, {1, 1, 0, 0, 0, 0}},
      {"ADD overflow", 5, 0, 0x7FFF, 0x0001, 0, none, 0x8000, {1, 1, 0, 0, 1, 1}},
      {"ADD carry", 5, 0, 0xFFFF, 0x0001, 0, none, 0x0000, {0, 0, 1, 1, 0, 0}},
      {"SBB", 6, 0, 5, 3, 1, none, 1, {0, 0, 0, 0, 0, 0}},
      {"SBB borrow", 6, 0, 3, 3, 1, none, 0xFFFF, {0, 0, 0, 1, 1, 1}},
      {"ADC", 7, 0, 5, 3, 1, none, 9, {0, 0, 0, 0, 0, 0}},
      {"ADC carry", 7, 0, 0xFFFF, 0, 1, none, 0, {0, 0, 1, 1, 0, 0}},
      {"DEC 0x8000", 8, 0, 0x8000, 0x5555, 0, none, 0x7FFF, {1, 1, 0, 0, 0, 0}},
      {"DEC 0", 8, 0, 0x0000, 0, 0, none, 0xFFFF, {0, 0, 0, 1, 1, 1}},
      {"INC wrap", 9, 0, 0xFFFF, 0, 0, none, 0x0000, {0, 0, 1, 1, 0, 0}},
      {"NOT", 10, 0, 0x00FF, 0, 0, none, 0xFF00, {0, 0, 0, 0, 1, 1}},
      {"SHR1 keeps sign", 11, 0, 0x8001, 0, 0, none, 0xC000, {0, 0, 0, 1, 1, 1}},
      {"SHL1 with carry in", 12, 0, 0x8000, 0, 1, none, 0x0001, {0, 0, 0, 1, 0, 0}},
      {"SHL2 never zero", 13, 0, 0x4000, 0, 0, none, 0x0003, {0, 0, 0, 0, 0, 0}},
      {"SHL4 never zero", 14, 0, 0x1234, 0, 0, none, 0x234F, {0, 0, 0, 0, 0, 0}},
      {"XCHG", 15, 0, 0x1234, 0, 0, none, 0x3412, {0, 0, 0, 0, 0, 0}},
      {"B with A's carry", 7, 1, 5, 3, 1, none, 9, {0, 0, 0, 0, 0, 0}},
      // OV1 already set: S1 holds; a second overflow keeps OV1 only when S1 equals the new S0
      {"OV1 kept", 5, 0, 0x7FFF, 1, 0, {0, 1, 0, 0, 0, 1}, 0x8000, {1, 1, 0, 0, 1, 1}},
      {"OV1 cleared", 5, 0, 0x7FFF, 1, 0, {0, 1, 0, 0, 0, 0}, 0x8000, {1, 0, 0, 0, 1, 0}},
      {"OV1 unchanged without OV0", 5, 0, 1, 1, 0, {0, 1, 0, 0, 0, 1}, 2, {0, 1, 0, 0, 0, 1}},
      {"logic clears OV1, S1 held", 1, 0, 0, 0, 0, {1, 1, 0, 1, 0, 1}, 0, {0, 0, 1, 0, 0, 1}},
  };
  for (const AluCase& c : cases) {
    Dsp1Ptr d = make_chip();
    Stepper st{d.get()};
    // operand from TR (P-select 1, source 3), result to nothing
    d->program_rom[0] = op(1, c.code, c.asl, 0, 0, 0, 3, 0);
    d->tr = c.p;
    (c.asl ? d->b : d->a) = c.acc;
    (c.asl ? d->fb : d->fa) = c.before;
    (c.asl ? d->fa : d->fb).c = c.other_carry;
    st.step();
    const Dsp1Flags& f = c.asl ? d->fb : d->fa;
    EXPECT_EQ(c.asl ? d->b : d->a, c.result) << c.name;
    EXPECT_EQ(f.ov0, c.after.ov0) << c.name;
    EXPECT_EQ(f.ov1, c.after.ov1) << c.name;
    EXPECT_EQ(f.z, c.after.z) << c.name;
    EXPECT_EQ(f.c, c.after.c) << c.name;
    EXPECT_EQ(f.s0, c.after.s0) << c.name;
    EXPECT_EQ(f.s1, c.after.s1) << c.name;
  }
}

TEST(Dsp1Interpreter, OperandSelectsAndMultiplier) {
  Dsp1Ptr d = make_chip();
  Stepper st{d.get()};
  d->data_ram[0x12] = 0x0100;
  d->dp = 0x12;
  d->k = 0x4000;
  d->l = -0x4000;
  d->program_rom[0] = op(0, 5, 0, 0, 0, 0, 0, 0);  // A += RAM[DP]
  d->program_rom[1] = op(2, 5, 1, 0, 0, 0, 0, 0);  // B += M
  d->program_rom[2] = op(3, 1, 1, 0, 0, 0, 0, 0);  // B |= N
  st.step();
  EXPECT_EQ(d->a, 0x0100);
  EXPECT_EQ(d->m, -0x2000);  // (K*L) >> 15 after every instruction
  EXPECT_EQ(d->n, 0);        // (K*L) << 1 kept to 16 bits
  st.step(2);
  EXPECT_EQ(d->b, 0xE000);
}

TEST(Dsp1Interpreter, SourcesDestinationsAndPointers) {
  Dsp1Ptr d = make_chip();
  Stepper st{d.get()};
  d->data_rom[0x3FF] = 0xBEEF;
  int i = 0;
  d->program_rom[i++] = op(0, 0, 0, 0, 0, 0, 7, 3);        // TR = 0x8000 (S1 of A clear)
  d->program_rom[i++] = ld(0x3FF, 5);                       // RP = 0x3FF
  d->program_rom[i++] = op(0, 0, 0, 0, 0, 1, 6, 2);         // B = ROM[RP], then RP--
  d->program_rom[i++] = ld(0x1F, 4);                        // DP = 0x1F
  d->program_rom[i++] = op(0, 0, 0, 1, 0x3, 0, 0, 0);       // DP low nibble +1 wraps, then XOR 0x30
  d->program_rom[i++] = op(0, 0, 0, 2, 0, 0, 0, 0);         // low nibble -1 wraps
  d->program_rom[i++] = op(0, 0, 0, 3, 0, 0, 0, 0);         // low nibble cleared
  d->program_rom[i++] = ld(0x5A, 4);
  d->program_rom[i++] = op(0, 0, 0, 1, 0, 0, 0, 4);         // DST = DP: no pointer change
  st.step();
  EXPECT_EQ(d->tr, 0x8000);
  d->fa.s1 = 1;
  d->program_rom[i] = op(0, 0, 0, 0, 0, 0, 7, 3);           // TR = 0x7FFF with S1 set
  st.step(2);
  EXPECT_EQ(d->b, 0xBEEF);
  EXPECT_EQ(d->rp, 0x3FE);
  st.step(2);
  EXPECT_EQ(d->dp, 0x10 ^ 0x30);  // 0x1F: nibble wraps to 0x10, then XOR
  d->dp = 0x10;
  st.step();
  EXPECT_EQ(d->dp, 0x1F);
  st.step();
  EXPECT_EQ(d->dp, 0x10);
  st.step(3);
  EXPECT_EQ(d->dp, 0x00);  // source TRB (0) written to DP, no nibble step
  st.step();
  EXPECT_EQ(d->tr, 0x7FFF);
}

TEST(Dsp1Interpreter, StatusRegisterWritesAndHostView) {
  Dsp1Ptr d = make_chip();
  Stepper st{d.get()};
  d->drc = 0;
  d->drs = 1;
  d->rqm = 1;
  d->program_rom[0] = ld(0xFFFF, 7);  // SR = all ones: RQM and DRS kept, DRC taken
  d->program_rom[1] = ld(0x0000, 7);
  st.step();
  EXPECT_EQ(dsp1_status(d.get()), 0x8000 | 0x6F83);  // DRS hidden now that DRC = 1
  EXPECT_EQ(dsp1_read(d.get(), 1), 0xEF);            // host sees bits 15-8, DRS never in 8-bit mode
  st.step();
  EXPECT_EQ(dsp1_status(d.get()), 0x8000);           // DRS was lost while DRC was 1
}

TEST(Dsp1Interpreter, JumpsCallsAndStackRing) {
  Dsp1Ptr d = make_chip();
  Stepper st{d.get()};
  // seventeen nested calls: each address calls the next
  for (int a = 0; a < 17; a++) d->program_rom[a] = jp(0x140, a + 1);
  st.step(17);
  EXPECT_EQ(d->pc, 17);
  EXPECT_EQ(d->sp, 1);
  EXPECT_EQ(d->stack[0], 17);  // the seventeenth return address overwrote the first
  EXPECT_EQ(d->stack[1], 2);
  d->program_rom[17] = rt(0, 0);
  st.step();
  EXPECT_EQ(d->pc, 17);

  Dsp1Ptr e = make_chip();
  Stepper se{e.get()};
  e->program_rom[0] = ld(0x0123, 8);    // SO = 0x123
  e->program_rom[1] = jp(0x000, 5);     // jump to SO
  e->program_rom[0x123] = jp(0x0BE, 0x40);  // RQM set (before the step)?
  e->program_rom[0x124] = jp(0x0BC, 0x50);  // RQM clear?
  e->program_rom[0x50] = jp(0x08A, 0x60);   // Z of A set?
  e->program_rom[0x51] = jp(0x0B1, 0x70);   // DP low nibble non-zero?
  e->program_rom[0x52] = jp(0x101, 0x80);   // always
  e->program_rom[0x80] = jp(0x1FF, 0x90);   // undefined code: never
  se.step(2);
  EXPECT_EQ(e->pc, 0x123);
  se.step(2);
  EXPECT_EQ(e->pc, 0x50);
  se.step(3);
  EXPECT_EQ(e->pc, 0x80);
  se.step();
  EXPECT_EQ(e->pc, 0x81);
}

TEST(Dsp1Interpreter, HostPortHandshake) {
  Dsp1Ptr d = make_chip();
  Stepper st{d.get()};
  d->program_rom[0] = ld(0x0400, 7);  // 8-bit transfers
  d->program_rom[1] = ld(0xA55A, 6);  // DR = value, RQM = 1
  d->program_rom[2] = jp(0x0BE, 2);   // wait while RQM is set
  d->program_rom[3] = op(0, 0, 0, 0, 0, 0, 8, 1);  // A = DR (sets RQM again)
  d->program_rom[4] = jp(0x100, 4);
  st.step(3);
  EXPECT_EQ(dsp1_read(d.get(), 1) & 0x84, 0x84);
  EXPECT_EQ(dsp1_read(d.get(), 0), 0x5A);  // 8-bit read clears RQM
  EXPECT_EQ(dsp1_read(d.get(), 1) & 0x80, 0);
  st.step();  // the loop exits on the RQM it saw before the step
  EXPECT_EQ(d->pc, 3);
  dsp1_write(d.get(), 0, 0x77);
  st.step();
  EXPECT_EQ(d->a, 0xA577);
  EXPECT_EQ(dsp1_read(d.get(), 1) & 0x80, 0x80);
  // 16-bit transfers: low byte, then high byte ends the request
  d->drc = 0;
  d->dr = 0x1234;
  EXPECT_EQ(dsp1_read(d.get(), 0), 0x34);
  EXPECT_EQ(dsp1_read(d.get(), 1) & 0x90, 0x90);  // DRS shows
  EXPECT_EQ(dsp1_read(d.get(), 0), 0x12);
  EXPECT_EQ(dsp1_read(d.get(), 1) & 0x90, 0x00);
  dsp1_write(d.get(), 0, 0xCD);
  dsp1_write(d.get(), 0, 0xAB);
  EXPECT_EQ(d->dr, 0xABCD);
  EXPECT_EQ(dsp1_host_writes(d.get()), 3u);
  dsp1_write(d.get(), 1, 0xFF);  // status port writes are ignored and not counted
  EXPECT_EQ(dsp1_host_writes(d.get()), 3u);
  d->drc = 1;
  d->rqm = 1;
  dsp1_write(d.get(), 0, 0x10);
  EXPECT_EQ(dsp1_command_count(d.get(), 0x10), 1u);
}

TEST(Dsp1Interpreter, DataRamByteAccess) {
  Dsp1Ptr d = make_chip();
  dsp1_write_data_ram(d.get(), 0x21, 0xAB);
  dsp1_write_data_ram(d.get(), 0x20, 0xCD);
  EXPECT_EQ(d->data_ram[0x10], 0xABCD);
  EXPECT_EQ(dsp1_read_data_ram(d.get(), 0x21), 0xAB);
  EXPECT_EQ(dsp1_read_data_ram(d.get(), 0x221), 0xAB);  // bits 8-1 pick the word
}

TEST(Dsp1Window, BothBoardsDecodeOneWindow) {
  struct Case { uint8_t bank; uint16_t off; int port; };
  const Case cases[] = {
      {0x00, 0x6000, 0}, {0x1F, 0x6FFF, 0}, {0x80, 0x7000, 1}, {0x9F, 0x7FFF, 1}, {0x00, 0x5FFF, -1},
      {0x00, 0x8000, -1}, {0x20, 0x6000, -1}, {0xA0, 0x7000, -1}, {0x40, 0x6000, -1}, {0x30, 0x8000, -1},
      {0x30, 0xC000, -1}, {0xBF, 0xFFFF, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dsp1_window_port(c.bank, c.off), c.port) << std::hex << int(c.bank) << ":" << c.off;
}

TEST(Dsp1SaveState, RoundTripContinuesIdentically) {
  Dsp1Ptr a = make_chip();
  // a small counting loop touching accumulators, RAM, pointers and the stack
  int i = 0;
  a->program_rom[i++] = ld(0x0003, 13);                 // L = 3
  a->program_rom[i++] = ld(0x0100, 10);                 // K = 0x100
  a->program_rom[i++] = op(2, 5, 0, 1, 0, 1, 0, 15);    // A += M, RAM[DP] = TRB, DP++, RP--
  a->program_rom[i++] = op(0, 9, 1, 0, 0, 0, 1, 3);     // B++, TR = A
  a->program_rom[i++] = jp(0x140, 6);
  a->program_rom[i++] = jp(0x100, 2);
  a->program_rom[6] = rt(3, 14);                         // TRB = TR, return
  dsp1_sync(a.get(), 12345);
  StateStream probe = state_stream_memory_save(nullptr, 0);
  dsp1_saveload(a.get(), &probe);
  EXPECT_EQ(probe.cursor, kDsp1StateBytes);
  std::vector<uint8_t> buf(kDsp1StateBytes);
  StateStream out = state_stream_memory_save(buf.data(), buf.size());
  dsp1_saveload(a.get(), &out);
  ASSERT_FALSE(out.fail);

  Dsp1Ptr b = make_chip();
  std::memcpy(b->program_rom, a->program_rom, sizeof a->program_rom);
  StateStream in = state_stream_memory_load(buf.data(), buf.size());
  dsp1_saveload(b.get(), &in);
  ASSERT_FALSE(in.fail);
  b->last_sync = a->last_sync;  // the anchor travels with the machine clock, not this block
  dsp1_sync(a.get(), 99999);
  dsp1_sync(b.get(), 99999);
  EXPECT_EQ(a->a, b->a);
  EXPECT_EQ(a->b, b->b);
  EXPECT_EQ(a->pc, b->pc);
  EXPECT_EQ(a->dp, b->dp);
  EXPECT_EQ(a->rp, b->rp);
  EXPECT_EQ(a->trb, b->trb);
  EXPECT_EQ(0, std::memcmp(a->data_ram, b->data_ram, sizeof a->data_ram));
  EXPECT_EQ(a->clock_remainder, b->clock_remainder);
  EXPECT_EQ(a->cycle_budget, b->cycle_budget);
}

TEST(Dsp1SaveState, DamagedOrShortBlockIsRefusedAndStateKept) {
  Dsp1Ptr a = make_chip();
  a->a = 0x4242;
  std::vector<uint8_t> buf(kDsp1StateBytes);
  StateStream out = state_stream_memory_save(buf.data(), buf.size());
  dsp1_saveload(a.get(), &out);
  std::vector<uint8_t> bad = buf;
  bad[612 + 60] = 9;  // firmware-free phase out of range
  Dsp1Ptr b = make_chip();
  b->a = 0x1111;
  testing::internal::CaptureStderr();
  StateStream in = state_stream_memory_load(bad.data(), bad.size());
  dsp1_saveload(b.get(), &in);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(in.fail);
  EXPECT_EQ(b->a, 0x1111);
  bad = buf;
  const int64_t huge = int64_t(1) << 62;  // would stall the next catch-up
  std::memcpy(&bad[600], &huge, sizeof huge);
  testing::internal::CaptureStderr();
  StateStream in3 = state_stream_memory_load(bad.data(), bad.size());
  dsp1_saveload(b.get(), &in3);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(in3.fail);
  EXPECT_EQ(b->cycle_budget, 0);
  StateStream in2 = state_stream_memory_load(buf.data(), 100);  // cut short
  dsp1_saveload(b.get(), &in2);
  EXPECT_TRUE(in2.fail);
  EXPECT_EQ(b->a, 0x1111);
}

}  // namespace

namespace {

// The timing trace switch is read once per process, so it runs in a fresh one.
TEST(Dsp1TraceDeathTest, TimingTraceReportsReadyResults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("RERIRERIRU_DSP1_TIMING_TRACE", "1", 1);
        Dsp1Ptr d = make_chip();
        int i = 0;
        d->program_rom[i++] = ld(0x0400, 7);                // 8-bit: wait for a command byte
        d->program_rom[i++] = ld(0x0000, 6);                // ready
        d->program_rom[i++] = jp(0x0BE, 2);
        d->program_rom[i++] = ld(0x0000, 7);                // 16-bit parameters
        d->program_rom[i++] = op(0, 0, 0, 0, 0, 0, 8, 0);   // ask for a word
        d->program_rom[i++] = jp(0x0BE, 5);
        d->program_rom[i++] = op(0, 0, 0, 0, 0, 0, 8, 0);
        d->program_rom[i++] = jp(0x0BE, 7);
        d->program_rom[i++] = ld(0x1234, 6);                // result ready
        d->program_rom[i++] = jp(0x100, 9);
        uint64_t t = 0;
        auto run = [&] { dsp1_sync(d.get(), t += 100); };
        run();
        dsp1_write(d.get(), 0, 0x00);
        run();
        dsp1_write(d.get(), 0, 0x00);
        dsp1_write(d.get(), 0, 0x40);
        run();
        dsp1_write(d.get(), 0, 0x00);
        dsp1_write(d.get(), 0, 0x20);
        run();
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "\\[dsp1-timing\\] command=00 stage=3 dsp_cycles=[0-9]+\n"
      "\\[dsp1-compute\\] command=00 input=4000,2000 dsp_cycles=[0-9]+");
}

}  // namespace
