// The segmented trace writer against real files; the writer thread held in
// a signal handler stalls the consumer so that the bounded queue fills.
#include "services/diag/trace_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "diag_test_util.h"

namespace {

class TraceWriterTest : public ::testing::Test {
 protected:
  std::string segment(const std::string& base, unsigned n) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%03u.csv", n);
    return base + suffix;
  }
  ScratchDir dir;
};

std::string row_text(int i) { return "row," + std::to_string(i) + ",payload-payload-payload\n"; }

TEST_F(TraceWriterTest, SegmentsRotateKeepingTheNewestThree) {
  const std::string base = dir / "t";
  const std::string header = "kind,index,text\n";
  SnesTraceWriter* w = SnesTraceWriterOpen(base.c_str(), header.c_str(), 1000, 3);
  ASSERT_NE(w, nullptr);
  std::string all;
  const int rows = 400;
  for (int i = 0; i < rows; i++) {
    std::string r = row_text(i);
    all += r;
    ASSERT_TRUE(SnesTraceWriterWrite(w, r.data(), r.size())) << i;
  }
  EXPECT_EQ(SnesTraceWriterClose(w), nullptr);

  unsigned last = 0;
  for (unsigned n = 1; n < 1000; n++)
    if (file_exists(segment(base, n))) last = n;
  ASSERT_GE(last, 4u) << "expected rotation";
  // Every segment but the newest three is gone.
  for (unsigned n = 1; n + 3 <= last; n++) EXPECT_FALSE(file_exists(segment(base, n))) << n;
  std::string kept;
  for (unsigned n = last - 2; n <= last; n++) {
    std::string text = read_text(segment(base, n));
    ASSERT_EQ(text.rfind(header, 0), 0u) << "segment " << n << " starts with the header";
    // At most one row past the limit, and only the newest may stay short.
    EXPECT_LT(text.size(), 1000u + row_text(rows).size()) << n;
    if (n < last) {
      EXPECT_GE(text.size(), 1000u) << n;
    }
    kept += text.substr(header.size());
  }
  ASSERT_LE(kept.size(), all.size());
  EXPECT_EQ(all.substr(all.size() - kept.size()), kept);  // the newest rows, in order, whole
  EXPECT_EQ(kept.rfind("row,", 0), 0u);
}

TEST_F(TraceWriterTest, SegmentNumbersHaveAtLeastThreeDigits) {
  const std::string base = dir / "t";
  SnesTraceWriter* w = SnesTraceWriterOpen(base.c_str(), "h\n", 10, 2000);
  ASSERT_NE(w, nullptr);
  const std::string r(12, 'x');
  for (int i = 0; i < 1002; i++) ASSERT_TRUE(SnesTraceWriterWrite(w, r.data(), r.size()));
  EXPECT_EQ(SnesTraceWriterClose(w), nullptr);
  EXPECT_EQ(read_text(base + "-007.csv"), "h\n" + r);
  EXPECT_TRUE(file_exists(base + "-1002.csv"));
}

TEST_F(TraceWriterTest, RowSizeLimit) {
  const std::string base = dir / "t";
  SnesTraceWriter* w = SnesTraceWriterOpen(base.c_str(), "", 1 << 20, 3);
  ASSERT_NE(w, nullptr);
  std::string big(8192, 'a');
  big.back() = '\n';
  EXPECT_TRUE(SnesTraceWriterWrite(w, big.data(), big.size()));
  EXPECT_EQ(SnesTraceWriterError(w), nullptr);
  std::string over(8193, 'b');
  EXPECT_FALSE(SnesTraceWriterWrite(w, over.data(), over.size()));
  EXPECT_STREQ(SnesTraceWriterError(w), "diagnostic row exceeds its bounded buffer");
  EXPECT_FALSE(SnesTraceWriterWrite(w, "ok\n", 3));  // refused once failed
  EXPECT_STREQ(SnesTraceWriterClose(w), "diagnostic row exceeds its bounded buffer");
  EXPECT_EQ(read_text(base + "-001.csv"), big);  // the accepted row still landed
}

TEST_F(TraceWriterTest, InvalidRowsAndArguments) {
  const std::string base = dir / "t";
  EXPECT_EQ(SnesTraceWriterOpen(nullptr, "", 10, 1), nullptr);
  EXPECT_EQ(SnesTraceWriterOpen(base.c_str(), nullptr, 10, 1), nullptr);
  EXPECT_EQ(SnesTraceWriterOpen(base.c_str(), "", 0, 1), nullptr);
  EXPECT_EQ(SnesTraceWriterOpen(base.c_str(), "", 10, 0), nullptr);
  EXPECT_EQ(SnesTraceWriterOpen(std::string(2048, 'p').c_str(), "", 10, 1), nullptr);
  EXPECT_FALSE(SnesTraceWriterWrite(nullptr, "x", 1));
  EXPECT_EQ(SnesTraceWriterError(nullptr), nullptr);
  EXPECT_EQ(SnesTraceWriterClose(nullptr), nullptr);
  for (int variant = 0; variant < 2; variant++) {
    SnesTraceWriter* w = SnesTraceWriterOpen(base.c_str(), "", 10, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(variant ? SnesTraceWriterWrite(w, nullptr, 4) : SnesTraceWriterWrite(w, "x", 0));
    EXPECT_STREQ(SnesTraceWriterClose(w), "diagnostic row exceeds its bounded buffer");
  }
}

TEST_F(TraceWriterTest, MissingFolderIsCreatedOneLevel) {
  const std::string base = dir / "new/t";
  SnesTraceWriter* w = SnesTraceWriterOpen(base.c_str(), "h\n", 100, 2);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(SnesTraceWriterWrite(w, "a\n", 2));
  EXPECT_EQ(SnesTraceWriterClose(w), nullptr);
  EXPECT_EQ(read_text(dir / "new/t-001.csv"), "h\na\n");

  // Two missing levels: only one is made, so the segment cannot be created.
  const std::string deep = dir / "x/y/t";
  w = SnesTraceWriterOpen(deep.c_str(), "h\n", 100, 2);
  ASSERT_NE(w, nullptr);
  SnesTraceWriterWrite(w, "a\n", 2);
  EXPECT_STREQ(SnesTraceWriterClose(w), "cannot write diagnostic file");
}

TEST_F(TraceWriterTest, QueueFullWhileTheConsumerIsStalled) {
  const std::string base = dir / "t";
  SnesTraceWriter* w = SnesTraceWriterOpen(base.c_str(), "H\n", 1ull << 40, 3);
  ASSERT_NE(w, nullptr);
  while (!file_exists(base + "-001.csv")) usleep(1000);
  ThreadHold hold("snes-trace-writer");
  ASSERT_TRUE(hold.held());
  // Nothing is consumed while it is held.
  const std::string r(1000, 'r');
  size_t accepted = 0;
  while (SnesTraceWriterWrite(w, r.data(), r.size())) accepted++;
  EXPECT_EQ(accepted, (size_t)(0x400000 - 1) / 1004);
  EXPECT_STREQ(SnesTraceWriterError(w), "disk writer fell behind; bounded queue full");
  EXPECT_FALSE(SnesTraceWriterWrite(w, "x\n", 2));

  // Let the consumer go: it drains what was queued before it ends.
  hold.release();
  EXPECT_STREQ(SnesTraceWriterClose(w), "disk writer fell behind; bounded queue full");
  const std::string got = read_text(base + "-001.csv");
  EXPECT_EQ(got.size(), 2 + accepted * r.size());
  EXPECT_EQ(got.rfind("H\n", 0), 0u);
}

// A segment's name taken by a pipe or by a link to a device: refused by name
// on standard error without waiting for a reader or writing to the device,
// the writer's file error, and what stood there stays.
TEST_F(TraceWriterTest, APipeOrALinkToADeviceAtASegmentIsRefusedByName) {
  const struct {
    const char* what;
    bool link_to_device;
    const char* said;
  } rows[] = {
      {"a pipe", false, "it is a pipe, not a regular file"},
      {"a link to a device", true, "it is a link to a character device, not a regular file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ScratchDir here;
    const std::string base = here / "t", first = base + "-001.csv";
    if (!make_special(first, row.link_to_device)) {
      std::printf("[ skipped ] %s: this user cannot make a device node\n", row.what);
      continue;
    }
    // A reader of its own, so that an open that would wait on the pipe does not.
    const int reader = row.link_to_device ? -1 : ::open(first.c_str(), O_RDONLY | O_NONBLOCK);
    testing::internal::CaptureStderr();
    SnesTraceWriter* w = SnesTraceWriterOpen(base.c_str(), "h\n", 100, 2);
    ASSERT_NE(w, nullptr);
    SnesTraceWriterWrite(w, "a\n", 2);
    const char* closed = SnesTraceWriterClose(w);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(closed, "cannot write diagnostic file");
    EXPECT_NE(err.find("trace writer: cannot write " + first + ": " + row.said), std::string::npos) << err;
    expect_special_left(first, row.link_to_device, reader);
  }
}

}  // namespace
