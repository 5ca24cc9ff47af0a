// The replay writer's bundle files and error codes; FNV-1a is recomputed
// here. The writer thread held in a signal handler lets the bounded queue
// fill.
#include "services/diag/replay_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "diag_test_util.h"

namespace {

std::string fnv_hex(const std::vector<uint8_t>& bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 16777619u;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%08x", h);
  return text;
}

std::vector<uint8_t> pattern(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = (uint8_t)(i * 31 + seed);
  return v;
}

constexpr const char* kInvalid = "invalid or oversized replay write";
constexpr const char* kFileFailed = "replay file write failed";
constexpr const char* kQueueFull = "replay disk writer fell behind; bounded queue full";

class ReplayWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = SnesReplayWriterCreate();
    ASSERT_NE(w_, nullptr);
  }
  void TearDown() override {
    if (w_) SnesReplayWriterDestroy(w_);
  }
  const char* destroy() {
    const char* text = SnesReplayWriterDestroy(w_);
    w_ = nullptr;
    return text;
  }
  ScratchDir dir;
  SnesReplayWriter* w_ = nullptr;
};

TEST_F(ReplayWriterTest, BundleHoldsHeaderLinesSnapshotsAndFrames) {
  const std::string p = dir / "run.replay";
  const std::string config = dir / "config.ini";
  write_text(config, "[General]\nVolume = 80\n");
  auto a = pattern(100, 1), b = pattern(50, 2);
  auto p0 = pattern(7, 3), p2 = pattern(300, 4);
  ASSERT_TRUE(SnesReplayWriterBegin(w_, p.c_str(), "REPLAY 1\n", config.c_str(), (dir / "none.toml").c_str(),
                                    "mods: none\n"));
  ASSERT_TRUE(SnesReplayWriterLine(w_, "note\n"));
  ASSERT_TRUE(SnesReplayWriterSnapshot(w_, a.data(), a.size()));
  ASSERT_TRUE(SnesReplayWriterSnapshot(w_, b.data(), b.size()));
  ASSERT_TRUE(SnesReplayWriterFrame(w_, 42, p0.data(), p0.size(), nullptr, 0, p2.data(), p2.size(), "", 0));
  ASSERT_TRUE(SnesReplayWriterFrame(w_, 43, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
  ASSERT_TRUE(SnesReplayWriterEnd(w_));
  EXPECT_EQ(destroy(), nullptr);

  const std::string empty = "811c9dc5";
  EXPECT_EQ(fnv_hex({}), empty);
  EXPECT_EQ(read_text(p), "REPLAY 1\nnote\nS 0 100 " + fnv_hex(a) + "\nS 100 50 " + fnv_hex(b) + "\nH 42 " +
                              fnv_hex(p0) + " " + empty + " " + fnv_hex(p2) + " " + empty + "\nH 43 " +
                              empty + " " + empty + " " + empty + " " + empty + "\n");
  auto sav = read_bytes(p + ".sav");
  ASSERT_TRUE(sav);
  std::vector<uint8_t> both = a;
  both.insert(both.end(), b.begin(), b.end());
  EXPECT_EQ(*sav, both);
  EXPECT_EQ(read_text(p + ".config.ini"), "[General]\nVolume = 80\n");
  EXPECT_FALSE(file_exists(p + ".mods.toml"));  // no source, no copy
  EXPECT_EQ(read_text(p + ".mods.txt"), "mods: none\n");
}

TEST_F(ReplayWriterTest, SecondBeginClosesTheFirstReplay) {
  const std::string p1 = dir / "one", p2 = dir / "two";
  auto s = pattern(10, 9);
  ASSERT_TRUE(SnesReplayWriterBegin(w_, p1.c_str(), "A\n", nullptr, nullptr, nullptr));
  ASSERT_TRUE(SnesReplayWriterSnapshot(w_, s.data(), s.size()));
  ASSERT_TRUE(SnesReplayWriterBegin(w_, p2.c_str(), "B\n", "", "", ""));
  ASSERT_TRUE(SnesReplayWriterSnapshot(w_, s.data(), s.size()));
  EXPECT_EQ(destroy(), nullptr);
  EXPECT_EQ(read_text(p1), "A\nS 0 10 " + fnv_hex(s) + "\n");
  EXPECT_EQ(read_text(p2), "B\nS 0 10 " + fnv_hex(s) + "\n");  // the offset restarts
  EXPECT_EQ(read_text(p2 + ".mods.txt"), "");
}

struct ProducerCase {
  const char* what;
  std::function<bool(SnesReplayWriter*, const std::string& dir)> call;
  bool accepted;
  const char* error;  // right after the call
};

TEST_F(ReplayWriterTest, ProducerLimits) {
  const std::string path = dir / "r";
  const ProducerCase cases[] = {
      {"header of 511",
       [&](SnesReplayWriter* w, const std::string&) {
         return SnesReplayWriterBegin(w, path.c_str(), std::string(511, 'h').c_str(), "", "", "");
       },
       true, nullptr},
      {"header of 512",
       [&](SnesReplayWriter* w, const std::string&) {
         return SnesReplayWriterBegin(w, path.c_str(), std::string(512, 'h').c_str(), "", "", "");
       },
       false, kInvalid},
      {"path of 1280",
       [](SnesReplayWriter* w, const std::string& d) {
         return SnesReplayWriterBegin(w, (d + "/" + std::string(1279 - d.size(), 'p')).c_str(), "", "", "",
                                      "");
       },
       false, kInvalid},
      {"null path",
       [](SnesReplayWriter* w, const std::string&) {
         return SnesReplayWriterBegin(w, nullptr, "", "", "", "");
       },
       false, kInvalid},
      {"config path of 1200",
       [&](SnesReplayWriter* w, const std::string&) {
         return SnesReplayWriterBegin(w, path.c_str(), "", std::string(1200, 'c').c_str(), "", "");
       },
       false, kInvalid},
      {"mod-state path of 1200",
       [&](SnesReplayWriter* w, const std::string&) {
         return SnesReplayWriterBegin(w, path.c_str(), "", "", std::string(1200, 'm').c_str(), "");
       },
       false, kInvalid},
      {"mods text of 16383",
       [&](SnesReplayWriter* w, const std::string&) {
         return SnesReplayWriterBegin(w, path.c_str(), "", "", "", std::string(16383, 't').c_str());
       },
       true, nullptr},
      {"mods text of 16384",
       [&](SnesReplayWriter* w, const std::string&) {
         return SnesReplayWriterBegin(w, path.c_str(), "", "", "", std::string(16384, 't').c_str());
       },
       false, kInvalid},
      {"null snapshot with bytes",
       [](SnesReplayWriter* w, const std::string&) { return SnesReplayWriterSnapshot(w, nullptr, 5); }, false,
       kInvalid},
      {"snapshot past the command bound",
       [](SnesReplayWriter* w, const std::string&) {
         static const std::vector<uint8_t> big(0xFFFFFF - 27);
         return SnesReplayWriterSnapshot(w, big.data(), big.size());
       },
       false, kInvalid},
      {"null line", [](SnesReplayWriter* w, const std::string&) { return SnesReplayWriterLine(w, nullptr); },
       false, nullptr},
      {"null remove",
       [](SnesReplayWriter* w, const std::string&) { return SnesReplayWriterRemove(w, nullptr); }, false,
       kInvalid},
      {"remove path of 1400",
       [](SnesReplayWriter* w, const std::string&) {
         return SnesReplayWriterRemove(w, std::string(1400, 'x').c_str());
       },
       false, kInvalid},
      {"frame piece null with bytes",
       [](SnesReplayWriter* w, const std::string&) {
         return SnesReplayWriterFrame(w, 1, nullptr, 0, nullptr, 3, nullptr, 0, nullptr, 0);
       },
       false, kInvalid},
      {"frame pieces past the bound",
       [](SnesReplayWriter* w, const std::string&) {
         static const std::vector<uint8_t> half(0x800000);
         return SnesReplayWriterFrame(w, 1, half.data(), half.size(), half.data(), half.size(), nullptr, 0,
                                      nullptr, 0);
       },
       false, kInvalid},
  };
  for (const ProducerCase& c : cases) {
    SnesReplayWriter* w = SnesReplayWriterCreate();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(c.call(w, dir.path), c.accepted) << c.what;
    const char* err = SnesReplayWriterError(w);
    EXPECT_STREQ(err, c.error) << c.what;
    if (err) {
      EXPECT_FALSE(SnesReplayWriterEnd(w)) << c.what << ": refused after an error";
    }
    SnesReplayWriterDestroy(w);
  }
  EXPECT_FALSE(SnesReplayWriterLine(nullptr, "x"));
  EXPECT_EQ(SnesReplayWriterError(nullptr), nullptr);
  EXPECT_EQ(SnesReplayWriterDestroy(nullptr), nullptr);
}

TEST_F(ReplayWriterTest, CommandsWithoutAReplayFailOnTheThread) {
  auto s = pattern(16, 0);
  EXPECT_TRUE(SnesReplayWriterSnapshot(w_, s.data(), s.size()));  // accepted, fails when carried out
  EXPECT_STREQ(destroy(), kFileFailed);
  for (int kind = 0; kind < 2; kind++) {
    SnesReplayWriter* w = SnesReplayWriterCreate();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(kind ? SnesReplayWriterLine(w, "x\n")
                     : SnesReplayWriterFrame(w, 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
    EXPECT_STREQ(SnesReplayWriterDestroy(w), kFileFailed);
  }
}

TEST_F(ReplayWriterTest, UnreadableConfigurationFailsTheBegin) {
  const std::string p = dir / "r";
  ASSERT_TRUE(SnesReplayWriterBegin(w_, p.c_str(), "", dir.path.c_str(), "", ""));  // a folder: read fails
  EXPECT_STREQ(destroy(), kFileFailed);
}

TEST_F(ReplayWriterTest, RemoveDeletesOnlyWhatTheWriterMade) {
  const std::string p = dir / "r";
  const std::string config = dir / "c.ini";
  write_text(config, "x");
  ASSERT_TRUE(SnesReplayWriterBegin(w_, p.c_str(), "", config.c_str(), "", "m"));
  ASSERT_TRUE(SnesReplayWriterEnd(w_));
  ASSERT_TRUE(SnesReplayWriterRemove(w_, (p + ".mods.txt").c_str()));
  ASSERT_TRUE(SnesReplayWriterRemove(w_, (p + ".config.ini").c_str()));
  EXPECT_EQ(destroy(), nullptr);
  EXPECT_FALSE(file_exists(p + ".mods.txt"));
  EXPECT_FALSE(file_exists(p + ".config.ini"));
  EXPECT_TRUE(file_exists(p));
  EXPECT_TRUE(file_exists(config));  // the source is not the writer's

  for (const std::string& target : {config, p, dir / "missing"}) {
    SnesReplayWriter* w = SnesReplayWriterCreate();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(SnesReplayWriterRemove(w, target.c_str()));
    EXPECT_STREQ(SnesReplayWriterDestroy(w), kInvalid) << target;
  }
  EXPECT_TRUE(file_exists(config));
  EXPECT_TRUE(file_exists(p));
}

TEST_F(ReplayWriterTest, QueueFullWhileTheConsumerIsStalled) {
  const std::string p = dir / "r";
  ASSERT_TRUE(SnesReplayWriterBegin(w_, p.c_str(), "HDR\n", "", "", ""));
  while (!file_exists(p + ".mods.txt")) usleep(1000);
  ThreadHold hold("snes-replay-writer");
  ASSERT_TRUE(hold.held());
  const auto snap = pattern(1 << 20, 5);
  int accepted = 0;
  while (SnesReplayWriterSnapshot(w_, snap.data(), snap.size())) accepted++;
  EXPECT_EQ(accepted, (int)(0xFFFFFF / (28 + snap.size())));
  EXPECT_STREQ(SnesReplayWriterError(w_), kQueueFull);
  EXPECT_FALSE(SnesReplayWriterEnd(w_));

  hold.release();
  EXPECT_STREQ(destroy(), kQueueFull);
  const std::string got = read_text(p);
  // Everything queued before the refusal was still written.
  auto sav = read_bytes(p + ".sav");
  ASSERT_TRUE(sav);
  EXPECT_EQ(sav->size(), (size_t)accepted * snap.size());
  EXPECT_EQ(got.rfind("HDR\nS 0 1048576 " + fnv_hex(snap) + "\n", 0), 0u);
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), accepted + 1);
}

// A file of the bundle whose name is taken by a pipe or by a link to a
// device: refused by name on standard error without waiting for a reader or
// writing to the device, the begin fails, and what stood there stays.
TEST_F(ReplayWriterTest, APipeOrALinkToADeviceInTheBundleIsRefusedByName) {
  const struct {
    const char* file;  // after the replay file's path
    bool link_to_device;
    const char* said;
  } rows[] = {
      {"", false, "it is a pipe, not a regular file"},
      {".sav", true, "it is a link to a character device, not a regular file"},
      {".config.ini", true, "it is a link to a character device, not a regular file"},
      {".mods.txt", false, "it is a pipe, not a regular file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("r") + row.file);
    ScratchDir here;
    const std::string p = here / "r", at = p + row.file, config = here / "config.ini";
    write_text(config, "[General]\n");
    if (!make_special(at, row.link_to_device)) {
      std::printf("[ skipped ] r%s: this user cannot make a device node\n", row.file);
      continue;
    }
    const int reader = row.link_to_device ? -1 : ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
    SnesReplayWriter* w = SnesReplayWriterCreate();
    ASSERT_NE(w, nullptr);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SnesReplayWriterBegin(w, p.c_str(), "HDR\n", config.c_str(), "", "mods\n"));
    const char* ended = SnesReplayWriterDestroy(w);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(ended, kFileFailed);
    EXPECT_NE(err.find("replay writer: cannot write " + at + ": " + row.said), std::string::npos) << err;
    expect_special_left(at, row.link_to_device, reader);
  }
}

}  // namespace
