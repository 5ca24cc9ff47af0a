#include <gtest/gtest.h>

#include <string>

#include "launcher/binds/launcher_binds_gb.h"
#include "launcher/jobs/launcher_memcard.h"
#include "tests/common/test_dir.h"

namespace {

TEST(Memcard, BlankCardBytes) {
  testdir::TempDir d("card");
  std::string p = d / "card.mcd";
  ASSERT_EQ(0, zazoviru_memcard_format_file(p.c_str()));
  std::string c = d.read("card.mcd").value();
  ASSERT_EQ(131072u, c.size());
  EXPECT_EQ("MC", c.substr(0, 2));
  EXPECT_EQ(0x0E, (unsigned char)c[127]);
  EXPECT_EQ(c.substr(0, 128), c.substr(8064, 128));
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(0xA0, (unsigned char)c[n * 128 + 127]);
  for (int n = 16; n <= 35; ++n) EXPECT_EQ(0x00, (unsigned char)c[n * 128 + 127]);
  EXPECT_EQ(0xFF, (unsigned char)c[8192]);
  EXPECT_EQ(0xFF, (unsigned char)c[131071]);
  EXPECT_EQ(-1, zazoviru_memcard_format_file(nullptr));
  EXPECT_EQ(-1, zazoviru_memcard_format_file(""));
}

TEST(Memcard, ExistingCardNeedsConfirmation) {
  testdir::TempDir d("card_keep");
  std::string p = d.write("saves.mcd", "player saves");
  EXPECT_EQ(-1, zazoviru_memcard_format_file(p.c_str()));
  EXPECT_EQ("player saves", d.read("saves.mcd").value());
  EXPECT_EQ(0, zazoviru_memcard_format_file(p.c_str(), true));
  EXPECT_EQ(131072u, d.read("saves.mcd").value().size());
  std::string empty = d.write("empty.mcd", "");
  EXPECT_EQ(0, zazoviru_memcard_format_file(empty.c_str()));
}

struct GbFresh {
  GbFresh() { vui_gb_binds_forget(); }
  ~GbFresh() { vui_gb_binds_forget(); }
};

TEST(GbBinds, DuplicatePriorityAtLoad) {
  struct Case {
    const char* file;
    int button, slot, expect;
  } cases[] = {
      // "down" slot 0 and "up" slot 1 share a user key: slot 0 wins.
      {"keyboard.down.0=key:10\nkeyboard.up.1=key:10\n", 0, 1, 0},
      {"keyboard.down.0=key:10\nkeyboard.up.1=key:10\n", 1, 0, 10},
      // "select" slot 1 on Up: the user choice beats up's default.
      {"keyboard.select.1=key:82\n", 0, 0, 0},
      {"keyboard.select.1=key:82\n", 7, 1, 82},
      // "a" on X, the default of "b".
      {"keyboard.a.0=key:27\n", 5, 0, 0},
      {"keyboard.a.0=key:27\nKeyboard.b.0=key:5\n", 4, 0, 27},
      {"keyboard.start.0=junk\n", 6, 0, 40},
      {"keyboard.start.0=none\n", 6, 0, 0},
  };
  for (const Case& c : cases) {
    GbFresh fresh;
    testdir::TempDir d("gb_dup");
    std::string p = d.write("runtime_prefs.ini", c.file);
    EXPECT_EQ(c.expect, vui_gb_binds_get_slot(p.c_str(), c.button, c.slot)) << c.file;
  }
  // The rest of a line longer than a read (255 bytes) is dropped, never taken for a line of its own.
  GbFresh fresh;
  testdir::TempDir d("gb_long");
  std::string p = d.write("runtime_prefs.ini", "#" + std::string(254, 'x') + "keyboard.start.0=none\n");
  EXPECT_EQ(40, vui_gb_binds_get_slot(p.c_str(), 6, 0));
}

TEST(GbBinds, RewriteKeepsOtherLines) {
  GbFresh fresh;
  testdir::TempDir d("gb_write");
  std::string p = d.write("runtime_prefs.ini", "volume=3\r\n  keyboard.b.1 = key:9\r\nscale=2\n");
  vui_gb_binds_set_slot(p.c_str(), 4, 1, 29);  // Z, a's slot 0 default: taken over
  EXPECT_EQ(0, vui_gb_binds_get_slot(p.c_str(), 4, 0));
  EXPECT_EQ(29, vui_gb_binds_get_slot(p.c_str(), 4, 1));
  vui_gb_binds_set_slot(p.c_str(), 4, 1, 512);
  EXPECT_EQ(29, vui_gb_binds_get_slot(p.c_str(), 4, 1));
  std::string t = d.read("runtime_prefs.ini").value();
  // Lines keep their own ends; added lines end as the file's first line does.
  EXPECT_EQ(0u, t.find("volume=3\r\nkeyboard.b.1=key:9\r\nscale=2\nkeyboard.up.0=key:82\r\nkeyboard.up.1=key:26\r\n"));
  EXPECT_NE(std::string::npos, t.find("keyboard.a.0=none\r\nkeyboard.a.1=key:29\r\n"));
}

}  // namespace
