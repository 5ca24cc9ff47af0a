// Trims, key = value splits and the line reader of the settings readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/player_files.h"
#include "base/text_lines.h"

namespace {

struct TrimCase {
  const char* text;
  std::string_view blanks;
  const char* both;
  const char* left;
  const char* right;
};

// The readers differ in what a blank is: a carriage return is one of a
// line's blanks only where the reader says so, and so are vertical tabs and
// form feeds (white space as isspace() has it).
const TrimCase kTrims[] = {
    {"  key\t", kTextBlanks, "key", "key\t", "  key"},
    {"\tkey \r\n", kTextBlanks, "key \r\n", "key \r\n", "\tkey \r\n"},
    {"\tkey \r\n", kTextLineBlanks, "key", "key \r\n", "\tkey"},
    {"\v\fkey\v", kTextLineBlanks, "\v\fkey\v", "\v\fkey\v", "\v\fkey\v"},
    {"\v\fkey\v", kTextSpace, "key", "key\v", "\v\fkey"},
    {" a b ", kTextSpace, "a b", "a b ", " a b"},
    {" \t\r\n", kTextLineBlanks, "", "", ""},
    {"", kTextSpace, "", "", ""},
    {"x", "", "x", "x", "x"},
    {"\xC2\xA0x", kTextSpace, "\xC2\xA0x", "\xC2\xA0x", "\xC2\xA0x"},  // no byte above 0x7F is a blank
};

TEST(TextLines, TrimsByTheReadersBlankSet) {
  for (const TrimCase& c : kTrims) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" blanks " << c.blanks.size());
    EXPECT_EQ(text_trim(c.text, c.blanks), c.both);
    EXPECT_EQ(text_trim_left(c.text, c.blanks), c.left);
    EXPECT_EQ(text_trim_right(c.text, c.blanks), c.right);
    std::string buf = c.text;
    EXPECT_STREQ(text_trim_in_place(buf.data(), c.blanks), c.both);
    buf = c.text;
    EXPECT_STREQ(text_trim_left_in_place(buf.data(), c.blanks), c.left);
    buf = c.text;
    text_trim_right_in_place(buf.data(), c.blanks);
    EXPECT_STREQ(buf.c_str(), c.right);
  }
}

struct SplitCase {
  const char* line;
  std::string_view blanks;
  bool split;
  const char* key;
  const char* value;
};

const SplitCase kSplits[] = {
    {"a=b", kTextSpace, true, "a", "b"},
    {"  Volume  =  5  ", kTextBlanks, true, "Volume", "5"},
    {"a\t=\tb\r", kTextBlanks, true, "a", "b\r"},
    {"a\t=\tb\r", kTextLineBlanks, true, "a", "b"},
    {"a = b = c", kTextSpace, true, "a", "b = c"},  // the first '=' splits
    {"a =", kTextSpace, true, "a", ""},
    {"= b", kTextSpace, true, "", "b"},
    {" a = b ", "", true, " a ", " b "},  // no blanks: the sides as they stand
    {"no equals here", kTextSpace, false, "", ""},
    {"", kTextSpace, false, "", ""},
};

TEST(TextLines, KeyValueSplitsAtTheFirstEquals) {
  for (const SplitCase& c : kSplits) {
    SCOPED_TRACE(c.line);
    std::string_view key = "unset", value = "unset";
    ASSERT_EQ(text_split_key_value(c.line, &key, &value, c.blanks), c.split);
    std::string buf = c.line;
    char* k = nullptr;
    char* v = nullptr;
    ASSERT_EQ(text_cut_key_value(buf.data(), &k, &v, c.blanks), c.split);
    if (c.split) {
      EXPECT_EQ(key, c.key);
      EXPECT_EQ(value, c.value);
      EXPECT_STREQ(k, c.key);
      EXPECT_STREQ(v, c.value);
    } else {
      EXPECT_EQ(key, "unset");
      EXPECT_EQ(buf, c.line);  // untouched
      EXPECT_EQ(k, nullptr);
    }
  }
}

std::vector<std::string> lines_of(const std::string& text, size_t size) {
  std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  std::vector<std::string> out;
  std::vector<char> buf(size);
  while (ReadPlayerFileLine(f, buf.data(), buf.size())) out.emplace_back(buf.data());
  std::fclose(f);
  return out;
}

TEST(TextLines, LineReaderDropsTheRestOfAnOverlongLine) {
  using L = std::vector<std::string>;
  EXPECT_EQ(lines_of("a=1\nb=2", 8), (L{"a=1\n", "b=2"}));       // a last line without a line feed
  EXPECT_EQ(lines_of("1234567\nx\n", 8), (L{"1234567", "x\n"}));  // its line feed dropped with the rest
  EXPECT_EQ(lines_of("1234567890key=9\nx=1\n", 8), (L{"1234567", "x=1\n"}));
  EXPECT_EQ(lines_of("123456", 8), (L{"123456"}));
  EXPECT_EQ(lines_of("\n\n", 8), (L{"\n", "\n"}));
  EXPECT_EQ(lines_of("", 8), L{});
  EXPECT_EQ(lines_of("abc", 1), L{});  // no room for a byte and its NUL
}

}  // namespace
