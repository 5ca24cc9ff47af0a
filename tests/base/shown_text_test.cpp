// A text from outside as a message quotes it.
#include "base/shown_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

TEST(ShownText, PrintableStandsAndTheRestIsEscaped) {
  const struct {
    std::string in, out;
  } rows[] = {
      {"/games/kavo.sfc", "/games/kavo.sfc"},
      {"/Spiele/Kavoset \xC3\x9C \xE2\x82\xAC \xF0\x9F\x98\x80.sfc", "/Spiele/Kavoset \xC3\x9C \xE2\x82\xAC \xF0\x9F\x98\x80.sfc"},
      {"/tmp/no\x01such", "/tmp/no\\x01such"},
      {"red\x1B[31m", "red\\x1B[31m"},
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {"del\x7F", "del\\x7F"},
      {"bad\xFF\xFE", "bad\\xFF\\xFE"},
      {"cut\xE2\x82", "cut\\xE2\\x82"},              // a character cut short
      {"over\xC0\xAF", "over\\xC0\\xAF"},            // an overlong '/'
      {"sur\xED\xA0\x80", "sur\\xED\\xA0\\x80"},     // a surrogate
      {"c1\xC2\x85", "c1\\xC2\\x85"},                // a control past ASCII
      {"rtl\xE2\x80\xAEgnp.exe", "rtl\\xE2\\x80\\xAEgnp.exe"},  // a direction override
      {"ls\xE2\x80\xA8", "ls\\xE2\\x80\\xA8"},       // a line separator
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(text_shown(r.in), r.out);
  }
}

// A quote from outside keeps whole characters: a cut lands between two,
// marked, and what is kept is escaped as above.
TEST(ShownText, AQuoteIsCutBetweenCharacters) {
  const std::string a39(39, 'a'), e = "\xC3\xA9";  // e acute, two bytes
  const struct {
    std::string in;
    size_t most;
    std::string out;
  } rows[] = {
      {"Volume", 40, "Volume"},
      {a39 + "b", 40, a39 + "b"},
      {a39 + e, 40, a39 + "..."},  // not the first byte of the e alone
      {a39 + "b" + e, 40, a39 + "b..."},
      {std::string(38, 'a') + e + "z", 40, std::string(38, 'a') + e + "..."},
      {"\x1B[31mred\x1B[0m", 60, "\\x1B[31mred\\x1B[0m"},
      {"\xE2\x80\xAE" + std::string(60, 'x'), 60, "\\xE2\\x80\\xAE" + std::string(57, 'x') + "..."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(text_quoted(r.in, r.most), r.out);
  }
}

TEST(ShownText, AFileInTheWorkingFolderIsNamedFromIt) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::string dir = here;
  EXPECT_EQ(file_shown((dir + "/keybinds.ini").c_str()), "keybinds.ini");
  EXPECT_EQ(file_shown((dir + "/sub/keybinds.ini").c_str()), "sub/keybinds.ini");
  EXPECT_EQ(file_shown("config.ini"), "config.ini");
  EXPECT_EQ(file_shown((dir + "x/keybinds.ini").c_str()), dir + "x/keybinds.ini") << "another folder";
  EXPECT_EQ(file_shown("/elsewhere/\x1B.ini"), "/elsewhere/\\x1B.ini");
}

}  // namespace
