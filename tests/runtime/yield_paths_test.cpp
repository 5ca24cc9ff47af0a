// The run loop's paths that need a yield address: yield-flag scheduler runs
// end at the flag, force the LDA/BNE flag spin and give back stable polls
// and joypad waits; a plain run nested inside one hands off at the yield
// address and the owning run consumes the yield.
#include <cstdlib>

#include "runtime_fixture.h"

namespace {

constexpr uint32_t kFlagWait = 0x008000, kStablePoll = 0x008010, kJoypadWait = 0x008020;
constexpr uint32_t kNestedOuter = 0x008030, kNestedInner = 0x008040, kNestedTarget = 0x008050;

uint32_t inner_falls_back(CpuState* cpu) { return interp_tier_dispatch(cpu, kNestedInner); }
const DispatchEntry kStubs[] = {
    {kNestedInner, {inner_falls_back, inner_falls_back, inner_falls_back, inner_falls_back}, 0},
};

class YieldPaths : public GuestFrames {
 protected:
  void SetUp() override {
    GuestFrames::SetUp();
    yield_ = load_guest_image("rt_yield");
    ASSERT_FALSE(yield_.empty()) << "guest image missing";
    ASSERT_NE(SnesInit(yield_.data(), (int)yield_.size()), nullptr);
    RtlReset(1);
    g_cpu.flag_e = 0;
    g_cpu.flag_m = g_cpu.flag_x = 0;
    g_cpu.DB = 0x7E;
    cpu_mirrors_to_p(&g_cpu);
    interp_bridge_set_lle_resume_pc(0x123456);
  }
  void TearDown() override {
    cpu_select_program(nullptr, 0, nullptr, 0);
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    GuestFrames::TearDown();
  }
  // Steps and resume sites of one yield-flag run on flag $0080 (or $0082).
  uint32_t run(uint32_t entry, uint32_t yield_pc, uint16_t flag, uint8_t want) {
    mark_ = interp_bridge_resume_total();
    steps0_ = g_interp_bridge_steps;
    return interp_bridge_run_loop(&g_cpu, entry, yield_pc, flag, want);
  }
  uint64_t steps() const { return g_interp_bridge_steps - steps0_; }
  uint64_t sites(uint8_t site, uint8_t kind) const {
    uint64_t n = 0;
    for (uint64_t i = mark_; i < interp_bridge_resume_total(); i++) {
      ResumeRecord r;
      if (interp_bridge_resume_get(i, &r) && r.site == site && r.kind == kind) n++;
    }
    return n;
  }

  std::vector<uint8_t> yield_;
  uint64_t mark_ = 0, steps0_ = 0;
};

TEST_F(YieldPaths, TheFlagEndsTheSliceAtTheYieldAddress) {
  g_ram[0x80] = 0x01;
  EXPECT_EQ(run(kFlagWait, kFlagWait, 0x0080, 0x01), 1u);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), kFlagWait);
  EXPECT_EQ(sites(kSiteYieldFlag, kResumeSet), 1u);
  EXPECT_EQ(steps(), 0u);
}

TEST_F(YieldPaths, TheFlagSpinIsForcedToByteReadsAndGivesTheSliceBack) {
  // Without the poll gate the spin runs a few passes, then the slice ends
  // and the resume address stays.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("RERIRERIRU_NO_POLLGATE", "1", 1);
        g_ram[0x80] = 0x05;
        uint32_t r = run(kFlagWait, kFlagWait, 0x0080, 0x00);
        bool ok = r == 1 && g_cpu.flag_m == 1 && g_cpu.DB == 0x00 && steps() > 16 && steps() < 40 &&
                  interp_bridge_lle_resume_pc() == 0x123456u;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // With it, the unchanging spin is a stable poll and yields at once.
  g_ram[0x80] = 0x05;  // not the wanted value: the guest spins
  EXPECT_EQ(run(kFlagWait, kFlagWait, 0x0080, 0x00), 1u);
  EXPECT_EQ(g_cpu.flag_m, 1) << "the spin reads the flag as a byte";
  EXPECT_EQ(g_cpu.DB, 0x00) << "in the program's bank";
  EXPECT_EQ(sites(kSiteStablePoll, kResumeSet), 1u);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), kFlagWait);
  EXPECT_LT(steps(), 10u);
}

TEST_F(YieldPaths, StablePollsAndJoypadWaitsYieldCooperatively) {
  g_ram[0x1000] = 0;
  EXPECT_EQ(run(kStablePoll, kFlagWait, 0x0080, 0x01), 1u);
  EXPECT_EQ(sites(kSiteStablePoll, kResumeSet), 1u);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), kStablePoll);
  EXPECT_LT(steps(), 10u);

  EXPECT_EQ(run(kJoypadWait, kFlagWait, 0x0080, 0x01), 1u);
  EXPECT_EQ(sites(kSiteJoypadWait, kResumeSet), 1u);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), kJoypadWait) << "at the branch target";
  EXPECT_LT(steps(), 10u);
}

TEST_F(YieldPaths, ANestedRunHandsOffAndTheOwnerConsumesTheYield) {
  cpu_select_program(kStubs, 1, nullptr, 0);
  g_ram[0x82] = 0;
  g_ram[0x84] = 0;
  EXPECT_EQ(run(kNestedOuter, kNestedTarget, 0x0082, 0x01), 1u);
  EXPECT_EQ(g_ram[0x82], 1) << "the nested run raised the flag";
  EXPECT_EQ(g_ram[0x84], 0) << "nothing ran past the yield address";
  EXPECT_EQ(sites(kSiteNestedHandoff, kResumeUnwindArm), 1u);
  EXPECT_EQ(sites(kSiteYieldUnwind, kResumeUnwindConsume), 1u);
  EXPECT_EQ(sites(kSiteYieldFlag, kResumeSet), 1u) << "the owner then met the flag itself";
  EXPECT_EQ(interp_bridge_lle_resume_pc(), kNestedTarget);
  EXPECT_FALSE(interp_bridge_in_lle_scheduler());
}

// The watch of the nested run's entry prints its hand-off with the yield
// address, the flag it met and the level that owns the yield.
TEST_F(YieldPaths, TheEntryWatchPrintsTheNestedHandOff) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("RERIRERIRU_IBRWATCH", "8040-8040", 1);
        cpu_select_program(kStubs, 1, nullptr, 0);
        g_ram[0x82] = 0;
        run(kNestedOuter, kNestedTarget, 0x0082, 0x01);
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "\\[ibr\\] nested yield hand-off -> \\$008050 sp=\\$[0-9A-F]{4} flag=\\$01 owner_depth=1");
}

TEST_F(YieldPaths, SwitchesTurnThePollGateOffAndTheFlagDiagnosticsOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("RERIRERIRU_NO_POLLGATE", "1", 1);
        interp_bridge_set_step_cap_for_test(5000);
        g_ram[0x1000] = 0;
        std::exit(run(kStablePoll, kFlagWait, 0x0080, 0x01) == 0 && steps() >= 5000 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        setenv("RERIRERIRU_YIELD_DIAG", "1", 1);
        g_ram[0x80] = 0x01;
        run(kFlagWait, kFlagWait, 0x0080, 0x01);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "\\[yield_diag\\] pc=\\$008000 flag=\\$01 want=\\$01 m=0 x=0 db=\\$7E");
}

}  // namespace
