#include <gtest/gtest.h>

#include <string>

#include "launcher/binds/launcher_binds_genesis.h"
#include "tests/common/test_dir.h"

namespace {

struct GenFresh {
  GenFresh() { vui_genesis_binds_forget(); }
  ~GenFresh() { vui_genesis_binds_forget(); }
};

TEST(GenesisBinds, PadValuesAndKeysLoad) {
  struct Case {
    const char* line;
    int kind, code, sign;
  } cases[] = {
      {"pad.A = axis:1:-", 2, 1, -1}, {"pad.A = axis:1", 2, 1, 1}, {"pad.A = axis:1:+", 2, 1, 1},
      {"pad.A = button:6", 1, 6, 0},  {"pad.A = none", 0, 0, 0},   {"pad.A =", 0, 0, 0},
      {"pad.a = none", 1, 1, 0},  // names are case-sensitive
  };
  for (const Case& c : cases) {
    GenFresh fresh;
    testdir::TempDir d("gen_pad");
    std::string p = d.write("settings.ini", std::string("[input.p1]\n") + c.line + "\n");
    int kind = -9, code = -9, sign = -9;
    vui_genesis_binds_get_pad(p.c_str(), 0, 4, &kind, &code, &sign);
    EXPECT_EQ(c.kind, kind) << c.line;
    EXPECT_EQ(c.code, code) << c.line;
    EXPECT_EQ(c.sign, sign) << c.line;
  }
  GenFresh fresh;
  testdir::TempDir d("gen_key");
  std::string p = d.write("settings.ini", "[input.p1]\nkey.Start = Return\nkey.up = 5\nkey.Down = 7\n");
  EXPECT_EQ(0, vui_genesis_binds_get_key(p.c_str(), 0, 7));
  EXPECT_EQ(82, vui_genesis_binds_get_key(p.c_str(), 0, 0));
  EXPECT_EQ(7, vui_genesis_binds_get_key(p.c_str(), 0, 1));
  EXPECT_EQ(0, vui_genesis_binds_get_key(p.c_str(), 2, 0));
}

// The rest of a line longer than a read (511 bytes) is dropped, never taken
// for a line of its own.
TEST(GenesisBinds, OverLongLineDroppedWhole) {
  testdir::TempDir d("gen_long");
  int fresh_down;
  {
    GenFresh fresh;
    fresh_down = vui_genesis_binds_get_key(d.write("plain.ini", "[input.p1]\n").c_str(), 0, 1);
  }
  GenFresh fresh;
  std::string p = d.write("settings.ini", "[input.p1]\n#" + std::string(510, 'x') + "key.Down = 9\n");
  EXPECT_NE(9, fresh_down);
  EXPECT_EQ(fresh_down, vui_genesis_binds_get_key(p.c_str(), 0, 1));
}

TEST(GenesisBinds, SectionRewrite) {
  GenFresh fresh;
  testdir::TempDir d("gen_write");
  const std::string head = "[video]\nscale = 3\n[input.p1]\nkey.Up = 82\n\n[audio]\nrate = 48000\n[input.p1]\njunk = 1\n";
  std::string p = d.write("settings.ini", head);
  vui_genesis_binds_set_key(p.c_str(), 1, 0, 44);  // player 2 has no section
  std::string t = d.read("settings.ini").value();
  ASSERT_EQ(0u, t.find(head + "\n[input.p2]\nkey.Up = 44\nkey.Down = 14\n"));
  EXPECT_NE(std::string::npos, t.find("\npad.Mode = button:4\n"));

  vui_genesis_binds_set_pad(p.c_str(), 0, 4, 2, 1, -5);
  t = d.read("settings.ini").value();
  // Player 1's first section gains its other lines before the blank line;
  // the repeated header later is untouched.
  EXPECT_EQ(0u, t.find("[video]\nscale = 3\n[input.p1]\nkey.Up = 82\nkey.Down = 81\n"));
  EXPECT_NE(std::string::npos, t.find("pad.A = axis:1:-\npad.B = button:0\n"));
  EXPECT_NE(std::string::npos, t.find("pad.Mode = button:4\n\n[audio]\nrate = 48000\n[input.p1]\njunk = 1\n"));
}

}  // namespace
