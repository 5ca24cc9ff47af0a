// Hexadecimal text of bytes, and FNV-1a.
#include <gtest/gtest.h>

#include <cstring>

#include <string>

#include "base/fnv1a.h"
#include "base/hex_text.h"

namespace {

TEST(HexText, HighDigitFirstInEitherCase) {
  const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(hex_string(bytes, 4), "000fa5ff");
  EXPECT_EQ(hex_string(bytes, 4, true), "000FA5FF");
  EXPECT_EQ(hex_string(bytes, 0), "");
  char out[9];
  std::memset(out, 'z', sizeof out);
  hex_encode(bytes, 4, out);
  EXPECT_STREQ(out, "000fa5ff");
  hex_encode(bytes, 0, out);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(hex_digit(0xA), 'a');
  EXPECT_EQ(hex_digit(0x1B, true), 'B');  // only the low four bits count
}

TEST(Fnv1a, PublishedValuesAndContinuation) {
  EXPECT_EQ(fnv1a_bytes("", 0), 0x811C9DC5u);
  EXPECT_EQ(fnv1a_bytes("a", 1), 0xE40C292Cu);
  EXPECT_EQ(fnv1a_bytes("foobar", 6), 0xBF9CF968u);
  EXPECT_EQ(fnv1a_bytes("bar", 3, fnv1a_bytes("foo", 3)), 0xBF9CF968u);
  uint32_t h = kFnv1aBasis;
  for (char c : std::string("foobar")) h = fnv1a_update(h, (uint8_t)c);
  EXPECT_EQ(h, 0xBF9CF968u);
}

}  // namespace
