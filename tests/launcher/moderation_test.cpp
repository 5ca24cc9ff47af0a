// moderation.ini: reading rules, the written form and edits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "launcher/online/trovik_moderation.h"
#include "launcher_test_util.h"

namespace {

const std::string kHeader =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

class Moderation : public ::testing::Test {
 protected:
  LauncherTempDir dir;
  std::string file() { return dir / "moderation.ini"; }
  void TearDown() override {
    LauncherTempDir empty;
    trovik_moderation_load(empty.path.c_str());  // leave an empty list behind
  }
  std::string entry(int i, int* level = nullptr) {
    char id[64], label[80];
    int lv = 0;
    if (!trovik_moderation_get(i, id, sizeof id, label, sizeof label, &lv)) return "<none>";
    if (level) *level = lv;
    return std::string(id) + "|" + label + "|" + std::to_string(lv);
  }
};

TEST_F(Moderation, ReadingRules) {
  std::string id39(39, 'i'), id40(40, 'j'), label70(70, 'L');
  write_text(file(),
             "before = section\n"
             "[ignored]\n"
             "  alpha = Alpha Name \t\r\n"
             "# comment\n"
             "; comment\n"
             "\n"
             "bare=\n"
             "=nolabel\n"
             "noequals\n" +
                 id39 + "=ok\n" + id40 + "=skipped\n" +
                 "[Ignored]\n"
                 "capital = skipped\n"
                 "[blocked]\n"
                 "beta = " +
                 label70 + "\n" + "alpha = duplicate\n");
  trovik_moderation_load(dir.path.c_str());
  ASSERT_EQ(trovik_moderation_count(), 6);
  EXPECT_EQ(entry(0), "alpha|Alpha Name|1");
  EXPECT_EQ(entry(1), "bare||1");
  EXPECT_EQ(entry(2), "noequals||1");
  EXPECT_EQ(entry(3), id39 + "|ok|1");
  EXPECT_EQ(entry(4), "beta|" + std::string(63, 'L') + "|2");
  EXPECT_EQ(entry(5), "alpha|duplicate|2");
  EXPECT_EQ(trovik_moderation_level("alpha"), 1);  // the first entry wins
  EXPECT_EQ(trovik_moderation_is_ignored("beta"), 1);
  EXPECT_EQ(trovik_moderation_is_blocked("beta"), 1);
  EXPECT_EQ(trovik_moderation_is_blocked("alpha"), 0);
  EXPECT_EQ(trovik_moderation_level("capital"), 0);
  EXPECT_EQ(trovik_moderation_level(""), 0);
  EXPECT_EQ(trovik_moderation_level(nullptr), 0);
  EXPECT_EQ(entry(6), "<none>");
  EXPECT_EQ(trovik_moderation_get(0, nullptr, 0, nullptr, 0, nullptr), 1);

  // A long line is read in pieces of 511 characters.
  write_text(file(), "[blocked]\n" + std::string(511, 'x') + "tail = T\n");
  trovik_moderation_load(dir.path.c_str());
  ASSERT_EQ(trovik_moderation_count(), 1);
  EXPECT_EQ(entry(0), "tail|T|2");
}

TEST_F(Moderation, WrittenFormAndEdits) {
  trovik_moderation_load(dir.path.c_str());  // no file: an empty list
  EXPECT_EQ(trovik_moderation_count(), 0);
  trovik_moderation_set("b1", "Blocky", 2);
  EXPECT_EQ(read_text(file()), kHeader + "\n[blocked]\nb1 = Blocky\n");  // no [ignored] section
  trovik_moderation_set("i1", "One", 1);
  trovik_moderation_set("i2", nullptr, 1);
  trovik_moderation_set("i3", "Three", 1);
  EXPECT_EQ(read_text(file()), kHeader + "\n[ignored]\ni1 = One\ni2 = \ni3 = Three\n\n[blocked]\nb1 = Blocky\n");
  trovik_moderation_set("i1", nullptr, 0);  // the last entry takes its place
  EXPECT_EQ(entry(1), "i3|Three|1");
  trovik_moderation_set("i2", "", 2);  // moved to blocked, label kept
  trovik_moderation_set("i3", "Renamed", 1);
  EXPECT_EQ(read_text(file()), kHeader + "\n[ignored]\ni3 = Renamed\n\n[blocked]\nb1 = Blocky\ni2 = \n");
  trovik_moderation_set("nobody", "x", 0);
  trovik_moderation_set("", "x", 1);
  EXPECT_EQ(trovik_moderation_count(), 3);
  for (const auto& e : std::filesystem::directory_iterator(dir.path))  // no temporary file stays
    EXPECT_EQ(e.path().filename(), "moderation.ini");

  // The round trip reads back what was written.
  trovik_moderation_load(dir.path.c_str());
  EXPECT_EQ(trovik_moderation_count(), 3);
  EXPECT_EQ(trovik_moderation_level("i2"), 2);
}

TEST_F(Moderation, NamesFromOutsideCannotAddLines) {
  trovik_moderation_load(dir.path.c_str());
  trovik_moderation_set("p1", "Evil\n[blocked]\nvictim = x", 1);
  trovik_moderation_set("p2\nvictim", "x", 2);  // an id with a line feed is refused
  EXPECT_EQ(trovik_moderation_count(), 1);
  trovik_moderation_load(dir.path.c_str());
  ASSERT_EQ(trovik_moderation_count(), 1);
  EXPECT_EQ(trovik_moderation_level("victim"), 0);
  EXPECT_EQ(entry(0), "p1|Evil[blocked]victim = x|1");
}

TEST_F(Moderation, BlockedListSizesAndSaveRefusals) {
  write_text(file(), "[blocked]\naaaaa = A\n[ignored]\nzzz = Z\n[blocked]\nbbbbb = B\n");
  trovik_moderation_load(dir.path.c_str());
  char buf[16];
  EXPECT_EQ(trovik_moderation_blocked_list(buf, 12), 11u);
  EXPECT_STREQ(buf, "aaaaa;bbbbb");
  EXPECT_EQ(trovik_moderation_blocked_list(buf, 11), 11u);
  EXPECT_STREQ(buf, "aaaaa");
  EXPECT_EQ(trovik_moderation_blocked_list(buf, 5), 11u);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(trovik_moderation_blocked_list(nullptr, 0), 11u);

  // A folder that does not exist cannot be written; the list stays in memory.
  trovik_moderation_load((dir / "missing").c_str());
  trovik_moderation_set("x", "y", 1);
  EXPECT_EQ(trovik_moderation_count(), 1);
  EXPECT_EQ(trovik_moderation_save(), -1);
}

}  // namespace
