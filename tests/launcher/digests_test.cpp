// Launcher digests against published vectors and the system's own tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/crc32.h"
#include "base/sha1.h"
#include "base/sha256.h"
#include "launcher_test_util.h"

namespace {

std::string hex(const uint8_t* d, size_t n) {
  static const char* k = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += k[d[i] >> 4];
    s += k[d[i] & 15];
  }
  return s;
}

std::string sha1_of(const std::string& text) {
  uint8_t d[20];
  char out[41];
  zazoviru_sha1_compute(text.data(), text.size(), d);
  zazoviru_sha1_hex(d, out);
  return out;
}

std::string sha256_of(const std::string& text) {
  uint8_t d[32];
  zazoviru_sha256_compute(text.data(), text.size(), d);
  return hex(d, 32);
}

TEST(LauncherDigests, PublishedVectors) {
  EXPECT_EQ(zazoviru_crc32_compute(nullptr, 0), 0u);
  EXPECT_EQ(zazoviru_crc32_compute("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(zazoviru_crc32_compute("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);

  EXPECT_EQ(sha1_of(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha1_of("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha1_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(sha1_of(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");

  EXPECT_EQ(sha256_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_of(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(LauncherDigests, HexIsLowerCaseAndTerminated) {
  uint8_t d[20];
  for (int i = 0; i < 20; ++i) d[i] = (uint8_t)(0xA0 + i);
  char out[42];
  out[41] = 'X';
  zazoviru_sha1_hex(d, out);
  EXPECT_STREQ(out, "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3");
  EXPECT_EQ(out[41], 'X');
}

std::string run_tool(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "";
  char buf[256] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  pclose(p);
  std::string s(buf, n);
  return s.substr(0, s.find(' '));
}

// Lengths around the one-block / two-block padding boundary, checked against
// sha1sum and sha256sum over the same bytes.
TEST(LauncherDigests, PaddingBoundariesMatchSystemTools) {
  LauncherTempDir dir;
  ASSERT_FALSE(dir.path.empty());
  for (size_t len : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) {
    std::string data(len, '\0');
    for (size_t i = 0; i < len; ++i) data[i] = (char)(i * 7 + 3);
    std::string file = dir / ("in" + std::to_string(len));
    write_text(file, data);
    EXPECT_EQ(sha1_of(data), run_tool("sha1sum '" + file + "'")) << len;
    EXPECT_EQ(sha256_of(data), run_tool("sha256sum '" + file + "'")) << len;
  }
}

TEST(LauncherDigests, Crc32SameFromConcurrentFirstCalls) {
  std::vector<uint8_t> data(4096);
  for (size_t i = 0; i < data.size(); ++i) data[i] = (uint8_t)(i * 31);
  uint32_t results[4] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] { results[t] = zazoviru_crc32_compute(data.data(), data.size()); });
  for (auto& th : threads) th.join();
  for (uint32_t r : results) EXPECT_EQ(r, zazoviru_crc32_compute(data.data(), data.size()));
  // Continuing the bare register step gives the one-shot value.
  uint32_t reg = zazoviru_crc32_update(0xFFFFFFFFu, data.data(), 1000);
  EXPECT_EQ(~zazoviru_crc32_update(reg, data.data() + 1000, data.size() - 1000), results[0]);
}

}  // namespace
