// The coverage gate itself, over made-up runs: each way a window's runs
// can fall short of its blocks is reported, and nothing else is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coverage_gate.h"

namespace {

// Two variant entries of one window: $0D:9000 with three blocks, the
// last a quiet one, and $0D:9100, whose body carries $0D:9004 too.
std::vector<GateCopy> window_copies() {
  return {
      {1, "fn_0D_9000_M1X1", 0x0D9000, 3, true},
      {2, "fn_0D_9000_M1X1", 0x0D9004, 3, true},
      {3, "fn_0D_9000_M1X1", 0x0D9008, 3, false},
      {4, "fn_0D_9100_M1X1", 0x0D9100, 3, true},
      {5, "fn_0D_9100_M1X1", 0x0D9004, 2, true},  // the carried copy, in other widths
  };
}

// Every copy run, every yield point stopped at.
GateRuns full_runs() {
  GateRuns r;
  r.reached = {1, 2, 3, 4, 5};
  r.stopped = {1, 2, 4, 5};
  r.in_slice = r.reached;
  return r;
}

TEST(CoverageGate, FullRunsAreClean) {
  const GateReport rep = coverage_gate("w", window_copies(), full_runs(), {});
  EXPECT_TRUE(rep.clean());
  EXPECT_NE(rep.figures.find("w: 5 body copies, 5 run, 0 unreachable (listed), 0 never run; 4 yield points, 4 "
                             "stopped, 0 unable to fire (listed), 0 never stopped"),
            std::string::npos)
      << rep.figures;
  EXPECT_NE(rep.figures.find("  fn_0D_9100_M1X1: 2 body copies, 2 run"), std::string::npos) << rep.figures;
}

TEST(CoverageGate, ACopyNoRunReachesIsReported) {
  GateRuns r = full_runs();
  // The carried copy only: the block itself runs in its own body.
  r.reached.erase(5);
  r.stopped.erase(5);
  const GateReport rep = coverage_gate("w", window_copies(), r, {});
  EXPECT_EQ(rep.never_run, std::vector<std::string>{"fn_0D_9100_M1X1 $0D9004 m1x0"});
  EXPECT_TRUE(rep.never_stopped.empty());
  EXPECT_FALSE(rep.clean());
}

TEST(CoverageGate, AReachedBlockListedUnreachableIsReported) {
  const std::vector<GateReason> reasons = {
      {"fn_0D_9000_M1X1", 0x0D9008, kGateUnreachable, "the branch before it is always taken"}};
  const GateReport rep = coverage_gate("w", window_copies(), full_runs(), reasons);
  EXPECT_EQ(rep.reached_unreachable, std::vector<std::string>{"fn_0D_9000_M1X1 $0D9008"});
  EXPECT_FALSE(rep.clean());
  // Not reached, the same listing is clean, and its reason is printed.
  GateRuns r = full_runs();
  r.reached.erase(3);
  const GateReport ok = coverage_gate("w", window_copies(), r, reasons);
  EXPECT_TRUE(ok.clean());
  EXPECT_NE(ok.figures.find("fn_0D_9000_M1X1 $0D9008 unreachable: the branch before it is always taken"),
            std::string::npos)
      << ok.figures;
}

TEST(CoverageGate, AYieldPointNeverStoppedAtIsReported) {
  GateRuns r = full_runs();
  r.stopped.erase(2);
  r.in_slice.erase(4);
  r.stopped.erase(4);
  const GateReport rep = coverage_gate("w", window_copies(), r, {});
  EXPECT_EQ(rep.never_stopped,
            (std::vector<std::string>{"fn_0D_9000_M1X1 $0D9004", "fn_0D_9100_M1X1 $0D9100 (reached outside a slice only)"}));
  EXPECT_TRUE(rep.never_run.empty());
  // A quiet block is no yield point: $9008 never stopped is no gap.
  EXPECT_FALSE(rep.clean());
}

TEST(CoverageGate, ReasonsThatNoLongerHoldAreReported) {
  const std::vector<GateReason> reasons = {
      {"fn_0D_9100_M1X1", 0x0D9100, kGateNoYield, "behind a scheduler-sensitive call"},  // but a sweep stopped there
      {nullptr, 0x0D9050, kGateUnreachable, "no such block"},
      {"fn_0D_9000_M1X1", 0x0D9000, kGateOpen, "not reached yet"},  // covered now
  };
  const GateReport rep = coverage_gate("w", window_copies(), full_runs(), reasons);
  EXPECT_EQ(rep.stopped_no_yield, std::vector<std::string>{"fn_0D_9100_M1X1 $0D9100"});
  EXPECT_EQ(rep.stale_reasons, (std::vector<std::string>{"(any entry) $0D9050", "fn_0D_9000_M1X1 $0D9000"}));
  EXPECT_FALSE(rep.clean());
}

TEST(CoverageGate, AnOpenGapHoldsWhileTheCopyIsOne) {
  GateRuns r = full_runs();
  r.reached.erase(5);
  r.stopped.erase(5);
  const GateReport rep =
      coverage_gate("w", window_copies(), r, {{"fn_0D_9100_M1X1", 0x0D9004, kGateOpen, "not reached yet"}});
  EXPECT_TRUE(rep.clean());
  EXPECT_NE(rep.figures.find("1 open gaps (listed)"), std::string::npos) << rep.figures;
}

}  // namespace
