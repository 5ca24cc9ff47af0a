// Cutting UTF-8 text to a budget without splitting a character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/utf8_cut.h"

namespace {

// "a", then characters of two, three and four bytes: a é € 😀 b
const char kText[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";

TEST(Utf8Cut, NeverSplitsACharacter) {
  // Budget in bytes -> bytes kept.
  const size_t kKept[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 11};
  for (size_t budget = 0; budget < sizeof kKept / sizeof kKept[0]; ++budget) {
    SCOPED_TRACE(budget);
    EXPECT_EQ(utf8_cut_back(kText, budget), kKept[budget]);
    char out[16];
    std::memset(out, 'z', sizeof out);
    utf8_copy_cut(out, budget + 1, kText);
    EXPECT_EQ(std::string(out), std::string(kText, kKept[budget]));
  }
  // Forward to the next whole character, never past the end given.
  EXPECT_EQ(utf8_cut_forward(kText, 7, 11), 10u);
  EXPECT_EQ(utf8_cut_forward(kText, 7, 9), 9u);
  EXPECT_EQ(utf8_cut_forward(kText, 6, 11), 6u);
  // Back, never below the floor.
  EXPECT_EQ(utf8_cut_back(kText, 9, 7), 7u);
  EXPECT_EQ(utf8_cut_back(kText, 9, 5), 6u);
}

TEST(Utf8Cut, CopyEdges) {
  char out[8] = "xxxxxxx";
  utf8_copy_cut(out, 0, "abc");  // no room at all: untouched
  EXPECT_STREQ(out, "xxxxxxx");
  utf8_copy_cut(out, sizeof out, nullptr);
  EXPECT_STREQ(out, "");
  utf8_copy_cut(out, sizeof out, "short");
  EXPECT_STREQ(out, "short");
  // A text that is no UTF-8: a cut goes back over stray continuation bytes
  // to the byte before them, which it does not keep either.
  utf8_copy_cut(out, 3, "ab\x80\x80");
  EXPECT_STREQ(out, "a");
  // In place, as the launcher's copies may be.
  char same[] = "\xE2\x82\xAC\xE2\x82\xAC";
  utf8_copy_cut(same, 6, same);
  EXPECT_STREQ(same, "\xE2\x82\xAC");
}

}  // namespace
