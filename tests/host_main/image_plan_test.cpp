// Which program an image runs and where its saves live: a build with the
// title's digest and that image, the same build with another image, and a
// build without digests (with and without the interpreter setting).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/app/host_args.h"
#include "host/app/image_plan.h"
#include "base/rom_image.h"
#include "base/sha256.h"
#include "tests/common/test_dir.h"
#include "host/config/qvr_config.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/program_module.h"
#include "runtime/core/saves/save_slots.h"

namespace {
namespace fs = std::filesystem;

uint32_t stub(CpuState*) { return 0; }
const DispatchEntry kTable[] = {{0x008000, {stub, stub, stub, stub}, 0}};

struct Digests {
  uint8_t title[32], other[32];
  Digests() {
    for (int i = 0; i < 32; i++) {
      title[i] = (uint8_t)i;
      other[i] = (uint8_t)(0xA0 + i);
    }
  }
};

TEST(ImagePlan, ThreeWaysAnImageCanArrive) {
  Digests d;
  struct Case {
    const char* name;
    bool build_has_digest;
    const uint8_t* image;
    bool interpret;
    bool interpreted, foreign;
    bool collection, check_decides;  // before the image check
    std::string folder;
  } cases[] = {
      {"the title's image", true, d.title, false, false, false, true, false, "saves"},
      {"another image", true, d.other, false, true, true, false, false,
       "saves/a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf"},
      {"another image, interpreter asked", true, d.other, true, true, true, false, false,
       "saves/a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf"},
      {"no digest in the build", false, d.other, false, false, false, false, true, "saves"},
      {"no digest, interpreter asked", false, d.other, true, true, false, false, true, "saves"},
      {"the title's image, interpreter asked", true, d.title, true, true, false, true, false, "saves"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostImagePlan p = host_image_plan(c.build_has_digest, c.image, d.title, c.interpret);
    EXPECT_EQ(p.interpreted, c.interpreted);
    EXPECT_EQ(p.foreign, c.foreign);
    EXPECT_EQ(p.collection, c.collection);
    EXPECT_EQ(p.check_decides, c.check_decides);
    EXPECT_EQ(std::string(p.saves_folder), c.folder);
  }
}

// One copier-header rule for the plan, the verify step and the mod check:
// 512 bytes in front of a whole number of KiB are not the image.
TEST(ImagePlan, TheIdentitySkipsACopierHeader) {
  struct Case {
    size_t size, skipped;
  } cases[] = {{1049088, 512}, {1048576, 0}, {1048577, 0}, {32768 + 512, 512}, {512, 512}};
  for (const Case& c : cases) {
    std::vector<uint8_t> file(c.size);
    for (size_t i = 0; i < file.size(); ++i) file[i] = (uint8_t)(i * 31 + 7);
    uint8_t got[32], want[32];
    host_image_sha256(file.data(), file.size(), got);
    sha256_compute(file.data() + c.skipped, file.size() - c.skipped, want);
    EXPECT_EQ(std::memcmp(got, want, 32), 0) << c.size;
    EXPECT_EQ(rom_copier_header_bytes(c.size), c.skipped) << c.size;
  }
}

class ImagePlanApply : public ::testing::Test {
 protected:
  void TearDown() override {
    cpu_select_program(nullptr, 0, nullptr, 0);
    RtlSetSaveImage(RtlSaveImage{});
    RtlSetSaveRoot(nullptr);
  }
  testdir::TempDir tmp_;
  fs::path dir_{tmp_.path};
  testdir::ScopedCwd cwd_{tmp_.path};
};

TEST_F(ImagePlanApply, AForeignImageRunsInterpretedWithItsOwnSaves) {
  Digests d;
  cpu_select_program(kTable, 1, nullptr, 0);
  CpuState cpu{};
  ASSERT_EQ(cpu_dispatch_has_entry(&cpu, 0x008000), 1);
  HostImagePlan p = host_image_plan(true, d.other, d.title, false);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(host_image_plan_apply(&p));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(cpu_dispatch_has_entry(&cpu, 0x008000), 0) << "no translated routine is entered";
  EXPECT_NE(err.find("wholly on the 65816 interpreter"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line";
  EXPECT_EQ(std::string(RtlSaveRoot()), p.saves_folder);
  EXPECT_TRUE(fs::is_directory(dir_ / p.saves_folder));
  char path[256];
  RtlSramFilePath(path, sizeof path);
  EXPECT_EQ(std::string(path), std::string(p.saves_folder) + "/save.srm") << "never the title's saves/save.srm";
  EXPECT_EQ(rtl_save_slot_path(0).rfind(std::string(p.saves_folder) + "/", 0), 0u);
}

TEST_F(ImagePlanApply, TheTitlesImageKeepsTheTranslatedProgramAndItsSaves) {
  Digests d;
  cpu_select_program(kTable, 1, nullptr, 0);
  CpuState cpu{};
  testing::internal::CaptureStderr();
  HostImagePlan title = host_image_plan(true, d.title, d.title, false);
  ASSERT_TRUE(host_image_plan_apply(&title));
  EXPECT_TRUE(title.collection);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(cpu_dispatch_has_entry(&cpu, 0x008000), 1);
  EXPECT_EQ(std::string(RtlSaveRoot()), "saves");
}

TEST(ImagePlan, SettingAndCommandLineOption) {
  g_config.interpreter = false;
  char key[] = "Interpreter", value[] = "1";
  EXPECT_TRUE(HandleIniConfig(kCfgSecGeneral, key, value));
  EXPECT_TRUE(g_config.interpreter);
  g_config.interpreter = false;

  const char* v[] = {"kavoset", "--interpreter", "game.sfc", nullptr};
  int argc = 3;
  char** argv = const_cast<char**>(v);
  HostArgs args;
  ASSERT_EQ(rerireriru_host_args_parse(&argc, &argv, &args), 1);
  EXPECT_EQ(args.interpreter, 1);
  EXPECT_EQ(argc, 1) << "consumed";
}

}  // namespace
