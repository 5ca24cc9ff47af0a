#include <gtest/gtest.h>

#include <string>

#include "launcher/binds/launcher_binds_n64.h"
#include "tests/common/test_dir.h"

namespace {

struct N64Fresh {
  N64Fresh() { vui_n64_binds_forget(); }
  ~N64Fresh() { vui_n64_binds_forget(); }
};

const char* const kHeader =
    "# QuellbarnTrovik input bindings - managed by the launcher's\n"
    "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
    "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
    "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";

TEST(N64Binds, LinesLoad) {
  struct Case {
    const char* text;
    int device, input, slot, kind, code;
  } cases[] = {
      {"kb.Z.0=key:225\nkb.Z.1=key:44\n", 0, 2, 1, 1, 44},
      {"kb.Z.1=key:44\nkb.Z.0=key:225\n", 0, 2, 1, 0, -1},  // a slot 0 line unbinds slot 1
      {"kb.Z.1=key:44\nkb.Z.0=key:225\n", 0, 2, 0, 1, 225},
      {"kb.A.0=none\n", 0, 0, 0, 0, -1},
      {"pad.C_UP.0=joyaxis-:7\r\n", 1, 10, 0, 7, 7},
      {"pad.START.1=joybtn:3\n", 1, 3, 1, 5, 3},
      {"kb.start.0=key:4\n", 0, 3, 0, 1, 40},  // names are case-sensitive
      {"kb.A.0= key:4\n", 0, 0, 0, 1, 27},     // the field is not trimmed
      {"kb.A.2=key:4\nkb.A=key:4\njoy.A.0=key:4\nkb.A.0=key:x\nkb.A.0=keys:4\n", 0, 0, 0, 1, 27},
      {"# kb.B.0=key:4\n\nkb.B.0=key:4\n", 0, 1, 0, 1, 4},
      {"kb.STICK.LEFT.0=key:9\n", 0, 16, 0, 1, 4},  // first and last dot: input "STICK.LEFT"
  };
  for (const Case& c : cases) {
    N64Fresh fresh;
    testdir::TempDir d("n64_load");
    std::string p = d.write("input.cfg", c.text);
    int kind = -9, code = -9;
    vui_n64_binds_get(p.c_str(), c.device, c.input, c.slot, &kind, &code);
    EXPECT_EQ(c.kind, kind) << c.text;
    EXPECT_EQ(c.code, code) << c.text;
  }
}

TEST(N64Binds, WritesWholeFileAndClearedSlotsComeBackAsDefaults) {
  N64Fresh fresh;
  testdir::TempDir d("n64_write");
  std::string p = d / "input.cfg";
  int kind = -9, code = -9;
  vui_n64_binds_get(p.c_str(), 2, 0, 0, &kind, &code);
  EXPECT_EQ(0, kind);
  EXPECT_EQ(-1, code);
  EXPECT_FALSE(d.read("input.cfg").has_value());  // nothing written before a change
  vui_n64_binds_set(p.c_str(), 0, 0, 0, 0, -1);
  vui_n64_binds_set(p.c_str(), 1, 17, 1, 9, 3);
  vui_n64_binds_set(p.c_str(), 1, 0, 0, 6, 2);
  vui_n64_binds_set(p.c_str(), 3, 0, 0, 1, 4);  // out of range: no change
  std::string t = d.read("input.cfg").value();
  EXPECT_EQ(0u, t.find(std::string(kHeader) + "kb.B.0=key:29\nkb.Z.0=key:225\nkb.Z.1=key:44\n"));
  EXPECT_EQ(std::string::npos, t.find("kb.A."));
  EXPECT_NE(std::string::npos, t.find("\npad.A.0=joyaxis+:2\npad.B.0=button:1\n"));
  EXPECT_NE(std::string::npos, t.find("\npad.STICK_RIGHT.0=axis+:0\npad.STICK_RIGHT.1=none\n"));
  EXPECT_EQ('\n', t.back());
  vui_n64_binds_init(p.c_str());
  vui_n64_binds_get(p.c_str(), 0, 0, 0, &kind, &code);
  EXPECT_EQ(1, kind);
  EXPECT_EQ(27, code);
  vui_n64_binds_get(p.c_str(), 1, 17, 1, &kind, &code);
  EXPECT_EQ(0, kind);
  vui_n64_binds_reset_device(p.c_str(), 1);
  vui_n64_binds_get(p.c_str(), 1, 0, 0, &kind, &code);
  EXPECT_EQ(2, kind);
  EXPECT_EQ(0, code);
  vui_n64_binds_get(p.c_str(), 1, 2, 1, &kind, &code);
  EXPECT_EQ(3, kind);
  EXPECT_EQ(5, code);
}

TEST(N64Binds, Labels) {
  struct Case {
    int kind, code;
    const char* want;
  } cases[] = {{3, 4, "LT"},       {4, 4, "LT"},     {7, 3, "Axis 3-"},        {6, 1, "Axis 1+"},
               {2, 11, "D-Pad Up"}, {2, 20, "Button"}, {3, 9, "Axis+"},          {4, 1, "L-Stick Up"},
               {1, 44, "Space"},    {5, 2, "Btn 2"},   {0, 0, "\xE2\x80\x94"}, {8, 1, "\xE2\x80\x94"}};
  for (const Case& c : cases) {
    char out[32] = "x";
    vui_n64_binds_label(c.kind, c.code, out, sizeof out);
    EXPECT_STREQ(c.want, out) << c.kind << "/" << c.code;
  }
  char small[4];
  vui_n64_binds_label(4, 0, small, sizeof small);
  EXPECT_STREQ("L-S", small);
}

}  // namespace
