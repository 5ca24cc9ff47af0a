// A text from outside as a message quotes it.
#include <gtest/gtest.h>

#include <string>

#include "base/shown_text.h"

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

}  // namespace
