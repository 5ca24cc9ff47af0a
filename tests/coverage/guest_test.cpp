// Capture over a guest program on the real machine and interpreter: the
// interpreted call gaps reach the journal once each, and capture leaves the
// guest exactly as it runs without it.
#include <cstdio>
#include <cstring>

#include "coverage_fixture.h"
#include "base/sha256.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/program_module.h"
#include "snes/machine/snes.h"

namespace {

std::vector<uint8_t> guest_image() {
  std::string p = std::string(KAVOSET_GUEST_DIR) + "/cov_gap.sfc";
  std::string data = read_file(p);
  return std::vector<uint8_t>(data.begin(), data.end());
}

struct GuestState {
  std::vector<uint8_t> wram;
  CpuState cpu{};
  uint64_t beam = 0;
};

class CoverageGuest : public CoverageTest {
 protected:
  void SetUp() override {
    CoverageTest::SetUp();
    image_ = guest_image();
    ASSERT_FALSE(image_.empty()) << "guest image missing";
    info_ = GameInfo{};
    info_.id = "coverage-test";
    info_.run_frame = snes_beam_frame_driver_run_frame;
    info_.draw_ppu_frame = snes_beam_frame_driver_draw_ppu_frame;
    info_.save_prefix = "save";
    RtlRegisterGame(&info_);
  }
  void TearDown() override {
    cpu_select_program(nullptr, 0, nullptr, 0);
    CoverageTest::TearDown();
  }
  GuestState run(int frames) {
    ::testing::internal::CaptureStderr();
    EXPECT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    cpu_select_program(nullptr, 0, nullptr, 0);
    for (int i = 0; i < frames; i++) RtlRunFrame(0);
    ::testing::internal::GetCapturedStderr();
    GuestState s;
    s.wram.assign(g_ram, g_ram + sizeof g_ram);
    s.cpu = g_cpu;
    s.beam = g_snes->masterClock;
    return s;
  }

  std::vector<uint8_t> image_;
  static inline GameInfo info_;
};

TEST_F(CoverageGuest, EachInterpretedCallGapIsJournalledOnce) {
  const std::string journal = path("gaps.jsonl");
  setenv("RERIRERIRU_TIER2_JOURNAL", journal.c_str(), 1);
  tier2_capture_configure(0, -1, -1);  // the switches are read when the setting resolves
  ASSERT_STREQ(tier2_capture_setting_source(), "journal environment");
  GuestState s = run(4);
  ASSERT_GT(s.wram[0x10] | s.wram[0x11] << 8, 100) << "the loop ran";
  ASSERT_GT(s.wram[0x12] | s.wram[0x13] << 8, 100) << "the work-RAM routine ran";
  tier2_capture_flush();

  int sub_rows = 0, ram_rows = 0;
  for (const std::string& line : read_lines(journal)) {
    JsonValue v;
    ASSERT_TRUE(JsonReader::parse(line, &v)) << line;
    EXPECT_EQ(v.text("schema"), "rerireriru tier2 discovery v2");
    EXPECT_EQ(v.get("identity")->text("mapper").empty(), false);
    const JsonValue* row = v.get("row");
    ASSERT_NE(row, nullptr);
    if (row->text("site_kind") != "call_gap") continue;
    EXPECT_EQ(row->text("entry_mx"), "M0X0");
    EXPECT_EQ(row->number("emulation"), 0);
    EXPECT_NE(row->text("fallback_reason"), "<missing>");
    EXPECT_FALSE(row->text("fallback_reason").empty());
    EXPECT_EQ(row->number("observed_hits"), 1) << "written at the first sighting";
    if (row->text("target_pc24") == "0x7E2000") ram_rows++;
    else if (row->text("target_pc24").rfind("0x008", 0) == 0) sub_rows++;
    EXPECT_EQ(row->text("site_pc24").rfind("0x008", 0), 0u) << row->text("site_pc24");
  }
  EXPECT_EQ(sub_rows, 1);
  EXPECT_EQ(ram_rows, 1);
}

TEST_F(CoverageGuest, IdentityHashesTheImageWithoutItsCopierHeader) {
  uint8_t digest[32];
  sha256_compute(image_.data(), image_.size(), digest);
  char want[65];
  for (int i = 0; i < 32; i++) std::snprintf(want + i * 2, 3, "%02x", digest[i]);
  std::vector<uint8_t> plain = image_;
  std::vector<uint8_t> headered(512, 0);
  headered.insert(headered.end(), image_.begin(), image_.end());
  for (const std::vector<uint8_t>* img : {&plain, &headered}) {
    SCOPED_TRACE(img->size());
    const std::string journal = path(img == &plain ? "plain.jsonl" : "headered.jsonl");
    setenv("RERIRERIRU_TIER2_JOURNAL", journal.c_str(), 1);
    tier2_capture_configure(0, -1, -1);
    image_ = *img;
    run(2);
    tier2_capture_flush();
    tier2_capture_close();
    std::vector<std::string> lines = read_lines(journal);
    ASSERT_FALSE(lines.empty());
    JsonValue v;
    ASSERT_TRUE(JsonReader::parse(lines[0], &v)) << lines[0];
    ASSERT_NE(v.get("identity"), nullptr);
    EXPECT_EQ(v.get("identity")->text("rom_sha256"), want);
  }
  image_ = plain;
}

TEST_F(CoverageGuest, CaptureOnLeavesTheGuestByteIdentical) {
  GuestState off = run(8);
  EXPECT_FALSE(tier2_capture_enabled());
  tier2_capture_configure(0, -1, 1);
  GuestState on = run(8);
  EXPECT_TRUE(tier2_capture_enabled());
  EXPECT_TRUE(off.wram == on.wram);
  auto regs = [](const CpuState& c) {
    return std::vector<int>{c.A, c.X, c.Y, c.S, c.D, c.DB, c.PB, c.P, c.open_bus, c.flag_m, c.flag_x, c.flag_e,
                            c.flag_n, c.flag_v, c.flag_z, c.flag_c, c.flag_i, c.flag_d};
  };
  EXPECT_EQ(regs(off.cpu), regs(on.cpu));
  EXPECT_EQ(off.cpu.cycles, on.cpu.cycles);
  EXPECT_EQ(off.cpu.master_cycles, on.cpu.master_cycles);
  EXPECT_EQ(off.beam, on.beam);
}

}  // namespace
