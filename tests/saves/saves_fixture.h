// The machine the saves tests run on, built once a test process from the
// guest image (8 KiB of battery RAM), and the file helpers they share.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/state_snapshot.h"
#include "runtime/core/step/common_rtl.h"
#include "snes/machine/snes.h"
#include "tests/common/test_dir.h"

namespace saves_test {
namespace fs = std::filesystem;

inline std::vector<uint8_t> read_all(const fs::path& p) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back((uint8_t)c);
  std::fclose(f);
  return out;
}

inline void write_all(const fs::path& p, const std::vector<uint8_t>& b) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// Where two byte strings part ("same" when they do not), for messages that
// would otherwise print whole snapshots.
inline std::string difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a == b) return "same";
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  size_t n = 0;
  for (size_t k = i; k < a.size() && k < b.size(); ++k) n += a[k] != b[k];
  char text[160];
  std::snprintf(text, sizeof text, "%zu and %zu bytes, first difference at %zu (%d, %d), %zu bytes differ", a.size(),
                b.size(), i, i < a.size() ? a[i] : -1, i < b.size() ? b[i] : -1, n);
  return text;
}

// Whether a write left a temporary file in saves/.
inline bool temporaries_left() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("saves", ec))
    if (file_replace_is_temp(e.path().filename().c_str()) || e.path().extension() == ".tmp") return true;
  return false;
}

inline void run_frame() {
  if (g_rtl_game_info && g_rtl_game_info->run_frame) RtlRunFrame(0);
}

inline GameInfo make_game() {
  GameInfo g{};
  g.id = "savetest";
  g.run_frame = snes_beam_frame_driver_run_frame;
  g.save_prefix = "save";
  return g;
}
inline GameInfo s_game = make_game();

// One machine for the whole suite, built once from the guest image.
class Saves : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    image_ = read_all(std::string(KAVOSET_GUEST_DIR) + "/saves_sram.sfc");
    ASSERT_EQ(image_.size(), 128u * 1024u);
    RtlRegisterGame(&s_game);
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
  }
  void SetUp() override {
    in_dir_.emplace(dir_.path);
    RtlSetSaveRoot(nullptr);
    rtl_sram_fail_at(kSramStepNone);
  }
  void TearDown() override { in_dir_.reset(); }
  static std::vector<uint8_t> snapshot() {
    size_t n = RtlSaveSnapshotToMemory(nullptr, 0);
    std::vector<uint8_t> b(n);
    EXPECT_EQ(RtlSaveSnapshotToMemory(b.data(), b.size()), n);
    return b;
  }
  static inline std::vector<uint8_t> image_;
  testdir::TempDir dir_;
  std::optional<testdir::ScopedCwd> in_dir_;
};

}  // namespace saves_test
