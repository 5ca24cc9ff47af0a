// The segmented trace writer against real files; a FIFO standing in for the
// first segment holds the writer thread in its open, which stalls the
// consumer so that the bounded queue fills.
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
  const std::string fifo = base + "-001.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  SnesTraceWriter* w = SnesTraceWriterOpen(base.c_str(), "H\n", 1ull << 40, 3);
  ASSERT_NE(w, nullptr);
  // The writer thread waits in its open of the FIFO; nothing is consumed.
  const std::string r(1000, 'r');
  size_t accepted = 0;
  while (SnesTraceWriterWrite(w, r.data(), r.size())) accepted++;
  EXPECT_EQ(accepted, (size_t)(0x400000 - 1) / 1004);
  EXPECT_STREQ(SnesTraceWriterError(w), "disk writer fell behind; bounded queue full");
  EXPECT_FALSE(SnesTraceWriterWrite(w, "x\n", 2));

  // Let the consumer go: it drains what was queued before it ends.
  FifoReader reader;
  reader.start(fifo);
  EXPECT_STREQ(SnesTraceWriterClose(w), "disk writer fell behind; bounded queue full");
  const std::string& got = reader.finish();
  EXPECT_EQ(got.size(), 2 + accepted * r.size());
  EXPECT_EQ(got.rfind("H\n", 0), 0u);
}

}  // namespace
