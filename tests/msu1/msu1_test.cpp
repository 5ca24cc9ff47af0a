// The MSU-1 expansion against files the tests write.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "snes/audio/msu1.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

double s_rate = 44100.0;
double test_rate() { return s_rate; }

void write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A track of `frames` frames where frame i is (i, -i), optionally with a header.
std::vector<uint8_t> track(int frames, bool header, uint32_t loop = 0) {
  std::vector<uint8_t> b;
  if (header) {
    b = {'M', 'S', 'U', '1', (uint8_t)loop, (uint8_t)(loop >> 8), (uint8_t)(loop >> 16), (uint8_t)(loop >> 24)};
  }
  for (int i = 0; i < frames; ++i) {
    int16_t l = (int16_t)i, r = (int16_t)-i;
    b.push_back((uint8_t)l);
    b.push_back((uint8_t)(l >> 8));
    b.push_back((uint8_t)r);
    b.push_back((uint8_t)(r >> 8));
  }
  return b;
}

class Msu1 : public ::testing::Test {
 protected:
  void start(const std::string& env) {
    pack_.emplace("RERIRERIRU_MSU1", env);
    msu1_init();
    msu1_set_output_rate_source(test_rate);
    s_rate = 44100.0;
  }
  void TearDown() override {
    pack_.reset();
    msu1_init();
  }
  void select(unsigned t) {
    msu1_write(0x2004, (uint8_t)t);
    msu1_write(0x2005, (uint8_t)(t >> 8));
  }
  uint8_t status() { return msu1_read(0x2000); }
  std::optional<testdir::ScopedEnv> pack_;
};

TEST_F(Msu1, OffWithoutSwitch) {
  testdir::ScopedEnv off("RERIRERIRU_MSU1", nullptr);
  msu1_init();
  EXPECT_FALSE(msu1_enabled());
  EXPECT_EQ(msu1_read(0x2002), 0);
}

TEST_F(Msu1, AutoTakesTheBaseFromTheRomPath) {
  testing::internal::CaptureStdout();
  start("Auto");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("(awaiting ROM path)"), std::string::npos);
  EXPECT_FALSE(msu1_enabled());
  msu1_set_rom_path("C:\\games\\title.sfc");
  EXPECT_TRUE(msu1_enabled());
  EXPECT_STREQ(msu1_base_path(), "C:\\games\\title");
  start("on");
  msu1_set_rom_path("C:\\my.dir\\title");
  EXPECT_STREQ(msu1_base_path(), "C:\\my.dir\\title");
}

TEST_F(Msu1, IdStatusSeekAndRead) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  std::string base = (d / "game").string();
  std::vector<uint8_t> data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = (uint8_t)(i * 7 + 3);
  write_file(base + ".msu", data);
  start(base);
  const char* id = "S-MSU1";
  for (int i = 0; i < 6; ++i) EXPECT_EQ(msu1_read((uint16_t)(0x2002 + i)), (uint8_t)id[i]);
  EXPECT_EQ(status(), 0x01);
  EXPECT_EQ(msu1_read(0x2001), data[0]);
  EXPECT_EQ(msu1_read(0x2001), data[1]);
  const uint32_t at = 0x10203;
  msu1_write(0x2000, (uint8_t)at);
  msu1_write(0x2001, (uint8_t)(at >> 8));
  msu1_write(0x2002, (uint8_t)(at >> 16));
  msu1_write(0x2003, (uint8_t)(at >> 24));
  EXPECT_EQ(msu1_read(0x2001), data[at]);
  EXPECT_EQ(msu1_read(0x2001), data[at + 1]);
  // Seeking past the end reads zeros.
  msu1_write(0x2003, 0x7F);
  EXPECT_EQ(msu1_read(0x2001), 0);
}

TEST_F(Msu1, MissingTrackSetsStatusAndBlocksPlay) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  start((d / "game").string());
  select(3);
  EXPECT_EQ(status(), 0x09);
  msu1_write(0x2007, 0x01);
  EXPECT_EQ(status() & 0x10, 0);
}

TEST_F(Msu1, HeaderOnlyTrackStopsAtFirstBlock) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_file(d / "game-1.pcm", track(0, true));
  start((d / "game").string());
  select(1);
  msu1_write(0x2007, 0x01);
  EXPECT_EQ(status(), 0x11);
  std::vector<int16_t> out(64 * 2, 5);
  msu1_mix(out.data(), 64);
  EXPECT_EQ(status() & 0x10, 0);
  for (int16_t v : out) EXPECT_EQ(v, 5);
}

TEST_F(Msu1, RateEqualStepUsesEveryFrameOnceAndVolumeScales) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_file(d / "game-2.pcm", track(1000, false));
  start((d / "game").string());
  select(2);
  msu1_write(0x2007, 0x01);
  std::vector<int16_t> out(300 * 2, 0);
  msu1_mix(out.data(), 100);
  msu1_mix(out.data() + 200, 200);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(out[i * 2], i) << i;
    ASSERT_EQ(out[i * 2 + 1], -i) << i;
  }
  msu1_write(0x2006, 128);
  std::vector<int16_t> half(2 * 2, 0);
  msu1_mix(half.data(), 2);
  EXPECT_EQ(half[0], 300 * 128 / 255);
  EXPECT_EQ(half[2], 301 * 128 / 255);
}

TEST_F(Msu1, ResamplingCarriesPhaseAcrossBlocks) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_file(d / "game-1.pcm", track(5000, false));
  start((d / "game").string());
  s_rate = 48000.0;
  select(1);
  msu1_write(0x2007, 0x01);
  std::vector<int16_t> split(960 * 2, 0);
  for (int b = 0; b < 960; b += 96) msu1_mix(split.data() + b * 2, 96);
  select(1);
  msu1_write(0x2007, 0x01);
  std::vector<int16_t> whole(960 * 2, 0);
  msu1_mix(whole.data(), 960);
  for (int i = 0; i < 960 * 2; ++i) ASSERT_NEAR(split[i], whole[i], 1) << i;
  // Interpolated values follow the ramp: output i sits at source i * 44100 / 48000.
  EXPECT_NEAR(whole[500 * 2], 500 * 44100.0 / 48000.0, 1.0);
}

TEST_F(Msu1, RepeatJumpsToTheLoopFrame) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_file(d / "game-4.pcm", track(120, true, 100));
  start((d / "game").string());
  select(4);
  msu1_write(0x2007, 0x03);
  std::vector<int16_t> out(130 * 2, 0);
  msu1_mix(out.data(), 130);
  EXPECT_EQ(out[119 * 2], 119);
  EXPECT_EQ(out[120 * 2], 100);  // byte 8 + 400 is frame 100
  EXPECT_EQ(out[129 * 2], 109);
  EXPECT_EQ(status() & 0x30, 0x30);
}

TEST_F(Msu1, PackFolderPicksTheStemWithMostTracks) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  for (const char* n : {"a-1.pcm", "a-2.PCM", "b-1.pcm", "notes.txt", "c1.pcm", "-3.pcm"}) write_file(d / n, {0});
  testing::internal::CaptureStdout();
  start(d.string() + "/");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(msu1_base_path()), d.string() + "/a");
  EXPECT_NE(out.find("(2 tracks)"), std::string::npos) << out;
}

TEST_F(Msu1, OverlongBaseRefusesTrackInsteadOfOverflowing) {
  std::string base(1023, 'x');
  start("/nonexistent-kavoset-msu/" + base);
  select(65535);
  EXPECT_EQ(status() & 0x08, 0x08);
}

}  // namespace
