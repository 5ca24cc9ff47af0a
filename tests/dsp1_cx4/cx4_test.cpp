// CX4: data ROM, clock, cache pages, DMA, suspend, interrupts, host
// registers, instructions and save state, driven with a fake master clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/state_stream.h"
#include "snes/coproc/cx4.h"
#include "test_support.h"

namespace {

constexpr uint64_t kMaster = 21477272;
constexpr uint64_t kRate = 20000000;

uint64_t cycles_at(uint64_t master) { return master * kRate / kMaster; }

// A CX4 over a 128 KiB ROM (program base $00:8000) and 32 KiB of cartridge RAM.
struct Rig {
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x20000, 0);
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x8000, 0);
  Cx4* c = nullptr;
  uint64_t now = 0;
  Rig() {
    for (size_t i = 0x8000; i < rom.size(); i++) rom[i] = static_cast<uint8_t>(i * 7);
    c = cx4_create(rom.data(), static_cast<uint32_t>(rom.size()), ram.data(), static_cast<uint32_t>(ram.size()));
    testing::internal::CaptureStderr();
    cx4_load_firmware(c, nullptr);
    testing::internal::GetCapturedStderr();
  }
  ~Rig() { cx4_destroy(c); }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
  void put(uint32_t page, uint32_t index, uint16_t word) {
    uint32_t off = page * 512 + index * 2;
    rom[off] = word & 0xFF;
    rom[off + 1] = word >> 8;
  }
  void program(const std::vector<uint16_t>& words, uint32_t page = 0) {
    for (size_t i = 0; i < words.size(); i++) put(page, static_cast<uint32_t>(i), words[i]);
  }
  void reg(uint32_t address, uint8_t v) {
    cx4_sync(c, now);
    cx4_write(c, address, v);
  }
  uint8_t read(uint32_t address) {
    cx4_sync(c, now);
    return cx4_read(c, address);
  }
  void start(uint16_t page = 0, uint8_t pc = 0) {
    reg(0x7F49, 0x00);
    reg(0x7F4A, 0x80);
    reg(0x7F4B, 0x00);
    reg(0x7F4D, page & 0xFF);
    reg(0x7F4E, page >> 8);
    reg(0x7F4F, pc);
  }
  void advance(uint64_t master) {
    now += master;
    cx4_sync(c, now);
  }
  void run_until_halt() {
    for (int i = 0; i < 1000 && !c->halted; i++) advance(1000);
  }
};

TEST(Cx4DataRom, ClosedFormEntries) {
  Rig r;
  struct Case { uint32_t index, value; };
  const Case cases[] = {{0, 0xFFFFFF}, {1, 0x800000}, {2, 0x400000}, {3, 0x2AAAAA}, {255, 0x8080},
                        {256, 0},      {257, 0x100000}, {260, 0x200000}, {512, 0}, {576, 11863283},
                        {640, 0},      {768, 0}, {832, 0x10000}, {896, 0xFFFFFF}, {960, 11863283}};
  for (const Case& c : cases) EXPECT_EQ(r.c->data_rom[c.index], c.value) << c.index;
  for (uint32_t i = 257; i < 512; i++) {  // exact floor square roots of k * 2^40
    uint64_t e = r.c->data_rom[i], v = uint64_t(i - 256) << 40;
    EXPECT_LE(e * e, v) << i;
    EXPECT_GT((e + 1) * (e + 1), v) << i;
  }
  for (uint32_t j = 1; j < 128; j++) {
    EXPECT_GT(r.c->data_rom[512 + j], r.c->data_rom[511 + j]) << "sine rises " << j;
    EXPECT_GT(r.c->data_rom[640 + j], r.c->data_rom[639 + j]) << "arcsine rises " << j;
    EXPECT_GT(r.c->data_rom[768 + j], r.c->data_rom[767 + j]) << "tangent rises " << j;
    EXPECT_LT(r.c->data_rom[896 + j], r.c->data_rom[895 + j]) << "cosine falls " << j;
  }
  EXPECT_EQ(cx4_firmware_loaded(r.c), 1u);
}

std::vector<uint8_t> rom_file(const Cx4* c) {
  std::vector<uint8_t> f(kCx4DataRomFileBytes);
  for (int i = 0; i < 1024; i++) {
    f[3 * i] = c->data_rom[i] & 0xFF;
    f[3 * i + 1] = c->data_rom[i] >> 8 & 0xFF;
    f[3 * i + 2] = c->data_rom[i] >> 16 & 0xFF;
  }
  return f;
}

TEST(Cx4DataRom, CrossCheckAgainstAFile) {
  Rig r;
  TempDir dir;
  std::vector<uint8_t> same = rom_file(r.c), changed = same, shorter = same, longer = same;
  changed[3 * 700] ^= 0x01;
  shorter.pop_back();
  longer.push_back(0);
  uint32_t synth700 = r.c->data_rom[700];
  struct Case { const char* name; const std::vector<uint8_t>* bytes; int ok; const char* message; };
  const Case cases[] = {
      {"same.rom", &same, 1, "data ROM synthesis VERIFIED bit-exact against"},
      {"short.rom", &shorter, 0, "is 3071 bytes, expected 3072"},
      {"long.rom", &longer, 0, "is 3073 bytes, expected 3072"},
      {"changed.rom", &changed, 1, "1 of 1024 synthesized entries differ from"},
  };
  for (const Case& c : cases) {
    std::string path = dir.write(c.name, *c.bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cx4_verify_against_file(r.c, path.c_str()), c.ok) << c.name;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    if (std::string(c.name) == "changed.rom") {
      EXPECT_NE(err.find("SYNTHESIS MISMATCH"), std::string::npos);
      EXPECT_NE(err.find("(first at 700:"), std::string::npos) << err;
      EXPECT_NE(err.find("Trusting the FILE"), std::string::npos);
    }
  }
  EXPECT_EQ(r.c->data_rom[700], synth700 ^ 0x01);  // the file's entry wins
  EXPECT_EQ(cx4_verify_against_file(r.c, dir.file("absent.rom").c_str()), 0);
}

TEST(Cx4DataRom, SearchFindsCaseVariantsOrSaysNoneIsRequired) {
  Rig r;
  TempDir cwd;
  {
    ScopedCwdEnv scope(cwd.path, "RERIRERIRU_CX4_ROM", nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cx4_load_firmware(r.c, nullptr), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no cx4.rom present to cross-check against; none is required"), std::string::npos);
  }
  cwd.write("CX4.ROM", rom_file(r.c));
  {
    ScopedCwdEnv scope(cwd.path, "RERIRERIRU_CX4_ROM", nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cx4_load_firmware(r.c, nullptr), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("VERIFIED bit-exact against CX4.ROM"), std::string::npos) << err;
  }
  {
    TempDir empty, game;
    game.write("cx4.rom", rom_file(r.c));
    ScopedCwdEnv scope(empty.path, "RERIRERIRU_CX4_ROM", nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cx4_load_firmware(r.c, game.file("game.sfc").c_str()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("VERIFIED bit-exact against " + game.file("cx4.rom")), std::string::npos) << err;
  }
  EXPECT_EQ(cx4_load_firmware(nullptr, nullptr), 0);
}

TEST(Cx4Clock, ExactRateOverAnySplit) {
  const uint64_t chunks[] = {kMaster, 7919, 1, 333};
  for (uint64_t chunk : chunks) {
    Rig r;
    r.program({0x0800});  // JMP 0: three cycles a turn
    r.reg(0x7F50, 0x00);  // no wait states: the cache load costs 256 cycles
    r.start();
    uint64_t begin = r.now;
    uint64_t step = chunk, x = 1;
    while (r.now - begin < kMaster) {
      if (chunk == 333) step = 1 + (x = (x * 1103515245 + 12345) % 2000);
      uint64_t next = r.now + step > begin + kMaster ? begin + kMaster : r.now + step;
      r.now = next;
      cx4_sync(r.c, r.now);
    }
    int64_t spent = 256 + 3 * int64_t(cx4_instructions_executed(r.c));
    EXPECT_EQ(spent + r.c->cycle_budget, int64_t(kRate)) << chunk;
    EXPECT_GT(r.c->cycle_budget, -3) << chunk;
    EXPECT_LE(r.c->cycle_budget, 0) << chunk;
  }
}

TEST(Cx4Clock, IdleChipBanksNoTimeAndBackwardsReanchors) {
  Rig r;
  r.advance(100000);
  EXPECT_EQ(r.c->cycle_budget, 0);
  r.advance(100000);
  EXPECT_EQ(r.c->cycle_budget, 0);
  r.program({0x0800});
  r.reg(0x7F50, 0x00);
  r.start();  // runs from this master cycle on
  r.advance(kMaster);
  EXPECT_EQ(256 + 3 * int64_t(cx4_instructions_executed(r.c)) + r.c->cycle_budget, int64_t(kRate));
  uint64_t ran = cx4_instructions_executed(r.c);
  cx4_sync(r.c, r.now - 5000);  // earlier: nothing runs, the anchor moves back
  EXPECT_EQ(cx4_instructions_executed(r.c), ran);
  EXPECT_EQ(r.c->last_sync, r.now - 5000);
  cx4_sync(r.c, r.now - 5000);
  EXPECT_EQ(cx4_instructions_executed(r.c), ran);
}

TEST(Cx4Control, StartWhileRunningOnlyChangesStartPc) {
  Rig r;
  r.program({0x0800});
  r.start();
  r.advance(5000);
  ASSERT_FALSE(r.c->halted);
  r.reg(0x7F4D, 0x05);
  r.reg(0x7F4F, 0x33);
  EXPECT_EQ(r.c->start_pc, 0x33);
  EXPECT_EQ(r.c->pb, 0);
  EXPECT_EQ(r.c->pc, r.c->pc & 0x01);  // still looping at index 0/1
  EXPECT_EQ(cx4_run_ring_count(r.c), 1u);
  Cx4StartLogEntry log[4];
  ASSERT_EQ(cx4_run_ring_copy(r.c, log, 4), 1u);
  EXPECT_EQ(log[0].program_base, 0x008000u);
  EXPECT_EQ(log[0].page, 0);
}

TEST(Cx4Control, PageEndHandsOverToThePageInP) {
  Rig r;
  std::vector<uint16_t> page0(256, 0x0000);
  page0[0] = 0x6701;    // P = 1
  page0[255] = 0x6442;  // A = 0x42: the last word of the page still executes
  r.program(page0, 0);
  r.program({0x8401, 0xFC00}, 1);  // A = 1 + A, HALT
  // Select cache page 1 while halted: the requested load fills the other page, 0.
  r.reg(0x7F49, 0x00);
  r.reg(0x7F4A, 0x80);
  r.reg(0x7F48, 0x01);
  r.advance(2000);
  ASSERT_EQ(r.c->cache_page, 0);
  r.start();
  r.run_until_halt();
  EXPECT_EQ(r.c->a, 0x43u);
  EXPECT_EQ(r.c->pb, 1);
  EXPECT_EQ(cx4_instructions_executed(r.c), 258u);
  EXPECT_TRUE(cx4_irq_pending(r.c));

  // A fresh chip loads its first page into cache page 1, whose end halts.
  Rig s;
  std::vector<uint16_t> nops(256, 0x0000);
  nops[0] = 0x6701;
  s.program(nops, 0);
  s.start();
  s.run_until_halt();
  EXPECT_TRUE(s.c->halted);
  EXPECT_EQ(s.c->cache_page, 1);
  EXPECT_EQ(s.c->pb, 0);
  EXPECT_EQ(cx4_instructions_executed(s.c), 256u);

  // With page 1 locked the hand-over from page 0 halts instead.
  Rig t;
  t.program(page0, 0);
  t.reg(0x7F49, 0x00);
  t.reg(0x7F4A, 0x80);
  t.reg(0x7F48, 0x01);
  t.advance(2000);
  t.reg(0x7F4C, 0x02);
  t.start();
  t.run_until_halt();
  EXPECT_EQ(cx4_instructions_executed(t.c), 256u);
  EXPECT_EQ(t.c->a, 0x42u);
}

TEST(Cx4Control, BothPagesLockedHaltsAtFetch) {
  Rig r;
  r.program({0x0800});
  r.reg(0x7F4C, 0x03);
  r.start();
  r.advance(1000);
  EXPECT_TRUE(r.c->halted);
  EXPECT_EQ(cx4_instructions_executed(r.c), 0u);
  EXPECT_TRUE(cx4_irq_pending(r.c));
}

TEST(Cx4Dma, CopiesLocksAndUnlocks) {
  struct Case { const char* name; uint32_t src, dst; bool locks; };
  const Case cases[] = {{"ROM to data RAM", 0x008000, 0x006000, false},
                        {"ROM to cartridge RAM", 0x008010, 0x700000, false},
                        {"ROM to ROM", 0x008000, 0x008100, true},
                        {"RAM to RAM", 0x700000, 0x700100, true}};
  for (const Case& c : cases) {
    Rig r;
    r.reg(0x7F60, 0xA5);
    const uint8_t regs[8] = {uint8_t(c.src), uint8_t(c.src >> 8), uint8_t(c.src >> 16), 16, 0,
                             uint8_t(c.dst), uint8_t(c.dst >> 8), uint8_t(c.dst >> 16)};
    for (int i = 0; i < 8; i++) r.reg(0x7F40 + i, regs[i]);
    // While the DMA owns the bus the CPU's vectors come from the chip.
    EXPECT_TRUE(cx4_owns_bus(r.c)) << c.name;
    EXPECT_EQ(cx4_read_vector_override(r.c, 0xFFE0), 0xA5) << c.name;
    EXPECT_EQ(cx4_read_vector_override(r.c, 0xFFC0), uint8_t(c.src)) << c.name;
    EXPECT_EQ(r.read(0x7F5E) & 0xC0, 0xC0) << c.name;
    r.advance(10);
    EXPECT_EQ(cx4_locked(r.c), c.locks ? 1u : 0u) << c.name;
    EXPECT_FALSE(cx4_owns_bus(r.c)) << c.name;
    EXPECT_EQ(r.read(0x7F53) & 0xC0, 0x00) << c.name;  // halted, not busy
    if (c.locks) {
      r.reg(0x7F53, 0);
      EXPECT_EQ(cx4_locked(r.c), 0u);
      EXPECT_EQ(r.c->dma_active, 0);
      r.advance(1000);
      EXPECT_EQ(cx4_locked(r.c), 0u);
    } else if (c.dst == 0x006000) {
      // 16 bytes at (ROM wait + 1) + 1 cycles each, repaid by later catch-ups
      EXPECT_EQ(r.c->cycle_budget, int64_t(cycles_at(r.now)) - 80);
      for (int i = 0; i < 16; i++) EXPECT_EQ(r.c->data_ram[i], r.rom[i]) << i;
    } else {
      for (int i = 0; i < 16; i++) EXPECT_EQ(r.ram[i], r.rom[0x10 + i]) << i;
    }
  }
}

TEST(Cx4Control, CacheLoadRequestOwnsTheBusUntilDone) {
  Rig r;
  r.program({0x1234, 0x5678});
  r.reg(0x7F49, 0x00);
  r.reg(0x7F4A, 0x80);
  r.reg(0x7F48, 0x01);
  EXPECT_TRUE(cx4_owns_bus(r.c));
  r.advance(10);
  EXPECT_FALSE(cx4_owns_bus(r.c));
  EXPECT_EQ(r.c->page_tag[0], 0x008000u);  // loaded into the other (unlocked) page
  EXPECT_EQ(r.c->cache[0][1], 0x5678);
  EXPECT_EQ(r.c->cycle_budget, int64_t(cycles_at(r.now)) - 256 * 4);
}

TEST(Cx4Control, SuspendDelaysTheProgram) {
  Rig r;
  r.program({0x0800});
  r.start();
  r.advance(5000);
  int64_t b0 = r.c->cycle_budget;
  uint64_t i0 = cx4_instructions_executed(r.c), c0 = cycles_at(r.now);
  r.reg(0x7F57, 0);  // 64 cycles
  EXPECT_EQ(r.read(0x7F53) & 0x01, 0x01);
  r.advance(3000);
  int64_t owed = int64_t(cycles_at(r.now) - c0);
  int64_t spent = 64 + 3 * int64_t(cx4_instructions_executed(r.c) - i0);
  EXPECT_EQ(spent, owed + b0 - r.c->cycle_budget);
  EXPECT_EQ(r.read(0x7F53) & 0x01, 0x00);

  r.reg(0x7F55, 0);  // until resumed
  uint64_t i1 = cx4_instructions_executed(r.c);
  r.advance(50000);
  EXPECT_EQ(cx4_instructions_executed(r.c), i1);
  r.reg(0x7F5D, 0);
  r.advance(1000);
  EXPECT_GT(cx4_instructions_executed(r.c), i1);
}

TEST(Cx4Control, InterruptFlagAndLine) {
  Rig r;
  r.program({0xFC00});
  r.start();
  r.advance(2000);
  EXPECT_TRUE(r.c->halted);
  EXPECT_TRUE(cx4_irq_pending(r.c));
  EXPECT_EQ(r.read(0x7F53) & 0x02, 0x02);
  r.reg(0x7F5E, 0);
  EXPECT_EQ(r.read(0x7F53) & 0x02, 0x00);
  EXPECT_TRUE(cx4_irq_pending(r.c));  // the line stays up
  r.reg(0x7F51, 0x01);
  EXPECT_FALSE(cx4_irq_pending(r.c));
  r.start();  // IRQs disabled: HALT raises nothing
  r.advance(2000);
  EXPECT_TRUE(r.c->halted);
  EXPECT_FALSE(cx4_irq_pending(r.c));
  r.reg(0x7F51, 0x00);
  r.start();
  r.advance(2000);
  EXPECT_TRUE(cx4_irq_pending(r.c));
  cx4_irq_acknowledge(r.c);
  EXPECT_FALSE(cx4_irq_pending(r.c));
}

TEST(Cx4Instructions, ResultsAndFlags) {
  struct Case {
    const char* name;
    std::vector<uint16_t> code;
    uint32_t a;
    int n, z, cy, v;  // -1: not checked
  };
  const Case cases[] = {
      {"compare imm equal", {0x6412, 0x4C12}, 0x12, 0, 1, 1, 0},
      {"compare A' - imm borrow", {0x6401, 0x5402}, 0x01, 1, 0, 0, -1},
      {"SHR by 25 leaves A", {0x6419, 0xE060, 0x6480, 0xDC10, 0xC060}, 0x800000, 1, 0, -1, -1},
      {"ASR by 24 fills sign", {0x6480, 0xDC10, 0xCC18}, 0xFFFFFF, 1, 0, -1, -1},
      {"ROR by 1", {0x6401, 0xD401}, 0x800000, 1, 0, -1, -1},
      {"ROR by 24 leaves A", {0x6401, 0xD418}, 0x000001, 0, 0, -1, -1},
      {"SHL by 24 clears", {0x6401, 0xDC18}, 0, 0, 1, -1, -1},
      {"add carry out", {0x6051, 0x8401}, 0, 0, 1, 1, 0},
      {"add overflow", {0x6057, 0x8401}, 0x800000, 1, 0, 0, 1},
      {"sub borrow", {0x6400, 0x9401}, 0xFFFFFF, 1, 0, 0, 0},
      {"compare equal negatives", {0x6056, 0xE060, 0x5060}, 0x800000, 0, 1, 1, 0},
      {"sub overflow", {0x6057, 0xE060, 0x6051, 0x8860}, 0x800000, 1, 0, 0, 1},
      {"sub no overflow", {0x6056, 0xE060, 0x6051, 0x8860}, 0x800001, 1, 0, 0, 0},
      {"imm - A' with shift 1", {0x6401, 0x8D01}, 0xFFFFFF, 1, 0, 0, -1},
      {"reg + A' with shift 8", {0x6402, 0xE061, 0x6401, 0x8261}, 0x000102, 0, 0, 0, 0},
      {"MUL signed", {0x6051, 0xE060, 0x6405, 0x9860, 0x6002}, 0xFFFFFB, -1, -1, -1, -1},
      {"MUL imm unsigned", {0x6051, 0x9CFF, 0x6001}, 0xFFFFFF, -1, -1, -1, -1},
      {"sign-extend byte", {0x6480, 0x5900}, 0xFFFF80, 1, 0, -1, -1},
      {"sign-extend word", {0x6480, 0xDC08, 0x5A00}, 0xFF8000, 1, 0, -1, -1},
      {"XNOR imm", {0x640F, 0xA4F0}, 0xFFFF00, 1, 0, -1, -1},
      {"XOR reg", {0x64F0, 0xE060, 0x640F, 0xA860}, 0x0000FF, 0, 0, -1, -1},
      {"AND imm", {0x6051, 0xB480}, 0x80, 0, 0, -1, -1},
      {"OR imm", {0x6400, 0xBC00}, 0, 0, 1, -1, -1},
      {"exchange", {0x6407, 0xE061, 0x6409, 0xF001}, 0x07, -1, -1, -1, -1},
      {"data ROM read", {0x6403, 0x7000, 0x6008}, 0x2AAAAA, -1, -1, -1, -1},
      {"data ROM immediate", {0x7401, 0x6008}, 0x800000, -1, -1, -1, -1},
      {"skip when Z", {0x6400, 0x4C00, 0x2601, 0x6411}, 0, -1, 1, -1, -1},
      {"no skip", {0x6400, 0x4C00, 0x2600, 0x6411}, 0x11, -1, 1, -1, -1},
      {"conditional jump taken", {0x6400, 0x4C00, 0x0C04, 0x6422, 0x8401}, 1, -1, -1, -1, -1},
      {"clear", {0x6405, 0xF800}, 0, -1, -1, -1, -1},
      {"constants", {0x605A}, 0xFF7FFF, -1, -1, -1, -1},
      {"P from imm halves", {0x7C34, 0x7D92, 0x6028}, 0x1234, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    Rig r;
    std::vector<uint16_t> code = c.code;
    code.push_back(0xFC00);
    r.program(code);
    r.start();
    r.run_until_halt();
    ASSERT_TRUE(r.c->halted) << c.name;
    EXPECT_EQ(r.c->a, c.a) << c.name;
    if (c.n >= 0) {
      EXPECT_EQ(r.c->n, c.n) << c.name;
    }
    if (c.z >= 0) {
      EXPECT_EQ(r.c->z, c.z) << c.name;
    }
    if (c.cy >= 0) {
      EXPECT_EQ(r.c->cy, c.cy) << c.name;
    }
    if (c.v >= 0) {
      EXPECT_EQ(r.c->v, c.v) << c.name;
    }
  }
}

TEST(Cx4Instructions, DataRamAccessAndFold) {
  Rig r;
  r.reg(0x6012, 0xAB);
  r.reg(0x6810, 0x5A);  // data RAM index 0x810, reached from 0xC10 by the fold
  r.program({0x6412, 0x6800, 0x6413, 0xE800,          // RAM[0x13] = RAM[0x12]
             0x640C, 0xDC08, 0x8410, 0x6900,          // RAM data byte 1 = RAM[0xC10 -> 0x810]
             0x6410, 0xE01C, 0x6C02, 0xED07,          // DPR = 0x10; byte 0 = RAM[0x12]; RAM[0x17] = byte 1
             0xFC00});
  r.start();
  r.run_until_halt();
  EXPECT_EQ(r.read(0x6013), 0xAB);
  EXPECT_EQ(r.read(0x7013), 0xAB);  // the second window reaches the same RAM
  EXPECT_EQ(r.read(0x6017), 0x5A);
  EXPECT_EQ(r.c->ram_data, 0x5AABu);
  EXPECT_EQ(r.c->dpr, 0x10u);
}

TEST(Cx4Instructions, CallsReturnAndNineDeepLosesTheFirst) {
  Rig r;
  // index i calls i + 16 for nine levels, then halts
  for (uint32_t level = 0; level < 9; level++) r.put(0, level * 16, static_cast<uint16_t>(0x2800 | (level * 16 + 16)));
  r.put(0, 144, 0xFC00);
  r.start();
  r.run_until_halt();
  EXPECT_EQ(r.c->stack[0], 8u * 16 + 1);  // newest return address
  EXPECT_EQ(r.c->stack[7], 1u * 16 + 1);  // the first (index 1) is gone
  Rig s;
  s.program({0x2803, 0x6477, 0xFC00, 0x6411, 0x3C00});  // CALL 3; A = 0x77; HALT / 3: A = 0x11; RET
  s.start();
  s.run_until_halt();
  EXPECT_EQ(s.c->a, 0x77u);
  EXPECT_EQ(s.c->stack[0], 0u);  // freed entry reads 0
}

TEST(Cx4Bus, PendingAccessesAndWait) {
  Rig r;
  cx4_write_register(r.c, 0x13, 0x008004);  // MAR
  EXPECT_EQ(cx4_read_register(r.c, 0x2E), 0u);
  EXPECT_TRUE(cx4_owns_bus(r.c));
  EXPECT_EQ(r.read(0x7F5E) & 0xC0, 0xC0);
  r.advance(2);  // one cycle: ROM wait + 1 = 4 not yet reached
  EXPECT_TRUE(cx4_owns_bus(r.c));
  r.advance(10);
  EXPECT_FALSE(cx4_owns_bus(r.c));
  EXPECT_EQ(r.c->mdr, r.rom[4]);
  // a program: MAR = 0x10 in cartridge RAM space, write MDR there, wait, read it back
  r.ram[0x10] = 0;
  r.program({0x6670, 0xDC10, 0x8410, 0xE013, 0x6599, 0xE12F, 0x1C00, 0x6500, 0x602F, 0x1C00, 0x6003});
  // A = 0x70 << 16 | 0x10 -> MAR; MDR = 0x99; start write; WAIT; MDR = 0; start read; WAIT; A = MDR
  r.put(0, 0, 0x6470);
  r.put(0, 11, 0xFC00);
  r.start();
  r.run_until_halt();
  EXPECT_EQ(r.ram[0x10], 0x99);
  EXPECT_EQ(r.c->a, 0x99u);
}

TEST(Cx4Window, HostRegistersAndDataRamPointer) {
  Rig r;
  EXPECT_EQ(cx4_ram_ptr(r.c, 0x6000), &r.c->data_ram[0]);
  EXPECT_EQ(cx4_ram_ptr(r.c, 0x6BFF), &r.c->data_ram[0xBFF]);
  EXPECT_EQ(cx4_ram_ptr(r.c, 0x7000), &r.c->data_ram[0]);
  EXPECT_EQ(cx4_ram_ptr(r.c, 0x6C00), nullptr);
  EXPECT_EQ(cx4_ram_ptr(r.c, 0x5FFF), nullptr);
  EXPECT_EQ(cx4_ram_ptr(r.c, 0x8000), nullptr);
  r.reg(0x7F50, 0x52);
  EXPECT_EQ(r.read(0x7F50), 0x52);
  EXPECT_EQ(r.c->rom_wait, 5);
  EXPECT_EQ(r.c->ram_wait, 2);
  r.reg(0x7F83, 0x11);  // R1, low byte
  r.reg(0x7FC5, 0x22);  // R1, high byte through the mirror
  EXPECT_EQ(r.c->r[1], 0x220011u);
  EXPECT_EQ(r.read(0x7F85), 0x22);
  EXPECT_EQ(r.read(0x6F85), 0x22);  // registers also answer at $6Fxx
  EXPECT_EQ(r.read(0x7F58), 0);
  EXPECT_EQ(r.read(0x7F52), 1);     // ROM configuration after reset
  EXPECT_EQ(r.read(0x5000), 0);
  EXPECT_EQ(cx4_read(nullptr, 0x6000), 0);
  EXPECT_FALSE(cx4_owns_bus(nullptr));
  EXPECT_EQ(cx4_ram_ptr(nullptr, 0x6000), nullptr);
  cx4_sync(nullptr, 1);
  cx4_saveload_clock(nullptr, nullptr);
}

TEST(Cx4SaveState, RoundTripContinuesIdentically) {
  Rig a, b;
  std::vector<uint16_t> prog = {0x8401, 0xE060, 0xE8FF, 0x0800};  // A++; R0 = A; store a byte; loop
  a.program(prog);
  b.program(prog);
  a.start();
  a.advance(12345);
  StateStream probe = state_stream_memory_save(nullptr, 0);
  cx4_saveload(a.c, &probe);
  EXPECT_EQ(probe.cursor, kCx4StateBytes);
  std::vector<uint8_t> buf(kCx4StateBytes + 8);
  StateStream out = state_stream_memory_save(buf.data(), buf.size());
  cx4_saveload(a.c, &out);
  cx4_saveload_clock(a.c, &out);
  ASSERT_EQ(out.cursor, kCx4StateBytes + 8);
  StateStream in = state_stream_memory_load(buf.data(), buf.size());
  cx4_saveload(b.c, &in);
  cx4_saveload_clock(b.c, &in);
  ASSERT_FALSE(in.fail);
  EXPECT_EQ(b.c->last_sync, a.c->last_sync);
  a.advance(50000);
  b.now = a.now;
  cx4_sync(b.c, b.now);
  EXPECT_EQ(a.c->a, b.c->a);
  EXPECT_EQ(a.c->r[0], b.c->r[0]);
  EXPECT_EQ(a.c->pc, b.c->pc);
  EXPECT_EQ(a.c->cycle_budget, b.c->cycle_budget);
  EXPECT_EQ(0, std::memcmp(a.c->data_ram, b.c->data_ram, sizeof a.c->data_ram));
  EXPECT_GT(a.c->a, 100u);

  // A damaged budget is bounded instead of stalling the next catch-up.
  std::vector<uint8_t> bad(buf.begin(), buf.begin() + kCx4StateBytes);
  const int64_t huge = int64_t(1) << 62;
  std::memcpy(&bad[4325], &huge, sizeof huge);
  StateStream in_bad = state_stream_memory_load(bad.data(), bad.size());
  cx4_saveload(b.c, &in_bad);
  EXPECT_LE(b.c->cycle_budget, 0);
  b.now += 1000;
  cx4_sync(b.c, b.now);
  EXPECT_LE(b.c->cycle_budget, 0);

  // A block cut short fails the stream and leaves the chip as it was.
  uint32_t before = b.c->a;
  StateStream cut = state_stream_memory_load(buf.data(), 4200);
  cx4_saveload(b.c, &cut);
  EXPECT_TRUE(cut.fail);
  EXPECT_EQ(b.c->a, before);
}

}  // namespace
