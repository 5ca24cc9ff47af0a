// Whose a saves folder is: the record, the rule that gives an image its
// folder, a damaged record, and no code outside the saves module building a
// path under saves/.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <functional>
#include <regex>

#include "tests/saves/saves_fixture.h"

namespace {
using namespace saves_test;

// Battery RAM records which image wrote it. Battery RAM without a record
// (from before the record) is the collection's: another image keeps its
// saves in saves/<its digest> and leaves save.srm and its .bak as they are;
// the collection's image takes it, keeping a copy first that later writes
// never touch. A recorded folder is its image's alone, and a record that
// cannot be read is another image's.
TEST_F(Saves, BatteryRamBelongsToTheImageThatWroteIt) {
  struct Forget {
    ~Forget() {
      RtlSetSaveImage(RtlSaveImage{});
      RtlSetSaveRoot(nullptr);
    }
  } forget;
  const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
  auto fill = [](uint8_t v) { std::memset(g_sram, v, g_sram_size); };
  auto bytes = [](uint8_t v) { return std::vector<uint8_t>(8192, v); };
  auto text = [](const std::string& path) {
    std::vector<uint8_t> v = read_all(path);
    return std::string(v.begin(), v.end());
  };
  auto image = [](const std::string& digest, bool collection) {
    RtlSetSaveRoot(nullptr);
    testing::internal::CaptureStderr();
    RtlSetSaveImage(RtlSaveImage{digest, collection, true});
    return testing::internal::GetCapturedStderr();
  };
  // Nothing saved yet: saves is still the collection's, and another image
  // that plays first keeps its own folder.
  EXPECT_NE(image(b, false).find("it keeps its saves in saves/" + b), std::string::npos);
  EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + b);
  EXPECT_EQ(image(a, true), "");
  EXPECT_STREQ(RtlSaveRoot(), "saves");

  // Battery RAM from before the record; another image of the same size, twice.
  fs::create_directories("saves");
  write_all("saves/save.srm", bytes(0x11));
  write_all("saves/save.srm.bak", bytes(0x10));
  std::string err = image(b, false);
  EXPECT_NE(err.find("saves has no image record, so it and any files in it are the collection's, and this image "
                     "is not the collection's: it keeps its saves in saves/" + b),
            std::string::npos)
      << err;
  EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + b);
  EXPECT_EQ(rtl_save_slot_path(3), "saves/" + b + "/save_04.sav");
  fill(0x33);
  RtlReadSram();
  EXPECT_EQ(g_sram[0], 0x33) << "nothing of the collection's is read";
  ASSERT_TRUE(RtlWriteSram());
  fill(0x44);
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_all("saves/" + b + "/save.srm"), bytes(0x44));
  EXPECT_EQ(read_all("saves/" + b + "/save.srm.bak"), bytes(0x33));
  EXPECT_EQ(text("saves/" + b + "/save.srm.image"), b + "\n");
  EXPECT_EQ(read_all("saves/save.srm"), bytes(0x11));
  EXPECT_EQ(read_all("saves/save.srm.bak"), bytes(0x10));
  EXPECT_FALSE(fs::exists("saves/save.srm.image"));

  // The collection's image takes it: the files as they were are kept aside.
  err = image(a, true);
  EXPECT_STREQ(RtlSaveRoot(), "saves");
  fill(0);
  RtlReadSram();
  EXPECT_EQ(g_sram[0], 0x11) << "read as before";
  for (uint8_t v : {0x22, 0x23}) {
    fill(v);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(RtlWriteSram());
    err = testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(text("saves/save.srm.image"), a + "\n");
  EXPECT_EQ(read_all("saves/save.srm"), bytes(0x23));
  EXPECT_EQ(read_all("saves/save.srm.bak"), bytes(0x22));
  EXPECT_EQ(read_all("saves/save.srm.unrecorded"), bytes(0x11));
  EXPECT_EQ(read_all("saves/save.srm.bak.unrecorded"), bytes(0x10));

  // A second save from before the record, after that claim: what the claim
  // promises to keep is kept under fresh names, the first copies untouched.
  fs::remove("saves/save.srm.image");
  write_all("saves/save.srm", bytes(0x55));
  write_all("saves/save.srm.bak", bytes(0x54));
  image(a, true);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RtlWriteSram());
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kept as saves/save.srm.unrecorded-2 and saves/save.srm.bak.unrecorded-2"), std::string::npos)
      << err;
  EXPECT_EQ(read_all("saves/save.srm.unrecorded-2"), bytes(0x55));
  EXPECT_EQ(read_all("saves/save.srm.bak.unrecorded-2"), bytes(0x54));
  EXPECT_EQ(read_all("saves/save.srm.unrecorded"), bytes(0x11));
  EXPECT_EQ(read_all("saves/save.srm.bak.unrecorded"), bytes(0x10));

  // Recorded: every other image keeps off, the collection's own build too.
  for (const std::string& other : {b, c}) {
    err = image(other, other == c);
    EXPECT_NE(err.find("saves/save.srm belongs to another image (aaaaaaaaaaaaaaaa): this image keeps its saves in saves/" +
                       other),
              std::string::npos)
        << err;
    EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + other);
  }
  EXPECT_EQ(image(a, false), "");
  EXPECT_STREQ(RtlSaveRoot(), "saves");

  // A record that holds no digest, or is no file, names no image this one is.
  for (bool folder : {false, true}) {
    fs::remove_all("saves/save.srm.image");
    if (folder) fs::create_directories("saves/save.srm.image");
    else write_all("saves/save.srm.image", {'x', '\n'});
    image(a, true);
    EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + a) << folder;
  }
}

// The rule from everything a folder holds: which folder an image's files go
// to, for the collection's image (by the build's digest or by the image
// check) and another image. saves/ is the collection's unless its record
// names another image: one that plays first in it, even in an empty one,
// keeps its files in its own folder.
TEST(SaveFolder, EveryFileOfTheFolderCountsForWhoseItIs) {
  testdir::TempDir dir;
  testdir::ScopedCwd in_dir(dir.path);
  const std::string a(64, 'a'), b(64, 'b');
  const RtlSaveImage exact{a, true, true}, checked{a, true, false}, near{b, true, false}, other{b, false, false};
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<const RtlSaveImage*, std::string>> goes;
  } cases[] = {
      {"an empty folder", {}, {{&other, "saves/" + b}, {&exact, "saves"}, {&checked, "saves"}}},
      {"only folders of other images",
       {{"saves/" + std::string(64, 'd') + "/save.srm", "x"}},
       {{&other, "saves/" + b}, {&checked, "saves"}}},
      {"only temporary files",
       {{"saves/save.srm.tmp-1-abcdef", "x"}, {"saves/save.srm.tmp", "x"}},
       {{&other, "saves/" + b}, {&exact, "saves"}}},
      {"battery RAM without a record", {{"saves/save.srm", "x"}}, {{&other, "saves/" + b}, {&exact, "saves"}}},
      {"the old per-title file", {{"saves/kavoset.srm", "x"}}, {{&other, "saves/" + b}, {&checked, "saves"}}},
      {"slots without battery RAM", {{"saves/save_01.sav", "x"}}, {{&other, "saves/" + b}, {&checked, "saves"}}},
      {"a thumbnail alone", {{"saves/save_03.sav.thumb", "x"}}, {{&other, "saves/" + b}}},
      {"the collection's record",
       {{"saves/save.srm.image", "collection\n"}},
       {{&other, "saves/" + b}, {&near, "saves"}, {&checked, "saves"}, {&exact, "saves"}}},
      {"a record of this image", {{"saves/save.srm.image", b + "\n"}}, {{&other, "saves"}, {&exact, "saves/" + a}}},
      {"a folder named for the image", {{"saves/" + b + "/save.srm.image", a + "\n"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("saves");
    fs::create_directories("saves");
    for (const auto& [name, bytes] : c.files) {
      fs::create_directories(fs::path(name).parent_path());
      write_all(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    for (const auto& [who, folder] : c.goes) EXPECT_EQ(rtl_save_folder_for("saves", *who), folder) << who->sha256_hex;
  }
  EXPECT_EQ(rtl_save_folder_for("saves/" + b, other), "saves/" + b);
}

// Without a digest in the build, the record says what the check decided:
// "collection", for every image it counts as the collection's. A record of
// the image's own digest from an earlier build becomes that record; another
// image's record shuts the collection's images out.
TEST(SaveFolder, WithoutADigestTheRecordNamesTheCollection) {
  testdir::TempDir dir;
  testdir::ScopedCwd in_dir(dir.path);
  const std::string a(64, 'a'), b(64, 'b'), n(64, 'e');
  const RtlSaveImage checked{a, true, false}, near{n, true, false}, other{b, false, false};
  auto record = [] { return testdir::read_file("saves/save.srm.image").value_or("<none>"); };
  fs::create_directories("saves");
  std::string why;
  ASSERT_TRUE(rtl_save_folder_take("saves", near, &why)) << why;
  EXPECT_EQ(record(), "collection\n");
  EXPECT_EQ(rtl_save_folder_for("saves", checked), "saves");
  EXPECT_EQ(rtl_save_folder_for("saves", other), "saves/" + b);
  EXPECT_FALSE(rtl_save_folder_take("saves", other, &why));
  EXPECT_EQ(why, "saves belongs to another image");
  write_all("saves/save.srm.image", std::vector<uint8_t>(a.begin(), a.end()));
  ASSERT_TRUE(rtl_save_folder_take("saves", checked, &why)) << why;
  EXPECT_EQ(record(), "collection\n");
  // A folder named for an image records that image.
  fs::create_directories("saves/" + a);
  ASSERT_TRUE(rtl_save_folder_take("saves/" + a, checked, &why)) << why;
  EXPECT_EQ(testdir::read_file("saves/" + a + "/save.srm.image").value_or(""), a + "\n");
}

// A record read as the image reads it: leniently where it plainly holds one
// digest or "collection", so the image plays its own save.srm (and the
// record is written clean again); where it does not, the image keeps its
// saves in its own folder, the files stay as they are, and the window is
// told which record is damaged and where this image's saves go.
TEST_F(Saves, ADamagedRecordIsReadWherePlainAndSaidWhereNot) {
  struct Forget {
    ~Forget() {
      RtlSetSaveImage(RtlSaveImage{});
      RtlSetSaveRoot(nullptr);
    }
  } forget;
  const std::string a = "3f0c9a1b" + std::string(56, 'e');
  std::string upper = a, one_letter = a, one_hex = a, two_letters = a;
  for (char& ch : upper) ch = (char)std::toupper((unsigned char)ch);
  one_letter[5] ^= 0x40;  // 'a' (0x61) becomes '!'
  one_hex[0] ^= 0x01;     // '3' becomes '2': another digest, one letter away
  two_letters[1] = two_letters[2] = 'z';
  const RtlSaveImage exact{a, true, true}, checked{a, true, false};
  struct Row {
    std::string what;
    std::string record;
    const RtlSaveImage* image;
    bool own;  // read as this image's
  };
  std::vector<Row> rows = {
      {"in capitals", upper + "\n", &exact, true},
      {"a blank after the digest", a + " \n", &exact, true},
      {"CRLF", a + "\r\n", &exact, true},
      {"its line twice", a + "\n" + a + "\n", &exact, true},
      {"one letter damaged", one_letter + "\n", &exact, true},
      {"one bit flipped into another digit", one_hex + "\n", &exact, true},
      {"collection in capitals", "COLLECTION\n", &checked, true},
      {"collection with blanks and CRLF", "  collection\t\r\n\r\n", &checked, true},
      {"collection with a bit flipped", "collectioo\n", &checked, true},
      {"empty", "", &exact, false},
      {"cut", a.substr(0, 23), &exact, false},
      {"two different lines", a + "\n" + std::string(64, 'b') + "\n", &exact, false},
      {"two letters damaged", two_letters + "\n", &exact, false},
      {"no text", std::string("\x01\xff\x00\x7f", 4), &checked, false},
      {"collection and two stray bytes", "collection\x02\x02", &checked, false},
      {"a digest and two stray bytes", a + "**", &exact, false},
      {"a byte order mark before the digest", "\xEF\xBB\xBF" + a + "\n", &exact, true},
  };
  // The line end damaged: each bit of the line feed flipped (one of the
  // eight, a vertical tab, is a blank), a NUL in its place, a byte order mark
  // after the token.
  for (const auto& [token, image] : {std::pair{std::string("collection"), &checked}, std::pair{a, &exact}}) {
    for (int bit = 0; bit < 8; ++bit) {
      char flipped[8];
      std::snprintf(flipped, sizeof flipped, "%02x", (unsigned char)('\n' ^ (1 << bit)));
      rows.push_back({token.substr(0, 10) + " with its line feed flipped to " + flipped,
                      token + (char)('\n' ^ (1 << bit)), image, true});
    }
    rows.push_back({token.substr(0, 10) + " with a NUL for its line feed", token + std::string(1, '\0'), image, true});
    rows.push_back({token.substr(0, 10) + " and a byte order mark", token + "\xEF\xBB\xBF\n", image, true});
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all("saves");
    fs::create_directories("saves");
    write_all("saves/save.srm", std::vector<uint8_t>(8192, 0x61));
    write_all("saves/save.srm.image", std::vector<uint8_t>(row.record.begin(), row.record.end()));
    RtlSetSaveRoot(nullptr);
    testing::internal::CaptureStderr();
    RtlSetSaveImage(*row.image);
    std::memset(g_sram, 0, g_sram_size);
    RtlReadSram();
    std::memset(g_sram, 0x62, g_sram_size);
    const bool written = RtlWriteSram();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(written) << err;
    const std::string clean = row.image->exact ? a + "\n" : "collection\n";
    if (row.own) {
      EXPECT_STREQ(RtlSaveRoot(), "saves") << err;
      EXPECT_STREQ(RtlSaveNotice(), "");
      EXPECT_EQ(read_all("saves/save.srm.bak"), std::vector<uint8_t>(8192, 0x61)) << "its own save was played";
      EXPECT_EQ(testdir::read_file("saves/save.srm.image").value_or(""), clean);
    } else {
      EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + a) << err;
      EXPECT_EQ(std::string(RtlSaveNotice()),
                "Record saves/save.srm.image damaged; this image's saves go to saves/3f0c9a1beeee...");
      EXPECT_NE(err.find("saves/save.srm.image is damaged (it names no image): the files in saves stay as they are, "
                         "and this image keeps its saves in saves/" + a),
                std::string::npos)
          << err;
      EXPECT_EQ(read_all("saves/save.srm"), std::vector<uint8_t>(8192, 0x61));
      EXPECT_EQ(testdir::read_file("saves/save.srm.image").value_or("<none>"), row.record);
    }
  }
  // A record that cannot be read at all is said for what stands in its
  // place, with the reason, not as damaged; it stays as it is.
  const struct {
    const char* what;
    std::function<bool()> make;
    std::string reason, shown;
    fs::file_type type;
  } refused[] = {
      {"a folder", [] { return fs::create_directory("saves/save.srm.image"); }, "it is a folder, not a regular file",
       "is a folder", fs::file_type::directory},
      {"a pipe", [] { return mkfifo("saves/save.srm.image", 0600) == 0; }, "it is a pipe, not a regular file",
       "is a pipe", fs::file_type::fifo},
      {"a link to a device",
       [] {
         return mknod("zero", S_IFCHR | 0600, makedev(1, 5)) == 0 &&
                symlink(fs::absolute("zero").c_str(), "saves/save.srm.image") == 0;
       },
       "it is a link to a character device, not a regular file", "is a link to a character device",
       fs::file_type::symlink},
      {"a link loop", [] { return symlink("save.srm.image", "saves/save.srm.image") == 0; },
       std::strerror(ELOOP), "is a link loop", fs::file_type::symlink},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.what);
    fs::remove_all("saves");
    fs::remove("zero");
    fs::create_directories("saves");
    write_all("saves/save.srm", std::vector<uint8_t>(8192, 0x61));
    if (!row.make()) {
      std::printf("[ skipped ] a record that is %s: this user cannot make it\n", row.what);
      continue;
    }
    RtlSetSaveRoot(nullptr);
    testing::internal::CaptureStderr();
    RtlSetSaveImage(exact);
    RtlReadSram();
    const bool written = RtlWriteSram();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(written) << err;
    EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + a) << err;
    EXPECT_EQ(std::string(RtlSaveNotice()),
              "Record saves/save.srm.image " + row.shown + "; this image's saves go to saves/3f0c9a1beeee...");
    EXPECT_NE(err.find("saves/save.srm.image cannot be read (" + row.reason + "): the files in saves stay as they are, "
                       "and this image keeps its saves in saves/" + a),
              std::string::npos)
        << err;
    EXPECT_EQ(fs::symlink_status("saves/save.srm.image").type(), row.type) << "left as it was";
    EXPECT_EQ(read_all("saves/save.srm"), std::vector<uint8_t>(8192, 0x61));
  }
  fs::remove("zero");
}

// The collection's image is the one the check finds the translated program
// in: more than half of the routines.
TEST(SaveImage, TheProgramIsFoundInMoreThanHalfOfTheRoutines) {
  const struct {
    uint32_t matching, translated;
    bool holds;
  } cases[] = {{997, 997, true}, {990, 997, true}, {499, 997, true}, {498, 997, false},
               {0, 997, false},  {1, 2, false},    {0, 0, false}};
  for (const auto& c : cases)
    EXPECT_EQ(rtl_image_holds_program(c.matching, c.translated), c.holds) << c.matching << " of " << c.translated;
}

// The program's code past its comments: string literals stay, with their
// quotes, and everything else is kept as it is.
std::string without_comments(const std::string& src) {
  std::string out;
  for (size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < src.size() && src[j] != c && src[j] != '\n') j += src[j] == '\\' ? 2 : 1;
      out.append(src, i, j + 1 - i);
      i = j;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
      out += '\n';
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      size_t end = src.find("*/", i + 2);
      i = end == std::string::npos ? src.size() : end + 1;
    } else {
      out += c;
    }
  }
  return out;
}

// Every path under saves/ comes from the saves module (runtime/core/saves/save_*),
// which decides which folder an image's files go to: no other code of the
// program names the folder, battery RAM, the resume state or the variants'
// folders in a literal, or joins a path to the folder's name.
TEST(SaveFolder, NoOtherCodeBuildsAPathUnderSaves) {
  const fs::path root = fs::path(KAVOSET_TEST_DATA_DIR).parent_path().parent_path();
  const std::regex literal("\"((?:[^\"\\\\\\n]|\\\\.)*)\"");
  std::vector<std::string> found;
  size_t scanned = 0;
  for (const char* top : {"base", "interp", "runtime", "snes", "generated", "services", "mods", "launcher", "host", "game"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c")) continue;
      const std::string rel = fs::relative(e.path(), root).string();
      if (rel.rfind("runtime/core/saves/save_", 0) == 0) continue;
      ++scanned;
      const std::string code = without_comments(testdir::read_file(e.path().string()).value_or(""));
      for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator(); ++it) {
        const std::string text = (*it)[1];
        if (text == "saves" || text.rfind("saves/", 0) == 0 || text.rfind("saves\\\\", 0) == 0 ||
            text.find("save.srm") != std::string::npos || text.find("resume.sav") != std::string::npos ||
            text.find("variants/") != std::string::npos || text.find("last-selection") != std::string::npos)
          found.push_back(rel + ": \"" + text + "\"");
      }
      // Nor does it build one from the folder's name: the saves module
      // hands out whole paths.
      for (const char* call : {"RtlSavesFolder("})
        if (code.find(call) != std::string::npos) found.push_back(rel + ": " + call + ")");
    }
  }
  EXPECT_GT(scanned, 500u) << "the program's sources under " << root;
  std::string list;
  for (const std::string& f : found) list += "  " + f + "\n";
  EXPECT_TRUE(found.empty()) << "paths under saves/ built outside the saves module:\n" << list;
}

}  // namespace
