#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/sha256.h"

static std::string hex(const uint8_t* d, size_t n) {
  static const char* k = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += k[d[i] >> 4];
    s += k[d[i] & 15];
  }
  return s;
}

static std::string sha_hex(const std::string& text) {
  uint8_t out[32];
  sha256_compute(text.data(), text.size(), out);
  return hex(out, 32);
}

TEST(Digest, Crc32CheckValues) {
  EXPECT_EQ(crc32_compute("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc32_compute("", 0), 0u);
  EXPECT_EQ(crc32_compute("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
  EXPECT_EQ(crc32_update(0, "", 0), 0u);
  // The one-shot form is the register step with preset and complement.
  EXPECT_EQ(~crc32_update(crc32_update(0xFFFFFFFFu, "12345", 5), "6789", 4), 0xCBF43926u);
}

TEST(Digest, Sha256PublishedVectors) {
  EXPECT_EQ(sha_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha_hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Padding boundaries: 55 bytes fit one tail block, 56..63 need two, 64 and 65
// start a new one. Values of SHA-256 over that many 'a' bytes.
TEST(Digest, Sha256PaddingBoundaries) {
  struct Case {
    size_t n;
    const char* sha;
  } cases[] = {
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
  };
  for (const Case& c : cases) EXPECT_EQ(sha_hex(std::string(c.n, 'a')), c.sha) << c.n;
}
