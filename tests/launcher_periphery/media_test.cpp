// Disc sets and sibling autofill, the BIOS state machine, the setup
// sidecars and the Play permission.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../launcher_core/core_test_util.h"
#include "launcher/jobs/launcher_media.h"

namespace {

std::string make_file(const std::string& path, const std::string& bytes = "data") {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

std::string slurp(const std::string& path) { return testdir::read_file(path).value_or("(missing)"); }

// Verdicts by file name: good, retail (needs preparing), junk, fail (no answer).
int fake_verify(const char* path, BiosInfo* info) {
  std::string name = std::filesystem::path(path).filename().string();
  if (name == "fail.bin") return 0;
  if (name == "good.bin") info->usable = 1;
  if (name == "retail.bin") info->needs_prepare = 1;
  if (name == "junk.bin") std::snprintf(info->text, sizeof info->text, "%s", "Not a BIOS.");
  if (name.empty()) info->usable = 1;  // the built-in replacement
  return 1;
}

class Media : public LauncherCoreTest {
 protected:
  void init(const char* image = nullptr) { launcher_model_init(&m(), nullptr, &cfg_, image); }
  TrovikLauncherCConfig cfg_{};
};

}  // namespace

TEST_F(Media, DiscAccessorsAndChoice) {
  std::string d1 = make_file(dir_ / "set/Game (Disc 1).cue");
  DiscSetEntry set[] = {{0, nullptr, d1.c_str()}, {7, "Bonus", "/nowhere/Game (Disc 2).cue"}, {0, "", nullptr}};
  cfg_.disc_set = set;
  cfg_.disc_count = 3;  // the third has no path: the set holds two
  init();
  EXPECT_EQ(launcher_model_disc_count(&m()), 2);
  EXPECT_EQ(launcher_model_disc_selected(&m()), 0);
  EXPECT_EQ(launcher_model_disc_number(&m(), 0), 1);
  EXPECT_EQ(launcher_model_disc_number(&m(), 1), 7);
  EXPECT_EQ(launcher_model_disc_number(&m(), 2), 0);
  EXPECT_STREQ(launcher_model_disc_label(&m(), 0), "Disc 1");
  EXPECT_STREQ(launcher_model_disc_label(&m(), 1), "Bonus");
  EXPECT_STREQ(launcher_model_disc_label(&m(), 5), "");
  EXPECT_STREQ(launcher_model_disc_suggested_name(&m(), 1), "Game (Disc 2).cue");
  EXPECT_TRUE(launcher_model_disc_ready(&m(), 0));
  EXPECT_FALSE(launcher_model_disc_ready(&m(), 1));
  EXPECT_EQ(launcher_model_discs_ready_count(&m()), 1);
  EXPECT_EQ(launcher_model_disc_selected(nullptr), -1);

  std::string d2 = make_file(dir_ / "other/two.cue");
  launcher_model_set_disc_path(&m(), 1, d2.c_str());
  EXPECT_STREQ(launcher_model_disc_path(&m(), 1), d2.c_str());
  launcher_model_select_disc(&m(), 1);
  EXPECT_EQ(m().disc_selected, 1);
  EXPECT_STREQ(m().rom_path, d2.c_str());
  // A companion file without a resolver is refused with a message.
  launcher_model_set_disc_path(&m(), 1, "/x/two.SBI");
  EXPECT_STREQ(m().job_error, "Select a supported disc first, then select its matching SBI file.");
  EXPECT_STREQ(launcher_model_disc_path(&m(), 1), d2.c_str());
}

TEST_F(Media, AutofillFindsSiblingDiscsButNotDiscTen) {
  struct Case {
    const char* located;  // disc 1's file
    const char* sibling;  // file that exists beside it
    int filled;
    const char* expected;  // disc 2's path afterwards (relative to the folder)
  } cases[] = {
      {"Game (Disc 1).cue", "Game (Disc 2).cue", 1, "Game (Disc 2).cue"},
      {"game disc 1.bin", "game disc 2.bin", 1, "game disc 2.bin"},
      {"game_CD1.iso", "game_CD2.iso", 1, "game_CD2.iso"},
      {"Game Disc 10.bin", "Game Disc 20.bin", 0, ""},
      {"Game Disc 1 - Disc 1.bin", "Game Disc 2 - Disc 2.bin", 1, "Game Disc 2 - Disc 2.bin"},
      {"Game.bin", "Game2.bin", 0, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.located);
    std::string folder = dir_ / ("case" + std::to_string(n++));
    std::string located = make_file(folder + "/" + c.located);
    make_file(folder + "/" + c.sibling);
    std::string missing = folder + "/missing.bin";
    DiscSetEntry set[] = {{1, nullptr, located.c_str()}, {2, nullptr, missing.c_str()}};
    cfg_.disc_set = set;
    cfg_.disc_count = 2;
    init();
    EXPECT_EQ(launcher_model_autofill_sibling_discs(&m()), c.filled);
    EXPECT_STREQ(m().disc_paths[1], c.filled ? (folder + "/" + c.expected).c_str() : "");
  }
}

TEST_F(Media, BiosWithoutVerifier) {
  cfg_.bios_offered = 1;
  init();
  EXPECT_TRUE(m().bios_usable);
  EXPECT_STREQ(m().bios_status, "Using OpenBIOS.");
  std::string bios = make_file(dir_ / "bios/scph.bin");
  launcher_model_request_bios_path(&m(), bios.c_str());
  EXPECT_STREQ(m().settings.bios_path, bios.c_str());
  EXPECT_TRUE(m().bios_usable);
  EXPECT_EQ(slurp(work_ + "/bios.cfg"), bios + "\n");
  EXPECT_EQ(slurp(exe_ + "/bios.cfg"), bios + "\n");
  // A file that went away is reported; the empty path brings the
  // replacement back and removes the sidecar.
  std::filesystem::remove(bios);
  launcher_model_refresh_bios_status(&m());
  EXPECT_FALSE(m().bios_usable);
  EXPECT_STREQ(m().bios_status, "BIOS file not found.");
  launcher_model_bios_play_use_openbios(&m());
  EXPECT_STREQ(m().settings.bios_path, "");
  EXPECT_TRUE(m().bios_usable);
  EXPECT_FALSE(std::filesystem::exists(work_ + "/bios.cfg"));
}

TEST_F(Media, BiosPickingStateMachine) {
  cfg_.bios_offered = 1;
  cfg_.bios_verify = fake_verify;
  std::string good = make_file(dir_ / "good.bin"), retail = make_file(dir_ / "retail.bin");
  std::string junk = make_file(dir_ / "junk.bin"), fail = make_file(dir_ / "fail.bin");

  struct Case {
    const char* name;
    std::string pick;
    bool setup_open;
    std::string path_after;  // bios_path
    bool confirm, rejected, restore_pending;
    const char* status;
  } cases[] = {
      {"usable applies", good, false, good, false, false, false, ""},
      {"unusable is rejected", junk, false, "", false, true, false, "Not a BIOS."},
      {"retail asks first", retail, false, "", true, false, false,
       "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use OpenBIOS)."},
      {"no answer asks too", fail, false, "", true, false, false, "BIOS verification failed."},
      {"retail in the setup window is provisional", retail, true, retail, false, false, true,
       "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use OpenBIOS)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    init();
    m().setup_open = c.setup_open;
    launcher_model_request_bios_path(&m(), c.pick.c_str());
    EXPECT_EQ(m().settings.bios_path, c.path_after);
    EXPECT_EQ(m().bios_confirm_open, c.confirm);
    EXPECT_EQ(m().bios_rejected, c.rejected);
    EXPECT_EQ(m().bios_restore_pending, c.restore_pending);
    if (c.confirm) {
      EXPECT_EQ(m().bios_pending_path, c.pick);
    }
    if (c.restore_pending) {
      EXPECT_STREQ(m().bios_previous_path, "");
      EXPECT_TRUE(m().bios_needs_prepare);
    }
    EXPECT_STREQ(m().bios_status, c.status);
  }

  // Confirmation: cancel keeps the old path; accepting outside the setup
  // window also keeps it, since only preparation could make it usable.
  init();
  launcher_model_request_bios_path(&m(), good.c_str());
  launcher_model_request_bios_path(&m(), retail.c_str());
  ASSERT_TRUE(m().bios_confirm_open);
  launcher_model_bios_confirm_cancel(&m());
  EXPECT_FALSE(m().bios_confirm_open);
  EXPECT_STREQ(m().bios_pending_path, "");
  EXPECT_EQ(m().settings.bios_path, good);
  launcher_model_request_bios_path(&m(), retail.c_str());
  launcher_model_bios_confirm_accept(&m());
  EXPECT_EQ(m().settings.bios_path, good);
  EXPECT_FALSE(m().bios_restore_pending);
  EXPECT_TRUE(m().bios_usable);

  // Picking the current path again changes nothing.
  std::snprintf(m().bios_status, sizeof m().bios_status, "%s", "untouched");
  launcher_model_request_bios_path(&m(), good.c_str());
  EXPECT_STREQ(m().bios_status, "untouched");
}

TEST_F(Media, GenerationStepInTheSetupWindow) {
  cfg_.bios_offered = 1;
  cfg_.bios_verify = fake_verify;
  cfg_.setup_wizard = 1;
  std::string good = make_file(dir_ / "good.bin"), retail = make_file(dir_ / "retail.bin");
  init();
  launcher_model_request_bios_path(&m(), good.c_str());
  m().setup_open = 0;
  launcher_model_request_bios_path(&m(), retail.c_str());
  ASSERT_TRUE(m().bios_confirm_open);
  // Nothing can prepare it: the previous BIOS comes back and the setup
  // window opens on the toolchain step's far side.
  launcher_model_bios_confirm_accept(&m());
  EXPECT_EQ(m().settings.bios_path, good);
  EXPECT_FALSE(m().bios_restore_pending);
  EXPECT_TRUE(m().setup_open);
  EXPECT_EQ(m().toolchain_step_done, 1);
  EXPECT_EQ(slurp(work_ + "/bios.cfg"), good + "\n");
  // The regeneration blocker explains what is missing.
  std::snprintf(m().settings.bios_path, sizeof m().settings.bios_path, "%s", retail.c_str());
  launcher_model_refresh_bios_status(&m());
  EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(&m()), "Generate is unavailable (project/SDK not found)");
  EXPECT_FALSE(launcher_model_can_start_bios_regen(&m()));
  EXPECT_TRUE(launcher_model_setup_needs_bios_regen(&m()));
  EXPECT_FALSE(launcher_model_bios_blocks_play(&m()));  // no image selected
}

TEST_F(Media, SidecarsInEveryFolder) {
  std::string image = make_file(dir_ / "img/game.sfc", std::string(2048, 'g'));
  init(image.c_str());
  std::snprintf(m().prepared_output_path, sizeof m().prepared_output_path, "%s", (dir_ / "out/helper.sh").c_str());
  std::filesystem::create_directories(dir_ / "out");
  EXPECT_EQ(lm_persist_setup_sidecars(&m()), 0);
  for (const std::string& folder : {work_, exe_, dir_ / "out"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(slurp(folder + "/rom.cfg"), image + "\n");
    EXPECT_EQ(slurp(folder + "/disc.cfg"), image + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/bios.cfg"));  // no BIOS step
  }
  lm_persist_setup_sidecars(nullptr);
  EXPECT_FALSE(std::filesystem::exists(work_ + "/rom.cfg"));
  EXPECT_FALSE(std::filesystem::exists(exe_ + "/disc.cfg"));

  // A multi-disc set joins its paths, unless they would not fit.
  std::string d1 = make_file(dir_ / "d1.cue"), d2 = dir_ / "d2.cue";
  DiscSetEntry set[] = {{0, nullptr, d1.c_str()}, {0, nullptr, d2.c_str()}};
  cfg_.disc_set = set;
  cfg_.disc_count = 2;
  init(image.c_str());
  lm_persist_setup_sidecars(&m());
  EXPECT_EQ(slurp(work_ + "/disc.cfg"), d1 + "\n" + d2 + "\n");
  std::string long_path = "/" + std::string(600, 'p');
  DiscSetEntry long_set[8];
  for (auto& e : long_set) e = {0, nullptr, long_path.c_str()};
  long_set[0].path = d1.c_str();
  cfg_.disc_set = long_set;
  cfg_.disc_count = 8;
  init(image.c_str());
  lm_persist_setup_sidecars(&m());
  EXPECT_EQ(slurp(work_ + "/disc.cfg"), image + "\n");

  // Only the callback is told when the descriptor says so.
  struct Seen {
    static int paths(void* user, const char* img, const char* bios) {
      *static_cast<std::string*>(user) = std::string(img) + "|" + bios;
      return 7;
    }
  };
  std::string seen;
  std::filesystem::remove(work_ + "/rom.cfg");
  TrovikLauncherCConfig only{};
  only.sidecars_by_callback_only = 1;
  only.setup_paths = Seen::paths;
  only.setup_user = &seen;
  launcher_model_init(&m(), nullptr, &only, image.c_str());
  EXPECT_EQ(lm_persist_setup_sidecars(&m()), 7);
  EXPECT_EQ(seen, image + "|");
  EXPECT_FALSE(std::filesystem::exists(work_ + "/rom.cfg"));
}

TEST_F(Media, PlayPermission) {
  std::string image = make_file(dir_ / "game.sfc", std::string(4096, 'z'));
  init(image.c_str());
  EXPECT_TRUE(launcher_model_can_launch(&m()));  // nothing expected: passes
  m().job_busy = 1;
  EXPECT_FALSE(launcher_model_can_launch(&m()));
  m().job_busy = 0;
  cfg_.crc32_expected = 1;
  cfg_.expected_crc32 = 0x12345678;
  init(image.c_str());
  EXPECT_FALSE(launcher_model_can_launch(&m()));
  cfg_.crc32_expected = 0;
  cfg_.rom_patch_offered = 1;
  init(image.c_str());
  m().settings.rom_patch_enabled = 1;
  EXPECT_FALSE(launcher_model_can_launch(&m()));  // enabled without a patch
  init("/nowhere.sfc");
  EXPECT_FALSE(launcher_model_can_launch(&m()));
  EXPECT_FALSE(launcher_model_can_launch(nullptr));
}
