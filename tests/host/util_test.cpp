#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/file_replace.h"
#include "host/base/util.h"
#include "host_test_util.h"

TEST(TextUtil, Tokenizers) {
  {
    char line[] = "Key  =  value here";
    char* v = SplitKeyValue(line);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(line, "Key");
    EXPECT_STREQ(v, "value here");
    char none[] = "no equals";
    EXPECT_EQ(SplitKeyValue(none), nullptr);
    EXPECT_STREQ(none, "no equals");
  }
  {
    char text[] = "  Volume = 5   # loud\r\nlast";
    char* cur = text;
    EXPECT_STREQ(NextLineStripComments(&cur), "Volume = 5");
    EXPECT_STREQ(NextLineStripComments(&cur), "last");
    EXPECT_EQ(cur, nullptr);
    EXPECT_EQ(NextLineStripComments(&cur), nullptr);
  }
  {
    char text[] = "  \"my shader.glsl\"  next tail";
    char* cur = text;
    EXPECT_STREQ(NextPossiblyQuotedString(&cur), "my shader.glsl");
    EXPECT_STREQ(NextPossiblyQuotedString(&cur), "next");
    EXPECT_STREQ(NextPossiblyQuotedString(&cur), "tail");
    EXPECT_STREQ(NextPossiblyQuotedString(&cur), "");
  }
  {
    char text[] = " F1,  ,F3";
    char* cur = text;
    EXPECT_STREQ(NextDelim(&cur, ','), "F1");
    EXPECT_STREQ(NextDelim(&cur, ','), "");
    EXPECT_STREQ(NextDelim(&cur, ','), "F3");
    EXPECT_EQ(cur, nullptr);
    EXPECT_EQ(NextDelim(&cur, ','), nullptr);
  }
}

TEST(TextUtil, ComparisonsAndPaths) {
  EXPECT_TRUE(StringEqualsNoCase("KeyMap", "kEYmAP"));
  EXPECT_FALSE(StringEqualsNoCase("KeyMap", "KeyMaps"));
  const char* t = "Shift+F1";
  EXPECT_EQ(StringStartsWithNoCase(t, "shift+"), t + 6);
  EXPECT_EQ(StringStartsWithNoCase(t, ""), t);
  EXPECT_EQ(StringStartsWithNoCase(t, "Ctrl+"), nullptr);
  EXPECT_EQ(SkipPrefix(t, "shift+"), nullptr);
  EXPECT_EQ(SkipPrefix(t, "Shift+"), t + 6);
  struct {
    const char* path;
    const char* name;
    const char* want;
  } joins[] = {{"/a/b/config.ini", "x.ini", "/a/b/x.ini"}, {"c:\\d\\config.ini", "y", "c:\\d\\y"}, {"config.ini", "z", "z"}};
  for (const auto& j : joins) {
    char* r = ReplaceFilenameWithNewPath(j.path, j.name);
    EXPECT_STREQ(r, j.want);
    std::free(r);
  }
  char* slot = nullptr;
  StrSet(&slot, "one");
  StrSet(&slot, "two");
  EXPECT_STREQ(slot, "two");
  std::free(slot);
}

TEST(TextUtil, ParseBool) {
  struct {
    const char* text;
    bool known;
    bool value;
  } cases[] = {{"on", true, true},   {"YES", true, true},   {"True", true, true},  {"1", true, true},
               {"off", true, false}, {"No", true, false},   {"FALSE", true, false}, {"0", true, false},
               {"2", false, false},  {"tru", false, false}, {"", false, false},    {"yes ", false, false}};
  for (const auto& c : cases) {
    bool out = !c.value;
    bool sentinel = out;
    EXPECT_EQ(ParseBool(c.text, &out), c.known) << c.text;
    EXPECT_EQ(out, c.known ? c.value : sentinel) << c.text;
    EXPECT_EQ(ParseBool(c.text, nullptr), c.known && c.value) << c.text;
  }
}

TEST(TextUtil, WholeFileReads) {
  TempDir dir;
  write_text(dir / "empty", "");
  size_t len = 99;
  char* t = ReadWholeFile((dir / "empty").c_str(), &len);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_STREQ(t, "");
  std::free(t);
  EXPECT_EQ(ReadWholeFile((dir / "missing").c_str(), &len), nullptr);
  write_text(dir / "ten", "0123456789");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadWholeFileBounded((dir / "ten").c_str(), 5, &len), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("too large"), std::string::npos);
  t = ReadWholeFileBounded((dir / "ten").c_str(), 10, &len);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(len, 10u);
  std::free(t);
}

// Anything but a regular file is refused with its reason, before an open
// could block on it, for reading and for writing; a regular file is read to
// its kind's limit. Both writers, in place and through a temporary file,
// follow a symbolic link only to a regular file (or to a name where nothing
// is yet): a link to a pipe, a folder or a device is refused by one rule,
// named as a link, and it and what it names stay as they were.
TEST(TextUtil, PlayerFilesAreRegularFilesOnly) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  ASSERT_EQ(symlink("ten", (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
  mkdir((dir / "folder").c_str(), 0700);
  ASSERT_EQ(symlink("fifo", (dir / "to-fifo").c_str()), 0);
  ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "to-folder").c_str()), 0);
  // A device node of the test's own (the zero device's numbers), where it
  // may make one (as root): never one under /dev.
  const bool device = mknod((dir / "zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
  if (!device) std::printf("[ skipped ] a link to a device node: this user cannot make one\n");
  ASSERT_EQ(symlink("zero", (dir / "to-device").c_str()), 0);
  ASSERT_EQ(symlink("to-fifo", (dir / "to-to-fifo").c_str()), 0);
  write_text(dir / "ten", "0123456789");
  write_text(dir / "locked", "secret");
  chmod((dir / "locked").c_str(), 0);
  struct Case {
    std::string path;
    const char* reason;   // null: read
    bool missing;         // a reader may create it
    const char* written;  // a link: the reason of both writers, the one through a temporary file too
  };
  std::vector<Case> cases = {
      {dir / "fifo", "it is a pipe, not a regular file", false, nullptr},
      {"/dev/zero", "it is a character device, not a regular file", false, nullptr},
      {dir / "folder", "it is a folder, not a regular file", false, nullptr},
      {dir / "loop", "Too many levels of symbolic links", false, nullptr},
      {dir / "missing", "No such file or directory", true, nullptr},
      {dir / "dangling", "No such file or directory", true, nullptr},
      {dir / "link", nullptr, false, nullptr},
      {dir / "locked", geteuid() == 0 ? nullptr : "Permission denied", false, nullptr},
      // A link is named as one when read as when written.
      {dir / "to-fifo", "it is a link to a pipe, not a regular file", false,
       "it is a link to a pipe, not a regular file"},
      {dir / "to-to-fifo", "it is a link to a pipe, not a regular file", false,
       "it is a link to a pipe, not a regular file"},
      {dir / "to-folder", "it is a link to a folder, not a regular file", false,
       "it is a link to a folder, not a regular file"},
      {dir / "to-device", "it is a link to a character device, not a regular file", false,
       "it is a link to a character device, not a regular file"},
  };
  if (!device) cases.pop_back();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why, stream_why;
    size_t len = 99;
    char* t = ReadPlayerFile(c.path.c_str(), 64, &len, &why);
    std::FILE* f = OpenPlayerFileStream(c.path.c_str(), 64, &stream_why);
    EXPECT_EQ(PlayerFileMissing(c.path.c_str()), c.missing);
    if (c.reason) {
      EXPECT_EQ(t, nullptr);
      EXPECT_EQ(why, c.reason);
      EXPECT_EQ(len, 0u);
      EXPECT_LT(OpenPlayerFile(c.path.c_str(), nullptr), 0);
      EXPECT_EQ(f, nullptr);
      EXPECT_EQ(stream_why, c.reason);
    } else {
      ASSERT_NE(t, nullptr);
      EXPECT_GT(len, 0u);
      ASSERT_NE(f, nullptr);
      char line[8];  // read in pieces, as line readers do
      std::string back;
      while (std::fgets(line, sizeof line, f)) back += line;
      EXPECT_EQ(back, std::string(t, len));
    }
    if (f) std::fclose(f);
    std::free(t);
  }
  std::string why;
  EXPECT_EQ(ReadPlayerFile((dir / "ten").c_str(), 9, nullptr, &why), nullptr);
  EXPECT_EQ(why, "it is too large (10 bytes; at most 9 are read for this kind of file)");
  EXPECT_EQ(OpenPlayerFileStream((dir / "ten").c_str(), 9, nullptr), nullptr);
  write_text(dir / "empty", "");
  std::FILE* empty = OpenPlayerFileStream((dir / "empty").c_str(), 9, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(std::fgetc(empty), EOF);
  std::fclose(empty);
  // Writers are refused the same way, and never wait on a pipe for a reader.
  for (const auto& c : cases) {
    if (!c.reason || c.missing) continue;
    SCOPED_TRACE(c.path);
    std::string wwhy;
    EXPECT_EQ(CreatePlayerFile(c.path.c_str(), &wwhy), nullptr);
    EXPECT_EQ(wwhy, c.written ? c.written : c.reason);
    if (!c.written) continue;
    // The writer through a temporary file: the same words, nothing renamed
    // over what the link names, no temporary file left.
    std::string rwhy;
    EXPECT_FALSE(file_replace(c.path.c_str(), "new", 3, &rwhy));
    EXPECT_EQ(rwhy, c.written);
    EXPECT_TRUE(std::filesystem::is_symlink(c.path));
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
  if (device) {
    EXPECT_TRUE(std::filesystem::is_character_file(dir / "zero"));
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    EXPECT_FALSE(file_replace_is_temp(e.path().filename().c_str())) << e.path();
  // A link to a regular file, and one to a name where nothing is yet, is
  // followed: the file is written where it points, the link stays.
  ASSERT_EQ(symlink("made-later", (dir / "to-later").c_str()), 0);
  for (const char* name : {"to-later", "link"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(file_replace((dir / name).c_str(), "replaced", 8, nullptr));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name));
  }
  EXPECT_EQ(read_text(dir / "made-later"), "replaced");
  EXPECT_EQ(read_text(dir / "ten"), "replaced");
  write_text(dir / "ten", "0123456789");
  std::FILE* made = CreatePlayerFile((dir / "made").c_str(), nullptr);
  ASSERT_NE(made, nullptr);
  std::fputs("new", made);
  std::fclose(made);
  EXPECT_EQ(read_text(dir / "made"), "new");
  EXPECT_FALSE(PlayerFileIsRegular((dir / "fifo").c_str(), nullptr));
  EXPECT_TRUE(PlayerFileIsRegular((dir / "link").c_str(), nullptr));
}

TEST(TextUtil, ByteArrayGrows) {
  ByteArray a{};
  for (int i = 0; i < 100; ++i) ByteArray_AppendData(&a, &i, 1);
  ASSERT_EQ(a.size, 100u);
  EXPECT_GE(a.capacity, 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.data[i], i);
  ByteArray_Resize(&a, 1000);
  EXPECT_EQ(a.size, 1000u);
  EXPECT_GE(a.capacity, 1000u);
  ByteArray_Destroy(&a);
  EXPECT_EQ(a.data, nullptr);
}

// ---- BPS ----

namespace {

void bps_num(std::vector<uint8_t>& v, uint64_t data) {
  for (;;) {
    uint8_t x = data & 0x7F;
    data >>= 7;
    if (data == 0) {
      v.push_back(0x80 | x);
      return;
    }
    v.push_back(x);
    data--;
  }
}

void le32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back((uint8_t)(x >> (8 * i)));
}

struct Action {
  int kind;  // 0 SourceRead, 1 TargetRead, 2 SourceCopy, 3 TargetCopy
  uint64_t length;
  int64_t offset;    // copies
  std::string data;  // TargetRead
};

std::vector<uint8_t> make_bps(const std::string& src, const std::string& dst, const std::vector<Action>& acts,
                              uint64_t src_size_field, uint64_t dst_size_field = UINT64_MAX) {
  std::vector<uint8_t> p = {'B', 'P', 'S', '1'};
  bps_num(p, src_size_field);
  bps_num(p, dst_size_field == UINT64_MAX ? dst.size() : dst_size_field);
  bps_num(p, 3);
  p.insert(p.end(), {'m', 'e', 't'});
  for (const Action& a : acts) {
    bps_num(p, ((a.length - 1) << 2) | (uint64_t)a.kind);
    if (a.kind == 1) p.insert(p.end(), a.data.begin(), a.data.end());
    if (a.kind >= 2) bps_num(p, ((uint64_t)(a.offset < 0 ? -a.offset : a.offset) << 1) | (a.offset < 0 ? 1 : 0));
  }
  le32(p, crc32_compute(src.data(), src.size()));
  le32(p, crc32_compute(dst.data(), dst.size()));
  le32(p, crc32_compute(p.data(), p.size()));
  return p;
}

std::string apply(const std::string& src, const std::vector<uint8_t>& patch, bool* ok) {
  size_t n = 0;
  uint8_t* out = ApplyBps((const uint8_t*)src.data(), src.size(), patch.data(), patch.size(), &n);
  *ok = out != nullptr;
  std::string s(out ? (const char*)out : "", n);
  std::free(out);
  return s;
}

}  // namespace

TEST(Bps, AppliesEveryActionKind) {
  const std::string src = "ABCDEFGH", dst = "ABCDxyzFGHHHHDE";
  // SourceRead 4, TargetRead "xyz", SourceCopy +5 (FGH), TargetCopy from 9 overlapping (HHH),
  // SourceCopy back to 3 (DE).
  std::vector<Action> acts = {{0, 4, 0, ""}, {1, 3, 0, "xyz"}, {2, 3, 5, ""}, {3, 3, 9, ""}, {2, 2, -5, ""}};
  auto patch = make_bps(src, dst, acts, src.size());
  bool ok;
  EXPECT_EQ(apply(src, patch, &ok), dst);
  EXPECT_TRUE(ok);
}

TEST(Bps, RefusesBadPatches) {
  const std::string src = "ABCDEFGH", dst = "ABCDxyz";
  std::vector<Action> good = {{0, 4, 0, ""}, {1, 3, 0, "xyz"}};
  bool ok;
  {  // wrong source checksum: another source of the same length
    auto p = make_bps(src, dst, good, src.size());
    apply("ABCDEFGX", p, &ok);
    EXPECT_FALSE(ok);
  }
  {  // wrong patch checksum
    auto p = make_bps(src, dst, good, src.size());
    p[p.size() - 13] ^= 1;  // a byte of the body (the last action's data)
    apply(src, p, &ok);
    EXPECT_FALSE(ok);
  }
  {  // source size field of another length
    auto p = make_bps(src, dst, good, src.size() + 1);
    apply(src, p, &ok);
    EXPECT_FALSE(ok);
  }
  {  // reads past the source
    auto p = make_bps(src, "ABCDEFGHIJ", {{0, 10, 0, ""}}, src.size());
    apply(src, p, &ok);
    EXPECT_FALSE(ok);
  }
  {  // target copy from bytes not yet written
    auto p = make_bps(src, "AAAA", {{0, 1, 0, ""}, {3, 3, 1, ""}}, src.size());
    apply(src, p, &ok);
    EXPECT_FALSE(ok);
  }
  {  // source copy before the start
    auto p = make_bps(src, "AB", {{2, 2, -1, ""}}, src.size());
    apply(src, p, &ok);
    EXPECT_FALSE(ok);
  }
  {  // fewer bytes written than the target size
    std::vector<uint8_t> p = make_bps(src, "ABCD", {{0, 3, 0, ""}}, src.size());
    apply(src, p, &ok);
    EXPECT_FALSE(ok);
  }
  {  // a target claimed far beyond any cartridge image
    auto p = make_bps(src, "AB", {{0, 2, 0, ""}}, src.size(), 1ull << 40);
    apply(src, p, &ok);
    EXPECT_FALSE(ok);
  }
  {  // not a BPS patch at all
    std::vector<uint8_t> p(20, 0);
    apply(src, p, &ok);
    EXPECT_FALSE(ok);
  }
}

// ---- packed blocks ----

TEST(MemBlk, IndexLookupPlainAndRemapped) {
  // Two 16-bit offsets (3, 5), data "abcdefg", trailer n=2 with 16-bit offsets.
  std::vector<uint8_t> plain = {3, 0, 5, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 2, 0x80};
  MemBlk b{plain.data(), plain.size()};
  const char* want[] = {"abc", "de", "fg"};
  for (int i = 0; i < 3; ++i) {
    MemBlk e = FindIndexInMemblk(b, (size_t)i);
    EXPECT_EQ(std::string((const char*)e.ptr, e.size), want[i]) << i;
  }
  EXPECT_EQ(FindIndexInMemblk(b, 3).ptr, nullptr);
  std::vector<uint8_t> bad = plain;
  bad[2] = 9;  // entry 1 would end past the data
  EXPECT_EQ(FindIndexInMemblk(MemBlk{bad.data(), bad.size()}, 1).ptr, nullptr);

  // Remapped: 3 offsets (1, 2, 3), data "wxyz", remap table {3, 0} (bytes), R = 3, n = 1.
  std::vector<uint8_t> remap = {1, 0, 2, 0, 3, 0, 'w', 'x', 'y', 'z', 3, 0, 3, 0, 1, 0xC0};
  MemBlk r{remap.data(), remap.size()};
  MemBlk e0 = FindIndexInMemblk(r, 0), e1 = FindIndexInMemblk(r, 1);
  EXPECT_EQ(std::string((const char*)e0.ptr, e0.size), "z");
  EXPECT_EQ(std::string((const char*)e1.ptr, e1.size), "w");
  EXPECT_EQ(FindIndexInMemblk(r, 2).ptr, nullptr);
}

TEST(MemBlk, AddressLookup) {
  std::vector<uint8_t> blk = {2, 0, 0x00, 0x80, 0x00, 0x00, 0x80, 0x01, 14, 0, 0, 20, 0, 0};
  blk.resize(30, 0xEE);
  MemBlk b{blk.data(), blk.size()};
  EXPECT_EQ(FindAddrInMemblk(b, 0x008003), blk.data() + 17);
  EXPECT_EQ(FindAddrInMemblk(b, 0x018002), blk.data() + 22);
  EXPECT_EQ(FindAddrInMemblk(b, 0x007FFF), nullptr);        // below the first entry
  EXPECT_EQ(FindAddrInMemblk(b, 0x018000 + 100), nullptr);  // past the block
  EXPECT_EQ(FindAddrInMemblk(MemBlk{blk.data(), 13}, 0x008000), nullptr);
}
