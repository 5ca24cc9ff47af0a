#include <gtest/gtest.h>

#include <string>

#include "launcher/binds/launcher_binds_psx.h"
#include "tests/common/test_dir.h"

namespace {

struct PsxFresh {
  PsxFresh() { vui_psx_binds_forget(); }
  ~PsxFresh() { vui_psx_binds_forget(); }
};

TEST(PsxBinds, NamesLoadAndWriteBack) {
  PsxFresh fresh;
  testdir::TempDir d("psx_names");
  const char* const inputs[] = {"up", "down", "left", "right", "triangle", "circle", "cross", "square",
                                "l1", "l2", "r1", "r2", "l3", "r3", "start", "select", "ls_up", "ls_down",
                                "ls_left", "ls_right", "rs_up", "rs_down", "rs_left", "rs_right"};
  std::string none3 = "[player3]\n";
  for (const char* in : inputs) none3 += std::string(in) + " = None\n";
  std::string p = d.write("keybinds.ini",
                          "cross = Q\n[player1]\ncross = X, Space\nstart = ENTER\nl1 = mouse2\nsquare = Bogus\n" + none3 +
                              "[player6]\ncross = K\n");
  EXPECT_EQ(27u, vui_psx_binds_get_slot(p.c_str(), 0, 6, 0));
  EXPECT_EQ(44u, vui_psx_binds_get_slot(p.c_str(), 0, 6, 1));
  EXPECT_EQ(40u, vui_psx_binds_get(p.c_str(), 0, 14));
  EXPECT_EQ(514u, vui_psx_binds_get(p.c_str(), 0, 8));
  EXPECT_EQ(0u, vui_psx_binds_get(p.c_str(), 0, 7));
  EXPECT_EQ(82u, vui_psx_binds_get(p.c_str(), 2, 0));  // all unbound: defaults back
  EXPECT_EQ(27u, vui_psx_binds_get(p.c_str(), 4, 6));
  vui_psx_binds_save(p.c_str());
  std::string t = d.read("keybinds.ini").value();
  EXPECT_EQ(0u, t.find("# PSXTrovik Keyboard Keybinds (keyboard -> DualShock).\n"));
  EXPECT_NE(std::string::npos, t.find("[player1]\nup        = Up\n"));
  EXPECT_NE(std::string::npos, t.find("\ncross     = X, Space\n"));
  EXPECT_NE(std::string::npos, t.find("\nstart     = Return\n"));
  EXPECT_NE(std::string::npos, t.find("\nl1        = Mouse2\n"));
  EXPECT_NE(std::string::npos, t.find("\nsquare    = None\n"));
  EXPECT_NE(std::string::npos, t.find("[player5]\n"));
}

TEST(PsxBinds, ForeignFileIsRewritten) {
  PsxFresh fresh;
  testdir::TempDir d("psx_foreign");
  std::string p = d.write("keybinds.ini", "[player1]\na = K\nb = L\nup = W\n");
  EXPECT_EQ(82u, vui_psx_binds_get(p.c_str(), 0, 0));
  EXPECT_EQ(0u, d.read("keybinds.ini").value().find("# PSXTrovik"));
}

TEST(PsxBinds, AlternateTakesPrimaryKey) {
  PsxFresh fresh;
  testdir::TempDir d("psx_alt");
  std::string p = d / "keybinds.ini";
  vui_psx_binds_set_slot(p.c_str(), 0, 6, 1, 27);
  EXPECT_EQ(0u, vui_psx_binds_get_slot(p.c_str(), 0, 6, 0));
  EXPECT_EQ(27u, vui_psx_binds_get_slot(p.c_str(), 0, 6, 1));
  vui_psx_binds_set_slot(p.c_str(), 0, 7, 0, 27);
  EXPECT_EQ(27u, vui_psx_binds_get_slot(p.c_str(), 0, 6, 1));
  vui_psx_binds_reset(p.c_str(), 0);
  EXPECT_EQ(27u, vui_psx_binds_get(p.c_str(), 0, 6));
  EXPECT_EQ(0u, vui_psx_binds_get_slot(p.c_str(), 0, 6, 1));
  EXPECT_EQ(0u, vui_psx_binds_get(p.c_str(), 5, 0));
}

}  // namespace
