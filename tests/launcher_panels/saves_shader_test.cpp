// The battery-save actions ask before they act, keep every replaced save as
// its own timestamped backup and refuse an import of the wrong size; the
// shader presets are listed from their folder and walked again only on a
// change or a timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "launcher/ui/launcher_screens.h"
#include "panels_fixture.h"

namespace fs = std::filesystem;

namespace {

class SavesPanel : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    save_panel_reset();
    live_ = dir_ / "save.srm";
    cfg_.sram_path = live_.c_str();
    cfg_.sram_size = 8192;
  }
  void TearDown() override {
    save_panel_reset();
    PanelsTest::TearDown();
  }
  std::vector<std::string> backups() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_.path)) {
      std::string n = e.path().filename().string();
      if (n.rfind("save.srm.", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".bak") out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string live_;
};

TEST_F(SavesPanel, ClearAsksFirstAndKeepsABackup) {
  const std::string old(8192, 'o');
  dir_.write("save.srm", old);
  LauncherModel& m = model();
  auto draw = [&] { panel_save_draw(&m, &theme_); };
  std::string text = frame(draw);
  EXPECT_TRUE(in_order(text, {"Save", "save.srm", "Import", "Clear"}));
  save_panel_request_clear(&m);
  EXPECT_EQ(save_panel_pending(), 1);
  text = frame(draw);
  text += frame(draw);
  EXPECT_NE(text.find("save.srm will be removed."), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(live_));  // nothing happens until the answer
  save_panel_answer(&m, false);
  EXPECT_EQ(save_panel_pending(), 0);
  EXPECT_TRUE(fs::exists(live_));
  EXPECT_TRUE(backups().empty());
  save_panel_request_clear(&m);
  save_panel_answer(&m, true);
  EXPECT_FALSE(fs::exists(live_));
  ASSERT_EQ(backups().size(), 1u);
  EXPECT_EQ(*dir_.read(backups()[0]), old);
  text = frame(draw);
  EXPECT_NE(text.find("no save yet"), std::string::npos);

  // With its .bak beside it, both go, and the box says so.
  dir_.write("save.srm", old);
  dir_.write("save.srm.bak", std::string(8192, 'b'));
  save_panel_request_clear(&m);
  text = frame(draw);
  text += frame(draw);
  EXPECT_NE(text.find("save.srm and save.srm.bak will be removed."), std::string::npos) << text;
  EXPECT_NE(text.find("Each is kept beside it as a timestamped .bak file."), std::string::npos) << text;
  save_panel_answer(&m, true);
  EXPECT_FALSE(fs::exists(live_));
  EXPECT_FALSE(fs::exists(live_ + ".bak"));
}

// The host's note beside the file (a damaged record sent the image's saves
// to a folder of its own) is said under the row, whatever the file holds.
TEST_F(SavesPanel, TheHostsNoteIsSaidUnderTheRow) {
  static const char* s_note;
  cfg_.sram_file_for = [](const char*, char* out, uint32_t size, uint32_t* bytes) -> int32_t {
    std::snprintf(out, size, "saves/0123/save.srm");
    *bytes = 8192;
    return 1;
  };
  cfg_.sram_note_for = [](const char*, char* out, uint32_t size) -> int32_t {
    std::snprintf(out, size, "%s", s_note);
    return s_note[0] != 0;
  };
  for (const char* note : {"Record saves/save.srm.image damaged; this image's saves go to saves/0123...", ""}) {
    s_note = note;
    LauncherModel& m = model();
    const std::string text = frame([&] { panel_save_draw(&m, &theme_); });
    EXPECT_TRUE(in_order(text, {"Save", "no save yet", "Import", "Clear"})) << text;
    if (note[0]) {
      EXPECT_NE(text.find(note), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
    }
  }
}

TEST_F(SavesPanel, ImportChecksTheSizeAsksAndKeepsEachSave) {
  const std::string a(8192, 'a'), b(8192, 'b'), c(8192, 'c');
  dir_.write("save.srm", a);
  std::string in_b = dir_.write("in/b.srm", b), in_c = dir_.write("in/c.sav", c);
  std::string small = dir_.write("in/small.srm", std::string(2048, 's'));
  std::string empty = dir_.write("in/empty.srm", "");
  LauncherModel& m = model();
  struct Bad {
    std::string path;
    const char* says;
  } bad[] = {{small, "is 2048 bytes, but this cartridge's save is 8192 bytes"},
             {empty, "is empty or cannot be read"},
             {dir_ / "in/missing.srm", "is empty or cannot be read"}};
  for (const Bad& x : bad) {
    save_panel_request_import(&m, x.path.c_str());
    EXPECT_EQ(save_panel_pending(), 0) << x.path;
    EXPECT_NE(std::string(save_panel_message()).find(x.says), std::string::npos) << save_panel_message();
    std::string text = frame([&] { panel_save_draw(&m, &theme_); });
    EXPECT_NE(text.find(x.says), std::string::npos);
  }
  EXPECT_EQ(*dir_.read("save.srm"), a);

  save_panel_request_import(&m, in_b.c_str());
  EXPECT_EQ(save_panel_pending(), 2);
  EXPECT_STREQ(save_panel_message(), "");
  std::string text = frame([&] { panel_save_draw(&m, &theme_); });
  text += frame([&] { panel_save_draw(&m, &theme_); });
  EXPECT_NE(text.find("save.srm will be replaced by b.srm"), std::string::npos) << text;
  EXPECT_EQ(*dir_.read("save.srm"), a);
  save_panel_answer(&m, true);
  EXPECT_EQ(*dir_.read("save.srm"), b);
  save_panel_request_import(&m, in_c.c_str());
  save_panel_answer(&m, true);
  EXPECT_EQ(*dir_.read("save.srm"), c);
  // Two replacements in the same second keep two backups.
  std::vector<std::string> kept = backups();
  ASSERT_EQ(kept.size(), 2u);
  std::vector<std::string> contents = {*dir_.read(kept[0]), *dir_.read(kept[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents[0], a);
  EXPECT_EQ(contents[1], b);
}

// An import with no save yet replaces nothing and keeps nothing: the box
// says what the file becomes, not that a current save is kept.
TEST_F(SavesPanel, AnImportOverNoSaveSaysWhatItBecomes) {
  const std::string b(8192, 'b');
  const std::string in_b = dir_.write("in/b.srm", b);
  LauncherModel& m = model();
  save_panel_request_import(&m, in_b.c_str());
  ASSERT_EQ(save_panel_pending(), 2);
  std::string text = frame([&] { panel_save_draw(&m, &theme_); });
  text += frame([&] { panel_save_draw(&m, &theme_); });
  EXPECT_NE(text.find("b.srm becomes save.srm"), std::string::npos) << text;
  EXPECT_EQ(text.find("will be replaced"), std::string::npos) << text;
  EXPECT_EQ(text.find("kept beside it"), std::string::npos) << text;
  save_panel_answer(&m, true);
  EXPECT_EQ(*dir_.read("save.srm"), b);
  EXPECT_TRUE(backups().empty());
}

TEST_F(SavesPanel, EmptySaveCountsAsPresentAndLongNamesAreCut) {
  dir_.write("save.srm", "");
  LauncherModel& m = model();
  std::string text = frame([&] { panel_save_draw(&m, &theme_); });
  EXPECT_EQ(text.find("no save yet"), std::string::npos);
  save_panel_request_clear(&m);
  EXPECT_EQ(save_panel_pending(), 1);
  save_panel_answer(&m, false);

  // One unit per character.
  auto bytes = [](const char* s) {
    float n = 0;
    for (; *s; ++s) n += ((unsigned char)*s & 0xC0) != 0x80;
    return n;
  };
  std::string longname(200, 'n');
  std::string cut = save_name_fit(longname.c_str(), 40, bytes);
  EXPECT_EQ(cut, std::string(39, 'n') + "\xE2\x80\xA6");
  EXPECT_EQ(save_name_fit("short.srm", 40, bytes), "short.srm");
  EXPECT_EQ(save_name_fit("abc", 1, bytes), "\xE2\x80\xA6");
  // "é" is two bytes: never cut between them.
  EXPECT_EQ(save_name_fit("a\xC3\xA9\xC3\xA9z", 3, bytes), "a\xC3\xA9\xE2\x80\xA6");
  EXPECT_EQ(save_name_fit("\xC3\xA9\xC3\xA9", 1, bytes), "\xE2\x80\xA6");
}

// The online-name panel: the name field, and the configuration's note under
// it only when it gives one.
TEST_F(PanelsTest, OnlineNameNoteOnlyWhenGiven) {
  std::string plain = frame([&] { panel_identity_draw(&model(), &theme_); });
  EXPECT_NE(plain.find("Player name"), std::string::npos);
  EXPECT_EQ(plain.find("Names are shown"), std::string::npos);
  cfg_.identity_note = "Names are shown to everyone in the lobby.";
  std::string noted = frame([&] { panel_identity_draw(&model(), &theme_); });
  EXPECT_NE(noted.find("Names are shown to everyone in the lobby."), std::string::npos);
}

class ShaderPresets : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    root_ = dir_ / "presets";
    for (const char* f : {"crt/crt-royale.glslp", "Scanlines.GLSL", "_old/x.glsl", ".cache/y.glsl", "notes.txt",
                          "zz/sub_dir/a_b.glsl", "crt/.hidden.glsl"})
      dir_.write(std::string("presets/") + f, "// shader\n");
    shader_presets_set_root(root_.c_str());
  }
  void TearDown() override {
    shader_presets_set_root(nullptr);
    g_shader_presets.clear();
    PanelsTest::TearDown();
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const ShaderPresetEntry& e : g_shader_presets) out.push_back(e.label);
    return out;
  }
  std::string root_;
};

TEST_F(ShaderPresets, ListingLabelsAndHiddenEntries) {
  refresh_shader_presets();
  EXPECT_EQ(labels(), (std::vector<std::string>{"Crt Crt Royale", "Scanlines", "Zz Sub Dir A B"}));
  ASSERT_EQ(g_shader_presets.size(), 3u);
  EXPECT_EQ(g_shader_presets[0].path, root_ + "/crt/crt-royale.glslp");
  shader_presets_set_root((dir_ / "absent").c_str());
  refresh_shader_presets();
  EXPECT_TRUE(g_shader_presets.empty());
}

TEST_F(ShaderPresets, MatchingAndStoredText) {
  std::string preset = root_ + "/crt/crt-royale.glslp";
  EXPECT_TRUE(shader_path_matches(preset.c_str(), preset.c_str()));
  EXPECT_TRUE(shader_path_matches(preset.c_str(), (root_ + "/crt/../crt/crt-royale.glslp").c_str()));
  EXPECT_FALSE(shader_path_matches(preset.c_str(), (root_ + "/Scanlines.GLSL").c_str()));
  EXPECT_FALSE(shader_path_matches(preset.c_str(), ""));
  EXPECT_FALSE(shader_path_matches(preset.c_str(), nullptr));
  EXPECT_FALSE(shader_path_matches(preset.c_str(), "no/such/file.glsl"));

  cfg_.shader_offered = 1;
  LauncherModel& m = model();
  EXPECT_EQ(shader_stored_text(&m, preset), "assets/shaders/crt/crt-royale.glslp");
  cfg_.console_label = "GAME BOY";
  LauncherModel& other = model();
  fs::create_directories(dir_ / "work");
  testdir::ScopedCwd in_work(dir_ / "work");
  EXPECT_EQ(shader_stored_text(&other, preset), "../presets/crt/crt-royale.glslp");
}

TEST_F(ShaderPresets, RowShowsPresetCustomOrNone) {
  cfg_.shader_offered = 1;
  LauncherModel& m = model();
  auto draw = [&] { draw_shader_row(&m, theme_); };
  EXPECT_TRUE(in_order(frame(draw), {"Shader", "None", "Browse", "Folder", "Clear"}));
  std::snprintf(m.settings.shader, sizeof m.settings.shader, "%s", (root_ + "/Scanlines.GLSL").c_str());
  EXPECT_TRUE(in_order(frame(draw), {"Shader", "Scanlines", "Browse"}));
  std::snprintf(m.settings.shader, sizeof m.settings.shader, "%s", (dir_ / "elsewhere.glsl").c_str());
  EXPECT_TRUE(in_order(frame(draw), {"Shader", "Custom", "Browse"}));
}

TEST_F(ShaderPresets, WalksAgainOnlyOnChangeOrTimer) {
  EXPECT_TRUE(shader_presets_refresh_if_stale(100.0));
  EXPECT_EQ(g_shader_presets.size(), 3u);
  EXPECT_FALSE(shader_presets_refresh_if_stale(100.5));  // drawn again: no walk
  dir_.write("presets/crt/new.glsl", "//\n");  // deeper: the root's own entry is unchanged
  EXPECT_FALSE(shader_presets_refresh_if_stale(101.0));
  EXPECT_EQ(g_shader_presets.size(), 3u);
  EXPECT_TRUE(shader_presets_refresh_if_stale(100.0 + kShaderPresetRefreshSeconds + 0.1));
  EXPECT_EQ(g_shader_presets.size(), 4u);
  // A file added to the root itself shows on the next draw.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  dir_.write("presets/added.glsl", "//\n");
  EXPECT_TRUE(shader_presets_refresh_if_stale(102.3));
  EXPECT_EQ(g_shader_presets.size(), 5u);
  // A clock that goes back walks again rather than never.
  EXPECT_TRUE(shader_presets_refresh_if_stale(50.0));
}

}  // namespace
