#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <string>

#include "launcher/binds/launcher_pad_specs.h"
#include "tests/common/test_dir.h"

namespace {

// The stores are process-wide: each test starts and ends with none bound.
struct PadStores {
  PadStores() { vui_pad_binds_forget_all(); }
  ~PadStores() { vui_pad_binds_forget_all(); }
};

std::string text(const testdir::TempDir& d, const char* name) { return d.read(name).value_or("<missing>"); }

TEST(PadStore, NewFilesHoldSeedAndPaddedMapping) {
  PadStores guard;
  testdir::TempDir d("pad_new");
  std::string psx = d / "psx.ini", n64 = d / "n64.ini", snes = d / "snes.ini";
  vui_psx_pad_binds_init(psx.c_str());
  vui_n64_pad_binds_init(n64.c_str());
  vui_snes_pad_binds_init(snes.c_str());
  std::string p = text(d, "psx.ini");
  EXPECT_EQ(0u, p.find("; PSXTrovik input mapping. PSX buttons are active when any listed\n"));
  EXPECT_NE(std::string::npos, p.find("deadzone = 3277\n\n[mapping]\nup        = dpup\n"));
  EXPECT_NE(std::string::npos, p.find("\ntriangle  = y\n"));
  EXPECT_NE(std::string::npos, p.find("\nl2        = lefttrigger\n"));
  EXPECT_EQ(std::string::npos, p.find("\n[gamepads]\n"));
  std::string n = text(d, "n64.ini");
  EXPECT_NE(std::string::npos, n.find("\nstick_right = leftx+\n"));
  EXPECT_NE(std::string::npos, n.find("\nz           = lefttrigger+\n"));
  EXPECT_NE(std::string::npos, text(d, "snes.ini").find("\nup          = dpup\n"));

  vui_psx_pad_binds_rename(psx.c_str(), "abc123", "My Pad");
  p = text(d, "psx.ini");
  EXPECT_NE(std::string::npos, p.find("[gamepads]\nabc123 = My Pad\n\n[mapping]\n"));
  EXPECT_NE(std::string::npos, p.find("[mapping.abc123]\ndeadzone  = 10\nname_custom = 1\nup        = dpup\n"));
  EXPECT_EQ(10, vui_psx_pad_binds_deadzone(psx.c_str(), "zzz"));
  EXPECT_EQ(15, vui_n64_pad_binds_deadzone(n64.c_str(), "zzz"));
}

TEST(PadStore, ReadingRules) {
  PadStores guard;
  testdir::TempDir d("pad_read");
  std::string path = d.write("input.ini",
                             "; my note\n[controller]\nenabled = true\n\n"
                             "[mapping]\ncross = X, b\ncircle = DISABLED\nls_up = lefty-\n"
                             "[MAPPING.ABCDEF0123]\nname = Old\ntriangle = a\n"
                             "[gamepads]\nabcdef0123 = Listed\n");
  char label[32];
  vui_psx_pad_binds_label(path.c_str(), "", 6, label, 32);
  EXPECT_STREQ("x", label);
  vui_psx_pad_binds_label(path.c_str(), "", 5, label, 32);
  EXPECT_STREQ("b", label);  // unbound falls back to the default
  vui_psx_pad_binds_label(path.c_str(), "abcdef0123", 4, label, 32);
  EXPECT_STREQ("a", label);
  vui_psx_pad_binds_name(path.c_str(), "abcdef0123", label, 32);
  EXPECT_STREQ("Listed", label);
  EXPECT_EQ(0, vui_psx_pad_binds_deadzone(path.c_str(), "ABCDEF0123") == 10 ? 0 : 1);
  // The upper-case GUID is another pad.
  vui_psx_pad_binds_remember(path.c_str(), "ABCDEF0123", "Upper", -1);
  EXPECT_EQ(2, vui_psx_pad_binds_known_count(path.c_str()));
  std::string t = text(d, "input.ini");
  EXPECT_EQ(0u, t.find("; my note\n[controller]\nenabled = true\n[gamepads]\n"));  // blank lines dropped
  EXPECT_NE(std::string::npos, t.find("\ncircle    = none\n"));
  EXPECT_EQ(std::string::npos, t.find("name = "));
}

TEST(PadStore, LegacyProbeAndHealing) {
  PadStores guard;
  testdir::TempDir d("pad_heal");
  const std::string current = "[mapping]\nup = dpup\nls_up = lefty-\n";
  std::string keep = d.write("keep.ini", current);
  vui_psx_pad_binds_init(keep.c_str());
  EXPECT_EQ(current, text(d, "keep.ini"));

  std::string old = d.write("old.ini", "[mapping]\nup = dpup\n");
  vui_psx_pad_binds_init(old.c_str());
  EXPECT_NE(std::string::npos, text(d, "old.ini").find("\nrs_right  = rightx+\n"));

  std::string heal = d.write("heal.ini", "[mapping]\nls_up = lefty-\n[mapping.g1]\nup = dpdown\n");
  vui_psx_pad_binds_init(heal.c_str());
  char label[32];
  vui_psx_pad_binds_label(heal.c_str(), "g1", 0, label, 32);
  EXPECT_STREQ("dpup", label);
  EXPECT_NE(std::string::npos, text(d, "heal.ini").find("[mapping.g1]\ndeadzone  = 10\nname_custom = 0\nup        = dpup\n"));

  // N64 heals only the d-pad inputs 4-7.
  std::string n64 = d.write("n64.ini", "[mapping.g]\nc_up = righty+\ndpad_up = dpdown\n");
  vui_n64_pad_binds_init(n64.c_str());
  vui_n64_pad_binds_source(n64.c_str(), "g", 10, label, 32);
  EXPECT_STREQ("righty+", label);
  vui_n64_pad_binds_source(n64.c_str(), "g", 4, label, 32);
  EXPECT_STREQ("dpup", label);
}

TEST(PadStore, PadsNamesSlotsAndSet) {
  PadStores guard;
  testdir::TempDir d("pad_ops");
  std::string p = d / "input.ini";
  vui_psx_pad_binds_set(p.c_str(), "g1", 0, 2, SDL_GAMEPAD_AXIS_LEFTY, -1);
  char label[32];
  vui_psx_pad_binds_label(p.c_str(), "g1", 0, label, 32);
  EXPECT_STREQ("lefty-", label);
  vui_psx_pad_binds_remember(p.c_str(), "g2", "Auto", -1);
  vui_psx_pad_binds_remember(p.c_str(), "0123456789abcdef0123456789abcdef", nullptr, -1);
  vui_psx_pad_binds_remember(p.c_str(), "g2", "Gamepad", -1);
  vui_psx_pad_binds_name(p.c_str(), "g2", label, 32);
  EXPECT_STREQ("Auto", label);
  vui_psx_pad_binds_rename(p.c_str(), "g2", "Mine");
  vui_psx_pad_binds_remember(p.c_str(), "g2", "Other", 200);
  vui_psx_pad_binds_name(p.c_str(), "g2", label, 32);
  EXPECT_STREQ("Mine", label);
  EXPECT_EQ(100, vui_psx_pad_binds_deadzone(p.c_str(), "g2"));

  vui_psx_pad_binds_delete(p.c_str(), "g2");
  vui_psx_pad_binds_remember(p.c_str(), "g4", "Four", -1);
  char guid[40], name[64];
  ASSERT_EQ(1, vui_psx_pad_binds_known_at(p.c_str(), 1, guid, 40, name, 64));
  EXPECT_STREQ("g4", guid);
  ASSERT_EQ(1, vui_psx_pad_binds_known_at(p.c_str(), 2, guid, 40, name, 64));
  EXPECT_STREQ("Controller \u202689abcdef", name);
  vui_psx_pad_binds_known_at(p.c_str(), 0, guid, 40, name, 64);
  EXPECT_STREQ("Controller", name);
  EXPECT_EQ(0, vui_psx_pad_binds_known_at(p.c_str(), 3, guid, 40, name, 64));

  // A name with a line break never reaches the file.
  vui_psx_pad_binds_rename(p.c_str(), "g4", "Evil\n[mapping]");
  vui_psx_pad_binds_name(p.c_str(), "g4", label, 32);
  EXPECT_STREQ("Four", label);
}

TEST(PadSpecs, SnesHelpers) {
  EXPECT_STREQ("dpup", vui_snes_pad_binds_legacy_token("DpadUp"));
  EXPECT_STREQ("leftshoulder", vui_snes_pad_binds_legacy_token("Lb"));
  EXPECT_EQ(nullptr, vui_snes_pad_binds_legacy_token("L"));
  EXPECT_EQ(nullptr, vui_snes_pad_binds_legacy_token(""));
  EXPECT_EQ(5, vui_snes_pad_binds_index_from_ui(10));
  EXPECT_EQ(4, vui_snes_pad_binds_index_from_ui(11));
  EXPECT_EQ(-1, vui_snes_pad_binds_index_from_ui(12));
  char out[64];
  vui_pad_binds_sibling_path("a/b\\c/keybinds.ini", "input.ini", out, 64);
  EXPECT_STREQ("a/b\\c/input.ini", out);
  vui_n64_pad_binds_path("input.cfg", out, 64);
  EXPECT_STREQ("input.ini", out);
}

}  // namespace
