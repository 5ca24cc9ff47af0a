// The build-time guest assembler produces a well-formed LoROM image.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

static std::vector<unsigned char> read_image(const char* name) {
  std::vector<unsigned char> out;
  std::string path = std::string(KAVOSET_GUEST_DIR) + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  unsigned char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

TEST(GuestImage, CountLoopIsAWellFormedLoRom) {
  auto img = read_image("count_loop.sfc");
  ASSERT_EQ(img.size(), 128u * 1024u);
  const unsigned char* h = &img[0x7FC0];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h), 18), "KAVOSET TEST COUNT");
  EXPECT_EQ(h[0x15], 0x20);  // LoROM, SlowROM
  EXPECT_EQ(h[0x17], 0x07);  // 128 KiB
  unsigned sum = 0;
  for (unsigned char b : img) sum += b;
  const unsigned csum = h[0x1E] | h[0x1F] << 8, comp = h[0x1C] | h[0x1D] << 8;
  EXPECT_EQ(csum, sum & 0xFFFF);
  EXPECT_EQ(csum ^ comp, 0xFFFFu);
  // Emulation reset vector points at the first byte of code: SEI, CLC, XCE.
  const unsigned reset = img[0x7FFC] | img[0x7FFD] << 8;
  EXPECT_EQ(reset, 0x8000u);
  EXPECT_EQ(img[0], 0x78);
  EXPECT_EQ(img[1], 0x18);
  EXPECT_EQ(img[2], 0xFB);
  // Native NMI vector points at an RTI.
  const unsigned nmi = img[0x7FEA] | img[0x7FEB] << 8;
  ASSERT_GE(nmi, 0x8000u);
  EXPECT_EQ(img[nmi - 0x8000], 0x40);
}
