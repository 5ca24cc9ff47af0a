// End to end: the assembled self-checking guest program runs from reset to
// STP on a flat LoROM-shaped bus and reports success in work memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/interp816/flat_bus.h"

static std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

TEST(Interp816Guest, SelfTestProgramPasses) {
  const std::vector<uint8_t> img = read_file(std::string(KAVOSET_GUEST_DIR) + "/interp816_selftest.sfc");
  ASSERT_EQ(img.size(), 128u * 1024u);
  FlatBus bus;
  // LoROM: 32 KiB per bank at $8000-$FFFF.
  for (uint32_t bank = 0; bank < 4; bank++)
    for (uint32_t off = 0; off < 0x8000; off++) bus.mem[bank << 16 | (0x8000 + off)] = img[bank * 0x8000 + off];
  for (bool hooks : {false, true}) {
    SCOPED_TRACE(hooks ? "word hooks" : "byte callbacks");
    for (uint32_t a = 0; a < 0x2000; a++) bus.mem[a] = 0;
    CpuPtr c = make_cpu(bus, hooks);
    interp816_set_brk_hook_enabled(c.get(), false);
    interp816_reset(c.get());
    int steps = 0;
    while (!c->stopped && steps < 1000000) {
      // The guest's request byte: 1 NMI at WAI, 2 IRQ level, 3 IRQ level from WAI on.
      const uint8_t req = bus.mem[0x0006];
      c->irq_pending = req == 2 || (req == 3 && (c->waiting || c->irq_pending));
      if (c->waiting && req == 1 && !bus.mem[0x0002]) c->nmi_pending = 1;
      interp816_runOpcode(c.get());
      steps++;
    }
    ASSERT_TRUE(c->stopped) << "guest did not reach STP";
    EXPECT_EQ(bus.peek16(0x0000), 0x600D) << "first failing check: " << bus.peek16(0x0000);
    EXPECT_EQ(bus.peek16(0x0002), 1) << "NMIs taken";
    EXPECT_EQ(bus.peek16(0x0008), 2) << "IRQs taken";
    EXPECT_EQ(bus.mem[0x0300 + 7], 0x77) << "block move";
  }
}
