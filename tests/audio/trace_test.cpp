#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "snes/audio/audio_trace.h"
#include "tests/audio/audio_fixture.h"
#include "tests/common/test_dir.h"

namespace {

AudioTraceStats stats() {
  AudioTraceStats s;
  audio_trace_get_stats(&s);
  return s;
}

TEST(AudioTrace, PollingLoopLogsOneReadUntilTheCpuWritesAgain) {
  ApuHolder h;
  Apu* apu = h.apu;
  apu->iplVisible = false;
  poke(apu, 0x200, {0xE4, 0xF4, 0x2F, 0xFC});  // MOV A,$F4 / BRA back
  apu->spc->pc = 0x200;
  apu_writePortNow(apu, 0, 0x37);
  AudioTraceStats before = stats();
  runUntil(apu, [&] { return stats().spcPortReads - before.spcPortReads >= 1000; });
  AudioTraceStats mid = stats();
  EXPECT_EQ(mid.spcPortReadsLogged - before.spcPortReadsLogged, 1u);
  apu_writePortNow(apu, 0, 0x37);  // same value, but the SPC700 has not seen this write yet
  runUntil(apu, [&] { return stats().spcPortReads - mid.spcPortReads >= 10; });
  EXPECT_EQ(stats().spcPortReadsLogged - mid.spcPortReadsLogged, 1u);

  uint64_t oldest, total;
  std::vector<AudioPortEvent> ev(4);
  uint32_t n = audio_trace_copy_port_events(0, 0, ev.data(), &oldest, &total);
  EXPECT_EQ(n, 0u);
  n = audio_trace_copy_port_events(total - 2, 4, ev.data(), &oldest, &total);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(ev[0].kind, kAudioEvCpuPortApply);
  EXPECT_EQ(ev[1].kind, kAudioEvSpcPortRead);
  EXPECT_EQ(ev[1].value, 0x37);
}

TEST(AudioTrace, OverwriteOfAnUnreadValueIsCounted) {
  uint64_t base = stats().portOverwrites[2];
  audio_trace_on_spc_port_read(2, 0);      // nothing pending
  audio_trace_on_cpu_port_apply(2, 0x10);  // pending
  audio_trace_on_cpu_port_apply(2, 0x00);  // overwrites it, and a zero is not pending
  EXPECT_EQ(stats().portOverwrites[2], base + 1);
  audio_trace_on_cpu_port_apply(2, 0x11);
  EXPECT_EQ(stats().portOverwrites[2], base + 1);
  audio_trace_on_spc_port_read(2, 0x11);
  audio_trace_on_cpu_port_apply(2, 0x12);
  EXPECT_EQ(stats().portOverwrites[2], base + 1);
}

TEST(AudioTrace, SpcWritesAndCpuReadsAreLoggedOnChange) {
  uint64_t before = stats().cpuPortReadsLogged;
  audio_trace_on_spc_port_write(3, 0x21);
  audio_trace_on_cpu_port_read(3, 0x21);
  audio_trace_on_cpu_port_read(3, 0x21);
  audio_trace_on_cpu_port_read(3, 0x21);
  EXPECT_EQ(stats().cpuPortReadsLogged, before + 1);
  audio_trace_on_cpu_port_read(3, 0x22);
  EXPECT_EQ(stats().cpuPortReadsLogged, before + 2);
}

TEST(AudioTrace, WavDumpWritesWhatTheHistoryHolds) {
  uint64_t clock;
  audio_trace_sample_clocks(&clock, nullptr);
  for (int i = 0; i < 40; i++) audio_trace_on_sample(static_cast<int16_t>(i), static_cast<int16_t>(-i), false, 1);
  testdir::TempDir dir;
  std::string path = dir / "trace.wav";
  uint64_t first = 0, count = 0;
  ASSERT_EQ(audio_trace_dump_wav(path.c_str(), static_cast<int64_t>(clock), 100, &first, &count), 0);
  EXPECT_EQ(first, clock);
  EXPECT_EQ(count, 40u);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes(44 + 160 + 1);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ASSERT_EQ(got, 44u + 160u);
  auto le32 = [&](int at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
  EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
  EXPECT_EQ(le32(4), 160 + 36);
  EXPECT_EQ(0, std::memcmp(bytes.data() + 8, "WAVEfmt ", 8));
  EXPECT_EQ(le32(24), 32040);
  EXPECT_EQ(le32(28), 128160);
  EXPECT_EQ(le32(40), 160);
  EXPECT_EQ(static_cast<int16_t>(bytes[44 + 4 * 5] | bytes[45 + 4 * 5] << 8), 5);
  EXPECT_EQ(static_cast<int16_t>(bytes[46 + 4 * 5] | bytes[47 + 4 * 5] << 8), -5);

  EXPECT_EQ(audio_trace_dump_wav("", 0, 10, &first, &count), -1);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(audio_trace_dump_wav("/nonexistent-dir/x.wav", 0, 10, &first, &count), -1);
}

// Samples are recorded in line and counted in bulk: every figure, event
// stamp and history frame must be the one sample-by-sample recording gives,
// across drops, other events, a producer change and more samples than one
// bulk run holds.
TEST(AudioTrace, SamplesCountedInBulkMatchOneByOne) {
  audio_trace_on_spc_port_write(2, 0xA5);  // so the write below is a change, logged
  const AudioTraceStats before = stats();
  uint64_t clock0 = 0;
  audio_trace_sample_clocks(&clock0, nullptr);
  uint32_t fillMax = 0, lastFill = 0;
  uint64_t kept = 0, dropped = 0, dropRuns = 0, cpu = 0, regStamp = 0, portStamp = 0;
  bool lastDropped = false;
  audio_trace_set_producer(1);
  const int kSamples = 2600;
  for (int i = 0; i < kSamples; i++) {
    // Fills well above anything before, rising and falling.
    const uint32_t fill = 5000000u + static_cast<uint32_t>((i * 37) % 1500);
    const bool drop = i % 700 >= 690;  // runs of ten drops
    if (i == 1500) audio_trace_set_producer(0);
    audio_trace_on_sample(static_cast<int16_t>(i), static_cast<int16_t>(-i), drop, fill);
    if (drop) {
      dropped++;
      if (!lastDropped) dropRuns++;
    } else {
      kept++;
      if (fill > fillMax) fillMax = fill;
    }
    cpu += i < 1500;
    lastFill = fill;
    lastDropped = drop;
    if (i == 1234) {
      audio_trace_on_reg_write(0x4C, 0x01);
      regStamp = clock0 + i + 1;
    }
    if (i == 2000) {
      audio_trace_on_spc_port_write(2, 0x5A);
      portStamp = clock0 + i + 1;
    }
  }
  const AudioTraceStats after = stats();
  EXPECT_EQ(after.sampleClock, clock0 + kSamples);
  EXPECT_EQ(after.producedCpu - before.producedCpu, cpu);
  EXPECT_EQ(after.dropped - before.dropped, dropped);
  EXPECT_EQ(after.dropRuns - before.dropRuns, dropRuns);
  EXPECT_EQ(after.konWrites - before.konWrites, 1u);
  EXPECT_EQ(after.hiWater, fillMax);
  EXPECT_EQ(after.lastFill, lastFill);
  EXPECT_EQ(kept + dropped, static_cast<uint64_t>(kSamples));

  AudioTraceEvent ev[16];
  uint64_t oldest = 0;
  const uint32_t n = audio_trace_copy_events(before.eventsWritten, 16, ev, &oldest);  // this test's own
  bool sawReg = false;
  for (uint32_t i = 0; i < n; i++)
    if (ev[i].kind == kAudioEvRegWrite) {
      sawReg = true;
      EXPECT_EQ(ev[i].sampleClock, regStamp);
    }
  EXPECT_TRUE(sawReg);
  uint64_t total = 0;
  AudioPortEvent port[1];
  audio_trace_copy_port_events(UINT64_MAX, 0, nullptr, nullptr, &total);
  ASSERT_EQ(audio_trace_copy_port_events(total - 1, 1, port, nullptr, nullptr), 1u);
  EXPECT_EQ(port[0].sampleClock, portStamp);

  testdir::TempDir dir;
  const std::string path = dir / "bulk.wav";
  uint64_t first = 0, count = 0;
  ASSERT_EQ(audio_trace_dump_wav(path.c_str(), static_cast<int64_t>(clock0), kSamples, &first, &count), 0);
  ASSERT_EQ(count, static_cast<uint64_t>(kSamples));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes(44 + 4 * kSamples);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ASSERT_EQ(got, bytes.size());
  for (int i = 0; i < kSamples; i++) {
    const int16_t l = static_cast<int16_t>(bytes[44 + 4 * i] | bytes[45 + 4 * i] << 8);
    const int16_t r = static_cast<int16_t>(bytes[46 + 4 * i] | bytes[47 + 4 * i] << 8);
    ASSERT_EQ(l, static_cast<int16_t>(i)) << i;
    ASSERT_EQ(r, static_cast<int16_t>(-i)) << i;
  }
}

// A register write is one event stamped with the sample clock and producer;
// it counts as a key-on only for KON with a voice set, and it ends a run of
// drops, which a port event does not.
TEST(AudioTrace, RegisterWritesAreStampedCountedAndEndDropRuns) {
  audio_trace_set_producer(2);
  audio_trace_on_sample(0, 0, false, 0);   // no run of drops open
  audio_trace_on_spc_port_write(3, 0x11);  // and the port's last value known
  const AudioTraceStats before = stats();
  audio_trace_on_sample(1000, 0, true, 8192);
  audio_trace_on_reg_write(0x4C, 0x00);
  audio_trace_on_sample(0, 0, false, 8191);
  audio_trace_on_reg_write(0x4C, 0x81);
  audio_trace_on_reg_write(0x3C, 0x7F);
  audio_trace_on_sample(1000, 0, true, 8192);
  audio_trace_on_reg_write(0x5C, 0x01);
  audio_trace_on_sample(1000, 0, true, 8192);
  audio_trace_on_spc_port_write(3, 0x22);
  audio_trace_on_sample(1000, 0, true, 8192);
  audio_trace_set_producer(0);
  const AudioTraceStats after = stats();
  EXPECT_EQ(after.regWrites - before.regWrites, 4u);
  EXPECT_EQ(after.konWrites - before.konWrites, 1u);
  EXPECT_EQ(after.dropRuns - before.dropRuns, 3u);  // the port write leaves the last run open

  AudioTraceEvent ev[8];
  const uint32_t n = audio_trace_copy_events(before.eventsWritten, 8, ev, nullptr);
  ASSERT_EQ(n, 8u);
  const struct {
    uint8_t kind, a, b;
    uint32_t arg;
    uint64_t clock;
  } want[8] = {{kAudioEvDropRun, 0, 0, 1, before.sampleClock},
               {kAudioEvRegWrite, 0x4C, 0x00, 0, before.sampleClock + 1},
               {kAudioEvRegWrite, 0x4C, 0x81, 0, before.sampleClock + 2},
               {kAudioEvRegWrite, 0x3C, 0x7F, 0, before.sampleClock + 2},
               {kAudioEvDropRun, 0, 0, 1, before.sampleClock + 2},
               {kAudioEvRegWrite, 0x5C, 0x01, 0, before.sampleClock + 3},
               {kAudioEvDropRun, 0, 0, 2, before.sampleClock + 3},
               {kAudioEvSpcPortWrite, 3, 0x22, 0, before.sampleClock + 4}};
  for (uint32_t i = 0; i < n; i++) {
    EXPECT_EQ(ev[i].kind, want[i].kind) << i;
    EXPECT_EQ(ev[i].a, want[i].a) << i;
    EXPECT_EQ(ev[i].b, want[i].b) << i;
    EXPECT_EQ(ev[i].sampleClock, want[i].clock) << i;
    EXPECT_EQ(ev[i].producer, 2) << i;
    if (want[i].kind != kAudioEvSpcPortWrite) {
      EXPECT_EQ(ev[i].arg, want[i].arg) << i;
    }
  }
}

TEST(AudioTrace, ConsumeQuantumIsAtLeastOneFrame) {
  EXPECT_GE(audio_trace_consume_quantum(), 534u);
}

}  // namespace

namespace {

// The statistics switch is read once per process, so its behaviour is
// checked in a child run of this test binary.
TEST(AudioTraceChild, ProducesSamples) {
  if (!std::getenv("KAVOSET_AUDIO_STATS_CHILD")) GTEST_SKIP() << "runs only as a child of StatsOutput";
  for (int i = 0; i < 64; i++) audio_trace_on_sample(0, 0, false, 7);
}

std::string runChild(const char* statsValue) {
  testdir::TempDir dir;
  std::string out = dir / "stats.txt";
  std::string cmd = std::string("KAVOSET_AUDIO_STATS_CHILD=1 RERIRERIRU_AUDIO_STATS=") + statsValue + " " +
                    std::filesystem::read_symlink("/proc/self/exe").string() +
                    " --gtest_filter=AudioTraceChild.ProducesSamples >/dev/null 2>" + out;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::string text;
  if (std::FILE* f = std::fopen(out.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

TEST(AudioTrace, StatsOutputOnStandardError) {
  std::string text = runChild("1");
  const std::string header =
      "# ms produced consumed dropped dropped_audible drop_runs underflows consume_calls occupancy hiwater prod_cpu "
      "prod_audio missing_frames priming\n";
  ASSERT_EQ(text.compare(0, header.size(), header), 0) << text;
  std::string line = text.substr(header.size());
  unsigned long long v[14];
  unsigned u[2];
  int got = std::sscanf(line.c_str(), "%llu %llu %llu %llu %llu %llu %llu %llu %u %u %llu %llu %llu %llu", &v[0],
                        &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &u[0], &u[1], &v[10], &v[11], &v[12], &v[13]);
  EXPECT_EQ(got, 14) << line;
  EXPECT_EQ(v[1], 1u);  // the first sample takes the first snapshot
  EXPECT_EQ(u[0], 7u);
  EXPECT_TRUE(runChild("0").find("# ms") == std::string::npos);
}

}  // namespace
