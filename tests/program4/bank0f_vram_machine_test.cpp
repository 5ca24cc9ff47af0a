// Bank $0F's deferred VRAM transfer requests on the machine: each request
// ($38:B000, $07:B800, $10:C000 + n x $800, $0C:FB00 + m x $40) carried
// out by program 4's vertical-blank transfer ($0D:96DD, channel 0 with the
// direct page on the DMA registers), VRAM checked word by word; the
// request's work RAM compared whole with a model of its steps.
#include "bank0f_fixture.h"
#include "bank0f_requests_model.h"
#include "snes/video/ppu.h"

uint32_t bank_0F_D9BB_M1X1(CpuState* cpu);
uint32_t bank_0F_D9DA_M1X1(CpuState* cpu);
uint32_t fn_0F_EFAF_M1X1(CpuState* cpu);
uint32_t fn_0D_96DD_M1X1(CpuState* cpu);

namespace {

uint8_t pattern(uint32_t a24) { return (uint8_t)(a24 * 7 + (a24 >> 9) + 3); }

class VramRequests : public Bank0f {};

TEST_F(VramRequests, CarriedOutByTheVerticalBlankTransfer) {
  struct Case {
    TrovikEntryFn request;
    uint8_t kind, d09;
    uint32_t source;
    uint16_t vram, bytes;
  } cases[] = {
      {bank_0F_D9BB_M1X1, 2, 0, 0x38B000, 0x7C00, 0x0800},
      {bank_0F_D9DA_M1X1, 2, 0, 0x07B800, 0x7C00, 0x0800},
      {fn_0F_EFAF_M1X1, 3, 0x08, 0x10C800, 0x1C00, 0x0600},
      {fn_0F_EFAF_M1X1, 3, 0x04, 0x0CFB40, 0x5160, 0x0040},
  };
  for (const Case& c : cases) {
    boot([&](Bank0dImage& img) {
      for (uint32_t k = 0; k < c.bytes + 4u; k++) img.put(c.source + k, {pattern(c.source + k)});
    });
    enter();
    for (uint32_t w = 0; w < 0x8000; w++) g_ppu->vram[w] = 0xABCD;
    g_cpu.DB = 0x00;
    frame_kind = c.kind;
    dp(0x09) = c.d09;
    ram(0x0B76) = 0;  // no chunks left over: this request's alone
    ram(0x028C) = 0;  // the vertical blank not told to skip it
    is_after(c.request, [&c] {
      if (c.request == fn_0F_EFAF_M1X1)
        bank0f_requests::deferred();
      else
        bank0f_requests::fixed((uint8_t)(c.source >> 16), (uint16_t)c.source);
    }, "the request");
    // The vertical-blank transfer: direct page on the DMA registers.
    frame_kind = 2;
    g_cpu.DB = 0x00;
    g_cpu.D = 0x4300;
    cpu_write8(&g_cpu, 0x00, 0x2115, 0x80);
    returned(call(fn_0D_96DD_M1X1));
    for (uint32_t w = 0; w < c.bytes / 2u; w++) {
      const uint16_t want = (uint16_t)(pattern(c.source + 2 * w) | pattern(c.source + 2 * w + 1) << 8);
      ASSERT_EQ(g_ppu->vram[(c.vram + w) & 0x7FFF], want) << std::hex << c.source << " word " << w;
    }
    EXPECT_EQ(g_ppu->vram[(c.vram + c.bytes / 2) & 0x7FFF], 0xABCD) << std::hex << c.source;
    EXPECT_EQ(ram(0x0B76), 0) << std::hex << c.source;
  }
}

}  // namespace
