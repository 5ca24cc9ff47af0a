// Process-wide statistics: totals, per-page counters, PC sampling and the
// opcode histogram with their switches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/test_dir.h"
#include "tests/interp816/flat_bus.h"

namespace {

struct Interp816Stats : testing::Test {
  void SetUp() override { clean(); }
  void TearDown() override { clean(); }
  void clean() {
    unsetenv("RERIRERIRU_PHASE_MS");
    unsetenv("RERIRERIRU_INTERP_OPCODE_HIST");
    interp816_stats_set_clock(nullptr);
    interp816_stats_reset();
  }
  // The switches as they were before the test, put back afterwards.
  testdir::ScopedEnv phase_{"RERIRERIRU_PHASE_MS", nullptr};
  testdir::ScopedEnv hist_{"RERIRERIRU_INTERP_OPCODE_HIST", nullptr};
};

uint64_t s_fake_now = 0;
uint64_t fake_clock_step10() { return s_fake_now += 10; }
uint64_t no_counter() { return 0; }

// A CPU on a bus filled with NOPs from $00:8000.
struct NopCpu {
  FlatBus bus;
  CpuPtr c;
  NopCpu() {
    for (uint32_t a = 0x8000; a < 0x10000; a++) bus.mem[a] = 0xEA;
    c = make_cpu(bus);
    set_native(c.get(), 0x30);
  }
};

}  // namespace

TEST_F(Interp816Stats, TotalsAndPageCounters) {
  FlatBus bus;
  CpuPtr c = make_cpu(bus);
  set_native(c.get(), 0x30);
  bus.poke(0x7E12FE, {0xEA, 0xAD, 0x00, 0x20});  // NOP (page $7E12), LDA abs (page $7E12)
  bus.poke(0x7E1302, {0xEA});                    // page $7E13
  c->pb = 0x7E;
  c->pc = 0x12FE;
  interp816_runOpcode(c.get());
  interp816_runOpcode(c.get());
  interp816_runOpcode(c.get());
  c->nmi_pending = 1;  // interrupt steps are not counted
  interp816_runOpcode(c.get());
  c->stopped = 1;  // nor idle ones
  interp816_runOpcode(c.get());
  EXPECT_EQ(interp816_insns_total(), 3u);
  EXPECT_EQ(interp816_cycles_total(), 2u + 4u + 2u);
  EXPECT_EQ(interp816_page_insns(0x7E12), 2u);
  EXPECT_EQ(interp816_page_cycles(0x7E12), 6u);
  EXPECT_EQ(interp816_page_insns(0x7E13), 1u);
  EXPECT_EQ(interp816_page_cycles(0x7E13), 2u);
  EXPECT_EQ(interp816_page_cycles(0x10000), 0u);
  EXPECT_EQ(interp816_page_insns(0xFFFFFFFFu), 0u);
  EXPECT_EQ(interp816_page_count(), 65536u);
}

TEST_F(Interp816Stats, PcSamplingOneStepInEightEvenWhenStopped) {
  setenv("RERIRERIRU_PHASE_MS", "", 1);
  FlatBus bus;
  CpuPtr c = make_cpu(bus);
  set_native(c.get(), 0x30);
  c->pb = 0x12;
  c->pc = 0x3456;
  c->stopped = 1;
  for (int i = 0; i < 17; i++) interp816_runOpcode(c.get());
  testing::internal::CaptureStderr();
  interp816_perf_dump();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[phase] top interp PCs (sampled 2):\n  $123456  2 (100.0%)\n");
  testing::internal::CaptureStderr();
  interp816_perf_dump();  // the dump cleared the samples
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[phase] top interp PCs (sampled 0):\n");
}

TEST_F(Interp816Stats, SampledPcsSharingABucketShowTheLastOne) {
  setenv("RERIRERIRU_PHASE_MS", "1", 1);
  auto bucket = [](uint32_t pc) { return (uint32_t)(pc * 0x9E3779B1u) >> 20; };
  const uint32_t first = 0x008000;
  uint32_t second = first + 1;
  while (bucket(second) != bucket(first)) second++;
  ASSERT_LE(second, 0xFFFFFFu);
  FlatBus bus;
  CpuPtr c = make_cpu(bus);
  c->stopped = 1;
  for (uint32_t pc : {first, second, 0x00ABCDu}) {
    c->pb = (uint8_t)(pc >> 16);
    c->pc = (uint16_t)pc;
    for (int i = 0; i < 8; i++) interp816_runOpcode(c.get());
  }
  testing::internal::CaptureStderr();
  interp816_perf_dump();
  char want[256];
  std::snprintf(want, sizeof want,
                "[phase] top interp PCs (sampled 3):\n  $%06X  2 (66.7%%)\n  $00ABCD  1 (33.3%%)\n", second);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), want);
}

TEST_F(Interp816Stats, SamplingOffWithoutTheSwitch) {
  NopCpu n;
  for (int i = 0; i < 64; i++) interp816_runOpcode(n.c.get());
  testing::internal::CaptureStderr();
  interp816_perf_dump();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[phase] top interp PCs (sampled 0):\n");
}

TEST_F(Interp816Stats, OpcodeHistogramSwitchValues) {
  struct Row {
    const char* value;  // null: unset
    bool on;
  };
  for (Row r : {Row{nullptr, false}, Row{"", false}, Row{"0", false}, Row{"0yes", false}, Row{"1", true},
                Row{"on", true}}) {
    SCOPED_TRACE(r.value ? r.value : "(unset)");
    SetUp();
    if (r.value) setenv("RERIRERIRU_INTERP_OPCODE_HIST", r.value, 1);
    interp816_stats_set_clock(&fake_clock_step10);
    NopCpu n;
    for (int i = 0; i < 129; i++) interp816_runOpcode(n.c.get());
    testing::internal::CaptureStderr();
    interp816_opcode_hist_dump();
    std::string out = testing::internal::GetCapturedStderr();
    // The first instruction and every 64th after it are timed.
    EXPECT_EQ(out, r.on ? "[opcode_hist] samples=3 totalhost_ns=30\n  op=EA cnt=3 tot_ns=30 avg=10 (100.0%)\n"
                        : "[opcode_hist] samples=0 totalhost_ns=0\n");
  }
}

TEST_F(Interp816Stats, OpcodeHistogramOrdersByTimeAndClears) {
  setenv("RERIRERIRU_INTERP_OPCODE_HIST", "1", 1);
  interp816_stats_set_clock(&fake_clock_step10);
  NopCpu n;
  // Timed steps: 0 (NOP), 64 (INX), 128 (INX).
  n.bus.mem[0x8000 + 64] = 0xE8;
  n.bus.mem[0x8000 + 128] = 0xE8;
  for (int i = 0; i < 129; i++) interp816_runOpcode(n.c.get());
  testing::internal::CaptureStderr();
  interp816_opcode_hist_dump();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[opcode_hist] samples=3 totalhost_ns=30\n"
            "  op=E8 cnt=2 tot_ns=20 avg=10 (66.7%)\n"
            "  op=EA cnt=1 tot_ns=10 avg=10 (33.3%)\n");
  testing::internal::CaptureStderr();
  interp816_opcode_hist_dump();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[opcode_hist] samples=0 totalhost_ns=0\n");
}

TEST_F(Interp816Stats, HistogramWithoutHighResolutionCounter) {
  setenv("RERIRERIRU_INTERP_OPCODE_HIST", "1", 1);
  interp816_stats_set_clock(&no_counter);
  EXPECT_EQ(rerireriru_host_now_ns(), 0u);
  NopCpu n;
  for (int i = 0; i < 65; i++) interp816_runOpcode(n.c.get());
  testing::internal::CaptureStderr();
  interp816_opcode_hist_dump();
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.rfind("[opcode_hist] samples=2 totalhost_ns=0\n", 0), 0u) << out;
  for (size_t at = out.find('('); at != std::string::npos; at = out.find('(', at + 1))
    EXPECT_EQ(out.compare(at, 6, "(0.0%)"), 0) << out;
}

TEST_F(Interp816Stats, HostClockAdvances) {
  uint64_t a = rerireriru_host_now_ns();
  uint64_t b = rerireriru_host_now_ns();
  EXPECT_GT(a, 0u);
  EXPECT_GE(b, a);
}
