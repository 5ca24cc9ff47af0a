// Coprocessor windows as the CPU sees them: the runtime's accessors (used by
// translated code and the interpreter bridge) must decode every board kind
// exactly as the machine bus does.
#include <vector>

#include "runtime_fixture.h"
#include "snes/machine/cart.h"
#include "snes/coproc/dsp1.h"

namespace {

class CoprocAccessors : public GuestFrames {
 protected:
  void TearDown() override {
    // Back to the test image's own cartridge for the next test.
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    GuestFrames::TearDown();
  }
  Cart* board(uint8_t kind, uint32_t sram) {
    rom_.resize(0x100000);
    for (uint32_t i = 0; i < rom_.size(); i++) rom_[i] = (uint8_t)(i ^ (i >> 8) ^ (i >> 15) * 37);
    Cart* c = g_snes->cart;
    EXPECT_TRUE(cart_load(c, kind, rom_.data(), (uint32_t)rom_.size(), sram));
    cart_reset(c);
    g_rom = c->rom;
    g_sram = c->ram;
    g_sram_size = c->sramSize;
    return c;
  }
  uint8_t cpu_rd(uint32_t a) {
    g_cpu.open_bus = 0;
    return cpu_read8(&g_cpu, (uint8_t)(a >> 16), (uint16_t)a);
  }
  std::vector<uint8_t> rom_;
};

struct WindowCase {
  uint8_t kind;
  uint32_t sram;
  uint32_t addr;  // a window the board answers itself
  bool writable;  // RAM behind the window: a write reads back
};

TEST_F(CoprocAccessors, RuntimeAccessorsDecodeChipWindowsLikeTheMachineBus) {
  const WindowCase cases[] = {
      {kCartDsp1, 0x2000, 0x007000, false},    // LoROM DSP-1 status port
      {kCartDsp1, 0x2000, 0x9F7FFF, false},
      {kCartDsp1Hirom, 0x2000, 0x007000, false},  // HiROM DSP-1 status port
      {kCartDsp1Hirom, 0x2000, 0x9F7FFF, false},
      {kCartCx4, 0, 0x006010, true},  // CX4 data RAM
      {kCartCx4, 0, 0x807F4F, true},  // CX4 register
      {kCartSuperfx, 0x8000, 0x700010, true},
      {kCartSuperfx, 0x8000, 0x006020, true},
      {kCartSa1, 0x2000, 0x400030, false},  // BW-RAM (write-protected after reset)
      {kCartSa1, 0x2000, 0xC00040, false},
  };
  for (const WindowCase& k : cases) {
    SCOPED_TRACE(testing::Message() << cart_type_name(k.kind) << " $" << std::hex << k.addr);
    Cart* c = board(k.kind, k.sram);
    uint8_t b = (uint8_t)(k.addr >> 16);
    uint16_t a = (uint16_t)k.addr;
    EXPECT_TRUE(cart_chip_window(c, b, a));
    EXPECT_EQ(cpu_rd(k.addr), snes_read(g_snes, k.addr));
    if (!k.writable) continue;
    cpu_write8(&g_cpu, b, a, 0x5A);
    EXPECT_EQ(snes_read(g_snes, k.addr), 0x5A) << "a CPU write reached the board";
    snes_write(g_snes, k.addr, 0xA5);
    EXPECT_EQ(cpu_rd(k.addr), 0xA5);
    cpu_write16(&g_cpu, b, a, 0x1234);
    EXPECT_EQ(cpu_read16(&g_cpu, b, a), 0x1234);
  }
  // Battery RAM answers at the same addresses on both paths.
  struct SramCase {
    uint8_t kind;
    uint32_t addr;
  } sram_cases[] = {
      {kCartLorom, 0x700123}, {kCartLorom, 0xFE0456}, {kCartLorom, 0xFF7FFF}, {kCartHirom, 0xA06010},
      {kCartDsp1, 0x206001},  {kCartDsp1, 0x700002},  {kCartDsp1, 0xF00003}, {kCartDsp1Hirom, 0x206004},
  };
  for (const SramCase& k : sram_cases) {
    SCOPED_TRACE(testing::Message() << cart_type_name(k.kind) << " battery RAM $" << std::hex << k.addr);
    board(k.kind, 0x2000);
    uint8_t b = (uint8_t)(k.addr >> 16);
    uint16_t a = (uint16_t)k.addr;
    cpu_write8(&g_cpu, b, a, 0x3C);
    EXPECT_EQ(snes_read(g_snes, k.addr), 0x3C);
    snes_write(g_snes, k.addr, 0xC3);
    EXPECT_EQ(cpu_rd(k.addr), 0xC3);
  }
  // Plain boards have no windows; their ROM reads agree as well.
  for (uint8_t kind : {kCartLorom, kCartHirom, kCartSdd1}) {
    Cart* c = board(kind, 0x2000);
    for (uint32_t addr : {0x008000u, 0x3FFFFFu, 0xC01234u, 0x00FFFCu}) {
      EXPECT_FALSE(cart_chip_window(c, (uint8_t)(addr >> 16), (uint16_t)addr));
      EXPECT_EQ(cpu_rd(addr), snes_read(g_snes, addr)) << cart_type_name(kind) << " $" << std::hex << addr;
    }
  }
}

TEST_F(CoprocAccessors, LoromDsp1TakesCommandsThroughTheRuntimeAccessors) {
  Cart* c = board(kCartDsp1, 0x2000);
  ASSERT_NE(c->dsp1, nullptr);
  uint8_t idle = cpu_rd(0x007000);
  EXPECT_EQ(idle, dsp1_read(c->dsp1, 1));
  // Multiply (command $00) and the low byte of its first parameter: the
  // status port must show the chip waiting for the high byte.
  cpu_write8(&g_cpu, 0x00, 0x6000, 0x00);
  cpu_write8(&g_cpu, 0x00, 0x6000, 0x34);
  uint8_t after = cpu_rd(0x807000);
  EXPECT_NE(after, idle) << "the writes reached the DSP-1";
  EXPECT_EQ(after, dsp1_read(c->dsp1, 1));
  // The upper halves of $30-$3F are ROM on this board.
  EXPECT_FALSE(cart_chip_window(c, 0x30, 0x8000));
}

}  // namespace
