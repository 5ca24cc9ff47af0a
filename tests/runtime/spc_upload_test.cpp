// The SPC upload shortcut: a stream in work RAM goes into audio RAM and
// starts the SPC700; a stream that leaves the memory it starts in, has no
// end or starts outside work RAM and the image is refused and changes nothing.
#include <cstring>
#include <vector>

#include "runtime/core/audio/rtl_apu.h"
#include "runtime_fixture.h"
#include "snes/audio/apu.h"
#include "snes/audio/spc.h"

namespace {

class SpcUpload : public GuestFrames {
 protected:
  void point_at(uint32_t addr24) {
    g_cpu.D = 0x0000;
    g_ram[0] = (uint8_t)addr24;
    g_ram[1] = (uint8_t)(addr24 >> 8);
    g_ram[2] = (uint8_t)(addr24 >> 16);
  }
  void put(uint32_t wram_index, const std::vector<uint8_t>& bytes) {
    std::memcpy(g_ram + wram_index, bytes.data(), bytes.size());
  }
  Apu* apu() { return g_snes->apu; }
};

TEST_F(SpcUpload, StreamInWorkRamStartsTheSpcAndClearsTheRegisters) {
  put(0x2000, {4, 0, 0x00, 0x03, 0x11, 0x22, 0x33, 0x44,  // 4 bytes to $0300
               2, 0, 0xFF, 0xFF, 0xAA, 0xBB,              // wraps at $FFFF
               0, 0, 0x00, 0x03});                        // end, start $0300
  point_at(0x7E2000);
  ASSERT_TRUE(apu()->iplVisible);
  g_cpu.A = 0x12FF;
  g_cpu.X = 5;
  g_cpu.Y = 6;
  ASSERT_EQ(RtlHandleSpcUpload(&g_cpu), 1u);
  EXPECT_EQ(std::vector<uint8_t>(apu()->aram + 0x300, apu()->aram + 0x304), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(apu()->aram[0xFFFF], 0xAA);
  EXPECT_EQ(apu()->aram[0x0000], 0xBB);
  EXPECT_FALSE(apu()->iplVisible);
  EXPECT_EQ(apu()->spc->pc, 0x0300);
  EXPECT_EQ(apu()->spc->sp, 0xEF);
  EXPECT_EQ(g_cpu.A, 0x1200);
  EXPECT_EQ(g_cpu.X, 0);
  EXPECT_EQ(g_cpu.Y, 0);
  EXPECT_EQ(g_cpu.flag_z, 1);

  // A later upload with the driver running: the ports are cleared, the
  // SPC700 keeps its place.
  apu()->portOut[2] = 0x77;
  put(0x2100, {1, 0, 0x00, 0x05, 0x99, 0, 0, 0x00, 0x06});
  point_at(0x7E2100);
  ASSERT_EQ(RtlUploadSpcImageFromDp(&g_cpu), 1u);
  EXPECT_EQ(apu()->aram[0x0500], 0x99);
  EXPECT_EQ(apu()->portOut[2], 0);
  EXPECT_EQ(apu()->spc->pc, 0x0300);
}

TEST_F(SpcUpload, StreamsThatLeaveTheirMemoryOrNeverEndAreRefused) {
  // 513 one-byte blocks and no end.
  for (uint32_t i = 0; i < 513; i++) put(0x4000 + 5 * i, {1, 0, (uint8_t)i, 0x10, 0xEE});
  put(0x1FFF8, {0x10, 0, 0, 0x20});  // $7F:FFF8: 16 bytes announced, 4 left
  put(0x1FFC, {8, 0, 0, 0x20});      // low mirror: its 8 KiB end first
  struct Case {
    const char* what;
    uint32_t ptr;
  } cases[] = {
      {"no end block", 0x7E4000},
      {"past the end of work RAM", 0x7FFFF8},
      {"past the end of the low mirror", 0x001FFC},
      {"past the end of the image", 0x03FFF8},
      {"an I/O address", 0x002140},
  };
  std::vector<uint8_t> before(apu()->aram, apu()->aram + sizeof apu()->aram);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    point_at(c.ptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RtlUploadSpcImageFromDpLive(&g_cpu), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[apu] bad SPC upload stream at"), std::string::npos) << err;
    EXPECT_TRUE(std::memcmp(before.data(), apu()->aram, before.size()) == 0) << "audio RAM unchanged";
    EXPECT_TRUE(apu()->iplVisible);
  }
}

}  // namespace
