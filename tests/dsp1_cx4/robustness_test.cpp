// Damaged save states, random firmware and random host traffic must leave
// both chips in a working, bounded state (run under the sanitizers too).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/state_stream.h"
#include "snes/coproc/cx4.h"
#include "snes/coproc/dsp1.h"
#include "test_support.h"

namespace {

struct Lcg {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
};

TEST(Dsp1Robustness, RandomStatesFirmwareAndTraffic) {
  Lcg rng{7};
  std::vector<uint8_t> block(kDsp1StateBytes), image(kDsp1FirmwareBytes);
  TempDir cwd;
  for (int round = 0; round < 200; round++) {
    Dsp1* d = dsp1_create();
    for (uint8_t& b : image) b = static_cast<uint8_t>(rng.next());
    testing::internal::CaptureStderr();
    if (round & 1) {
      dsp1_load_firmware_bytes(d, image.data(), kDsp1FirmwareBytes, "random");
    } else {
      ScopedCwdEnv scope(cwd.path, "RERIRERIRU_DSP1_ROM", nullptr);
      dsp1_load_firmware(d, nullptr);
    }
    for (uint8_t& b : block) b = static_cast<uint8_t>(rng.next());
    if (round % 3 == 0) block[612 + 60] = static_cast<uint8_t>(rng.next() % 4);  // plausible phases too
    StateStream in = state_stream_memory_load(block.data(), block.size());
    dsp1_saveload(d, &in);
    uint64_t t = 0;
    for (int i = 0; i < 300; i++) {
      uint32_t r = rng.next();
      switch (r % 4) {
        case 0: dsp1_write(d, r >> 8 & 1, static_cast<uint8_t>(r >> 16)); break;
        case 1: dsp1_read(d, r >> 8 & 1); break;
        default: dsp1_sync(d, t += r % 3000); break;
      }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_LT(d->pc, 2048);
    EXPECT_LT(d->sp, 16);
    EXPECT_LE(d->hle.phase, 3);
    dsp1_destroy(d);
  }
}

TEST(Cx4Robustness, RandomStatesProgramsAndRegisterTraffic) {
  Lcg rng{11};
  std::vector<uint8_t> rom(0x10000), ram(0x2000), block(kCx4StateBytes);
  for (int round = 0; round < 100; round++) {
    for (uint8_t& b : rom) b = static_cast<uint8_t>(rng.next());
    Cx4* c = cx4_create(rom.data(), static_cast<uint32_t>(rom.size()), ram.data(), static_cast<uint32_t>(ram.size()));
    cx4_synthesize_data_rom(c);
    if (round & 1) {
      for (uint8_t& b : block) b = static_cast<uint8_t>(rng.next());
      StateStream in = state_stream_memory_load(block.data(), block.size());
      cx4_saveload(c, &in);
    }
    testing::internal::CaptureStderr();
    uint64_t t = 0;
    for (int i = 0; i < 200; i++) {
      uint32_t r = rng.next();
      uint32_t addr = 0x6000 + (r >> 4) % 0x2000;
      switch (r % 4) {
        case 0: cx4_write(c, addr | 0x1F00, static_cast<uint8_t>(r >> 20)); break;
        case 1: cx4_read(c, addr); break;
        default: cx4_sync(c, t += r % 2000); break;
      }
      cx4_read_vector_override(c, 0xFFC0 + (r & 0x3F));
    }
    testing::internal::GetCapturedStderr();
    EXPECT_LE(c->a, 0xFFFFFFu);
    EXPECT_LE(c->cache_page, 1);
    cx4_destroy(c);
  }
}

}  // namespace
