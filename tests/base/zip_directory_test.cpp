// The ZIP directory reader over archives built here: end records behind
// comments, entries that keep their sizes in a data descriptor, ZIP64
// markers and offsets that leave the archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/zip_directory.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

struct Entry {
  std::string name;
  std::string data;
  uint16_t flags = 0;
  bool descriptor = false;  // sizes and CRC only after the data, zero in the local header
  uint16_t local_extra = 0;
};

// Stored entries, central directory, end record, then a comment.
struct Zip {
  Bytes b;
  std::vector<uint32_t> local;
  uint32_t dir = 0;
  uint64_t end_at = 0;

  explicit Zip(const std::vector<Entry>& entries, size_t comment = 0) {
    for (const Entry& e : entries) {
      local.push_back((uint32_t)b.size());
      put32(b, kZipLocalSignature);
      put16(b, 20);
      put16(b, e.flags | (e.descriptor ? 8 : 0));
      put16(b, 0);
      put32(b, 0);
      put32(b, e.descriptor ? 0 : 0x1234);
      put32(b, e.descriptor ? 0 : (uint32_t)e.data.size());
      put32(b, e.descriptor ? 0 : (uint32_t)e.data.size());
      put16(b, (uint32_t)e.name.size());
      put16(b, e.local_extra);
      b.insert(b.end(), e.name.begin(), e.name.end());
      b.insert(b.end(), e.local_extra, 'x');
      b.insert(b.end(), e.data.begin(), e.data.end());
      if (e.descriptor) {
        put32(b, 0x08074B50);
        put32(b, 0x1234);
        put32(b, (uint32_t)e.data.size());
        put32(b, (uint32_t)e.data.size());
      }
    }
    dir = (uint32_t)b.size();
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      put32(b, kZipCentralSignature);
      put16(b, 0x0314);  // made by Unix
      put16(b, 20);
      put16(b, e.flags);
      put16(b, 0);
      put32(b, 0);
      put32(b, 0x1234);
      put32(b, (uint32_t)e.data.size());
      put32(b, (uint32_t)e.data.size());
      put16(b, (uint32_t)e.name.size());
      put16(b, 2);  // extra field
      put16(b, 1);  // comment
      put16(b, 0);
      put16(b, 0);
      put32(b, 0100644u << 16);
      put32(b, local[i]);
      b.insert(b.end(), e.name.begin(), e.name.end());
      b.insert(b.end(), {'e', 'e', 'c'});
    }
    end_at = b.size();
    put32(b, kZipEndSignature);
    put32(b, 0);
    put16(b, (uint32_t)entries.size());
    put16(b, (uint32_t)entries.size());
    put32(b, (uint32_t)(end_at - dir));
    put32(b, dir);
    put16(b, (uint32_t)comment);
    b.insert(b.end(), comment, '#');
  }
};

TEST(ZipDirectory, WalksEntriesAndFindsTheirData) {
  Zip z({{"a.txt", "alpha"}, {"dir/", ""}, {"late/b.bin", "descriptor!", 0, true, 3}});
  ZipEnd end;
  ASSERT_TRUE(zip_find_end(z.b.data(), z.b.size(), &end));
  EXPECT_EQ(end.at, z.end_at);
  EXPECT_EQ(end.entries, 3u);
  EXPECT_EQ(end.dir_offset, z.dir);
  EXPECT_EQ(end.dir_size, z.end_at - z.dir);
  EXPECT_FALSE(zip_end_is_zip64(end));
  const char* names[] = {"a.txt", "dir/", "late/b.bin"};
  const char* data[] = {"alpha", "", "descriptor!"};
  uint64_t at = end.dir_offset;
  for (int i = 0; i < 3; ++i) {
    ZipDirEntry e;
    ASSERT_EQ(zip_dir_entry(z.b.data(), z.b.size(), at, &e), kZipDirOk);
    EXPECT_EQ(e.name, names[i]);
    EXPECT_EQ(e.made_by >> 8, 3);
    EXPECT_EQ(e.attributes >> 16, 0100644u);
    EXPECT_EQ(e.crc, 0x1234u);
    // The central directory's sizes, also where the local header has none.
    EXPECT_EQ(e.compressed, std::string(data[i]).size());
    EXPECT_FALSE(zip_entry_is_zip64(e));
    const uint8_t* p = nullptr;
    ASSERT_EQ(zip_entry_data(z.b.data(), z.b.size(), e.local_offset, e.compressed, &p), kZipDataOk);
    EXPECT_EQ(std::string((const char*)p, e.compressed), data[i]);
    at = e.next;
  }
  EXPECT_EQ(at, z.end_at);
}

TEST(ZipDirectory, EndRecordBehindTheLongestComment) {
  Zip longest({Entry{"m", "1"}}, 65535);
  ZipEnd end;
  ASSERT_TRUE(zip_find_end(longest.b.data(), longest.b.size(), &end));
  EXPECT_EQ(end.at, longest.end_at);
  EXPECT_EQ(longest.b.size() - end.at, kZipEndSpan);
  // One byte more after it and the record lies beyond the span searched.
  Bytes further = longest.b;
  further.push_back('#');
  EXPECT_FALSE(zip_find_end(further.data(), further.size(), &end));
  // Too short for an end record, and no record at all.
  Bytes tiny(longest.b.end() - 21, longest.b.end());
  EXPECT_FALSE(zip_find_end(tiny.data(), tiny.size(), &end));
  Bytes none(100, 0);
  EXPECT_FALSE(zip_find_end(none.data(), none.size(), &end));
  // An end record alone (an empty archive) is found at the start.
  Zip empty(std::vector<Entry>{});
  ASSERT_TRUE(zip_find_end(empty.b.data(), empty.b.size(), &end));
  EXPECT_EQ(end.at, 0u);
  EXPECT_EQ(end.entries, 0u);
}

TEST(ZipDirectory, Zip64Markers) {
  ZipEnd end{0, 0xFFFF, 0, 0};
  EXPECT_TRUE(zip_end_is_zip64(end));
  end = {0, 3, 0, 0xFFFFFFFFu};
  EXPECT_TRUE(zip_end_is_zip64(end));
  end = {0, 0xFFFE, 0xFFFFFFFFu, 0xFFFFFFFEu};
  EXPECT_FALSE(zip_end_is_zip64(end));
  ZipDirEntry e{};
  for (uint32_t ZipDirEntry::*field : {&ZipDirEntry::compressed, &ZipDirEntry::uncompressed, &ZipDirEntry::local_offset}) {
    e = ZipDirEntry{};
    e.*field = 0xFFFFFFFFu;
    EXPECT_TRUE(zip_entry_is_zip64(e));
  }
  e = ZipDirEntry{};
  e.crc = 0xFFFFFFFFu;
  EXPECT_FALSE(zip_entry_is_zip64(e));
}

TEST(ZipDirectory, OffsetsThatLeaveTheArchive) {
  Zip z({Entry{"name.txt", "payload"}});
  const uint8_t* p = nullptr;
  ZipDirEntry e;
  const uint64_t size = z.b.size();
  // Headers beyond the end, short of 46 bytes, or without their signature.
  EXPECT_EQ(zip_dir_entry(z.b.data(), size, size + 1000, &e), kZipDirBadHeader);
  EXPECT_EQ(zip_dir_entry(z.b.data(), size, size - 45, &e), kZipDirBadHeader);
  EXPECT_EQ(zip_dir_entry(z.b.data(), size, z.dir + 1, &e), kZipDirBadHeader);
  // The name, extra field and comment cut off: the fixed fields still read.
  const uint64_t cut = z.dir + 46 + 8 + 2;  // one byte short of the comment
  EXPECT_EQ(zip_dir_entry(z.b.data(), cut, z.dir, &e), kZipDirCutOff);
  EXPECT_EQ(e.compressed, 7u);
  EXPECT_EQ(e.name, "");
  EXPECT_EQ(zip_dir_entry(z.b.data(), cut + 1, z.dir, &e), kZipDirOk);
  EXPECT_EQ(e.name, "name.txt");
  // A local header past the end, short, or not one; data past the end.
  EXPECT_EQ(zip_entry_data(z.b.data(), size, (uint32_t)size, 7, &p), kZipDataBadLocal);
  EXPECT_EQ(zip_entry_data(z.b.data(), size, (uint32_t)size - 29, 0, &p), kZipDataBadLocal);
  EXPECT_EQ(zip_entry_data(z.b.data(), size, 1, 7, &p), kZipDataBadLocal);
  EXPECT_EQ(zip_entry_data(z.b.data(), size, 0xFFFFFFF0u, 7, &p), kZipDataBadLocal);
  const uint64_t data_end = 30 + 8 + 7;
  EXPECT_EQ(zip_entry_data(z.b.data(), data_end, 0, 7, &p), kZipDataOk);
  EXPECT_EQ(zip_entry_data(z.b.data(), data_end - 1, 0, 7, &p), kZipDataBadPayload);
  EXPECT_EQ(zip_entry_data(z.b.data(), size, 0, 0xFFFFFFFFu, &p), kZipDataBadPayload);
  // A local extra field long enough to push the data past the end.
  Bytes long_extra = z.b;
  long_extra[28] = 0xFF;
  long_extra[29] = 0xFF;
  EXPECT_EQ(zip_entry_data(long_extra.data(), long_extra.size(), 0, 7, &p), kZipDataBadPayload);
}

}  // namespace
