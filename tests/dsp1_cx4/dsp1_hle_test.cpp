// DSP-1 without firmware: command results, primitives, the host protocol,
// latencies, the raster stream and the stop on unsupported commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/state_stream.h"
#include "snes/coproc/dsp1.h"
#include "test_support.h"

namespace {

constexpr uint64_t kMaster = 21477272;
constexpr uint64_t kRate = 7600000;

uint64_t cycles_at(uint64_t master) { return master * kRate / kMaster; }
uint64_t master_for_cycles(uint64_t n) { return (n * kMaster + kRate - 1) / kRate; }

bool run(uint8_t command, std::vector<int16_t> p, std::vector<int16_t>* out, Dsp1HleProjection* st = nullptr) {
  int16_t r[4] = {0, 0, 0, 0};
  int n = -1;
  bool ok = dsp1_hle_execute_state(st, command, p.data(), static_cast<int>(p.size()), r, 4, &n);
  if (ok && out) out->assign(r, r + n);
  return ok;
}

TEST(Dsp1HleCommands, KnownResultsPerCommand) {
  struct Case { const char* name; uint8_t cmd; std::vector<int16_t> p; std::vector<int16_t> r; };
  const Case cases[] = {
      {"mul", 0x00, {0x4000, 0x4000}, {0x2000}},
      {"mul zero", 0x00, {0, 0x1234}, {0}},
      {"mul negative", 0x00, {-0x4000, 0x4000}, {-0x2000}},
      {"mul odd of zero", 0x20, {0, 0}, {1}},
      {"mul odd", 0x20, {0x4000, 0x4000}, {0x2001}},
      {"polar right angle", 0x04, {0x4000, 0x4000}, {0x3FFF, 0}},
      {"polar zero angle", 0x04, {0, 0x2000}, {0, 0x1FFF}},
      {"square sum small", 0x08, {1, 2, 3}, {28, 0}},
      {"square sum high half", 0x08, {0x4000, 0x4000, 0x4000}, {0, 0x6000}},
      {"rotate by zero", 0x0C, {0, 0x1000, 0x2000}, {0x0FFF, 0x1FFF}},
      {"rotate quarter", 0x0C, {0x4000, 0x1000, 0x2000}, {0x1FFF, -0x0FFF}},
      {"inverse of zero", 0x10, {0, 5}, {0x7FFF, 0x002F}},
      {"inverse of half", 0x10, {0x4000, 0}, {0x7FFF, 1}},
      {"inverse of quarter", 0x10, {0x2000, 0}, {0x7FFF, 2}},
      {"inverse of -1", 0x10, {-0x8000, 2}, {-0x4000, -1}},
      {"inverse of -half", 0x10, {-0x4000, 0}, {-0x4000, 2}},
      {"inverse of 3/4", 0x10, {0x6000, 0}, {21846, 1}},
      {"radius", 0x18, {0x4000, 0x4000, 0, 0x4000}, {0x2000}},
      {"radius negative", 0x18, {0, 0, 0, 0x4000}, {-0x2000}},
      {"distance zero", 0x28, {0, 0, 0}, {0}},
      {"distance 256", 0x28, {256, 0, 0}, {255}},
      {"nothing", 0x80, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> r;
    ASSERT_TRUE(run(c.cmd, c.p, &r)) << c.name;
    EXPECT_EQ(r, c.r) << c.name;
  }
}

TEST(Dsp1HleCommands, ShapesAndArgumentChecks) {
  const uint8_t supported[] = {0x00, 0x20, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x10, 0x18, 0x28, 0x80};
  const int params[] = {2, 2, 7, 2, 3, 3, 1, 3, 2, 4, 3, 0};
  const int results[] = {1, 1, 4, 2, 3, 2, 4, 2, 2, 1, 1, 0};
  int supported_count = 0;
  for (int c = 0; c < 256; c++) {
    int p = -1, r = -1;
    bool ok = dsp1_hle_command_shape(static_cast<uint8_t>(c), &p, &r);
    for (int i = 0; i < 12; i++) {
      if (supported[i] != c) continue;
      EXPECT_TRUE(ok);
      EXPECT_EQ(p, params[i]) << c;
      EXPECT_EQ(r, results[i]) << c;
    }
    supported_count += ok;
  }
  EXPECT_EQ(supported_count, 12);
  int16_t in[7] = {1, 2, 3, 4, 5, 6, 7}, out[4];
  int n = 0;
  EXPECT_FALSE(dsp1_hle_execute(0x01, in, 2, out, 4, &n));
  EXPECT_FALSE(dsp1_hle_execute(0x00, in, 3, out, 4, &n));  // wrong parameter count
  EXPECT_FALSE(dsp1_hle_execute(0x04, in, 2, out, 1, &n));  // capacity below the result count
  EXPECT_FALSE(dsp1_hle_execute(0x02, in, 7, out, 4, &n));  // needs projection state
  EXPECT_FALSE(dsp1_hle_execute(0x06, in, 3, out, 4, &n));
  EXPECT_FALSE(dsp1_hle_execute(0x0A, in, 1, out, 4, &n));
}

TEST(Dsp1HleCommands, TrigonometryTracksTheSine) {
  EXPECT_EQ(dsp1_hle_sin(0), 0);
  EXPECT_EQ(dsp1_hle_sin(0x4000), 0x7FFF);
  EXPECT_EQ(dsp1_hle_sin(-0x4000), -0x7FFF);
  EXPECT_EQ(dsp1_hle_sin(-0x8000), 0);
  EXPECT_EQ(dsp1_hle_cos(0), 0x7FFF);
  EXPECT_EQ(dsp1_hle_cos(0x4000), 0);
  EXPECT_EQ(dsp1_hle_cos(-0x8000), -0x8000);
  int worst = 0;
  for (int a = -0x7FFF; a <= 0x7FFF; a += 37) {
    double x = a * M_PI / 32768.0;
    int es = std::abs(dsp1_hle_sin(static_cast<int16_t>(a)) - static_cast<int>(std::lround(32768 * std::sin(x))));
    int ec = std::abs(dsp1_hle_cos(static_cast<int16_t>(a)) - static_cast<int>(std::lround(32768 * std::cos(x))));
    worst = std::max(worst, std::max(es, ec));
    EXPECT_EQ(dsp1_hle_cos(static_cast<int16_t>(a)), dsp1_hle_cos(static_cast<int16_t>(-a)));
  }
  // a first-order correction over 1/256 of a turn: the second-order term stays below 10
  EXPECT_LE(worst, 10);
}

TEST(Dsp1HleCommands, InverseAndDistanceApproximateTheRealValues) {
  for (int a = -0x7FF0; a <= 0x7FF0; a += 251) {
    if (a == 0) continue;
    for (int b : {0, 3, -2}) {
      int16_t c, e;
      dsp1_hle_inverse(static_cast<int16_t>(a), static_cast<int16_t>(b), &c, &e);
      double prod = (a / 32768.0) * std::ldexp(1.0, b) * (c / 32768.0) * std::ldexp(1.0, e);
      EXPECT_NEAR(prod, 1.0, 0.002) << a << " " << b;
    }
  }
  const int16_t vecs[][3] = {{3000, 4000, 0}, {100, 200, 300}, {-5000, 7000, 1000}, {20, 0, 0}, {0, 0, 12000}};
  for (const auto& v : vecs) {
    std::vector<int16_t> r;
    ASSERT_TRUE(run(0x28, {v[0], v[1], v[2]}, &r));
    double real = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    // odd table rows step down by one interval, so the result may read up to 3% short
    EXPECT_NEAR(r[0], real, real * 0.03 + 1) << v[0] << "," << v[1] << "," << v[2];
  }
}

TEST(Dsp1HleCommands, ProjectionRangeAndConsistency) {
  Dsp1HleProjection st;
  dsp1_hle_state_reset(&st);
  std::vector<int16_t> r;
  EXPECT_FALSE(run(0x06, {1, 2, 3}, &r, &st));
  EXPECT_FALSE(run(0x0A, {5}, &r, &st));
  EXPECT_FALSE(run(0x02, {0x0800, 0, 0x100, 0, 0x100, 0x0040, 0x3801}, &r, &st));
  EXPECT_EQ(st.ready, 0);
  EXPECT_FALSE(run(0x02, {0x0800, 0, 0x100, 0, 0x100, 0x0040, -0x3801}, &r, &st));
  ASSERT_TRUE(run(0x02, {0x0800, 0, 0x100, 0, 0x100, 0x0040, 0x3800}, &r, &st));
  EXPECT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(st.ready, 1);
  // The reference point of the set-up projects onto the screen centre.
  ASSERT_TRUE(run(0x06, {st.s[7], st.s[8], st.s[9]}, &r, &st));
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 0);
  // A failed set-up leaves the projection not ready.
  EXPECT_FALSE(run(0x02, {0, 0, 0, 0, 0, 0, 0x7000}, &r, &st));
  EXPECT_FALSE(run(0x0A, {5}, &r, &st));
}

TEST(Dsp1HleCommands, ProjectionIsSymmetricAcrossTheViewAxis) {
  // Looking straight along Y (azimuth 0): points mirrored in X project mirrored.
  Dsp1HleProjection st;
  dsp1_hle_state_reset(&st);
  std::vector<int16_t> r, left, right;
  ASSERT_TRUE(run(0x02, {0, 0, 0x200, 0x100, 0x200, 0, 0x1000}, &r, &st));
  ASSERT_TRUE(run(0x06, {int16_t(st.s[7] + 0x40), int16_t(st.s[8] + 0x400), st.s[9]}, &right, &st));
  ASSERT_TRUE(run(0x06, {int16_t(st.s[7] - 0x40), int16_t(st.s[8] + 0x400), st.s[9]}, &left, &st));
  EXPECT_NEAR(left[0], -right[0], 2);  // arithmetic shifts round negative values down
  EXPECT_NEAR(left[1], right[1], 2);
  EXPECT_NE(right[0], 0);
}

// A firmware-free chip with a master clock driven the way the cartridge does:
// every access is preceded by a catch-up to the current time.
struct HleChip : testing::Test {
  TempDir cwd;
  Dsp1* d = nullptr;
  uint64_t now = 1000;
  void SetUp() override {
    ScopedCwdEnv scope(cwd.path, "RERIRERIRU_DSP1_ROM", nullptr);
    d = dsp1_create();
    testing::internal::CaptureStderr();
    dsp1_load_firmware(d, nullptr);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(dsp1_hle_active(d));
    dsp1_sync(d, now);
  }
  void TearDown() override { dsp1_destroy(d); }
  void advance(uint64_t master) {
    now += master;
    dsp1_sync(d, now);
  }
  bool rqm() { return dsp1_read(d, 1) & 0x80; }
  // Waits (in master time) until RQM rises, up to a bound.
  void wait_ready() {
    for (int i = 0; i < 4000 && !rqm(); i++) advance(16);
  }
  void write(uint8_t v) {
    advance(16);
    dsp1_write(d, 0, v);
  }
  void write_word(uint16_t w) {
    write(w & 0xFF);
    write(w >> 8);
  }
  void command(uint8_t cmd, const std::vector<uint16_t>& p) {
    wait_ready();
    write(cmd);
    for (uint16_t w : p) {
      wait_ready();
      write_word(w);
    }
  }
  std::vector<int16_t> results(int n) {
    std::vector<int16_t> r;
    for (int i = 0; i < n; i++) {
      wait_ready();
      uint8_t lo = dsp1_read(d, 0);
      uint8_t hi = dsp1_read(d, 0);
      r.push_back(static_cast<int16_t>(lo | hi << 8));
    }
    return r;
  }
  // DSP cycles from the last parameter until RQM rises.
  uint64_t latency_after(uint8_t cmd, const std::vector<uint16_t>& p) {
    std::vector<uint16_t> head(p.begin(), p.end() - 1);
    command(cmd, head);
    wait_ready();
    write(p.back() & 0xFF);
    advance(16);
    dsp1_write(d, 0, p.back() >> 8);
    uint64_t start = cycles_at(now);
    EXPECT_FALSE(rqm());
    // Step one master cycle at a time: RQM must rise exactly at the latency.
    uint64_t m = now;
    while (!rqm() && m < now + 4000) {
      m++;
      dsp1_sync(d, m);
    }
    now = m;
    return cycles_at(m) - start;
  }
};

TEST_F(HleChip, ProtocolDeliversResults) {
  command(0x00, {0x4000, 0x2000});
  EXPECT_EQ(results(1), std::vector<int16_t>{0x1000});
  command(0x10, {0x4000, 0});
  EXPECT_EQ(results(2), (std::vector<int16_t>{0x7FFF, 1}));
  command(0x80, {});
  wait_ready();
  EXPECT_EQ(dsp1_read(d, 1) & 0x04, 0x04);  // back to 8-bit transfers, idle
  EXPECT_EQ(dsp1_command_count(d, 0x00), 1u);
  EXPECT_EQ(dsp1_command_count(d, 0x80), 1u);
  EXPECT_FALSE(dsp1_hle_failed(d));
}

TEST_F(HleChip, StatusShowsTransferWidthAndHalfWord) {
  wait_ready();
  write(0x00);
  EXPECT_EQ(dsp1_read(d, 1) & 0x14, 0x00);  // 16-bit, no byte done
  wait_ready();
  write(0x34);
  EXPECT_EQ(dsp1_read(d, 1) & 0x10, 0x10);  // DRS after the low byte
  write(0x12);
  EXPECT_EQ(dsp1_read(d, 1) & 0x10, 0x00);
}

TEST_F(HleChip, LatencyTable) {
  struct Case { const char* name; uint8_t cmd; std::vector<uint16_t> p; uint64_t busy; };
  const std::vector<Case> cases = {
      {"0x00", 0x00, {1, 2}, 4}, {"0x20", 0x20, {1, 2}, 4}, {"0x04", 0x04, {1, 2}, 4},
      {"0x0C", 0x0C, {1, 2, 3}, 4}, {"0x08", 0x08, {1, 2, 3}, 6}, {"0x18", 0x18, {1, 2, 3, 4}, 6},
      {"0x10", 0x10, {0x3000, 0}, 40}, {"0x28", 0x28, {256, 0, 0}, 65},
      {"0x02 0x0880", 0x02, {0x0880, 0, 0x100, 0, 0x100, 0x40, 0x1000}, 529},
      {"0x02 0x0800", 0x02, {0x0800, 0, 0x100, 0, 0x100, 0x40, 0x1000}, 483},
      {"0x02 0x0EE0 0x8000", 0x02, {0x0EE0, 0, 0x100, 0, 0x100, 0x8000, 0x1000}, 505},
      {"0x02 0x0EE0 0x00C0", 0x02, {0x0EE0, 0, 0x100, 0, 0x100, 0x00C0, 0x1000}, 517},
      {"0x02 0x0EE0 other", 0x02, {0x0EE0, 0, 0x100, 0, 0x100, 0x0040, 0x1000}, 521},
      {"0x02 other", 0x02, {0x0123, 0, 0x100, 0, 0x100, 0x0040, 0x1000}, 503},
      {"0x0A", 0x0A, {0x10}, 130},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(latency_after(c.cmd, c.p), c.busy) << c.name;
    results(static_cast<int>(c.cmd == 0x02 ? 4 : c.cmd == 0x0A ? 4 : c.cmd == 0x10 || c.cmd == 0x04 ||
                                                                          c.cmd == 0x0C || c.cmd == 0x08
                                                                      ? 2
                                                                      : 1));
    if (c.cmd == 0x0A) {
      write(0x80);  // a write during the stream ends it after the current set
      results(4);
    }
    ASSERT_FALSE(dsp1_hle_failed(d)) << c.name;
  }
}

TEST_F(HleChip, ProjectionLatencyDependsOnTheLastSetUp) {
  struct Case { uint16_t sp0, sp5, p0, p1; uint64_t busy; };
  const Case cases[] = {
      {0x0800, 0x1234, 0x0100, 0x0B0F, 336}, {0x0800, 0x00C0, 0x0100, 0x0B10, 334},
      {0x0EE0, 0x00C0, 0x0430, 0, 327},      {0x0EE0, 0x8000, 0x0100, 0, 339},
      {0x0EE0, 0x0040, 0x0000, 0, 334},      {0x0EE0, 0x00C0, 0x0E60, 0x0080, 351},
      {0x0EE0, 0x00C0, 0x0E60, 0x0040, 353}, {0x0EE0, 0x8000, 0x0E60, 0, 353},
      {0x0EE0, 0x0040, 0x0E60, 0, 356},      {0x0EE0, 0x00C0, 0x0EE0, 0x0BD0, 346},
      {0x0EE0, 0x00C0, 0x0EE0, 0x0A50, 342}, {0x0EE0, 0x00C0, 0x0EE0, 0x0001, 344},
      {0x0EE0, 0x8000, 0x0EE0, 0x0001, 321}, {0x0EE0, 0x0040, 0x0EE0, 0x0BD0, 298},
      {0x0EE0, 0x0040, 0x0EE0, 0x0001, 338}, {0x0EE0, 0x0040, 0x0500, 0x0001, 338},
      {0x0123, 0x00C0, 0x0EE0, 0x0BD0, 338},
  };
  for (const Case& c : cases) {
    command(0x02, {c.sp0, 0, 0x100, 0, 0x100, c.sp5, 0x1000});
    results(4);
    EXPECT_EQ(latency_after(0x06, {c.p0, c.p1, 0x50}), c.busy)
        << std::hex << c.sp0 << " " << c.sp5 << " " << c.p0 << " " << c.p1;
    results(3);
  }
}

TEST_F(HleChip, PollingAtAStandingClockCountsSixCyclesPerDataAccess) {
  command(0x02, {0x0800, 0, 0x100, 0, 0x100, 0x40, 0x1000});
  // the last parameter was written: now poll without moving the clock
  for (int i = 0; i < 80; i++) {
    EXPECT_EQ(dsp1_read(d, 0), 0) << i;
    EXPECT_EQ(dsp1_read(d, 1) & 0x80, 0);  // status reads do not count
  }
  std::vector<int16_t> expect;
  Dsp1HleProjection st;
  dsp1_hle_state_reset(&st);
  ASSERT_TRUE(run(0x02, {0x0800, 0, 0x100, 0, 0x100, 0x40, 0x1000}, &expect, &st));
  EXPECT_EQ(dsp1_read(d, 0), static_cast<uint8_t>(expect[0]));  // the 81st
}

TEST_F(HleChip, BusyTimeRunsWithMasterTime) {
  command(0x02, {0x0800, 0, 0x100, 0, 0x100, 0x40, 0x1000});
  uint64_t start = cycles_at(now);
  dsp1_sync(d, master_for_cycles(start + 482));
  EXPECT_FALSE(rqm());
  dsp1_sync(d, master_for_cycles(start + 483));
  EXPECT_TRUE(rqm());
}

TEST_F(HleChip, RasterCommandStreamsUntilTheHostWrites) {
  command(0x02, {0x0800, 0, 0x200, 0, 0x200, 0x40, 0x3000});
  results(4);
  Dsp1HleProjection st = d->hle.proj;
  command(0x0A, {0x0100});
  std::vector<int16_t> line0 = results(4), line1 = results(4), want0, want1;
  ASSERT_TRUE(run(0x0A, {0x0100}, &want0, &st));
  ASSERT_TRUE(run(0x0A, {0x0101}, &want1, &st));
  EXPECT_EQ(line0, want0);
  EXPECT_EQ(line1, want1);
  EXPECT_NE(line0, line1);
  // A write in the result phase consumes a byte and ends the stream after this set.
  write(0x00);
  results(1);
  std::vector<int16_t> rest;
  for (int i = 0; i < 3; i++) {
    wait_ready();
    rest.push_back(static_cast<int16_t>(dsp1_read(d, 0) | dsp1_read(d, 0) << 8));
  }
  (void)rest;
  wait_ready();
  EXPECT_EQ(dsp1_read(d, 1) & 0x04, 0x04);  // idle again, 8-bit
  command(0x00, {0x4000, 0x4000});
  EXPECT_EQ(results(1), std::vector<int16_t>{0x2000});
}

TEST_F(HleChip, UnsupportedCommandStopsWithZerosAndRqmSet) {
  command(0x00, {1, 2});
  results(1);
  wait_ready();
  testing::internal::CaptureStderr();
  write(0x1F);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(dsp1_hle_failed(d));
  EXPECT_EQ(dsp1_hle_failed_command(d), 0x1Fu);
  EXPECT_NE(err.find("[dsp1-host] master="), std::string::npos);
  EXPECT_NE(err.find("W=1f"), std::string::npos);
  EXPECT_NE(err.find("HLE stopped on unsupported or invalid command 1f"), std::string::npos);
  EXPECT_NE(err.find("dsp1b.rom"), std::string::npos);  // names the missing file
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(dsp1_read(d, 0), 0);
    EXPECT_TRUE(rqm());
  }
  write(0x00);  // ignored while stopped
  EXPECT_TRUE(dsp1_hle_failed(d));
  dsp1_reset(d);
  EXPECT_FALSE(dsp1_hle_failed(d));
  command(0x20, {0, 0});
  EXPECT_EQ(results(1), std::vector<int16_t>{1});
}

TEST_F(HleChip, OutOfRangeInputsStopTheChip) {
  struct Case { uint8_t cmd; std::vector<uint16_t> p; };
  const Case cases[] = {
      {0x06, {1, 2, 3}}, {0x0A, {1}}, {0x02, {0, 0, 0, 0, 0, 0, 0x3801}},
  };
  for (const Case& c : cases) {
    dsp1_reset(d);
    testing::internal::CaptureStderr();
    command(c.cmd, c.p);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dsp1_hle_failed(d)) << int(c.cmd);
    EXPECT_EQ(dsp1_hle_failed_command(d), c.cmd);
  }
}

TEST_F(HleChip, SaveStateRoundTripMidCommand) {
  command(0x02, {0x0800, 0, 0x100, 0, 0x100, 0x40, 0x1000});
  results(4);
  command(0x06, {0x10, 0x20});  // one parameter still to come
  std::vector<uint8_t> buf(kDsp1StateBytes);
  StateStream out = state_stream_memory_save(buf.data(), buf.size());
  dsp1_saveload(d, &out);
  ASSERT_EQ(out.cursor, kDsp1StateBytes);
  std::vector<int16_t> a = (wait_ready(), write_word(0x30), results(3));
  dsp1_reset(d);
  StateStream in = state_stream_memory_load(buf.data(), buf.size());
  dsp1_saveload(d, &in);
  ASSERT_FALSE(in.fail);
  std::vector<int16_t> b = (wait_ready(), write_word(0x30), results(3));
  EXPECT_EQ(a, b);
}

}  // namespace
