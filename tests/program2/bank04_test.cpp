// Bank $04's routines on the machine: the VRAM fills through DMA, the APU
// mailbox pass and its port-0 check, the fixed-colour HDMA effects, the
// window shape through the multiplier and the game-state steps.
#include "callee_models.h"
#include "program2_fixture.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/machine/dma.h"
#include "tests/common/io_write_lists.h"

uint32_t fn_04_8000_M1X1(CpuState* cpu);
uint32_t fn_04_80AE_M1X1(CpuState* cpu);
uint32_t fn_04_80EF_M1X1(CpuState* cpu);
uint32_t fn_04_8163_M1X1(CpuState* cpu);
uint32_t fn_04_8209_M1X1(CpuState* cpu);
uint32_t fn_04_825E_M1X1(CpuState* cpu);
uint32_t bank_04_8378_M1X1(CpuState* cpu);
uint32_t bank_04_871F_M1X1(CpuState* cpu);
uint32_t bank_04_8596_M1X1(CpuState* cpu);
uint32_t bank_04_8600_M1X1(CpuState* cpu);
uint32_t bank_04_862A_M1X1(CpuState* cpu);
uint32_t bank_04_8640_M1X1(CpuState* cpu);
uint32_t bank_04_8650_M1X1(CpuState* cpu);
uint32_t bank_04_86DF_M1X1(CpuState* cpu);
uint32_t bank_04_8817_M1X0(CpuState* cpu);
uint32_t bank_04_DE2D_M1X1(CpuState* cpu);
uint32_t bank_04_DE54_M1X1(CpuState* cpu);
uint32_t bank_04_FCFD_M1X1(CpuState* cpu);

namespace {

using Bank04 = Prog2;

TEST_F(Bank04, FillsVramWordsThroughTwoPassesEach) {
  for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
  returned(call(fn_04_8000_M1X1, 3));
  EXPECT_EQ(cycles(), 257u) << "one block, as printed";
  for (uint32_t w : {0x0000u, 0x07FFu, 0x0800u, 0x0BFFu, 0x5878u, 0x5FFFu}) {
    EXPECT_EQ(g_ppu->vram[w], w < 0x5000 ? 0x0024 : 0x0028) << std::hex << w;
  }
  EXPECT_EQ(g_ppu->vram[0x0C00], 0xABCD);
  EXPECT_EQ(g_ppu->vram[0x5877], 0xABCD);
  EXPECT_EQ(g_ppu->vram[0x6000], 0xABCD);
  Ram want = at_call();
  want[0x0000] = want[0x0001] = 0x00;  // the source cell's last 16-bit clear
  ram_is(want, "the fills leave only the cleared source word");
  EXPECT_EQ(g_cpu.A & 0xFF, 0x78);
  EXPECT_EQ(g_cpu.X, 0x19);
  EXPECT_EQ(g_cpu.D, 0);
}

TEST_F(Bank04, ShortFillTakesItsSourceByteThroughTheDirectPage) {
  struct Case {
    uint16_t d;
    uint8_t byte0;  // $00:0000 before the call
    uint16_t word;  // VRAM words $5800-$59FF after it: with D off zero both passes read $00:0000
  } cases[] = {{0x0000, 0x77, 0x0028}, {0x0100, 0x77, 0x7777}, {0x0100, 0x00, 0x0000}};
  for (const Case& c : cases) {
    boot();
    for (uint32_t w = 0x5700; w < 0x5B00; w++) g_ppu->vram[w] = 0xABCD;
    g_cpu.D = c.d;
    ram(0x0000) = c.byte0;
    returned(call(fn_04_80AE_M1X1, 3));
    EXPECT_EQ(cycles(), 93u);
    for (uint32_t w : {0x5800u, 0x59FFu}) EXPECT_EQ(g_ppu->vram[w], c.word) << std::hex << c.d << " " << w;
    EXPECT_EQ(g_ppu->vram[0x57FF], 0xABCD);
    EXPECT_EQ(g_ppu->vram[0x5A00], 0xABCD);
    EXPECT_EQ(g_cpu.A, 0x5819);
    EXPECT_EQ(g_cpu.Y, 0x01);
    ram_is({{c.d, 0x00}}, "direct-page byte $00 ends at 0");
    EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x4305), 0x00) << "the count ran down after the rewrite";
  }
}

TEST_F(Bank04, HalfFillLeavesTheOtherBytesAndItsStrayStore) {
  for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
  returned(call(fn_04_80EF_M1X1, 3));
  EXPECT_EQ(cycles(), 172u);
  EXPECT_EQ(g_ppu->vram[0x0000], 0xAB27);
  EXPECT_EQ(g_ppu->vram[0x03FF], 0xAB27);
  EXPECT_EQ(g_ppu->vram[0x0400], 0xABCD);
  EXPECT_EQ(g_ppu->vram[0x0800], 0x00CD);
  EXPECT_EQ(g_ppu->vram[0x0BFF], 0x00CD);
  EXPECT_EQ(g_ppu->vram[0x0C00], 0xABCD);
  Ram want = at_call();
  want[0x0000] = 0x00;  // the last pass's source byte
  ram_is(want, "only the source byte");
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x430B), 0x01) << "STY $0B with D = $4300";
  EXPECT_EQ(g_cpu.A, 0x0819);
  EXPECT_EQ(g_cpu.X, 0x24);
}

// The fills' register writes in the order the routines make them, written
// from their steps: the VRAM each leaves cannot tell a swapped pair of
// stores (a count written after the start, a port step set after a pass).
std::vector<std::pair<uint16_t, uint8_t>> s_io;
void log_io(uint8_t, uint16_t addr, uint8_t value) { s_io.emplace_back(addr, value); }

class FillWrites : public Prog2 {
 protected:
  void SetUp() override {
    Prog2::SetUp();
    s_io.clear();
    cpu_set_io_write_hook(log_io);
  }
  void TearDown() override {
    cpu_set_io_write_hook(nullptr);
    Prog2::TearDown();
  }
};

// VMADD and DAS0 as one 16-bit store each, low byte first.
void vmadd(Writes& w, uint16_t a) { io_word(w, 0x2116, a); }
void das0(Writes& w, uint16_t n) { io_word(w, 0x4305, n); }
const std::pair<uint16_t, uint8_t> kStart{0x420B, 0x01}, kVmainLow{0x2115, 0x00}, kVmainHigh{0x2115, 0x80},
    kHighPort{0x4301, 0x19};

// $04:8000: three word fills, each pass L (count rewritten after the start),
// then pass H.
Writes writes_8000() {
  Writes w{kVmainLow};
  struct Fill {
    uint16_t at, n;
  } fills[] = {{0x0800, 0x0400}, {0x0000, 0x0800}, {0x5878, 0x0788}};
  for (const Fill& f : fills) {
    if (f.at != 0x0800) w.insert(w.end(), {{0x2115, 0x00}, {0x2116, 0x00}});  // 16-bit STZ $2115
    vmadd(w, f.at);
    io_fill_channel(w, f.n);
    w.push_back(kStart);
    das0(w, f.n);
    vmadd(w, f.at);
    w.insert(w.end(), {kVmainHigh, kHighPort, kStart});
  }
  return w;
}

// $04:80EF: pass L, the stray start at $430B, the high-byte pass with VMAIN
// still $00, then pass H.
Writes writes_80EF() {
  Writes w{kVmainLow};
  vmadd(w, 0x0000);
  io_fill_channel(w, 0x0400);
  w.push_back(kStart);
  das0(w, 0x0400);
  vmadd(w, 0x0000);
  w.insert(w.end(), {kVmainHigh, kHighPort, {0x430B, 0x01}});
  w.insert(w.end(), {{0x2115, 0x00}, {0x2116, 0x00}});
  vmadd(w, 0x0800);
  w.insert(w.end(), {{0x4302, 0}, {0x4303, 0}, {0x4304, 0}, {0x4305, 0}});
  das0(w, 0x0400);
  w.push_back(kStart);
  das0(w, 0x0400);
  vmadd(w, 0x0800);
  w.insert(w.end(), {kVmainHigh, kHighPort, kStart});
  return w;
}

TEST_F(FillWrites, RegistersAreWrittenInTheOrderOfTheSteps) {
  const struct {
    const char* name;
    TrovikEntryFn fn;
    Writes expected;
  } cases[] = {{"$04:8000", fn_04_8000_M1X1, writes_8000()},
               {"$04:80AE", fn_04_80AE_M1X1, io_writes_80AE()},
               {"$04:80EF", fn_04_80EF_M1X1, writes_80EF()}};
  for (const auto& c : cases) {
    boot();
    registers_hold_other_values();
    s_io.clear();
    returned(call(c.fn, 3), c.name);
    ASSERT_EQ(s_io.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < s_io.size(); i++) {
      EXPECT_EQ(s_io[i], c.expected[i]) << c.name << " write " << i << ": $" << std::hex << s_io[i].first << " = $"
                                        << (int)s_io[i].second;
    }
  }
}

TEST_F(Bank04, MailboxTailEmptiesAllFour) {
  for (uint16_t a = 0x1600; a < 0x1608; a++) ram(a) = 0x55;
  returned(call(fn_04_8209_M1X1, 3));
  ram_is({{0x1600, 0}, {0x1601, 0}, {0x1602, 0}, {0x1603, 0}}, "the four mailboxes, nothing else");
}

TEST_F(Bank04, PortZeroCheck) {
  for (uint8_t port : {0x00, 0x01, 0x80}) {
    boot();
    g_snes->apu->portOut[0] = port;
    returned(call(bank_04_8640_M1X1, 3));
    if (port) {
      ram_is(at_call(), "port 0 not 0");
    } else {
      ram_is({{0x0772, 0x0C}, {0x1680, 0x80}}, "port 0 reads 0");
    }
  }
  g_snes->apu->portOut[0] = 0;
}

// ---- the mailbox pass ----

// The sound program's side: each port reads its scripted echo, and every
// access is logged in order (writes are kept from the APU).
struct PortAccess {
  uint16_t addr;
  uint8_t value;
  bool write;
  bool operator==(const PortAccess& o) const { return addr == o.addr && value == o.value && write == o.write; }
};
std::ostream& operator<<(std::ostream& os, const PortAccess& a) {
  return os << (a.write ? "W" : "R") << std::hex << a.addr << "=" << (int)a.value;
}
uint8_t s_echo[4];
std::vector<PortAccess> s_log;
int echo_read(uint16_t addr, uint8_t* value) {
  *value = s_echo[addr & 3];
  s_log.push_back({addr, *value, false});
  return 1;
}
int logged_write(uint16_t addr, uint8_t value) {
  s_log.push_back({addr, value, true});
  return 1;
}

class Mailbox : public Prog2 {
 protected:
  void SetUp() override {
    Prog2::SetUp();
    RtlAddApuPortReadObserver(echo_read);
    RtlAddApuPortObserver(logged_write);
    std::memset(s_echo, 0, sizeof s_echo);
  }
  void TearDown() override {
    RtlRemoveApuPortReadObserver(echo_read);
    RtlRemoveApuPortObserver(logged_write);
    Prog2::TearDown();
  }
  // Every port quiet: no echo matches and no retry count is due.
  static void quiet() {
    ram(0x1604) = 0x11;
    ram(0x1605) = 0x05;
    ram(0x1606) = 0x01;
    ram(0x1607) = 0x05;
    ram(0x160A) = ram(0x160B) = ram(0x160D) = 0;
    ram(0x160F) = 0x00;  // port 3's toggle clear
    std::memset(s_echo, 0, sizeof s_echo);
  }
  // One pass with the given commands posted; the accesses of port p.
  std::vector<PortAccess> pass(uint8_t p, std::initializer_list<uint8_t> posted = {0, 0, 0, 0}) {
    uint16_t a = 0x1600;
    for (uint8_t v : posted) ram(a++) = v;
    s_log.clear();
    returned(call(fn_04_8163_M1X1, 3));
    Ram want = at_call();
    callee_model::mailbox_pass(want, s_echo);
    ram_is(want, "the pass");
    std::vector<PortAccess> out;
    for (const PortAccess& x : s_log)
      if (x.addr == 0x2140 + p) out.push_back(x);
    return out;
  }
  static PortAccess R(uint8_t p, uint8_t v) { return {(uint16_t)(0x2140 + p), v, false}; }
  static PortAccess W(uint8_t p, uint8_t v) { return {(uint16_t)(0x2140 + p), v, true}; }
  using Log = std::vector<PortAccess>;
};

// The third mismatch on port 0 with port 2's echo differing and ports 1 and
// 3 idle (their echo 0 matches the 0 they keep): the whole ordered log, and
// the cells the pass clears.
TEST_F(Mailbox, ThirdMismatchClearsPortZero) {
  ram(0x1604) = 0x43;
  ram(0x160A) = 2;
  ram(0x1606) = 0x01;
  ram(0x1605) = ram(0x1607) = 0x00;
  pass(0);
  EXPECT_EQ(s_log, (Log{R(0, 0), W(0, 0), R(1, 0), W(1, 0), R(2, 0), R(3, 0), W(3, 0)}));
  for (uint16_t a : {0x1604, 0x160A, 0x160B, 0x160D}) EXPECT_EQ(ram(a), 0) << std::hex << a;
  EXPECT_EQ(ram(0x1606), 0x01);
  EXPECT_EQ(ram(0x160C), at_call()[0x160C]) << "port 2's count left";
}

TEST_F(Mailbox, PortZeroAndOneEchoRules) {
  for (uint8_t p : {0, 1}) {
    boot();
    quiet();
    std::initializer_list<uint8_t> post0 = {0x43, 0, 0, 0}, post1 = {0, 0x95, 0, 0};
    EXPECT_EQ(pass(p, p ? post1 : post0), (Log{W(p, p ? 0x95 : 0x43)})) << (int)p;
    EXPECT_EQ(ram(0x1604 + p), p ? 0x05 : 0x43) << "port 1 keeps the low four bits";
    // Echo: the port reads 0 again. Port 1 ignores the high four bits.
    s_echo[p] = p ? 0xF5 : 0x43;
    EXPECT_EQ(pass(p), (Log{R(p, s_echo[p]), W(p, 0)})) << (int)p;
    EXPECT_EQ(ram(0x1604 + p), 0) << (int)p;
    // Three passes without the echo: the third clears, not the fourth.
    pass(p, p ? post1 : post0);
    s_echo[p] = 0x22;
    EXPECT_EQ(pass(p), (Log{R(p, 0x22)})) << (int)p;
    EXPECT_EQ(pass(p), (Log{R(p, 0x22)})) << (int)p;
    EXPECT_EQ(ram(0x160A + p), 2) << (int)p;
    EXPECT_EQ(pass(p), (Log{R(p, 0x22), W(p, 0)})) << (int)p;
    EXPECT_EQ(ram(0x160A + p), 0) << (int)p;
  }
  // Port 1's mask over every bit both ways: $6A keeps $0A, and of the echoes
  // $5A (its high four bits differing) matches where $02 (bit 3 clear) does
  // not.
  quiet();
  EXPECT_EQ(pass(1, {0, 0x6A, 0, 0}), (Log{W(1, 0x6A)}));
  EXPECT_EQ(ram(0x1605), 0x0A);
  s_echo[1] = 0x02;
  EXPECT_EQ(pass(1), (Log{R(1, 0x02)}));
  EXPECT_EQ(ram(0x160B), 1);
  s_echo[1] = 0x5A;
  EXPECT_EQ(pass(1), (Log{R(1, 0x5A), W(1, 0)}));
  EXPECT_EQ(ram(0x1605), 0);
  EXPECT_EQ(ram(0x160B), 0);
}

TEST_F(Mailbox, PortTwoCountsFourMatchingEchoes) {
  quiet();
  EXPECT_EQ(pass(2, {0, 0, 0xF2, 0}), (Log{W(2, 0xF2)}));
  EXPECT_EQ(ram(0x1606), 0x01) << "$F0 and above is sent but not kept";
  EXPECT_EQ(g_cpu.Y, 4);
  EXPECT_EQ(pass(2, {0, 0, 0x07, 0}), (Log{W(2, 0x07)}));
  EXPECT_EQ(ram(0x1606), 0x07);
  EXPECT_EQ(ram(0x160C), 4);
  s_echo[2] = 0x07;
  for (uint8_t left : {3, 2, 1}) {
    EXPECT_EQ(pass(2), (Log{R(2, 7)}));
    EXPECT_EQ(ram(0x160C), left);
  }
  EXPECT_EQ(pass(2), (Log{R(2, 7), W(2, 0)})) << "the fourth matching echo";
  EXPECT_EQ(ram(0x160C), 1);
  EXPECT_EQ(pass(2), (Log{R(2, 7), W(2, 0)})) << "and every one after it";
  EXPECT_EQ(g_cpu.Y, 7) << "Y holds the echo read";
  s_echo[2] = 0x08;
  EXPECT_EQ(pass(2), (Log{R(2, 8)}));
  EXPECT_EQ(ram(0x160C), 1);
}

TEST_F(Mailbox, PortThreeTogglesFourCommands) {
  quiet();
  ram(0x160D) = 2;
  EXPECT_EQ(pass(3, {0, 0, 0, 0x05}), (Log{W(3, 0x05)}));
  EXPECT_EQ(ram(0x160D), 0);
  EXPECT_EQ(pass(3, {0, 0, 0, 0x05}), (Log{W(3, 0x85)}));
  EXPECT_EQ(ram(0x160F), 0x00);
  EXPECT_EQ(ram(0x1607), 0x05);
  for (uint8_t cmd : {0x01, 0x06, 0x4A}) {
    EXPECT_EQ(pass(3, {0, 0, 0, cmd}), (Log{W(3, cmd)})) << (int)cmd;
    EXPECT_EQ(pass(3, {0, 0, 0, cmd}), (Log{W(3, (uint8_t)(cmd | 0x80))})) << (int)cmd;
  }
  // Any other command goes out as it is and leaves the retry count.
  ram(0x160D) = 2;
  EXPECT_EQ(pass(3, {0x43, 0, 0, 0x10}), (Log{W(3, 0x10)}));
  EXPECT_EQ(ram(0x160D), 2);
  EXPECT_EQ(ram(0x1607), 0x10);
  EXPECT_EQ(ram(0x1604), 0x43) << "port 0 was sent first";
  // An echo with bit 7 set still matches.
  s_echo[3] = 0x90;
  EXPECT_EQ(pass(3), (Log{R(3, 0x90), W(3, 0)}));
  EXPECT_EQ(ram(0x1607), 0);
  EXPECT_EQ(ram(0x160D), 0);
  // Without the echo the third pass clears.
  ram(0x1607) = 0x05;
  EXPECT_EQ(pass(3), (Log{R(3, 0x90)}));
  EXPECT_EQ(pass(3), (Log{R(3, 0x90)}));
  EXPECT_EQ(pass(3), (Log{R(3, 0x90), W(3, 0)}));
  // The echo's low seven bits all count: $EF matches $6F, $7F does not.
  ram(0x1607) = 0x6F;
  s_echo[3] = 0x7F;
  EXPECT_EQ(pass(3), (Log{R(3, 0x7F)}));
  EXPECT_EQ(ram(0x160D), 1);
  s_echo[3] = 0xEF;
  EXPECT_EQ(pass(3), (Log{R(3, 0xEF), W(3, 0)}));
  EXPECT_EQ(ram(0x1607), 0);
  // The toggle flips bit 7 alone, whatever else $160F holds.
  for (uint8_t toggle : {0x35, 0xCA}) {
    ram(0x160F) = toggle;
    EXPECT_EQ(pass(3, {0, 0, 0, 0x05}), (Log{W(3, (uint8_t)(toggle | 0x05))})) << (int)toggle;
    EXPECT_EQ(ram(0x160F), (uint8_t)(toggle ^ 0x80)) << (int)toggle;
  }
}

// ---- fixed-colour HDMA ----

class Hdma : public Prog2 {
 protected:
  // Effect e copies 3 table bytes from 3e and 3 colour bytes from 2e; the
  // channel tables hold one entry pointing at their colour byte.
  void boot_effects() {
    boot([](Prog2Image& img) {
      for (uint8_t e = 0; e < 4; e++) {
        img.word(0x04823E + 2 * e, (uint16_t)(3 * e));
        img.word(0x048246 + 2 * e, (uint16_t)(2 * e));
        img.word(0x04824E + 2 * e, 3);
        img.word(0x048256 + 2 * e, 2);
        for (uint32_t ch = 0; ch < 3; ch++) {
          uint16_t data = (uint16_t)(0x1400 + 0x60 * ch);
          img.put(0x0483AC + 0x62 * ch + 3 * e, {0x01, (uint8_t)data, (uint8_t)(data >> 8)});
          img.put(0x0484D2 + 0x40 * ch + 2 * e, {(uint8_t)((0x20 << ch) | (e + 1) * (ch + 3)), 0x00});
        }
      }
      // Channel 4: one line of WH2 = $30, WH3 = $C0 from bank $04.
      img.put(0x0483A5, {0x01, 0xAA, 0x83, 0x00, 0x00, 0x30, 0xC0});
      // Animation: phase p lifts table byte p % 3 by p + 1, reload 2.
      for (uint8_t ph = 0; ph < 8; ph++) {
        img.put(0x048360 + ph, {(uint8_t)(ph % 3)});
        img.put(0x048368 + ph, {0x02});
        img.put(0x048370 + ph, {(uint8_t)(ph + 1)});
      }
    });
    g_cpu.PB = 0x04;
    // The channels hold other values than the set-up's: a write left out
    // shows, and so does one to a channel the effect must not touch.
    registers_hold_other_values();
  }
};

TEST_F(Hdma, OffClearsTheShadowsOnly) {
  boot_effects();
  for (uint16_t a = 0x1203; a <= 0x120A; a++) ram(a) = 0x5A;
  ram(0x1520) = 0x66;
  g_cpu.A = 0xFF;
  g_cpu.DB = 0x7E;
  const DmaChannel ch5 = g_snes->dma->channel[5];
  returned(call(fn_04_825E_M1X1, 3));
  Ram want = at_call();
  want[0x420C] = 0;  // HDMAEN's store lands in bank $7E
  for (uint32_t a = 0x1203; a <= 0x1209; a++) want[a] = 0;
  want[0x120A] = 0x20;
  ram_is(want, "effect off: the shadows only");
  EXPECT_EQ(g_snes->dma->channel[5].bAdr, ch5.bAdr) << "no channel register written";
  EXPECT_EQ(g_snes->dma->channel[5].aAdr, ch5.aAdr);
  EXPECT_EQ(g_snes->dma->channel[5].mode, ch5.mode);
  EXPECT_EQ(g_cpu.A & 0xFF, 0xFF);
  EXPECT_EQ(g_cpu.X, 0x20);
  EXPECT_EQ(g_cpu.DB, 0x7E);
  EXPECT_EQ(cycles(), 42u + 6);
}

// Effects 0, 1 and 3 program channels 5-7; effect 2 adds channel 4 and
// colour math. Then the machine runs the first HDMA line from the shadow.
TEST_F(Hdma, EffectsProgramTheChannelsAndRunOnTheMachine) {
  for (uint8_t e = 0; e < 4; e++) {
    boot_effects();
    ram(0x1200) = 0x01;
    ram(0x1000) = ram(0x1001) = 0x7F;
    ram(0x15E2) = 5;
    g_cpu.A = e;
    g_cpu.DB = 0x7E;
    const DmaChannel c4_before = g_snes->dma->channel[4];
    returned(call(fn_04_825E_M1X1, 3), "effect");
    for (uint32_t ch = 0; ch < 3; ch++) {
      uint16_t table = (uint16_t)(0x1520 + 0x40 * ch), data = (uint16_t)(0x1400 + 0x60 * ch);
      EXPECT_EQ(ram(table), 0x01) << (int)e;
      EXPECT_EQ(ram16(table + 1), data) << (int)e;
      EXPECT_EQ(ram(data), (uint8_t)((0x20 << ch) | (e + 1) * (ch + 3))) << (int)e;
      const DmaChannel& c = g_snes->dma->channel[5 + ch];
      EXPECT_EQ(c.indirect, 1) << "HDMA, indirect, one register";
      EXPECT_EQ(c.mode, 0);
      EXPECT_EQ(c.fromB, 0);
      EXPECT_EQ(c.bAdr, 0x32) << "COLDATA";
      EXPECT_EQ(c.aAdr, table);
      EXPECT_EQ(c.aBank, 0x00);
      EXPECT_EQ(c.indBank, 0x00);
    }
    EXPECT_EQ(ram(0x15E0), 1) << "the next animation call animates";
    EXPECT_EQ(ram(0x15E2), 5) << "the phase goes on";
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(g_cpu.flag_x, 1);
    bool two = e == 2;
    EXPECT_EQ(ram(0x1203), two ? 0xF0 : 0xE0) << (int)e;
    EXPECT_EQ(ram(0x1207), two ? 0x17 : 0x00) << (int)e;
    EXPECT_EQ(ram(0x1206), two ? 0x80 : 0x00) << (int)e;
    EXPECT_EQ(ram(0x1209), two ? 0x10 : 0x00) << (int)e;
    EXPECT_EQ(ram(0x120A), two ? 0x33 : 0x20) << (int)e;
    EXPECT_EQ(ram(0x1200), two ? 0x02 : 0x01) << (int)e;
    EXPECT_EQ(ram16(0x1000), two ? 0x0000 : 0x7F7F) << (int)e;
    const DmaChannel& c4 = g_snes->dma->channel[4];
    // Channel 4 as it was for the other effects.
    EXPECT_EQ(c4.mode, two ? 1 : c4_before.mode) << (int)e << ": two registers, WH2 and WH3";
    EXPECT_EQ(c4.indirect, two ? 1 : c4_before.indirect) << (int)e;
    EXPECT_EQ(c4.fromB, two ? 0 : c4_before.fromB) << (int)e;
    EXPECT_EQ(c4.bAdr, two ? 0x28 : c4_before.bAdr) << (int)e;
    EXPECT_EQ(c4.aAdr, two ? 0x83A5 : c4_before.aAdr) << (int)e;
    EXPECT_EQ(c4.aBank, two ? 0x04 : c4_before.aBank) << (int)e;
    EXPECT_EQ(c4.indBank, two ? 0x04 : c4_before.indBank) << (int)e;
    EXPECT_EQ(g_cpu.X, two ? 0xA5 : 0xA0) << (int)e;
    EXPECT_EQ(g_cpu.Y, 2);
    // The three channel tables with their colour bytes, the animation's
    // countdown, the shadows and, for effect 2, the colour-math cells.
    Ram model = at_call();
    callee_model::hdma_effect(model, e, image_, 0x7E);
    ram_is(model, "effect " + std::to_string(e));

    // The vertical-blank code's HDMAEN copy, then the first line.
    cpu_write8(&g_cpu, 0x00, 0x420C, ram(0x1203));
    dma_initHdma(g_snes->dma);
    dma_doHdma(g_snes->dma);
    uint16_t want = (uint16_t)((e + 1) * 3 | ((e + 1) * 4) << 5 | ((e + 1) * 5) << 10);
    EXPECT_EQ(g_ppu->regs.fixed_color, want) << (int)e;
    EXPECT_EQ(g_ppu->regs.wh[2], two ? 0x30 : 0x00) << (int)e;
    EXPECT_EQ(g_ppu->regs.wh[3], two ? 0xC0 : 0x00) << (int)e;
  }
}

// The set-up's register writes in the order of its steps, in a data bank
// whose $420C is the register: HDMAEN cleared, then channels 5-7 (the
// parameters and B-bus address as one word each, the table addresses,
// the table banks, the indirect banks), effect 2 then channel 4. The
// channels hold other values before.
TEST_F(Hdma, RegistersInTheOrderOfTheSteps) {
  for (uint8_t e : {0, 2, 0xFF}) {
    boot_effects();
    g_cpu.A = e;
    g_cpu.DB = 0x03;
    IoWriteLog::start();
    returned(call(fn_04_825E_M1X1, 3), "effect");
    IoWriteLog::stop();
    Writes want{{0x420C, 0x00}};
    if (e != 0xFF) {
      for (uint16_t ch : {0x4350, 0x4360, 0x4370}) io_word(want, ch, 0x3240);
      for (uint16_t ch = 0; ch < 3; ch++) io_word(want, (uint16_t)(0x4352 + 0x10 * ch), (uint16_t)(0x1520 + 0x40 * ch));
      for (uint16_t r : {0x4354, 0x4364, 0x4374, 0x4357, 0x4367, 0x4377}) want.emplace_back(r, 0x00);
    }
    if (e == 2) {
      io_word(want, 0x4340, 0x2841);
      io_word(want, 0x4342, 0x83A5);
      want.insert(want.end(), {{0x4344, 0x04}, {0x4347, 0x04}});
    }
    EXPECT_EQ(IoWriteLog::writes(), want) << (int)e;
    EXPECT_EQ(g_cpu.DB, 0x03);
  }
}

TEST_F(Hdma, AnimationStepsThePhase) {
  struct Case {
    uint8_t countdown, phase, d;
    bool animates;
    uint8_t offset, sum, phase_after, countdown_after;
  } cases[] = {
      {0x01, 2, 0, true, 2, 0x18 + 3, 3, 2},
      {0x01, 7, 0, true, 1, 0x18 + 8, 0, 2},
      {0x01, 4, 1, true, 1, 0x23, 5, 2},  // decimal: $18 + 5 = $23
      {0x02, 2, 0, false, 0, 0, 2, 1},
      {0x00, 2, 0, false, 0, 0, 2, 0xFF},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      boot_effects();
      for (uint16_t a = 0; a < 3; a++) ram(0x1520 + a) = ram(0x1560 + a) = ram(0x15A0 + a) = 0x18;
      ram(0x1563) = 0x44;
      ram(0x15E0) = c.countdown;
      ram(0x15E2) = c.phase;
      g_cpu.flag_d = c.d;
      cpu_mirrors_to_p(&g_cpu);
      returned(call(bank_04_8378_M1X1, 3));
      Ram want = at_call();
      want[0x15E0] = c.countdown_after;
      want[0x15E2] = c.phase_after;
      if (c.animates) want[0x1520 + c.offset] = want[0x1560 + c.offset] = want[0x15A0 + c.offset] = c.sum;
      ram_is(want, "phase " + std::to_string(c.phase));
      if (c.animates) {
        EXPECT_EQ(g_cpu.X, c.phase + 1);
        EXPECT_EQ(g_cpu.Y, c.offset);
      }
      EXPECT_EQ(cycles(), c.animates ? 18u + 51 + 10 : 18u + 1 + 10);
    }
  });
}

// ---- window shape ----

// The edges as the row loop clamps them into the packed pair: a left edge
// below 0 to 0, from $100 to $1FF to $FF, beyond that to 0; a right edge
// from $100 on (negative ones included) to $FF.
uint16_t clamp_left(uint16_t v) {
  if (v & 0x8000) return 0;
  if (v < 0x100) return v;
  return (v >> 8) == 1 ? 0xFF : 0;
}
uint16_t packed_edges(uint16_t left, uint16_t right) {
  return (uint16_t)(clamp_left(left) | (right >= 0x100 ? 0xFF : right) << 8);
}

// The shape as described, from the same synthetic tables: step s(r), profile
// bytes p(k); a row pair i has a chord while i + 1 < r.
std::vector<uint16_t> window_shape(uint8_t r, uint16_t (*step)(uint32_t), uint8_t (*profile)(uint32_t)) {
  std::vector<uint16_t> rows(224, 0);
  uint16_t acc = 0;
  for (int i = 0; i <= 120; i++) {
    uint16_t left = 0x100, right = 0x100;
    if (i + 1 < r) {
      acc = (uint16_t)(acc + step(r));
      uint16_t half = (uint16_t)((profile(acc >> 9) * r) >> 8);
      right = (uint16_t)(176 + half);
      left = (uint16_t)(176 - half);
    }
    uint16_t w = packed_edges(left, right);
    if (w == 0xFFFF) w = 0x00FF;
    for (int row : {119 - i, 119 + i})
      if (row >= 0 && row < 224) rows[row] = w;
  }
  return rows;
}
uint16_t shape_step(uint32_t r) { return (uint16_t)(0x0400 + 0x0123 * r); }
uint8_t shape_profile(uint32_t k) { return (uint8_t)(0xFF - 2 * k); }

// The first n of the 121 passes of a drawing call on the model: their rows,
// and the direct-page cells as the set-up and then pass n - 1 leave them,
// which is what the loop's head at $04:8750 finds; $0B88 keeps the
// half-width of the last row with a chord.
void window_shape_passes(callee_model::Ram& m, uint8_t r, int n) {
  using callee_model::put16;
  const std::vector<uint16_t> rows = window_shape(r, shape_step, shape_profile);
  for (uint32_t a : {0x0B84u, 0x0B8Eu, 0x0B90u, 0x0B92u}) put16(m, a, 0);
  put16(m, 0x0B94, shape_step(r));
  put16(m, 0x0B96, 0x0078);
  put16(m, 0x0B98, 0x00B0);
  uint16_t acc = 0;
  for (int i = 0; i < n; i++) {
    uint16_t left = 0x100, right = 0x100;
    if (i + 1 < r) {
      acc = (uint16_t)(acc + shape_step(r));
      const uint16_t half = (uint16_t)((shape_profile(acc >> 9) * r) >> 8);
      put16(m, 0x0B88, half);
      right = (uint16_t)(176 + half);
      left = (uint16_t)(176 - half);
    }
    put16(m, 0x0B80, left);
    put16(m, 0x0B82, right);
    put16(m, 0x0B84, (uint16_t)((120 - i - 1) * 2));
    put16(m, 0x0B86, packed_edges(left, right));  // only the stores replace $FFFF
    put16(m, 0x0B8E, (uint16_t)((120 + i - 1) * 2));
    put16(m, 0x0B90, (uint16_t)(i + 1));
    put16(m, 0x0B92, acc);
    for (int row : {119 - i, 119 + i})
      if (row >= 0 && row < 224) put16(m, 0x1F000 + 2 * (uint32_t)row, rows[row]);
  }
}

// A whole drawing call on the model: the 121 passes, then the radius on.
void window_shape_call(callee_model::Ram& m, uint8_t r) {
  window_shape_passes(m, r, 121);
  m[0x0B9A] = (uint8_t)(r + 1);
}

class WindowShape : public Prog2 {
 protected:
  void boot_tables() {
    boot([](Prog2Image& img) {
      for (uint32_t r = 0; r < 0x30; r++) img.word(0x009780 + 2 * r, shape_step(r));
      for (uint32_t k = 0; k < 128; k++) img.put(0x0096FF + k, {shape_profile(k)});
    });
    g_cpu.PB = 0x04;
    for (uint32_t a = 0x1F000; a < 0x1F200; a++) ram(a) = 0xEE;
    ram(0x0B9B) = 0;  // the radius's high byte in the 16-bit compares
  }
};

TEST_F(WindowShape, RowsThroughTheMultiplier) {
  for (uint8_t r : {0x00, 0x01, 0x02, 0x18, 0x2F}) {
    boot_tables();
    ram(0x0B9A) = r;
    g_cpu.DB = 0x7E;
    g_cpu.D = 0x0300;
    returned(call(bank_04_871F_M1X1, 3));
    std::vector<uint16_t> want = window_shape(r, shape_step, shape_profile);
    Ram model = at_call();
    window_shape_call(model, r);
    ram_is(model, "radius " + std::to_string(r));
    EXPECT_EQ(g_cpu.D, 0x0300);
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    if (r >= 2) {
      EXPECT_NE(want[119], 0x00FF) << "the test's own shape has chords";
    }
  }
}

// The multiplier's two writes per row with a chord, in the order of the
// rows: WRMPYA the profile byte, then WRMPYB the radius, which starts the
// product; rows without a chord write no register.
TEST_F(WindowShape, MultiplierWritesInTheOrderOfTheRows) {
  for (uint8_t r : {0x01, 0x02, 0x18}) {
    boot_tables();
    ram(0x0B9A) = r;
    g_cpu.DB = 0x7E;
    IoWriteLog::start();
    returned(call(bank_04_871F_M1X1, 3));
    IoWriteLog::stop();
    Writes want;
    uint16_t acc = 0;
    for (int i = 0; i + 1 < r; i++) {
      acc = (uint16_t)(acc + shape_step(r));
      want.insert(want.end(), {{0x4202, shape_profile(acc >> 9)}, {0x4203, r}});
    }
    EXPECT_EQ(IoWriteLog::writes(), want) << "radius " << (int)r;
  }
}

TEST_F(WindowShape, FullRadiusReturnsAtOnce) {
  for (uint8_t r : {0x30, 0x31, 0xFF}) {
    boot_tables();
    ram(0x0B9A) = r;
    returned(call(bank_04_871F_M1X1, 3));
    ram_is(at_call(), "radius " + std::to_string(r) + ": nothing");
    EXPECT_EQ(g_cpu.A & 0xFF, r);
    EXPECT_EQ(cycles(), 8u + 6);
  }
}

// A deadline inside the row loop: the rows so far stay, the loop state is in
// the cells, and the radius has not grown. A stop at the loop's head finds
// work RAM as the passes before it leave it.
TEST_F(WindowShape, YieldsInsideTheRowLoop) {
  boot_tables();
  ram(0x0B9A) = 0x18;
  frame(3);
  const CpuState cpu0 = g_cpu;
  const Ram ram0 = ram_now();
  bool at_head = false;
  for (uint64_t d = 8 * 3000; d < 8 * 3000 + 16000 && !at_head; d += 4) {
    std::memcpy(g_ram, ram0.data(), ram0.size());
    g_cpu = cpu0;
    g_trovik_stack_top = 0;
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(cpu0.master_cycles + d);
    note_ram();
    ASSERT_EQ(bank_04_871F_M1X1(&g_cpu), kTrovikYield) << d;
    at_head = g_br.unwind_pc24 == 0x048750;
  }
  ASSERT_TRUE(at_head) << "no stop at the loop's head";
  uint32_t at = g_br.unwind_pc24;
  EXPECT_GT(at, 0x048727u);
  EXPECT_LE(at, 0x048810u);
  uint16_t i = ram16(0x0B90);
  EXPECT_GT(i, 0);
  EXPECT_LT(i, 121);
  EXPECT_EQ(ram(0x0B9A), 0x18);
  std::vector<uint16_t> want = window_shape(0x18, shape_step, shape_profile);
  EXPECT_EQ(ram16(0x1F000 + 2 * 119), want[119]);
  EXPECT_EQ(ram(0x1F000), 0xEE) << "row 0 comes last";
  Ram model = at_call();
  window_shape_passes(model, 0x18, i);
  ram_is(model, "the rows so far");
  interp_bridge_reset_scheduling_state();
  interp_bridge_set_master_deadline(0);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

TEST_F(Bank04, CounterCapsAt7F) {
  struct Case {
    uint8_t before, after;
    bool carry;
  } cases[] = {{0x00, 0x01, false}, {0x7E, 0x7F, false}, {0x7F, 0x7F, true}, {0xFF, 0x00, false}};
  for (const Case& c : cases) {
    boot();
    ram(0x075A) = c.before;
    returned(call(bank_04_8596_M1X1, 3));
    ram_is({{0x075A, c.after}}, "the lives counter");
    EXPECT_EQ(g_cpu.A & 0xFF, c.after) << (int)c.before;
    EXPECT_EQ(g_cpu.flag_c != 0, c.carry) << (int)c.before;
  }
}

TEST_F(Bank04, TransitionStep) {
  constexpr int kKeeps = -1;  // the cell is left as it was
  struct Case {
    const char* name;
    uint8_t flag1680, entry_flags, radius;
    uint8_t flag_after, radius_after;
    int port0, state;
  } cases[] = {
      {"stopped", 0x80, 0x10, 0x20, 0x80, 0x20, kKeeps, kKeeps},
      {"not started, bit 4 clear", 0x00, 0xEF, 0x20, 0x00, 0x20, kKeeps, kKeeps},
      {"starts: $43 on port 0", 0x00, 0x10, 0x20, 0x01, 0x1E, 0x43, kKeeps},
      {"running", 0x05, 0x00, 0x03, 0x05, 0x01, kKeeps, kKeeps},
      {"below zero sets the state", 0x05, 0x00, 0x01, 0x05, 0xFF, kKeeps, 0x0D},
  };
  for (const Case& c : cases) {
    boot();
    ram(0x0753) = 2;
    ram(0x0FF8) = c.entry_flags;
    ram(0x1680) = c.flag1680;
    ram(0x0B9A) = c.radius;
    returned(call(bank_04_8600_M1X1, 3), c.name);
    Ram want = at_call();
    want[0x1680] = c.flag_after;
    want[0x0B9A] = c.radius_after;
    if (c.port0 != kKeeps) want[0x1600] = (uint8_t)c.port0;
    if (c.state != kKeeps) want[0x0772] = (uint8_t)c.state;
    ram_is(want, c.name);
  }
}

// $862A: the window box set-up $05:DE31 and the battery copy and reset
// $05:EB5A run (each leaves its mark), then the two window shadows and the
// state cell. A callee that unwinds past $862A's frame ends it at once:
// its result less one goes out, and step 3 never runs.
TEST_F(Bank04, SetUpStepRunsBothBankFiveRoutines) {
  ram(0x0772) = 0x07;
  ram(0x07FC) = 0x05;
  ram(0x1602) = 0x00;
  ram(0x0776) = 0x00;
  ram(0x1204) = ram(0x1205) = 0x77;
  g_cpu.PB = 0x04;
  g_cpu.DB = 0x03;
  returned(call(bank_04_862A_M1X1, 3));
  EXPECT_EQ(sram(0x1FF8), 0x05) << "$05:EB5A's battery copy ran";
  Ram want = at_call();
  callee_model::window_box_setup(want);
  // $05:EB5A ($03:A287 changes nothing with $077A clear)
  want[0x07FC] = want[0x075D] = want[0x07FB] = want[0x076A] = want[0x1FB05] = 1;
  want[0x1602] = 0x80;
  want[0x075F] = want[0x0760] = want[0x075C] = want[0x075B] = want[0x0F0B] = 0;
  want[0x1204] = 0x22;
  want[0x1205] = 0x02;
  want[0x0772] = 0x08;
  ram_is(want, "the set-up step");
  EXPECT_EQ(g_cpu.PB, 0x04);

  // The unwinding callee (no real one does): PLA x9 drops its own frame,
  // $862A's and the inner caller's; its RTL returns past the outer one.
  // Its result 2 comes out of $862A less one.
  boot([](Prog2Image& img) {
    img.standin(0x05DE31, {0x68, 0x68, 0x68, 0x68, 0x68, 0x68, 0x68, 0x68, 0x68, 0x6B});
  });
  ram(0x0772) = 0x07;
  ram(0x1602) = 0x00;
  ram(0x1204) = 0x77;
  g_cpu.PB = 0x04;
  g_trovik_stack_top = 0;
  frame(3);
  TrovikStackPush("outer");
  frame(3);
  TrovikStackPush("inner");
  frame(3);
  note_ram();
  EXPECT_EQ(bank_04_862A_M1X1(&g_cpu), 1u) << "the inner caller returns too";
  ram_is(at_call(), "unwound before any store");
  EXPECT_EQ(g_trovik_stack_top, 2) << "only the callers' names are left, theirs to pop";
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_EQ(ram(0x1204), 0x77);
  EXPECT_EQ(ram(0x0772), 0x07);
  EXPECT_EQ(ram(0x1602), 0x00) << "$05:EB5A never ran";
  g_trovik_stack_top = 0;
}

// $8650: the port-3 commands by the entry's flag byte ($2C, then bit 4),
// sprite 0 from ROM with the mode added in the caller's decimal mode, the
// count's bit 4 into $0C00, the cells the bit-4 path clears and presets.
TEST_F(Bank04, SceneSetUpByTheEntryFlags) {
  struct Case {
    const char* name;
    uint8_t sel, flags, mode;  // $0753, the flag byte $0FF6 + sel, $0F06
    bool decimal;
    uint8_t port3, count, mode_after, y1, c00;  // $1603, $0B78, $0F06, $0801, $0C00
    bool bit4;                                   // the resets ran
    uint8_t e75f, e75a, e75d;
    uint16_t cleared;  // the first of the seven cells cleared at $07CE + X and $07DA + X
    uint8_t count_in = 0x0F;  // $0B78 before
  } cases[] = {
      {"neither test", 0, 0x00, 0x05, false, 0x77, 0x10, 0x05, 0x0C, 3, false, 0x99, 0x99, 0x99, 0},
      {"neither, decimal mode", 0, 0x00, 0x05, true, 0x77, 0x10, 0x05, 0x12, 3, false, 0x99, 0x99, 0x99, 0},
      {"$2C only", 0, 0x04, 0x05, false, 0x01, 0x01, 0x15, 0x1C, 2, false, 0x99, 0x99, 0x99, 0},
      {"both: $29 stays", 0, 0x14, 0x05, false, 0x29, 0x01, 0x15, 0x1C, 2, true, 0x00, 0x99, 0x99, 0x02},
      {"bit 4 only, mode 0", 1, 0x10, 0x00, false, 0x29, 0x10, 0x00, 0x07, 3, true, 0x99, 0x04, 0x9A, 0x10},
      // The flag byte, the mode and the count over every bit both ways: the
      // bits outside $2C and bit 4 (and $0B78's but bit 4) decide nothing.
      {"every flag bit but $2C's", 0, 0xD3, 0x05, false, 0x29, 0xEF, 0x05, 0x0C, 2, true, 0x00, 0x99, 0x99, 0x02,
       0xEE},
      {"$2C's bits alone", 0, 0x2C, 0xA5, false, 0x01, 0x01, 0xB5, 0xBC, 2, false, 0x99, 0x99, 0x99, 0},
      {"every flag bit, the mode's bit 4 set", 0, 0xFF, 0x5A, false, 0x29, 0x01, 0x4A, 0x51, 2, true, 0x00, 0x99, 0x99,
       0x02},
      // Each bit alone: bits 3 and 5 are the first test's as bit 2 is; the
      // others but bit 4 pass both tests.
      {"$08 only", 0, 0x08, 0x05, false, 0x01, 0x01, 0x15, 0x1C, 2, false, 0x99, 0x99, 0x99, 0},
      {"$20 only", 0, 0x20, 0x05, false, 0x01, 0x01, 0x15, 0x1C, 2, false, 0x99, 0x99, 0x99, 0},
      {"$01 only: neither", 0, 0x01, 0x05, false, 0x77, 0x10, 0x05, 0x0C, 3, false, 0x99, 0x99, 0x99, 0},
      {"$02 only: neither", 0, 0x02, 0x05, false, 0x77, 0x10, 0x05, 0x0C, 3, false, 0x99, 0x99, 0x99, 0},
      {"$40 only: neither", 0, 0x40, 0x05, false, 0x77, 0x10, 0x05, 0x0C, 3, false, 0x99, 0x99, 0x99, 0},
      {"$80 only: neither", 0, 0x80, 0x05, false, 0x77, 0x10, 0x05, 0x0C, 3, false, 0x99, 0x99, 0x99, 0},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      boot([](Prog2Image& img) { img.put(0x0486D9, {0x02, 0x10, 0x11, 0x07, 0x33, 0x44}); });
      for (uint16_t a = 0x07CE; a < 0x0800; a++) ram(a) = 0xEE;
      for (uint16_t a : {0x075A, 0x075B, 0x075C, 0x075D, 0x075E, 0x075F, 0x0760}) ram(a) = 0x99;
      ram(0x0753) = c.sel;
      ram(0x0FF6 + c.sel) = c.flags;
      ram(0x0F06) = c.mode;
      ram(0x1603) = 0x77;
      ram(0x0B78) = c.count_in;
      g_cpu.flag_d = c.decimal;
      g_cpu.PB = 0x04;
      returned(call(bank_04_8650_M1X1, 3), c.name);
      Ram want = at_call();
      want[0x1603] = c.port3;
      want[0x0B78] = c.count;
      want[0x0F06] = c.mode_after;
      want[0x0800] = 0x11;
      want[0x0801] = c.y1;
      want[0x0802] = 0x33;
      want[0x0803] = 0x44;
      want[0x0C00] = c.c00;
      if (c.bit4)
        for (uint16_t a : {0x075B, 0x075C, 0x075E, 0x0760}) want[a] = 0;
      want[0x075F] = c.e75f;
      want[0x075A] = c.e75a;
      want[0x075D] = c.e75d;
      if (c.bit4)
        for (uint16_t k = 0; k < 7; k++) want[0x07CE + c.cleared + k] = want[0x07DA + c.cleared + k] = 0;
      ram_is(want, c.name);
      if (c.bit4) {
        EXPECT_EQ(g_cpu.X, 2) << c.name;
      }
      EXPECT_EQ(g_cpu.DB, 0x03) << c.name;
    }
  });
}

TEST_F(Bank04, WordListAppendsThroughItsTerminator) {
  boot([](Prog2Image& img) {
    img.word(0x0486FD, 0x1234);
    img.word(0x0486FF, 0x5678);
    img.word(0x048701, 0xFFFF);
  });
  g_cpu.Y = 0x10;
  g_cpu.PB = 0x04;  // as the JSL leaves it: PHK, PLB reach the bank's list
  returned(call(bank_04_86DF_M1X1, 3));
  ram_is({{0x1712, 0x34},
          {0x1713, 0x12},
          {0x1714, 0x78},
          {0x1715, 0x56},
          {0x1716, 0xFF},
          {0x1717, 0xFF},
          {0x1700, 0x16},
          {0x1701, 0x00}},
         "the word list");
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(Bank04, CellBlockClearLeavesEightBitIndexes) {
  for (uint16_t a = 0x05C0; a < 0x06B0; a++) ram(a) = 0x77;
  g_cpu.flag_x = 0;
  g_cpu.X = 0x1234;
  cpu_mirrors_to_p(&g_cpu);
  returned(call(bank_04_8817_M1X0, 3));
  EXPECT_EQ(g_cpu.flag_x, 1);
  Ram want = at_call();
  for (uint32_t a = 0x05D0; a < 0x06A0; a++) {
    bool preset = (a >= 0x0640 && a <= 0x0642) || (a >= 0x0673 && a <= 0x0676) || (a >= 0x0649 && a <= 0x064E);
    want[a] = preset ? 0x68 : 0x00;
  }
  want[0x0EC9] = 0x01;
  ram_is(want, "the cell block");
}

TEST_F(Bank04, FixedCellSet) {
  g_cpu.D = 0x0100;
  ram(0x0178) = 0x5C;
  ram(0x0219) = 0x33;
  ram(0x0067) = ram(0x020C) = 0x99;
  returned(call(bank_04_DE2D_M1X1, 3));
  ram_is({{0x0125, 0x2E}, {0x0132, 0x80}, {0x0119, 0x01}, {0x0182, 0x5C}, {0x0223, 0x33}, {0x00C5, 0x01},
          {0x0241, 0x18}, {0x0067, 0x00}, {0x020C, 0x00}},
         "the fixed cell set");
}

TEST_F(Bank04, SceneStepCellsKeepTheSelection) {
  for (uint8_t mark : {0, 1})
    for (uint8_t e7fc : {0, 1}) {
      boot();
      set_sram(0x000F, mark);
      ram(0x07FC) = e7fc;
      ram(0x075F) = 5;
      ram(0x0E24) = 7;
      ram(0x0F83) = ram(0x0717) = 0x99;
      returned(call(bank_04_DE54_M1X1, 3));
      ram_is({{0x0F82, 1}, {0x0F83, 0}, {0x0717, 0}}, "the selection kept");
    }
}

TEST_F(Bank04, SpritePairPositionAndItsBitEight) {
  struct Case {
    uint16_t a, e42;
    uint8_t pos, high;
  } cases[] = {{0x0018, 0x0000, 0x10, 0x02}, {0x0100, 0x0108, 0xF0, 0x03}, {0x0208, 0x0100, 0x00, 0x03},
               {0x00FF, 0x0000, 0xF7, 0x02}};
  both_carries([&] {
    for (const Case& c : cases) {
      boot();
      set16(0x0042, c.e42);
      g_cpu.A = c.a;  // the hidden high byte counts
      g_cpu.Y = 0x08;
      returned(call(bank_04_FCFD_M1X1));
      const uint16_t d = (uint16_t)(c.a - 8 - c.e42);
      ram_is({{0x0908, c.pos},
              {0x0910, c.pos},
              {0x090B, 0x2D},
              {0x0913, 0x2D},
              {0x0D08, c.high},
              {0x0D10, c.high},
              {0x0001, (uint8_t)d},
              {0x0002, (uint8_t)(d >> 8)}},
             "the sprite pair");
      EXPECT_EQ(g_cpu.flag_m, 1);
    }
  });
}

}  // namespace
