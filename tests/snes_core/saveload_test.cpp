// Machine save state: round trips, old versions, refusal of foreign states.
#include "machine_fixture.h"
#include "base/state_stream.h"
#include "snes/audio/apu.h"
#include "snes/video/ppu.h"

namespace {

class SaveLoad : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    load(kCartLorom, 0x40000, 0x2000);
  }
  std::vector<uint8_t> save(int version) {
    snes_saveload_set_version(version);
    StateStream m = state_stream_memory_save(nullptr, 0);
    EXPECT_TRUE(snes_saveload(snes_, &m));
    std::vector<uint8_t> buf(m.cursor);
    StateStream s = state_stream_memory_save(buf.data(), buf.size());
    EXPECT_TRUE(snes_saveload(snes_, &s));
    EXPECT_EQ(s.cursor, buf.size());
    return buf;
  }
  bool restore(const std::vector<uint8_t>& buf, int version) {
    snes_saveload_set_version(version);
    StateStream s = state_stream_memory_load(buf.data(), buf.size());
    bool ok = snes_saveload(snes_, &s);
    EXPECT_EQ(ok, !s.fail);
    return ok;
  }
  void scribble() {
    snes_->cpu->A = 0x1234;
    snes_->cpu->PB = 0x7E;
    snes_->cpu->flag_e = 1;
    snes_->hPos = 777;
    snes_->vPos = 200;
    snes_->apuCatchupCycles = 123.25;
    snes_->apuCatchupFraction = 44670;  // the largest remainder
    snes_->hTimer = 0x155;
    snes_->vTimer = 0x0AA;
    snes_->hIrqEnabled = 1;
    snes_->irqCondition = 1;
    snes_->irqLateKey = 0x00030000;
    snes_->vTimerBehindLine = 99;
    snes_->hdmaBeamOff = 1;
    snes_->autoJoyTimer = 1000;
    snes_->multiplyA = 0x42;
    snes_->multiplyResult = 0xBEEF;
    snes_->divideA = 0xCAFE;
    snes_->divideResult = 0x0F0F;
    snes_->ramAdr = 0x1ABCD;
    snes_->joyStrobe = 1;
    snes_->joyLatched2 = 0x0456;
    snes_->nmiFlag = 1;
    snes_->dma->channel[5].aAdr = 0x5555;
    snes_->dma->channel[5].doTransfer = 1;
    snes_->dma->dmaTimer = 0x01020304;
    snes_->cart->ram[0x1FFF] = 0x9C;
    joypad_set_pad(6, 0x0ABC);
    for (int i = 0; i < 0x20000; i += 4099) ram_[i] = (uint8_t)(i * 13);
  }
  void expect_scribbled(bool nmi) {
    EXPECT_EQ(snes_->cpu->A, 0x1234);
    EXPECT_EQ(snes_->cpu->PB, 0x7E);
    EXPECT_EQ(snes_->hPos, 777);
    EXPECT_EQ(snes_->vPos, 200);
    EXPECT_DOUBLE_EQ(snes_->apuCatchupCycles, 123.25);
    EXPECT_EQ(snes_->apuCatchupFraction, 44670u);
    EXPECT_EQ(snes_->hTimer, 0x155);
    EXPECT_EQ(snes_->vTimer, 0x0AA);
    EXPECT_EQ(snes_->irqCondition, 1);
    EXPECT_EQ(snes_->irqLateKey, 0x00030000u);
    EXPECT_EQ(snes_->vTimerBehindLine, 99);
    EXPECT_EQ(snes_->hdmaBeamOff, 1);
    EXPECT_EQ(snes_->autoJoyTimer, 1000);
    EXPECT_EQ(snes_->multiplyA, 0x42);
    EXPECT_EQ(snes_->multiplyResult, 0xBEEF);
    EXPECT_EQ(snes_->divideA, 0xCAFE);
    EXPECT_EQ(snes_->divideResult, 0x0F0F);
    EXPECT_EQ(snes_->ramAdr, 0x1ABCDu);
    EXPECT_EQ(snes_->joyLatched2, 0x0456);
    EXPECT_EQ(snes_->nmiFlag, nmi ? 1 : 0);
    EXPECT_EQ(snes_->dma->channel[5].aAdr, 0x5555);
    EXPECT_EQ(snes_->dma->dmaTimer, 0x01020304u);
    EXPECT_EQ(snes_->cart->ram[0x1FFF], 0x9C);
    for (int i = 0; i < 0x20000; i += 4099) EXPECT_EQ(ram_[i], (uint8_t)(i * 13));
  }
  void wipe() {
    snes_reset(snes_, 1);
    if (snes_->cart->ram) std::memset(snes_->cart->ram, 0, snes_->cart->sramSize);
    snes_->dma->dmaTimer = 0;
    joypad_set_pad(6, 0);
  }
};

TEST_F(SaveLoad, Version10RoundTrip) {
  scribble();
  std::vector<uint8_t> st = save(10);
  EXPECT_EQ(snes_->cpu->flag_e, 0);  // cleared on saves too
  wipe();
  ASSERT_TRUE(restore(st, 10));
  expect_scribbled(true);
  EXPECT_EQ(joypad_get_pad(6), 0x0ABC);
  EXPECT_EQ(snes_->cpu->flag_e, 0);
  // Saving again gives the same bytes.
  EXPECT_EQ(save(10), st);
}

TEST_F(SaveLoad, Versions8And9CarryJoypadsButNoNmiFlag) {
  scribble();
  std::vector<uint8_t> v10 = save(10);
  scribble();
  std::vector<uint8_t> v9 = save(9);
  EXPECT_EQ(v9.size() + 1, v10.size());
  wipe();
  snes_->nmiFlag = 1;
  ASSERT_TRUE(restore(v9, 9));
  expect_scribbled(false);
  EXPECT_EQ(joypad_get_pad(6), 0x0ABC);
}

TEST_F(SaveLoad, PpuPortsAndLatchesSurviveAReset) {
  Ppu* ppu = snes_->ppu;
  wr(0x2115, 0x81);  // VMAIN: increment 32, after the high byte
  wr(0x2116, 0x34);
  wr(0x2117, 0x12);
  wr(0x2121, 0x10);
  wr(0x2122, 0x55);  // CGRAM low byte latched, high byte pending
  wr(0x210D, 0x78);  // scroll and mode 7 latches
  ppu->mosaic_start_line = 9;
  ppu->even_frame = 1;
  ppu->overscan = 1;
  ppu->h_count = 0x123;
  ppu->v_count = 0x0F0;
  ppu->h_count_second = 1;
  ppu->counters_latched = 1;
  ppu->time_over = 1;
  ppu->range_over = 1;
  ppu->vram_read_buffer = 0xBEEF;
  std::vector<uint8_t> st = save(kSnesStateVersion);
  wipe();
  ppu_reset(ppu);
  ASSERT_TRUE(restore(st, kSnesStateVersion));
  EXPECT_EQ(ppu->mosaic_start_line, 9);
  EXPECT_EQ(ppu->even_frame, 1);
  EXPECT_EQ(ppu->overscan, 1);
  EXPECT_EQ(ppu->h_count, 0x123);
  EXPECT_EQ(ppu->v_count, 0x0F0);
  EXPECT_EQ(ppu->h_count_second, 1);
  EXPECT_EQ(ppu->counters_latched, 1);
  EXPECT_EQ(ppu->time_over, 1);
  EXPECT_EQ(ppu->range_over, 1);
  EXPECT_EQ(ppu->vram_read_buffer, 0xBEEF);
  EXPECT_EQ(ppu->scroll_prev, 0x78);
  EXPECT_EQ(ppu->m7_prev, 0x78);
  // The next port writes continue where the saved ones stopped.
  wr(0x2118, 0xCD);
  wr(0x2119, 0xAB);
  EXPECT_EQ(ppu->vram[0x1234], 0xABCD);
  wr(0x2118, 0x01);
  wr(0x2119, 0x02);
  EXPECT_EQ(ppu->vram[0x1234 + 32], 0x0201) << "increment 32 kept";
  wr(0x2122, 0x2A);
  EXPECT_EQ(ppu->cgram[0x10], 0x2A55) << "CGRAM phase and latch kept";
  EXPECT_EQ(save(kSnesStateVersion), save(kSnesStateVersion));
}

TEST_F(SaveLoad, Version10StateKeepsTheCurrentPortsAndItsLength) {
  std::vector<uint8_t> v10 = save(10);
  std::vector<uint8_t> cur = save(kSnesStateVersion);
  EXPECT_EQ(v10.size() + ppu_ports_block_size(), cur.size());
  wr(0x2116, 0x21);
  wr(0x2117, 0x43);
  ASSERT_TRUE(restore(v10, 10));
  EXPECT_EQ(snes_->ppu->vram_pointer, 0x4321) << "no port block: today's values stay";
  // A damaged port block is refused without a crash.
  cur[cur.size() - ppu_ports_block_size()] ^= 0xFF;
  EXPECT_FALSE(restore(cur, kSnesStateVersion));
}

// Builds an old-layout state (216-byte DMA block, 40-byte timing block).
std::vector<uint8_t> old_layout_state(Snes* snes, int version, uint16_t hpos, uint16_t vpos) {
  snes_saveload_set_version(version);
  std::vector<uint8_t> buf(1 << 20);
  StateStream s = state_stream_memory_save(buf.data(), buf.size());
  cpu_saveload(snes->cpu, &s);
  apu_saveload(snes->apu, &s);
  dma_saveload_old(snes->dma, &s);
  ppu_saveload(snes->ppu, &s);
  cart_saveload(snes->cart, &s);
  uint8_t t[40] = {};
  t[0] = (uint8_t)hpos;
  t[1] = (uint8_t)(hpos >> 8);
  t[2] = (uint8_t)vpos;
  t[3] = (uint8_t)(vpos >> 8);
  double apu = 55.5;
  std::memcpy(t + 8, &apu, 8);
  t[17] = 1;     // vIrqEnabled
  t[22] = 0x20;  // vTimer
  t[26] = 7;     // inVblank: non-zero reads as 1
  t[27] = 1;     // autoJoyRead
  t[28] = 0x10;  // autoJoyTimer
  t[32] = 0x34;
  t[33] = 0x12;  // multiplyResult
  t[36] = 0x78;
  t[37] = 0x56;  // divideResult
  state_move(&s, t, 40);
  state_move(&s, snes->ram, 0x20000);
  uint8_t ra[4] = {0x10, 0x00, 0x00, 0x00};
  state_move(&s, ra, 4);
  if (version >= 7) {
    uint8_t j[7] = {0, 3, 4, 0x22, 0x11, 0x44, 0x33};
    state_move(&s, j, 7);
  }
  buf.resize(s.cursor);
  return buf;
}

TEST_F(SaveLoad, OldLayoutVersions6And7) {
  for (int version : {6, 7}) {
    SCOPED_TRACE(version);
    wipe();
    snes_->dma->channel[2].bAdr = 0x18;
    ram_[0x4242] = 0x42;
    std::vector<uint8_t> st = old_layout_state(snes_, version, 300, 226);
    wipe();
    snes_->multiplyA = 9;
    snes_->irqFiredCount = 5;
    snes_->hdmaBeamOff = 1;
    snes_->joySerialIndex1 = 9;
    snes_->dma->hdmaPendingInit = 0xFF;
    snes_->apuCatchupFraction = 77;
    ASSERT_TRUE(restore(st, version));
    EXPECT_EQ(snes_->hPos, 300);
    EXPECT_EQ(snes_->vPos, 226);
    EXPECT_DOUBLE_EQ(snes_->apuCatchupCycles, 55.5);
    EXPECT_EQ(snes_->apuCatchupFraction, 0u);  // these layouts hold no remainder
    EXPECT_EQ(snes_->vIrqEnabled, 1);
    EXPECT_EQ(snes_->vTimer, 0x20);
    EXPECT_EQ(snes_->inVblank, 1);
    EXPECT_EQ(snes_->autoJoyRead, 1);
    EXPECT_EQ(snes_->autoJoyTimer, 0x10);
    EXPECT_EQ(snes_->multiplyResult, 0x1234);
    EXPECT_EQ(snes_->divideResult, 0x5678);
    EXPECT_EQ(snes_->multiplyA, 0);  // fields the old block lacks become 0
    EXPECT_EQ(snes_->irqFiredCount, 0u);
    EXPECT_EQ(snes_->hdmaBeamOff, 0);
    EXPECT_EQ(snes_->dma->hdmaPendingInit, 0);
    EXPECT_EQ(snes_->dma->channel[2].bAdr, 0x18);
    EXPECT_EQ(ram_[0x4242], 0x42);
    EXPECT_EQ(snes_->ramAdr, 0x10u);
    if (version == 7) {
      EXPECT_EQ(snes_->joySerialIndex1, 3);
      EXPECT_EQ(snes_->joyLatched1, 0x1122);
    } else {
      EXPECT_EQ(snes_->joySerialIndex1, 0);
      EXPECT_EQ(snes_->joyLatched1, 0);
    }
  }
}

TEST_F(SaveLoad, NewLayoutDmaBlockInItsOldForm) {
  // A version 8 state whose DMA block is the 216-byte form.
  scribble();
  std::vector<uint8_t> st = save(8);
  StateStream m = state_stream_memory_save(nullptr, 0);
  cpu_saveload(snes_->cpu, &m);
  apu_saveload(snes_->apu, &m);
  size_t dma_at = m.cursor;
  std::vector<uint8_t> old(st.begin(), st.begin() + dma_at);
  std::vector<uint8_t> dmablk(216);
  StateStream d = state_stream_memory_save(dmablk.data(), dmablk.size());
  dma_saveload_old(snes_->dma, &d);
  old.insert(old.end(), dmablk.begin(), dmablk.end());
  old.insert(old.end(), st.begin() + dma_at + 222, st.end());
  wipe();
  ASSERT_TRUE(restore(old, 8));
  EXPECT_EQ(snes_->dma->dmaTimer, 0x01020304u);
  EXPECT_EQ(snes_->dma->channel[5].aAdr, 0x5555);
  EXPECT_EQ(snes_->hPos, 777);
}

TEST_F(SaveLoad, ForeignStatesAreRefusedAndTheMachineKept) {
  scribble();
  std::vector<uint8_t> st = save(10);
  struct Foreign {
    const char* what;
    uint8_t kind;
    uint32_t rom;
    uint32_t sram;
    bool otherBytes;
  };
  const Foreign cases[] = {{"smaller battery RAM", kCartLorom, 0x40000, 0x800, false},
                           {"no battery RAM", kCartLorom, 0x40000, 0, false},
                           {"another image", kCartLorom, 0x40000, 0x2000, true},
                           {"another kind", kCartHirom, 0x40000, 0x2000, false}};
  for (const Foreign& f : cases) {
    SCOPED_TRACE(f.what);
    wipe();
    load(f.kind, f.rom, f.sram);
    if (f.otherBytes) {
      rom_[5] ^= 0xFF;
      cart_load(snes_->cart, f.kind, rom_.data(), f.rom, f.sram);
    }
    snes_->hPos = 11;
    snes_->multiplyA = 0x5E;
    ram_[0x1000] = 0xD7;
    EXPECT_FALSE(restore(st, 10));
    EXPECT_EQ(snes_->hPos, 11);
    EXPECT_EQ(snes_->multiplyA, 0x5E);
    EXPECT_EQ(ram_[0x1000], 0xD7);
    EXPECT_EQ(snes_->cpu->A, 0);
  }
  // Truncated and garbage streams are refused the same way.
  load(kCartLorom, 0x40000, 0x2000);
  std::vector<uint8_t> cut(st.begin(), st.end() - 100);
  EXPECT_FALSE(restore(cut, 10));
  std::vector<uint8_t> junk(st.size(), 0x5A);
  EXPECT_FALSE(restore(junk, 10));
  EXPECT_TRUE(restore(st, 10));
  expect_scribbled(true);
}

}  // namespace
