// General DMA patterns and charged time; HDMA tables and mid-frame policies.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "machine_fixture.h"
#include "snes/audio/msu1.h"
#include "snes/video/ppu.h"
#include "tests/common/test_dir.h"

namespace {

class DmaTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    load(kCartLorom, 0x40000, 0);
    charged = 0;
    snes_set_master_clock_charge_hook([](Snes*, uint64_t n) { charged += n; });
  }
  void TearDown() override {
    snes_set_master_clock_charge_hook(nullptr);
    MachineTest::TearDown();
  }
  void channel(int ch, uint8_t dmap, uint8_t breg, uint32_t src, uint16_t size) {
    uint16_t base = (uint16_t)(0x4300 + ch * 16);
    wr(base + 0, dmap);
    wr(base + 1, breg);
    wr(base + 2, (uint8_t)src);
    wr(base + 3, (uint8_t)(src >> 8));
    wr(base + 4, (uint8_t)(src >> 16));
    wr(base + 5, (uint8_t)size);
    wr(base + 6, (uint8_t)(size >> 8));
  }
  void wram_port(uint32_t a) {
    wr(0x2181, (uint8_t)a);
    wr(0x2182, (uint8_t)(a >> 8));
    wr(0x2183, (uint8_t)(a >> 16));
  }
  static uint64_t charged;
};
uint64_t DmaTest::charged = 0;

TEST_F(DmaTest, SizesAndChargedTime) {
  // Two channels A -> B into the work-RAM port: 3 bytes and 65,536 (size 0).
  for (int i = 0; i < 3; i++) ram_[0x1000 + i] = (uint8_t)(0x10 + i);
  wram_port(0x10000);
  channel(0, 0x00, 0x80, 0x7E1000, 3);
  channel(1, 0x08, 0x80, 0x7E2000, 0);  // fixed source
  ram_[0x2000] = 0xAB;
  wr(0x420B, 0x03);
  EXPECT_EQ(charged, 12u + (8 + 8 * 3) + (8 + 8 * 65536ull));
  EXPECT_EQ(ram_[0x10000], 0x10);
  EXPECT_EQ(ram_[0x10002], 0x12);
  EXPECT_EQ(ram_[0x10003], 0xAB);
  EXPECT_EQ(ram_[0x00002], 0xAB);  // the port wrapped past $1FFFF
  EXPECT_EQ(snes_->ramAdr, 3u);
  const Dma* d = snes_->dma;
  EXPECT_EQ(d->dmaBusy, 0);
  EXPECT_EQ(d->dmaTimer, 0u);
  EXPECT_EQ(d->channel[0].aAdr, 0x1003);
  EXPECT_EQ(d->channel[0].size, 0);
  EXPECT_EQ(d->channel[1].aAdr, 0x2000);
  // Fixed and decrement together: the address does not move.
  channel(2, 0x18, 0x80, 0x7E3000, 4);
  wr(0x420B, 0x04);
  EXPECT_EQ(d->channel[2].aAdr, 0x3000);
}

TEST_F(DmaTest, WithoutAHookTheBeamMovesByTheCost) {
  snes_set_master_clock_charge_hook(nullptr);
  snes_->masterClock = 100;
  channel(0, 0x00, 0x80, 0x7E1000, 10);
  wr(0x420B, 0x01);
  EXPECT_EQ(snes_->masterClock, 100u + 12 + 8 + 80);
  EXPECT_EQ(snes_->hPos, 100);
}

TEST_F(DmaTest, Mode1ToVramAndPatternRestart) {
  Ppu* ppu = snes_->ppu;
  wr(0x2115, 0x80);  // increment after the high byte
  wr(0x2116, 0x00);
  wr(0x2117, 0x00);
  const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
  std::memcpy(&ram_[0x100], src, 6);
  channel(0, 0x01, 0x18, 0x7E0100, 4);
  wr(0x420B, 0x01);
  EXPECT_EQ(ppu->vram[0], 0x0201);
  EXPECT_EQ(ppu->vram[1], 0x0403);
  // A transfer ending mid-pattern restarts at byte 0 next time.
  channel(0, 0x01, 0x18, 0x7E0100, 3);
  wr(0x420B, 0x01);
  EXPECT_EQ(snes_->dma->channel[0].offIndex, 0);
  channel(0, 0x01, 0x18, 0x7E0104, 2);
  wr(0x420B, 0x01);
  EXPECT_EQ(ppu->vram[2], 0x0201);
  // $2118 first again, not $2119: the low byte of word 3 is rewritten.
  EXPECT_EQ(ppu->vram[3], 0x0605);
}

TEST_F(DmaTest, BToAGoesThroughTheCpuWritePath) {
  static int tagged = 0;
  tagged = 0;
  snes_set_wram_write_log_hook([](uint32_t, uint8_t, const char* tag) {
    if (std::string(tag) == "snes_write") tagged++;
  });
  for (int i = 0; i < 4; i++) ram_[0x500 + i] = (uint8_t)(0xC0 + i);
  wram_port(0x500);
  channel(0, 0x80, 0x80, 0x7E0600, 4);
  wr(0x420B, 0x01);
  EXPECT_EQ(tagged, 4);
  EXPECT_EQ(ram_[0x600], 0xC0);
  EXPECT_EQ(ram_[0x603], 0xC3);
  snes_set_wram_write_log_hook(nullptr);
}

// A B-to-A transfer aimed at MDMAEN must not arm DMA from inside DMA.
TEST_F(DmaTest, TransferIntoMdmaenIsDropped) {
  std::fill(ram_.begin() + 0x800, ram_.begin() + 0x800 + 0x4000, 0x01);
  wram_port(0x800);
  channel(0, 0x88, 0x80, 0x00420B, 0x4000);  // B -> A, fixed target $00:420B
  wr(0x420B, 0x01);
  EXPECT_EQ(snes_->dma->dmaBusy, 0);
  EXPECT_EQ(snes_->dma->channel[0].size, 0);
  EXPECT_EQ(snes_->ramAdr, 0x800u + 0x4000);
  EXPECT_EQ(charged, 12u + 8 + 8 * 0x4000ull);
}

// The MSU-1 registers answer the DMA engine's A-bus reads as they answer the CPU.
TEST_F(DmaTest, MsuRegistersReachDma) {
  channel(0, 0x00, 0x80, 0x002002, 6);
  wram_port(0x300);
  wr(0x420B, 0x01);
  EXPECT_EQ(ram_[0x300], 0);  // MSU-1 off: the cartridge answers (nothing)
  std::optional<testdir::ScopedEnv> pack(std::in_place, "RERIRERIRU_MSU1", "/nonexistent-kavoset-msu/pack");
  msu1_init();
  ASSERT_TRUE(msu1_enabled());
  channel(0, 0x00, 0x80, 0x802002, 6);
  wram_port(0x300);
  wr(0x420B, 0x01);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ram_[0x300]), 6), "S-MSU1");
  EXPECT_EQ(rd(0x002004), 'M');
  pack.reset();
  msu1_init();
  EXPECT_FALSE(msu1_enabled());
}

// A DMA's A-bus reads go through the machine's bus decode, which answers
// an address no chip or memory maps with 0 (the cartridge's rule; the
// B-bus past the work-RAM port and the CPU registers outside their table
// too), never with a byte the CPU's bus left; the controller ports step
// their serial position as a CPU read does. Each range lands in the
// work-RAM port over bytes that are not 0.
TEST_F(DmaTest, UnmappedSourceAddressesReadAsZero) {
  struct Range {
    uint8_t board;
    uint32_t sram;
    uint32_t from;
    uint16_t size;
  } const ranges[] = {
      {kCartLorom, 0, 0x002000, 0x0100},  // before the PPU (no MSU-1)
      {kCartLorom, 0, 0x002184, 0x007C},  // the B-bus past the work-RAM port
      {kCartLorom, 0, 0x802200, 0x1E00},  // up to $3FFF, in a FastROM bank
      {kCartLorom, 0, 0x004000, 0x0016},  // below the controller ports
      {kCartLorom, 0, 0x004018, 0x01E8},  // past them, up to the CPU registers
      {kCartLorom, 0, 0x004200, 0x0010},  // the write-only CPU registers
      {kCartLorom, 0, 0x004220, 0x00E0},  // past the CPU registers
      {kCartLorom, 0, 0x3F4380, 0x1C80},  // past the DMA registers, up to $5FFF
      {kCartLorom, 0, 0x006000, 0x2000},  // a LoROM board's $6000-$7FFF
      {kCartLorom, 0x2000, 0xBF6000, 0x2000},  // the same with battery RAM (at $70-$7D)
      {kCartHirom, 0, 0x206000, 0x2000},  // a HiROM board without battery RAM
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << r.from);
    load(r.board, 0x40000, r.sram);
    std::fill(ram_.begin() + 0x10000, ram_.begin() + 0x10000 + r.size, 0x5A);
    wram_port(0x10000);
    channel(0, 0x00, 0x80, r.from, r.size);
    wr(0x420B, 0x01);
    EXPECT_EQ(snes_->ramAdr, 0x10000u + r.size);
    EXPECT_EQ(std::count(ram_.begin() + 0x10000, ram_.begin() + 0x10000 + r.size, 0), r.size);
  }
  // The first controller port, read 18 times at one address: pad 1's
  // sixteen latched bits from its first, then ones; every read steps it.
  load(kCartLorom, 0x40000, 0);
  snes_->padInput1 = 0x0A53;
  wr(0x4016, 1);
  wr(0x4016, 0);
  wram_port(0x10000);
  channel(0, 0x08, 0x80, 0x004016, 18);  // fixed source
  wr(0x420B, 0x01);
  for (int i = 0; i < 18; i++) EXPECT_EQ(ram_[0x10000 + i], i < 16 ? (0x0A53 >> i) & 1 : 1) << i;
  EXPECT_EQ(g_jp.serialCount[0], 18) << "the serial position the transfer left";
}

// HDMA into the work-RAM port: each transferred byte lands at the next port
// address, so work RAM shows the sequence the channel produced.
class HdmaTest : public DmaTest {
 protected:
  void hdma_channel(int ch, uint8_t dmap, uint32_t table) { channel(ch, dmap, 0x80, table, 0); }
  std::vector<uint8_t> out(size_t n) {
    return std::vector<uint8_t>(ram_.begin() + 0x10000, ram_.begin() + 0x10000 + n);
  }
  void lines(int n) {
    for (int i = 0; i < n; i++) dma_doHdma(snes_->dma);
  }
};

TEST_F(HdmaTest, DirectTableWithRepeatAndTerminator) {
  const uint8_t table[] = {0x02, 0xA1, 0x83, 0xB1, 0xB2, 0xB3, 0x00, 0xEE};
  std::memcpy(&ram_[0x1000], table, sizeof table);
  wram_port(0x10000);
  hdma_channel(0, 0x00, 0x7E1000);
  wr(0x420C, 0x01);
  dma_initHdma(snes_->dma);
  lines(8);
  // Count 2 without repeat: one transfer, then a line idle; count $83: 3 lines.
  EXPECT_EQ(out(5), (std::vector<uint8_t>{0xA1, 0xB1, 0xB2, 0xB3, 0x00}));
  EXPECT_EQ(snes_->ramAdr, 0x10004u);
  EXPECT_EQ(snes_->dma->channel[0].terminated, 1);
}

TEST_F(HdmaTest, IndirectTable) {
  const uint8_t table[] = {0x81, 0x00, 0x20, 0x01, 0x10, 0x20, 0x00};
  std::memcpy(&ram_[0x1000], table, sizeof table);
  ram_[0x2000] = 0x55;
  ram_[0x2010] = 0x66;
  wram_port(0x10000);
  hdma_channel(0, 0x40, 0x7E1000);
  wr(0x4307, 0x7E);
  wr(0x420C, 0x01);
  dma_initHdma(snes_->dma);
  EXPECT_EQ(snes_->dma->channel[0].size, 0x2000);
  lines(3);
  EXPECT_EQ(out(3), (std::vector<uint8_t>{0x55, 0x66, 0x00}));
  EXPECT_EQ(snes_->dma->channel[0].terminated, 1);
}

TEST_F(HdmaTest, PrimingLeavesChannelStateUntouched) {
  const uint8_t table[] = {0x81, 0x42, 0x00};
  std::memcpy(&ram_[0x1000], table, sizeof table);
  wram_port(0x10000);
  hdma_channel(0, 0x00, 0x7E1000);
  wr(0x420C, 0x01);
  dma_initHdma(snes_->dma);
  DmaChannel before = snes_->dma->channel[0];
  dma_primeHdmaFirstLine(snes_->dma);
  EXPECT_EQ(ram_[0x10000], 0x42);
  EXPECT_EQ(0, std::memcmp(&before, &snes_->dma->channel[0], sizeof before));
}

TEST_F(HdmaTest, MidFrameEnablePolicies) {
  const uint8_t table[] = {0x82, 0x11, 0x22, 0x00};
  struct PolicyCase {
    uint8_t policy;
    std::vector<uint8_t> expect;  // bytes after enabling mid-frame and running 3 lines
  };
  const PolicyCase cases[] = {
      {0, {0x11, 0x22, 0x00}},  // initialised on the first line, transfers from the next
      {1, {0x00, 0x00, 0x00}},  // terminated until the next frame
      {2, {0x33, 0x00, 0x00}},  // continues from its own table state
  };
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(int(c.policy));
    std::fill(ram_.begin() + 0x10000, ram_.begin() + 0x10010, 0);
    std::memcpy(&ram_[0x1000], table, sizeof table);
    ram_[0x1800] = 0x33;
    g_dma_hdma_midframe_inert = c.policy;
    wr(0x420C, 0x00);
    dma_initHdma(snes_->dma);  // disabled at frame start
    hdma_channel(0, 0x00, 0x7E1000);
    DmaChannel& ch = snes_->dma->channel[0];
    ch.tableAdr = 0x1800;
    ch.repCount = 0x01;
    if (c.policy == 2) {
      EXPECT_EQ(ch.doTransfer, 0);
      ch.doTransfer = 1;
    }
    wram_port(0x10000);
    wr(0x420C, 0x01);
    EXPECT_EQ(snes_->dma->hdmaPendingInit, 0x01);
    lines(1);
    lines(2);
    EXPECT_EQ(out(3), c.expect);
    EXPECT_EQ(snes_->dma->hdmaPendingInit, 0);
  }
  // Writing the same enable again does not mark a running channel pending;
  // clearing and setting it does.
  g_dma_hdma_midframe_inert = 0;
  wr(0x420C, 0x01);
  EXPECT_EQ(snes_->dma->hdmaPendingInit, 0);
  wr(0x420C, 0x00);
  wr(0x420C, 0x01);
  EXPECT_EQ(snes_->dma->hdmaPendingInit, 0x01);
  EXPECT_EQ(g_rerireriru_last_hdmaen, 0x01);
}

TEST_F(HdmaTest, BeamRunsHdmaAtCycle1024WhenItDrivesIt) {
  const uint8_t table[] = {0x03, 0x77, 0x00};
  std::memcpy(&ram_[0x1000], table, sizeof table);
  wram_port(0x10000);
  hdma_channel(0, 0x00, 0x7E1000);
  wr(0x420C, 0x01);
  snes_set_hdma_beam_enabled(snes_, 1);
  snes_->vPos = 261;
  snes_->hPos = 1300;
  snes_advance_master_cycles(snes_, 64);  // wrap: the frame's HDMA starts
  EXPECT_EQ(snes_->dma->channel[0].repCount, 0x03);
  snes_advance_master_cycles(snes_, 1023);
  EXPECT_EQ(ram_[0x10000], 0x00);
  snes_advance_master_cycles(snes_, 1);
  EXPECT_EQ(ram_[0x10000], 0x77);
  EXPECT_EQ(snes_->dma->channel[0].repCount, 0x02);
}

}  // namespace
