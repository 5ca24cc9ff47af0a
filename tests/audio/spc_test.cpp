#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/state_stream.h"
#include "tests/audio/audio_fixture.h"
#include "tests/common/test_dir.h"

namespace {

struct Regs {
  uint8_t a, x, y, sp, psw;
};

struct SpcCase {
  const char* name;
  std::vector<uint8_t> program;  // at $0200
  Regs in;
  std::vector<std::pair<uint16_t, uint8_t>> memIn;
  Regs out;
  int cycles;
  std::vector<std::pair<uint16_t, uint8_t>> memOut;
  uint16_t pcOut;  // 0 = not checked
};

// PSW bits: N 80, V 40, P 20, B 10, H 08, I 04, Z 02, C 01.
const SpcCase kCases[] = {
    {"ADDW H from bit 11", {0x7A, 0x10}, {0xFF, 0, 0x0F, 0xEF, 0}, {{0x10, 0x01}, {0x11, 0x00}},
     {0x00, 0, 0x10, 0xEF, 0x08}, 5, {}, 0},
    {"ADDW no H", {0x7A, 0x10}, {0xFE, 0, 0x0F, 0xEF, 0}, {{0x10, 0x01}, {0x11, 0x00}},
     {0xFF, 0, 0x0F, 0xEF, 0x00}, 5, {}, 0},
    {"ADDW carry and zero", {0x7A, 0x10}, {0x00, 0, 0x80, 0xEF, 0}, {{0x10, 0x00}, {0x11, 0x80}},
     {0x00, 0, 0x00, 0xEF, 0x43}, 5, {}, 0},
    {"SUBW borrow from bit 12 clears H", {0x9A, 0x10}, {0x00, 0, 0x10, 0xEF, 0}, {{0x10, 0x01}, {0x11, 0x00}},
     {0xFF, 0, 0x0F, 0xEF, 0x01}, 5, {}, 0},
    {"SUBW word high byte wraps in page", {0x9A, 0xFF}, {0x05, 0, 0x00, 0xEF, 0x20}, {{0x1FF, 0x01}, {0x100, 0x01}},
     {0x04, 0, 0xFF, 0xEF, 0xA0}, 5, {}, 0},
    {"MOV A,[dp+X] pointer wraps in page", {0xE7, 0xFE}, {0, 1, 0, 0xEF, 0x20},
     {{0x1FF, 0x34}, {0x100, 0x12}, {0x1234, 0x99}}, {0x99, 1, 0, 0xEF, 0xA0}, 6, {}, 0},
    {"MOV A,[dp]+Y adds with 16-bit wrap", {0xF7, 0x20}, {0, 0, 0x10, 0xEF, 0},
     {{0x20, 0xF8}, {0x21, 0xFF}, {0x0008, 0x42}}, {0x42, 0, 0x10, 0xEF, 0}, 6, {}, 0},
    {"MOV dp+X wraps in page", {0xF4, 0xF0}, {0, 0x20, 0, 0xEF, 0x20}, {{0x110, 0x07}}, {0x07, 0x20, 0, 0xEF, 0x20},
     4, {}, 0},
    {"MOV (X)+,A increments X", {0xAF}, {0x5A, 0x30, 0, 0xEF, 0}, {}, {0x5A, 0x31, 0, 0xEF, 0}, 4, {{0x30, 0x5A}}, 0},
    {"DIV in range", {0x9E}, {0x00, 0x02, 0x01, 0xEF, 0}, {}, {0x80, 0x02, 0x00, 0xEF, 0x80}, 12, {}, 0},
    {"DIV quotient above 255", {0x9E}, {0x34, 0x10, 0x12, 0xEF, 0}, {}, {0x23, 0x10, 0x04, 0xEF, 0x48}, 12, {}, 0},
    {"DIV by zero", {0x9E}, {0x34, 0x00, 0x12, 0xEF, 0}, {}, {0xED, 0x00, 0x34, 0xEF, 0xC8}, 12, {}, 0},
    {"DIV overflow Y >= 2X", {0x9E}, {0x00, 0x01, 0xFF, 0xEF, 0}, {}, {0x02, 0x01, 0xFE, 0xEF, 0x48}, 12, {}, 0},
    {"MUL flags from Y", {0xCF}, {0x10, 0, 0x10, 0xEF, 0}, {}, {0x00, 0, 0x01, 0xEF, 0x00}, 9, {}, 0},
    {"DAA low digit", {0xDF}, {0x1A, 0, 0, 0xEF, 0}, {}, {0x20, 0, 0, 0xEF, 0x00}, 3, {}, 0},
    {"DAA both digits to zero", {0xDF}, {0x9A, 0, 0, 0xEF, 0}, {}, {0x00, 0, 0, 0xEF, 0x03}, 3, {}, 0},
    {"DAS without half carry", {0xBE}, {0x20, 0, 0, 0xEF, 0x01}, {}, {0x1A, 0, 0, 0xEF, 0x01}, 3, {}, 0},
    {"DAS without carry", {0xBE}, {0x20, 0, 0, 0xEF, 0x08}, {}, {0xC0, 0, 0, 0xEF, 0x88}, 3, {}, 0},
    {"ADC overflow and half carry", {0x88, 0x01}, {0x7F, 0, 0, 0xEF, 0}, {}, {0x80, 0, 0, 0xEF, 0xC8}, 2, {}, 0},
    {"SBC borrow", {0xA8, 0x01}, {0x00, 0, 0, 0xEF, 0x01}, {}, {0xFF, 0, 0, 0xEF, 0x80}, 2, {}, 0},
    {"CMP dp,#imm writes nothing", {0x78, 0x05, 0x10}, {0, 0, 0, 0xEF, 0}, {{0x10, 0x05}},
     {0, 0, 0, 0xEF, 0x03}, 5, {{0x10, 0x05}}, 0},
    {"ADC dp,dp", {0x89, 0x11, 0x10}, {0, 0, 0, 0xEF, 0x01}, {{0x10, 0x20}, {0x11, 0x0F}},
     {0, 0, 0, 0xEF, 0x08}, 6, {{0x10, 0x30}}, 0},
    {"SBC (X),(Y)", {0xB9}, {0, 0x10, 0x11, 0xEF, 0x01}, {{0x10, 0x20}, {0x11, 0x21}},
     {0, 0x10, 0x11, 0xEF, 0x80}, 5, {{0x10, 0xFF}}, 0},
    {"BBS bit clear", {0x23, 0x10, 0x10}, {0, 0, 0, 0xEF, 0}, {{0x10, 0x00}}, {0, 0, 0, 0xEF, 0}, 5, {}, 0x0203},
    {"BBS bit set", {0x23, 0x10, 0x10}, {0, 0, 0, 0xEF, 0}, {{0x10, 0x02}}, {0, 0, 0, 0xEF, 0}, 7, {}, 0x0213},
    {"CBNE taken", {0x2E, 0x10, 0xFD}, {1, 0, 0, 0xEF, 0}, {{0x10, 0x02}}, {1, 0, 0, 0xEF, 0}, 7, {}, 0x0200},
    {"DBNZ dp writes back", {0x6E, 0x10, 0x05}, {0, 0, 0, 0xEF, 0}, {{0x10, 0x01}}, {0, 0, 0, 0xEF, 0}, 5,
     {{0x10, 0x00}}, 0x0203},
    {"DBNZ Y taken", {0xFE, 0x02}, {0, 0, 2, 0xEF, 0}, {}, {0, 0, 1, 0xEF, 0}, 6, {}, 0x0204},
    {"BRA", {0x2F, 0x10}, {0, 0, 0, 0xEF, 0}, {}, {0, 0, 0, 0xEF, 0}, 4, {}, 0x0212},
    {"TCALL 1 uses $FFDC", {0x11}, {0, 0, 0, 0xEF, 0}, {{0xFFDC, 0x00}, {0xFFDD, 0x30}},
     {0, 0, 0, 0xED, 0}, 8, {{0x01EF, 0x02}, {0x01EE, 0x01}}, 0x3000},
    {"PCALL", {0x4F, 0x80}, {0, 0, 0, 0xEF, 0}, {}, {0, 0, 0, 0xED, 0}, 6, {}, 0xFF80},
    {"JMP [abs+X] wraps 16-bit", {0x1F, 0xFE, 0xFF}, {0, 1, 0, 0xEF, 0}, {{0xFFFF, 0x00}, {0x0000, 0x40}},
     {0, 1, 0, 0xEF, 0}, 6, {}, 0x4000},
    {"BRK pushes B as it was", {0x0F}, {0, 0, 0, 0xEF, 0x05}, {{0xFFDE, 0x00}, {0xFFDF, 0x50}},
     {0, 0, 0, 0xEC, 0x11}, 8, {{0x01EF, 0x02}, {0x01EE, 0x01}, {0x01ED, 0x05}}, 0x5000},
    {"RETI pulls PSW then pc", {0x7F}, {0, 0, 0, 0xEC, 0}, {{0x01ED, 0xC3}, {0x01EE, 0x34}, {0x01EF, 0x12}},
     {0, 0, 0, 0xEF, 0xC3}, 6, {}, 0x1234},
    {"MOV1 m.b,C addresses bit 13-15", {0xCA, 0x10, 0x60}, {0, 0, 0, 0xEF, 0x01}, {{0x0010, 0x00}},
     {0, 0, 0, 0xEF, 0x01}, 6, {{0x0010, 0x08}}, 0},
    {"NOT1", {0xEA, 0x10, 0xE0}, {0, 0, 0, 0xEF, 0}, {{0x0010, 0xFF}}, {0, 0, 0, 0xEF, 0}, 5, {{0x0010, 0x7F}}, 0},
    {"AND1 C,/m.b", {0x6A, 0x10, 0x00}, {0, 0, 0, 0xEF, 0x01}, {{0x0010, 0x01}}, {0, 0, 0, 0xEF, 0}, 4, {}, 0},
    {"TSET1", {0x0E, 0x10, 0x00}, {0x0F, 0, 0, 0xEF, 0}, {{0x0010, 0xF0}}, {0x0F, 0, 0, 0xEF, 0x00}, 6,
     {{0x0010, 0xFF}}, 0},
    {"TCLR1", {0x4E, 0x10, 0x00}, {0x0F, 0, 0, 0xEF, 0}, {{0x0010, 0x0F}}, {0x0F, 0, 0, 0xEF, 0x02}, 6,
     {{0x0010, 0x00}}, 0},
    {"INCW carries into high byte", {0x3A, 0x10}, {0, 0, 0, 0xEF, 0}, {{0x10, 0xFF}, {0x11, 0x7F}},
     {0, 0, 0, 0xEF, 0x80}, 6, {{0x10, 0x00}, {0x11, 0x80}}, 0},
    {"CMPW", {0x5A, 0x10}, {0x00, 0, 0x10, 0xEF, 0}, {{0x10, 0x00}, {0x11, 0x10}}, {0x00, 0, 0x10, 0xEF, 0x03}, 4,
     {}, 0},
    {"ROR A through carry", {0x7C}, {0x02, 0, 0, 0xEF, 0x01}, {}, {0x81, 0, 0, 0xEF, 0x80}, 2, {}, 0},
    {"ASL dp", {0x0B, 0x10}, {0, 0, 0, 0xEF, 0}, {{0x10, 0x80}}, {0, 0, 0, 0xEF, 0x03}, 4, {{0x10, 0x00}}, 0},
    {"XCN", {0x9F}, {0x1E, 0, 0, 0xEF, 0}, {}, {0xE1, 0, 0, 0xEF, 0x80}, 5, {}, 0},
    {"CLRV clears H too", {0xE0}, {0, 0, 0, 0xEF, 0x48}, {}, {0, 0, 0, 0xEF, 0x00}, 2, {}, 0},
    {"POP PSW sets P", {0x8E}, {0, 0, 0, 0xEE, 0}, {{0x01EF, 0x20}}, {0, 0, 0, 0xEF, 0x20}, 4, {}, 0},
    {"MOV dp,dp", {0xFA, 0x10, 0x11}, {0, 0, 0, 0xEF, 0}, {{0x10, 0x77}}, {0, 0, 0, 0xEF, 0}, 5, {{0x11, 0x77}}, 0},
};

class SpcCases : public ::testing::TestWithParam<SpcCase> {};

TEST_P(SpcCases, Executes) {
  const SpcCase& c = GetParam();
  ApuHolder h;
  Apu* apu = h.apu;
  apu->iplVisible = false;
  Spc* s = apu->spc;
  for (size_t i = 0; i < c.program.size(); i++) apu->aram[0x200 + i] = c.program[i];
  for (auto [at, v] : c.memIn) apu->aram[at] = v;
  s->pc = 0x200;
  s->a = c.in.a;
  s->x = c.in.x;
  s->y = c.in.y;
  s->sp = c.in.sp;
  spc_setPsw(s, c.in.psw);
  int cycles = spc_runOpcode(s);
  EXPECT_EQ(cycles, c.cycles);
  EXPECT_EQ(s->a, c.out.a);
  EXPECT_EQ(s->x, c.out.x);
  EXPECT_EQ(s->y, c.out.y);
  EXPECT_EQ(s->sp, c.out.sp);
  EXPECT_EQ(spc_getPsw(s), c.out.psw);
  for (auto [at, v] : c.memOut) EXPECT_EQ(apu->aram[at], v) << "at $" << std::hex << at;
  if (c.pcOut) {
    EXPECT_EQ(s->pc, c.pcOut);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SpcCases, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.name; *p; p++) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(Spc, StoreToTimerCounterClearsItThroughTheDummyRead) {
  ApuHolder h;
  Apu* apu = h.apu;
  apu->iplVisible = false;
  apu->timers[0].counter = 5;
  poke(apu, 0x200, {0xC4, 0xFD, 0x8F, 0x01, 0xFE, 0xFA, 0x00, 0xFF, 0xAF});
  apu->timers[1].counter = 6;
  apu->timers[2].counter = 7;
  Spc* s = apu->spc;
  s->pc = 0x200;
  spc_runOpcode(s);  // MOV $FD,A
  EXPECT_EQ(apu->timers[0].counter, 0);
  spc_runOpcode(s);  // MOV $FE,#1 reads its destination
  EXPECT_EQ(apu->timers[1].counter, 0);
  spc_runOpcode(s);  // MOV $FF,$00 does not
  EXPECT_EQ(apu->timers[2].counter, 7);
  s->x = 0xFF;
  spc_runOpcode(s);  // MOV (X)+,A to $FF does not
  EXPECT_EQ(apu->timers[2].counter, 7);
}

TEST(Spc, HaltedCostsOneCycleAndDoesNothing) {
  ApuHolder h;
  Apu* apu = h.apu;
  apu->iplVisible = false;
  poke(apu, 0x200, {0xEF, 0xE8, 0x55});
  Spc* s = apu->spc;
  s->pc = 0x200;
  EXPECT_EQ(spc_runOpcode(s), 3);
  EXPECT_TRUE(s->halted);
  for (int i = 0; i < 3; i++) EXPECT_EQ(spc_runOpcode(s), 1);
  EXPECT_EQ(s->pc, 0x201);
  EXPECT_EQ(s->a, 0);
}

TEST(Spc, SaveLoadRoundTrip) {
  ApuHolder h;
  Spc* s = h.apu->spc;
  s->a = 1; s->x = 2; s->y = 3; s->sp = 4; s->pc = 0xBEEF;
  spc_setPsw(s, 0xA5);
  s->halted = true;
  uint8_t buf[kSpcBlockSize];
  StateStream out = state_stream_memory_save(buf, sizeof buf);
  spc_saveload(s, &out);
  ASSERT_FALSE(out.fail);
  Spc copy = {};
  StateStream in = state_stream_memory_load(buf, sizeof buf);
  spc_saveload(&copy, &in);
  EXPECT_EQ(copy.pc, 0xBEEF);
  EXPECT_EQ(spc_getPsw(&copy), 0xA5);
  EXPECT_TRUE(copy.halted);
  EXPECT_EQ(copy.y, 3);
}

}  // namespace

namespace {

// The trace switch is read once per process: checked in a child run.
TEST(SpcTraceChild, HaltsAfterTwoInstructions) {
  if (!std::getenv("KAVOSET_SPC_TRACE_CHILD")) GTEST_SKIP() << "runs only as a child of HaltIsReported";
  ApuHolder h;
  h.apu->iplVisible = false;
  poke(h.apu, 0x200, {0x00, 0xE8, 0x01, 0xEF});  // NOP / MOV A,#1 / SLEEP
  h.apu->spc->pc = 0x200;
  for (int i = 0; i < 5; i++) spc_runOpcode(h.apu->spc);
}

TEST(SpcTrace, HaltIsReportedWithTheTracedInstructions) {
  testdir::TempDir dir;
  std::string out = dir / "trace.txt";
  std::string cmd = "KAVOSET_SPC_TRACE_CHILD=1 RERIRERIRU_SPC_TRACE= " +
                    std::filesystem::read_symlink("/proc/self/exe").string() +
                    " --gtest_filter=SpcTraceChild.* >/dev/null 2>" + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string text;
  if (std::FILE* f = std::fopen(out.c_str(), "rb")) {
    char buf[1024];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  EXPECT_EQ(text,
            "[spc] HALT at pc=0203 opcode=ef (SLEEP) after 3 traced insns\n"
            "[spc] 0200: 00\n[spc] 0201: e8\n[spc] 0203: ef\n");
}

}  // namespace
