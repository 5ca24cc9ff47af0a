#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/binds/launcher_binds_nes.h"
#include "tests/common/test_dir.h"

namespace {

struct NesFresh {
  NesFresh() { vui_nes_binds_forget(); }
  ~NesFresh() { vui_nes_binds_forget(); }
};

const char* const kNewFile =
    "# NES Controller Keybinds\n"
    "# Edit key names to customize. Use SDL key names.\n"
    "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
    "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
    "\n"
    "[player1]\na = Z\nb = X\nselect = \\\nstart = Return\nup = Up\ndown = Down\nleft = Left\nright = Right\n\n"
    "[player2]\na = K\nb = L\nselect = Right Shift\nstart = \\\nup = W\ndown = S\nleft = A\nright = D\n\n"
    "[zapper]\n"
    "# Mouse as the Zapper light gun (default on for Zapper games):\n"
    "# left click = trigger, mouse position = aim.  Set false to disable.\n"
    "mouse = true\n"
    "# Show a crosshair at the aim point (and hide the OS cursor).\n"
    "crosshair = true\n\n"
    "[camera]\n"
    "# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n"
    "look_up = Keypad 8\nlook_down = Keypad 2\nlook_left = Keypad 4\nlook_right = Keypad 6\n"
    "roll_left = Keypad 7\nroll_right = Keypad 9\nzoom_in = Keypad +\nzoom_out = Keypad -\n"
    "sprite_smaller = Keypad 1\nsprite_larger = Keypad 3\nreset = Keypad 5\ntoggle = Keypad 0\n\n"
    "# Gamepad bindings (SDL game-controller button names).\n"
    "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
    "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
    "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
    "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
    "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
    "\n"
    "[gamepad1]\na = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\n"
    "right = dpright\ndeadzone = 16000\nanalog = true\n\n"
    "[gamepad2]\na = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\n"
    "right = dpright\ndeadzone = 16000\nanalog = true\n\n";

TEST(NesBinds, NewFileHoldsTheDefaultsAndLoadsBack) {
  NesFresh fresh;
  testdir::TempDir d("nes_new");
  std::string p = d / "keybinds.ini";
  EXPECT_EQ(49u, vui_nes_binds_get(p.c_str(), 0, 7));  // player 1 select
  EXPECT_EQ(49u, vui_nes_binds_get(p.c_str(), 1, 6));  // player 2 start
  EXPECT_EQ(kNewFile, d.read("keybinds.ini").value());
  vui_nes_binds_forget();
  const uint32_t p1[8] = {82, 81, 80, 79, 29, 27, 40, 49}, p2[8] = {26, 22, 4, 7, 14, 15, 49, 229};
  for (int b = 0; b < 8; ++b) {
    EXPECT_EQ(p1[b], vui_nes_binds_get(p.c_str(), 0, b)) << b;
    EXPECT_EQ(p2[b], vui_nes_binds_get(p.c_str(), 1, b)) << b;
    EXPECT_EQ(0u, vui_nes_binds_get(p.c_str(), 2, b)) << b;
  }
  EXPECT_EQ(98u, vui_nes_camera_bind_get(p.c_str(), 11));
  EXPECT_EQ(0u, vui_nes_camera_bind_get(p.c_str(), 12));
  EXPECT_EQ(kNewFile, d.read("keybinds.ini").value());  // every camera key was there: no rewrite
}

TEST(NesBinds, OlderFilesGainTheCameraKeysTheyLack) {
  struct Case {
    const char* text;
    uint32_t zoom_in;
    int added;
  } cases[] = {
      {"# mine\n[player1]\na = Space\n", 87, 14},  // a blank line, the header and twelve keys
      {"[player1]\na = Space\n[camera]\nzoom_in = Keypad 5\n", 93, 11},
  };
  for (const Case& c : cases) {
    NesFresh fresh;
    testdir::TempDir d("nes_cam");
    std::string p = d.write("keybinds.ini", c.text);
    EXPECT_EQ(44u, vui_nes_binds_get(p.c_str(), 0, 4)) << c.text;
    EXPECT_EQ(c.zoom_in, vui_nes_camera_bind_get(p.c_str(), 6)) << c.text;
    std::string t = d.read("keybinds.ini").value();
    EXPECT_EQ(0u, t.find(c.text)) << t;  // what was there stays, in place
    int lines = 0;
    for (size_t at = std::strlen(c.text); (at = t.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(c.added, lines) << t;
    EXPECT_NE(std::string::npos, t.find("look_up = Keypad 8\n")) << t;
  }
}

TEST(NesBinds, SectionsZapperAndEdits) {
  NesFresh fresh;
  testdir::TempDir d("nes_edit");
  std::string p = d.write("keybinds.ini",
                          "[Player1]\nup = Q\n[player1]\n  A  =  tab \nstart = rshift\nleft = Bogus\n"
                          "[player5]\nup = Q\n[gamepad1]\nup = W\n[zapper]\nmouse = Yes\ncrosshair = on\n; x\n");
  EXPECT_EQ(82u, vui_nes_binds_get(p.c_str(), 0, 0));  // [Player1] is another section
  EXPECT_EQ(43u, vui_nes_binds_get(p.c_str(), 0, 4));
  EXPECT_EQ(229u, vui_nes_binds_get(p.c_str(), 0, 6));
  EXPECT_EQ(0u, vui_nes_binds_get(p.c_str(), 0, 2));
  int mouse = -1, cross = -1;
  vui_nes_zapper_get(p.c_str(), &mouse, &cross);
  EXPECT_EQ(1, mouse);
  EXPECT_EQ(0, cross);
  struct {
    const char* value;
    int on;
  } zap[] = {{"1", 1}, {"TRUE", 1}, {"yes", 1}, {"on", 0}, {"", 0}};
  for (const auto& z : zap) {
    vui_nes_binds_forget();
    testdir::TempDir z_dir("nes_zap");
    std::string zp = z_dir.write("keybinds.ini", std::string("[zapper]\nmouse = ") + z.value + "\n");
    vui_nes_zapper_get(zp.c_str(), &mouse, nullptr);
    EXPECT_EQ(z.on, mouse) << z.value;
  }
  vui_nes_binds_forget();
  vui_nes_binds_init(p.c_str());
  vui_nes_binds_reset(p.c_str(), 2);
  vui_nes_binds_set(p.c_str(), 3, 7, 44);
  vui_nes_camera_bind_set(p.c_str(), 0, 515);
  vui_nes_zapper_set(p.c_str(), 0, 1);
  std::string t = d.read("keybinds.ini").value();
  EXPECT_NE(std::string::npos,
            t.find("[player3]\nup = None\ndown = None\nleft = None\nright = None\na = None\nb = None\nstart = None\n"
                   "select = None\n"))
      << t;
  EXPECT_NE(std::string::npos, t.find("[player4]\nselect = Space\n")) << t;
  EXPECT_NE(std::string::npos, t.find("look_up = None\n")) << t;  // a mouse button has no key name
  EXPECT_NE(std::string::npos, t.find("mouse = false\ncrosshair = true\n")) << t;
  EXPECT_NE(std::string::npos, t.find("[player5]\nup = Q\n[gamepad1]\nup = W\n")) << t;
  vui_nes_camera_bind_reset(p.c_str());
  EXPECT_EQ(96u, vui_nes_camera_bind_get(p.c_str(), 0));
  EXPECT_NE(std::string::npos, d.read("keybinds.ini").value().find("look_up = Keypad 8\n"));
}

TEST(NesBinds, KeyNames) {
  struct {
    const char* name;
    uint32_t code;
  } cases[] = {{"", 0},         {"Space", 44}, {"space", 44},  {"ENTER", 40}, {"lctrl", 224},
               {"Esc", 41},     {"backslash", 49}, {"None", 0}, {"Keypad 5", 93}};
  for (const auto& c : cases) EXPECT_EQ(c.code, nes_kb_name_to_scancode(c.name)) << c.name;
}

}  // namespace
