// The first-run setup window's rows for the other consoles (BIOS, disc sets,
// the verdict, the PlayStation and Game Boy Advance texts) and the setup
// that finishes by itself, drawn in headless Dear ImGui frames.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <memory>
#include <string>

#include "launcher/jobs/launcher_model_init.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/model/launcher_model.h"
#include "launcher/ui/launcher_setup_wizard.h"
#include "tests/common/imgui_headless.h"
#include "tests/common/test_dir.h"

namespace {

int no_prepare(const char*, char*, size_t, char*, size_t) { return 0; }

class SiblingWizard : public ::testing::Test {
 protected:
  testdir::TempDir dir{"sibling_wizard"};
  testdir::ScopedCwd cwd{dir.path};
  TrovikLauncherCConfig cfg{};
  std::unique_ptr<LauncherModel> m = std::make_unique<LauncherModel>();
  LauncherTheme theme{};
  ImGuiContext* ctx = nullptr;

  void SetUp() override {
    lm_set_executable_dir(dir.path.c_str());
    ctx = testdir::imgui_context(1100, 880);
    launcher_theme_by_name(&theme, nullptr);
    g_th = &theme;
    cfg.setup_wizard = 1;
    cfg.setup_force_open = 1;
    cfg.title = "Disc Quest";
  }
  void TearDown() override {
    ImGui::DestroyContext(ctx);
    g_th = nullptr;
    lm_set_executable_dir(nullptr);
  }
  void start(const char* label, const char* image = nullptr) {
    cfg.console_label = label;
    launcher_model_init(m.get(), nullptr, &cfg, image);
  }
  std::string frame() {
    return testdir::imgui_frame([&] { draw_setup_wizard_modal(m.get(), theme); }, 1100, 880);
  }
  // The popup appears on the second frame.
  std::string frames() {
    frame();
    return frame();
  }
  static bool drawn(const char* id) {
    float x, y, w, h;
    return setup_wizard_button_rect(id, &x, &y, &w, &h);
  }
  static bool has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }
};

TEST_F(SiblingWizard, PlayStationShowsTheBiosRowTheVerdictAndTheTrackWarning) {
  cfg.bios_offered = 1;
  start("PLAYSTATION");
  std::string text = frames();
  for (const char* want : {"Setup required", "1. PlayStation BIOS (optional)", "OpenBIOS", "2. ", "No disc selected",
                           "Serial", "ISO header", "redumper"})
    EXPECT_TRUE(has(text, want)) << want << "\n" << text;
  EXPECT_TRUE(drawn("Browse BIOS##setup"));
  EXPECT_TRUE(drawn("Use OpenBIOS##setup"));
  EXPECT_TRUE(drawn("Continue to launcher##setup_finish"));
  EXPECT_FALSE(has(text, "You picked a track image"));

  std::string track = dir.write("disc.BIN", std::string(2352 * 4, '\0'));
  launcher_model_set_rom(m.get(), track.c_str());
  text = frames();
  EXPECT_TRUE(has(text, "You picked a track image (.BIN)")) << text;
  EXPECT_TRUE(has(text, "Disc not recognized")) << text;
}

TEST_F(SiblingWizard, DiscSetRowsCountTheLocatedDiscs) {
  std::string one = dir.write("Quest (Disc 1).cue", "FILE \"a.bin\" BINARY\n");
  const DiscSetEntry set[] = {{1, nullptr, "Quest (Disc 1).cue"}, {2, nullptr, "Quest (Disc 2).cue"}};
  cfg.disc_set = set;
  cfg.disc_count = 2;
  start("PLAYSTATION");
  std::string text = frames();
  ASSERT_EQ(launcher_model_disc_count(m.get()), 2);
  for (const char* want : {"1. Disc images (2)", "- all discs are required.", "Disc 1", "Disc 2", "Find other discs"})
    EXPECT_TRUE(has(text, want)) << want << "\n" << text;
  int ready = launcher_model_discs_ready_count(m.get());
  char located[32];
  std::snprintf(located, sizeof located, "%d of 2 located", ready);
  EXPECT_TRUE(has(text, located)) << text;
  EXPECT_FALSE(has(text, "1. Disc image\n"));  // the single-image row gives way to the set
}

TEST_F(SiblingWizard, GameBoyAdvanceAsksForItsBios) {
  cfg.bios_offered = 1;
  start("GAME BOY ADVANCE");
  std::string text = frames();
  for (const char* want : {"Game Boy Advance BIOS dump", "1. GBA BIOS (required)", "gba_bios.bin", "(none selected)"})
    EXPECT_TRUE(has(text, want)) << want << "\n" << text;
  EXPECT_FALSE(drawn("Use OpenBIOS##setup"));
}

TEST_F(SiblingWizard, SetupThatFinishesByItselfHasNoFinishButton) {
  cfg.setup_needs_prepared_media = 1;
  cfg.prepare_disc = no_prepare;
  std::string image = dir.write("game.sfc", std::string(4096, 'k'));
  start("SNES", image.c_str());
  ASSERT_TRUE(m->setup_open);
  frames();
  EXPECT_FALSE(drawn("Continue to launcher##setup_finish"));
  EXPECT_TRUE(m->setup_open);  // nothing prepared yet
  m->media_prepared = 1;
  m->exit_action = 3;  // a relaunch is pending: setup stays as it is
  frames();
  EXPECT_TRUE(m->setup_open);
  m->exit_action = 0;
  frames();
  EXPECT_FALSE(m->setup_open);
}

}  // namespace
