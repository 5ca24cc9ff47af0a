// The built-in browser's rules without a window: pattern test, listing order
// and cache, where a pick starts, Accept for the three kinds, and ui_pick
// falling back to the browser when no dialog service answers.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/jobs/launcher_model_init.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_pick.h"
#include "tests/common/test_dir.h"

namespace fs = std::filesystem;

namespace {

// Hints for one test: SDL keeps them apart from the process environment.
struct ScopedHint {
  const char* name;
  ScopedHint(const char* n, const char* value) : name(n) { SDL_SetHintWithPriority(n, value, SDL_HINT_OVERRIDE); }
  ~ScopedHint() { SDL_ResetHint(name); }
};

class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = std::make_unique<testdir::ScopedCwd>(dir_.path);
    env("TROVIK_APPIMAGE_PATH", nullptr);
    env("TROVIK_DISC_HINT", nullptr);
    env("HOME", dir_.path.c_str());
    launcher_model_init(&m_, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    g_picker = BuiltinPickerState{};
    g_native_picker_failed = false;
    while (!envs_.empty()) envs_.pop_back();
  }
  void env(const char* name, const char* value) { envs_.push_back(std::make_unique<testdir::ScopedEnv>(name, value)); }

  // Opens the browser on folder with a callback that records the result.
  void open(int kind, const std::string& folder, std::vector<std::string> patterns = {}, const char* label = "") {
    PickRequest r;
    r.kind = kind;
    r.patterns = std::move(patterns);
    r.filter_label = label;
    r.default_path = folder;
    r.on_pick = [this](const char* p) {
      ++calls_;
      got_ = p ? std::optional<std::string>(p) : std::nullopt;
    };
    open_builtin_picker(&m_, r);
  }
  void type(const std::string& name) { std::snprintf(g_picker.selected, sizeof g_picker.selected, "%s", name.c_str()); }

  std::vector<std::string> names(double now) {
    std::vector<std::string> out;
    for (const PickerEntry& e : builtin_picker_listing(now).entries) out.push_back((e.is_dir ? "/" : "") + e.name);
    return out;
  }

  testdir::TempDir dir_;
  std::unique_ptr<testdir::ScopedCwd> cwd_;
  std::vector<std::unique_ptr<testdir::ScopedEnv>> envs_;
  LauncherModel m_;
  int calls_ = 0;
  std::optional<std::string> got_;
};

TEST_F(Picker, PatternTest) {
  struct Case {
    std::vector<std::string> patterns;
    const char* path;
    bool passes;
  } cases[] = {
      {{"*.sfc", "*.smc"}, "/roms/GAME.SFC", true},
      {{"*.sfc", "*.smc"}, "/roms/game.sfc.bak", false},
      {{"*.sfc", "*.smc"}, "/roms/x.Smc", true},
      {{"*.sfc"}, "/roms/sfc", false},    // shorter than the pattern's rest
      {{"*.sfc"}, "/roms/.sfc", true},
      {{"*.sfc"}, "/roms/", false},       // no file name
      {{"*"}, "/roms/anything", true},
      {{"*.*"}, "/roms/noext", true},
      {{""}, "/roms/noext", true},
      {{}, "/roms/noext", true},
      {{"game?.sfc"}, "/roms/game1.sfc", false},  // "?" is an ordinary character
      {{"game?.sfc"}, "/roms/GAME?.SFC", true},
      {{"a*b"}, "/roms/a*b", true},                // an inner "*" too
      {{"a*b"}, "/roms/axb", false},
      {{"*x*"}, "/roms/ax*", true},
  };
  for (const Case& c : cases) {
    g_picker.patterns = c.patterns;
    EXPECT_EQ(builtin_picker_matches(c.path), c.passes) << c.path << " " << (c.patterns.empty() ? "" : c.patterns[0]);
  }
}

TEST_F(Picker, ListingOrderAndFolderOnlyMode) {
  std::string f = dir_ / "list";
  for (const char* n : {"b.sfc", "A.SFC", "a.smc", "readme.txt", "game.sfc.bak", "ab.sfc", "abc.sfc"})
    dir_.write(std::string("list/") + n, "x");
  for (const char* d : {"zz", "Alpha", "alp"}) fs::create_directories(f + "/" + d);
  fs::create_directory_symlink(f + "/zz", f + "/linked");
  fs::create_symlink(f + "/missing", f + "/broken.sfc");  // skipped: its status cannot be read
  open(0, f, {"*.sfc", "*.smc"});
  EXPECT_EQ(names(0), (std::vector<std::string>{"/alp", "/Alpha", "/linked", "/zz", "A.SFC", "a.smc", "ab.sfc",
                                               "abc.sfc", "b.sfc"}));
  const PickerListing& l = builtin_picker_listing(0);
  EXPECT_EQ(l.entries[0].path, f + "/alp");
  open(2, f, {"*.sfc"});
  EXPECT_EQ(names(0), (std::vector<std::string>{"/alp", "/Alpha", "/linked", "/zz"}));
  // An empty folder field lists nothing.
  g_picker.folder[0] = 0;
  EXPECT_TRUE(names(0).empty());
  EXPECT_TRUE(builtin_picker_listing(0).failed);
}

TEST_F(Picker, ListingIsKeptUntilTheFolderChanges) {
  std::string f = dir_ / "cache";
  dir_.write("cache/one.sfc", "x");
  dir_.write("cache/sub/two.sfc", "x");
  open(0, f);
  ASSERT_EQ(names(100).size(), 2u);
  dir_.write("cache/three.sfc", "x");
  fs::file_time_type stamp = fs::last_write_time(f);
  EXPECT_EQ(names(100.5).size(), 2u);  // within the second: not looked at
  fs::last_write_time(f, stamp - std::chrono::hours(1));
  EXPECT_EQ(names(101.5).size(), 3u);  // the folder's time moved
  dir_.write("cache/four.sfc", "x");
  fs::last_write_time(f, stamp - std::chrono::hours(1));  // a change the clock did not see
  EXPECT_EQ(names(103).size(), 3u);
  EXPECT_EQ(names(107).size(), 4u);  // listed again in any case after a few seconds
  std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", (f + "/sub").c_str());
  EXPECT_EQ(names(107.1), (std::vector<std::string>{"two.sfc"}));  // a new folder lists at once
}

TEST_F(Picker, WhereAPickStarts) {
  std::string rom = dir_.write("roms/game.sfc", "x");
  open(0, rom);
  EXPECT_TRUE(g_picker.open);
  EXPECT_STREQ(g_picker.folder, (dir_ / "roms").c_str());
  EXPECT_STREQ(g_picker.selected, rom.c_str());
  EXPECT_TRUE(g_picker.focus_selected);
  EXPECT_STREQ(g_picker.title, "Select file");
  open(2, rom);
  EXPECT_STREQ(g_picker.folder, (dir_ / "roms").c_str());
  EXPECT_STREQ(g_picker.selected, "");  // a folder pick has no name field
  EXPECT_STREQ(g_picker.title, "Select folder");
  // No default: the current image, then the bundle's folder, then home.
  launcher_model_set_rom(&m_, rom.c_str());
  open(1, "");
  EXPECT_STREQ(g_picker.title, "Save file");
  EXPECT_STREQ(g_picker.selected, rom.c_str());
  // An import of another kind of file lists the image's folder with an
  // empty name field: the image's own name is one Accept would refuse.
  open(0, "", {"*.srm", "*.sav"}, "Battery save (.srm .sav)");
  EXPECT_STREQ(g_picker.folder, (dir_ / "roms").c_str());
  EXPECT_STREQ(g_picker.selected, "");
  open(0, "", {"*.SFC"});
  EXPECT_STREQ(g_picker.selected, rom.c_str());
  launcher_model_set_rom(&m_, nullptr);
  fs::create_directories(dir_ / "bundle");
  env("TROVIK_APPIMAGE_PATH", (dir_ / "bundle/Kavoset.AppImage").c_str());
  open(0, dir_ / "deleted.sfc");
  EXPECT_STREQ(g_picker.folder, (dir_ / "bundle").c_str());
  env("TROVIK_APPIMAGE_PATH", nullptr);
  env("HOME", (dir_ / "roms").c_str());
  open(0, "");
  EXPECT_STREQ(g_picker.folder, (dir_ / "roms").c_str());
  env("HOME", (dir_ / "gone").c_str());  // not a folder: the working folder
  open(0, "");
  EXPECT_STREQ(g_picker.folder, fs::current_path().c_str());
}

TEST_F(Picker, OpenAcceptJoinsATypedNameToTheListedFolder) {
  std::string rom = dir_.write("roms/game.sfc", "x");
  dir_.write("roms/notes.txt", "x");
  dir_.write("game.sfc", "x");  // the same name in the working folder must not be taken
  open(0, dir_ / "roms", {"*.sfc"}, "SNES ROM");
  type("game.sfc");
  EXPECT_TRUE(builtin_picker_accept());
  EXPECT_EQ(got_, rom);
  EXPECT_FALSE(g_picker.open);

  open(0, dir_ / "roms", {"*.sfc"}, "SNES ROM");
  for (const char* bad : {"notes.txt", "missing.sfc", "", "."}) {
    type(bad);
    EXPECT_FALSE(builtin_picker_accept()) << bad;
    EXPECT_STREQ(g_picker.error, "Select an existing file matching: SNES ROM") << bad;
  }
  open(0, dir_ / "roms", {"*.sfc"});
  type("notes.txt");
  EXPECT_FALSE(builtin_picker_accept());
  EXPECT_STREQ(g_picker.error, "Select an existing file of the right type.");
  type(rom);  // an absolute path ignores the folder
  std::snprintf(g_picker.folder, sizeof g_picker.folder, "/nonexistent");
  EXPECT_TRUE(builtin_picker_accept());
  EXPECT_EQ(got_, rom);
}

TEST_F(Picker, SaveNeedsTwoPressesOverAnExistingFile) {
  std::string a = dir_.write("saves/a.srm", "x"), b = dir_.write("saves/b.srm", "x");
  open(1, dir_ / "saves");
  type("a.srm");
  EXPECT_FALSE(builtin_picker_accept());
  EXPECT_TRUE(g_picker.overwrite_armed);
  EXPECT_STREQ(g_picker.error, "That file already exists. Press Overwrite to replace it.");
  type("b.srm");  // as a click on another file does: the warning was about a.srm
  EXPECT_FALSE(builtin_picker_accept());
  EXPECT_EQ(calls_, 0);
  EXPECT_TRUE(builtin_picker_accept());
  EXPECT_EQ(got_, b);

  open(1, dir_ / "saves");
  type("new.srm");  // a bare name goes into the listed folder
  EXPECT_TRUE(builtin_picker_accept());
  EXPECT_EQ(got_, dir_ / "saves/new.srm");
  open(1, dir_ / "saves");
  type(dir_ / "elsewhere.srm");  // an absolute path ignores the folder
  EXPECT_TRUE(builtin_picker_accept());
  EXPECT_EQ(got_, dir_ / "elsewhere.srm");

  struct Case {
    const char* name;
    const char* error;
  } cases[] = {{"", "Type a file name to save as."},
               {"sub/", "Type a file name to save as."},
               {"missing/x.srm", "That folder does not exist."}};
  for (const Case& c : cases) {
    open(1, dir_ / "saves");
    type(c.name);
    EXPECT_FALSE(builtin_picker_accept()) << c.name;
    EXPECT_STREQ(g_picker.error, c.error) << c.name;
  }
}

TEST_F(Picker, FolderPickAndCancel) {
  fs::create_directories(dir_ / "music");
  open(2, dir_ / "music");
  EXPECT_TRUE(builtin_picker_accept());
  EXPECT_EQ(got_, dir_ / "music");
  open(2, dir_ / "music");
  std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", (dir_ / "none").c_str());
  EXPECT_FALSE(builtin_picker_accept());
  EXPECT_STREQ(g_picker.error, "Open an existing folder first.");
  builtin_picker_finish(nullptr);
  EXPECT_EQ(calls_, 2);
  EXPECT_EQ(got_, std::nullopt);
  EXPECT_FALSE(g_picker.open);
  // Opening again drops the pending pick uncalled.
  open(2, dir_ / "music");
  open(0, dir_ / "music");
  builtin_picker_finish(nullptr);
  EXPECT_EQ(calls_, 3);
}

TEST_F(Picker, PathTooLongForTheLauncherIsRefused) {
  std::string deep = dir_.path;
  while (deep.size() <= kPickPathMax) deep += "/" + std::string(120, 'd');
  fs::create_directories(deep);
  open(2, deep);
  EXPECT_FALSE(builtin_picker_accept());
  EXPECT_STREQ(g_picker.error, "That path is too long for the launcher (at most 511 characters).");
  EXPECT_TRUE(g_picker.open);
  EXPECT_EQ(calls_, 0);
}

TEST_F(Picker, GameImageRequest) {
  std::string rom = dir_.write("game.sfc", "x"), hint = dir_.write("hint.sfc", "x");
  const char* pats[] = {"*.sfc", nullptr, "*.smc"};
  PickRequest r = rom_pick_request(&m_, "", pats, 3, nullptr, true);
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.title, "Select game file");
  EXPECT_EQ(r.patterns, (std::vector<std::string>{"*.sfc", "*.smc"}));
  EXPECT_EQ(r.filter_label, "");
  EXPECT_TRUE(r.inline_setup);
  EXPECT_FALSE(r.on_pick);
  EXPECT_EQ(r.default_path, "");
  launcher_model_set_rom(&m_, rom.c_str());
  EXPECT_EQ(rom_pick_request(&m_, "Select ROM", nullptr, 4, "x", false).default_path, rom);
  fs::remove(rom);  // the current image went away: the hint, when it names a file
  env("TROVIK_DISC_HINT", hint.c_str());
  EXPECT_EQ(rom_pick_request(&m_, "Select ROM", pats, 0, nullptr, false).default_path, hint);
  env("TROVIK_DISC_HINT", (dir_ / "none.sfc").c_str());
  EXPECT_EQ(rom_pick_request(&m_, "Select ROM", pats, 0, nullptr, false).default_path, "");
  // The request's callback applies the choice; a cancel changes nothing.
  std::string other = dir_.write("other.sfc", "y");
  env("HOME", dir_.path.c_str());
  {
    ScopedHint video(SDL_HINT_VIDEO_DRIVER, "dummy");
    request_rom_picker(&m_, "Select ROM", pats, 3, "SNES ROM", false);
  }
  ASSERT_TRUE(g_picker.open);
  builtin_picker_finish(nullptr);
  EXPECT_STREQ(m_.rom_path, rom.c_str());
  {
    ScopedHint video(SDL_HINT_VIDEO_DRIVER, "dummy");
    request_rom_picker(&m_, "Select ROM", pats, 3, "SNES ROM", false);
  }
  builtin_picker_finish(other.c_str());
  EXPECT_STREQ(m_.rom_path, other.c_str());
}

TEST_F(Picker, NoDialogServiceFallsBackToTheBrowser) {
  dir_.write("roms/game.sfc", "x");
  {
    ScopedHint video(SDL_HINT_VIDEO_DRIVER, "x11");  // a desktop session...
    ScopedHint dialogs(SDL_HINT_FILE_DIALOG_DRIVER, "none");  // ...without a dialog service
    ui_pick_file(&m_, "Select ROM", {"*.sfc"}, "SNES ROM", [this](const char* p) {
      ++calls_;
      got_ = p ? std::optional<std::string>(p) : std::nullopt;
    });
  }
  EXPECT_TRUE(g_native_picker_failed);
  ASSERT_TRUE(g_picker.open);
  EXPECT_EQ(calls_, 0);  // the answer comes from the browser
  EXPECT_STREQ(g_picker.title, "Select ROM");
  EXPECT_EQ(g_picker.filter_label, "SNES ROM");
  EXPECT_STREQ(g_picker.folder, dir_.path.c_str());  // home
  type("roms/game.sfc");
  EXPECT_TRUE(builtin_picker_accept());
  EXPECT_EQ(got_, dir_ / "roms/game.sfc");

  // A headless run never tries a dialog: the browser opens at once.
  g_native_picker_failed = false;
  {
    ScopedHint video(SDL_HINT_VIDEO_DRIVER, "dummy");
    ui_pick_folder(&m_, "Select MSU-1 folder", [](const char*) {});
  }
  EXPECT_FALSE(g_native_picker_failed);
  EXPECT_TRUE(g_picker.open);
  EXPECT_EQ(g_picker.kind, 2);
}

TEST(LauncherText, ElisionAndCutsKeepWholeCharacters) {
  auto chars = [](const char* s) {
    float n = 0;
    for (; *s; ++s) n += ((unsigned char)*s & 0xC0) != 0x80 ? 10.0f : 0.0f;
    return n;
  };
  // A long path keeps its tail: the file name survives the elision.
  std::string path = "/" + std::string(480, 'a') + "/\xC3\xA9t\xC3\xA9.sfc";
  char out[600];
  elide_left_with(path.c_str(), 100, out, sizeof out, +chars);
  EXPECT_STREQ(out, "\xE2\x80\xA6" "a/\xC3\xA9t\xC3\xA9.sfc");
  // A small buffer cuts before a character, not inside it.
  elide_left_with("\xC3\xA9\xC3\xA9\xC3\xA9", 100, out, 6, +chars);
  EXPECT_STREQ(out, "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(launcher_format(out, 6, "%s!", "\xC3\xA9\xC3\xA9\xC3\xA9"), 4);
  EXPECT_STREQ(out, "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(launcher_format(out, sizeof out, "%s %s", "Browse For", "ROM"), 14);
  EXPECT_STREQ(out, "Browse For ROM");
}

}  // namespace
