// Program 4's six-sprite chain $0D:F009-$0D:F2E6: its block map as the
// chain's description prints it (cycles, successors, the tail-call seams
// and the blocks each entry function holds), every entry's run walked block
// by block against it, and the resume of every entry the chain runs into.
#include <map>
#include <random>
#include <set>

#include "bank0d_part0e_fixture.h"

uint32_t fn_0D_FF78_M1X1(CpuState* cpu);
uint32_t fn_0D_FFCA_M1X1(CpuState* cpu);

namespace {

// The printed block table: block, cycles, successors (0: none; a call
// block's successor is its return block).
struct ChainBlock {
  uint16_t addr;
  uint8_t cycles;
  uint16_t next[2];
};
constexpr ChainBlock kChain[] = {
    {0xF009, 7, {0xF00F, 0xF01F}},  {0xF00F, 4, {0xF013, 0xF01F}},  {0xF013, 9, {0xF01B, 0xF01F}},
    {0xF01B, 7, {0xF01F, 0}},       {0xF01F, 7, {0xF025, 0xF043}},  {0xF025, 14, {0xF02F, 0xF033}},
    {0xF02F, 7, {0xF033, 0}},       {0xF033, 4, {0xF037, 0xF043}},  {0xF037, 9, {0xF03F, 0xF043}},
    {0xF03F, 7, {0xF043, 0}},       {0xF043, 10, {0xF04B, 0xF057}}, {0xF04B, 5, {0xF04F, 0}},
    {0xF04F, 4, {0xF053, 0xF0B3}},  {0xF053, 4, {0, 0}},            {0xF057, 4, {0xF05B, 0}},
    {0xF05B, 8, {0xF062, 0xF0B3}},  {0xF062, 4, {0xF066, 0}},       {0xF066, 4, {0xF06A, 0xF0B3}},
    {0xF06A, 18, {0xF0A5, 0}},      {0xF072, 7, {0xF078, 0xF0B3}},  {0xF078, 4, {0xF07C, 0xF0B3}},
    {0xF07C, 4, {0xF080, 0xF0B3}},  {0xF080, 4, {0xF084, 0xF0B3}},  {0xF084, 6, {0xF08A, 0xF09E}},
    {0xF08A, 10, {0xF092, 0xF0B3}}, {0xF092, 4, {0xF096, 0xF0B3}},  {0xF096, 9, {0xF0B3, 0}},
    {0xF09E, 9, {0xF0A5, 0xF0B3}},  {0xF0A5, 11, {0xF0AE, 0xF0B3}}, {0xF0AE, 8, {0xF0B3, 0}},
    {0xF0B3, 8, {0xF0BA, 0xF0C6}},  {0xF0BA, 7, {0xF0C0, 0xF0CD}},  {0xF0C0, 7, {0xF0C6, 0xF0CD}},
    {0xF0C6, 10, {0xF0CD, 0}},      {0xF0CD, 11, {0xF0D3, 0}},      {0xF0D3, 2, {0xF0D5, 0xF0E2}},
    {0xF0D5, 6, {0xF0D8, 0}},       {0xF0D8, 6, {0xF0DB, 0}},       {0xF0DB, 6, {0xF0DE, 0}},
    {0xF0DE, 8, {0xF0E2, 0}},       {0xF0E2, 15, {0xF0ED, 0xF128}}, {0xF0ED, 15, {0xF0F7, 0xF0FD}},
    {0xF0F7, 9, {0xF0FD, 0}},       {0xF0FD, 65, {0xF128, 0}},      {0xF128, 7, {0xF12E, 0xF131}},
    {0xF12E, 3, {0xF247, 0}},       {0xF131, 5, {0xF135, 0xF176}},  {0xF135, 16, {0xF13F, 0}},
    {0xF13F, 15, {0xF149, 0xF15A}}, {0xF149, 4, {0xF14D, 0xF15A}},  {0xF14D, 4, {0xF151, 0xF15A}},
    {0xF151, 4, {0xF155, 0xF15A}},  {0xF155, 8, {0xF15A, 0}},       {0xF15A, 50, {0xF176, 0}},
    {0xF176, 6, {0xF12E, 0xF17B}},  {0xF17B, 10, {0xF183, 0xF186}}, {0xF183, 3, {0xF247, 0}},
    {0xF186, 4, {0xF18A, 0xF1A2}},  {0xF18A, 4, {0xF18E, 0xF1A2}},  {0xF18E, 4, {0xF192, 0xF1A2}},
    {0xF192, 4, {0xF196, 0xF1A2}},  {0xF196, 4, {0xF19A, 0xF19E}},  {0xF19A, 4, {0xF19E, 0xF1E2}},
    {0xF19E, 4, {0xF1A2, 0xF1E2}},  {0xF1A2, 6, {0xF1A7, 0xF1E2}},  {0xF1A7, 6, {0xF1AC, 0xF1E2}},
    {0xF1AC, 27, {0xF1C0, 0xF1C2}}, {0xF1C0, 2, {0xF1C2, 0}},       {0xF1C2, 19, {0xF1CF, 0xF1E2}},
    {0xF1CF, 28, {0xF1E2, 0}},      {0xF1E2, 7, {0xF1E8, 0xF21D}},  {0xF1E8, 5, {0xF1EC, 0xF20D}},
    {0xF1EC, 30, {0xF203, 0xF247}}, {0xF203, 14, {0xF247, 0}},      {0xF20D, 22, {0xF21D, 0}},
    {0xF21D, 7, {0xF223, 0xF247}},  {0xF223, 8, {0xF229, 0xF22D}},  {0xF229, 5, {0xF22F, 0}},
    {0xF22D, 2, {0xF22F, 0}},       {0xF22F, 36, {0xF247, 0}},      {0xF247, 10, {0xF24F, 0}},
    {0xF24F, 8, {0xF255, 0xF28B}},  {0xF255, 29, {0xF29F, 0}},      {0xF26B, 4, {0xF26F, 0xF29F}},
    {0xF26F, 8, {0xF275, 0xF28B}},  {0xF275, 29, {0xF29F, 0}},      {0xF28B, 32, {0xF29F, 0}},
    {0xF29F, 9, {0xF2A4, 0}},       {0xF2A4, 9, {0xF2A9, 0}},       {0xF2A9, 6, {0xF2AC, 0}},
    {0xF2AC, 9, {0xF2B1, 0}},       {0xF2AF, 34, {0xF2C1, 0xF2C6}}, {0xF2B1, 29, {0xF2C1, 0xF2C6}},
    {0xF2C1, 8, {0xF2C6, 0}},       {0xF2C6, 11, {0xF2CB, 0xF2D0}}, {0xF2CB, 8, {0xF2D0, 0}},
    {0xF2D0, 8, {0xF2D4, 0xF2E6}},  {0xF2D4, 6, {0xF2D7, 0}},       {0xF2D7, 8, {0xF2DD, 0xF2E6}},
    {0xF2DD, 8, {0xF2E3, 0xF2E6}},  {0xF2E3, 6, {0xF2E6, 0}},       {0xF2E6, 6, {0, 0}},
};
// The tail-call seams: no entry function crosses them.
const std::set<std::pair<uint16_t, uint16_t>> kTails = {
    {0xF04B, 0xF072}, {0xF053, 0xF072}, {0xF057, 0xF072}, {0xF062, 0xF072}, {0xF247, 0xF26B}};

const ChainBlock* chain_block(uint16_t a) {
  for (const ChainBlock& b : kChain)
    if (b.addr == a) return &b;
  return nullptr;
}
bool edge(uint16_t from, uint16_t to) {
  const ChainBlock* b = chain_block(from);
  return b && to && (b->next[0] == to || b->next[1] == to);
}
// The blocks an entry function holds: those reachable from its entry
// block over the successors, across no seam.
std::set<uint16_t> held(uint16_t entry) {
  std::set<uint16_t> out;
  std::vector<uint16_t> todo = {entry};
  while (!todo.empty()) {
    uint16_t a = todo.back();
    todo.pop_back();
    if (!out.insert(a).second) continue;
    for (uint16_t n : chain_block(a)->next)
      if (n) todo.push_back(n);
  }
  return out;
}

struct Entry {
  uint16_t addr;
  TrovikEntryFn fn;
  size_t blocks;  // printed count of the blocks its function holds
};
const Entry kEntries[] = {
    {0xF009, fn_0D_F009_M1X1, 89}, {0xF01F, fn_0D_F01F_M1X1, 85}, {0xF043, fn_0D_F043_M1X1, 79},
    {0xF057, fn_0D_F057_M1X1, 75}, {0xF072, fn_0D_F072_M1X1, 79}, {0xF09E, fn_0D_F09E_M1X1, 71},
    {0xF0CD, fn_0D_F0CD_M1X1, 64}, {0xF128, fn_0D_F128_M1X1, 54}, {0xF176, fn_0D_F176_M1X1, 45},
    {0xF1E2, fn_0D_F1E2_M1X1, 28}, {0xF21D, fn_0D_F21D_M1X1, 23}, {0xF247, fn_0D_F247_M1X1, 18},
    {0xF26B, fn_0D_F26B_M1X1, 18}, {0xF29F, fn_0D_F29F_M1X1, 14}, {0xF2AF, bank_0D_F2AF_M1X1, 10},
    {0xF2E6, fn_0D_F2E6_M1X1, 1},
};

TEST(SpriteChainMap, EveryEntryHoldsThePrintedBlocksAndTheListingChargesThePrintedCycles) {
  for (const ChainBlock& b : kChain)
    for (uint16_t n : b.next)
      if (n) {
        EXPECT_NE(chain_block(n), nullptr) << std::hex << b.addr << " -> " << n;
      }
  for (const Entry& e : kEntries) EXPECT_EQ(held(e.addr).size(), e.blocks) << std::hex << e.addr;
  const KitgenWindow* w = nullptr;
  for (uint32_t k = 0; k < kKitgenWindowCount; k++)
    if (std::strcmp(kKitgenWindows[k]->name, "bank0d_part0e_v2") == 0) w = kKitgenWindows[k];
  ASSERT_NE(w, nullptr);
  for (const ChainBlock& b : kChain) {
    const KitgenBlock* kb = nullptr;
    for (uint32_t k = 0; k < w->block_count; k++)
      if (w->blocks[k].addr24 == (0x0D0000u | b.addr)) kb = &w->blocks[k];
    ASSERT_NE(kb, nullptr) << std::hex << b.addr;
    EXPECT_EQ(kb->charge[3], b.cycles) << std::hex << b.addr;
    EXPECT_FALSE(kb->quiet) << std::hex << b.addr;
  }
}

class SpriteChain : public SpriteWindow {
 protected:
  static constexpr uint8_t kSlot = 2;
  // A start state drawn from the values the chain's tests tell apart.
  static void draw(std::mt19937& rng, uint16_t entry) {
    auto pick = [&](std::initializer_list<uint8_t> v) { return *(v.begin() + rng() % v.size()); };
    reset();
    dp(0xEF) = pick({0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0C, 0x0D, 0x11, 0x12, 0x15, 0x17, 0x18, 0xFF});
    dp(0xEC) = (uint8_t)(rng() % 6);
    dp(0xED) = pick({0x00, 0x08, 0xF7, 0x20, 0xDF, 0x5F, 0x80});
    dp(0xF0) = pick({0, 1});
    dp(0x09) = pick({0x00, 0x01, 0x81});
    dp(0x02) = pick({0x40, 0xF9, 0xFF});
    dp(0x9E) = kSlot;
    ram(0x0B46 + kSlot) = pick({0x20, 0xF8});
    dp(0x1C + kSlot) = pick({0x0C, 0x0B, 0x07});
    ram(0x0E1B + kSlot) = pick({0x11, 0x03});
    dp(0x29 + kSlot) = pick({0x20, 0x00});
    dp(0xBC + kSlot) = pick({0x02, 0x01});
    ram(0x036A) = pick({0, 0, 1});
    ram(0x0F49) = pick({0, 1});
    ram(0x0F30) = pick({0, 1});
    ram(0x03D1) = pick({0x00, 0xE0, 0xA0, 0x40});
    ram(0x079B) = pick({0x0F, 0x10});
    ram(0x0747) = pick({0, 0, 1});
    ram(0x075F) = pick({0x07, 0x0C, 0x08});
    for (int k = 0; k < 7; k++) ram(0x07A2 + k) = pick({0x00, 0x01, 0x04, 0x05});
    g_cpu.X = pick({0x48, 0x3C, 0x12, 0xFA, kSlot});
    g_cpu.Y = (uint8_t)(rng() % 7);
    g_cpu.A = pick({0x04, 0x03});
    // The exchange into emulation mode has a test of its own.
    g_cpu.flag_c = entry == 0xF2AF ? 0 : (uint8_t)(rng() & 1);
  }
};

// Each entry's run, stopped at every block start in turn, passes the chain's
// blocks along the printed successors, holds only the blocks of its own
// function until a seam, and after a seam those of the entry it tail-calls;
// over all runs every block of the map is passed.
TEST_F(SpriteChain, EveryEntryRunsThePrintedBlockSequence) {
  std::mt19937 rng(70);
  std::set<uint16_t> passed;
  for (const Entry& e : kEntries) {
    for (int state = 0; state < 24; state++) {
      draw(rng, e.addr);
      std::vector<uint16_t> seq;
      // An entry function's own test and its first block's can both stop
      // at the entry address (the refresh charge lies between them).
      for (const At& a : walk(e.fn))
        if (a.pc24 >> 16 == 0x0D && chain_block((uint16_t)a.pc24) && (seq.empty() || seq.back() != (uint16_t)a.pc24))
          seq.push_back((uint16_t)a.pc24);
      ASSERT_FALSE(seq.empty()) << std::hex << e.addr;
      EXPECT_EQ(seq.front(), e.addr);
      EXPECT_EQ(seq.back(), 0xF2E6) << std::hex << e.addr << " state " << state;
      std::set<uint16_t> body = held(e.addr);
      for (size_t k = 0; k < seq.size(); k++) {
        passed.insert(seq[k]);
        EXPECT_TRUE(body.count(seq[k])) << std::hex << e.addr << ": $" << seq[k] << " outside its function";
        if (k + 1 == seq.size()) break;
        if (kTails.count({seq[k], seq[k + 1]})) {
          body = held(seq[k + 1]);
          continue;
        }
        EXPECT_TRUE(edge(seq[k], seq[k + 1])) << std::hex << e.addr << ": $" << seq[k] << " -> $" << seq[k + 1];
      }
    }
  }
  for (const ChainBlock& b : kChain) EXPECT_TRUE(passed.count(b.addr)) << std::hex << b.addr << " never passed";
}

// Every entry a longer entry's run reaches, and the row writers' code that
// other entries hold as their own ($FF78, $FFCA), resumes as the whole run.
TEST_F(SpriteChain, InteriorEntriesResumeAsTheWholeRun) {
  boot_with({"bank0d_part0f"});
  const std::pair<uint16_t, TrovikEntryFn> inner[] = {
      {0xF01F, fn_0D_F01F_M1X1}, {0xF043, fn_0D_F043_M1X1}, {0xF057, fn_0D_F057_M1X1}, {0xF09E, fn_0D_F09E_M1X1},
      {0xF0CD, fn_0D_F0CD_M1X1}, {0xF128, fn_0D_F128_M1X1}, {0xF176, fn_0D_F176_M1X1}, {0xF1E2, fn_0D_F1E2_M1X1},
      {0xF21D, fn_0D_F21D_M1X1}, {0xF247, fn_0D_F247_M1X1}, {0xF29F, fn_0D_F29F_M1X1}, {0xF2E6, fn_0D_F2E6_M1X1}};
  // States whose runs pass each inner entry: $F009 in mode 4 (through
  // $F043 and $F057, on in the tail-called $F072, to the hiding and the
  // release), $F072 in mode 5 (through $F09E), $F009 in mode 7 (through
  // the attribute rules of $F176, $F1E2 and $F21D), $F26B for A = 4.
  struct Run {
    TrovikEntryFn outer;
    uint8_t mode, x, y;
    std::vector<uint16_t> at;
  } runs[] = {
      {fn_0D_F009_M1X1, 0x04, 0x12, 0x02, {0xF01F, 0xF043, 0xF057, 0xF0CD, 0xF128, 0xF247, 0xF29F, 0xF2E6}},
      {fn_0D_F072_M1X1, 0x05, 0x12, 0x00, {0xF09E, 0xF0CD, 0xF128, 0xF176, 0xF247}},
      {fn_0D_F009_M1X1, 0x07, 0x12, 0x02, {0xF128, 0xF176, 0xF1E2, 0xF21D}},
      {fn_0D_F26B_M1X1, 0x11, 0x02, 0x20, {0xF29F, 0xF2E6}},
  };
  for (const Run& r : runs)
    for (uint16_t a : r.at) {
      reset();
      dp(0xEF) = r.mode;
      dp(0x9E) = kSlot;
      ram(0x0B46 + kSlot) = 0x20;
      dp(0x1C + kSlot) = 0x0C;
      ram(0x0E1B + kSlot) = 0x11;
      dp(0xBC + kSlot) = 0x02;
      ram(0x03D1) = 0xE0;
      ram(0x036A) = ram(0x0F49) = 0;  // the column flips allowed
      dp(0x02) = 0x40;
      g_cpu.X = r.x;
      g_cpu.Y = r.y;
      g_cpu.A = 0x04;
      TrovikEntryFn fn = nullptr;
      for (const auto& [addr, f] : inner)
        if (addr == a) fn = f;
      resumes(r.outer, 0x0D0000u | a, fn, "$" + std::to_string(a));
    }
  // The row writers stopped where the $F800 range's entries begin.
  for (uint8_t flags : {0x00, 0x02}) {
    reset();
    dp(0x03) = flags;
    dp(0x02) = 0x30;
    dp(0x04) = 0x21;
    dp(0x05) = 0x44;
    g_cpu.X = 0x10;
    g_cpu.Y = 0x08;
    g_cpu.A = 0x55;
    if (!flags) resumes(fn_0D_F2FE_M1X1, 0x0DFF78, fn_0D_FF78_M1X1, "$F2FE at $FF78");
    resumes(fn_0D_F2E7_M1X1, 0x0DFFCA, fn_0D_FFCA_M1X1, "$F2E7 at $FFCA");
  }
}

}  // namespace
