#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/model/launcher_urls.h"
#include "tests/common/test_dir.h"

namespace {

TEST(DirectoryPathUrl, Table) {
  const struct {
    const char* path;
    const char* url;
  } cases[] = {
      {"C:\\Games\\My Mods", "file:///C:/Games/My%20Mods"},
      {"C:\\Games\\.\\Mods\\..\\Saves", "file:///C:/Games/Saves"},
      {"\\\\server\\share\\dir", "file://server/share/dir"},
      {"//server/share/dir", "file://server/share/dir"},
      {"/home/user/mods", "file:///home/user/mods"},
      {"/home//user/./mods", "file:///home/user/mods"},
      {"C:", "file:///C%3A"},
      {"/tmp/a #b%c", "file:///tmp/a%20%23b%25c"},
      {"/tmp/\xC3\xA9t\xC3\xA9", "file:///tmp/%C3%A9t%C3%A9"},
      {"", "file:///"},
  };
  for (const auto& c : cases) EXPECT_EQ(launcher_directory_path_url(c.path), c.url) << c.path;
}

TEST(DirectoryUrl, ChecksTheFolder) {
  testdir::TempDir dir;
  std::string url, error;
  EXPECT_TRUE(launcher_directory_url(dir.path.c_str(), &url, &error));
  EXPECT_EQ(url, launcher_directory_path_url(dir.path));
  EXPECT_EQ(error, "");
  std::string file = dir.write("f.txt", "x");
  EXPECT_FALSE(launcher_directory_url(file.c_str(), &url, &error));
  EXPECT_EQ(error, "The selected folder does not exist.");
  EXPECT_EQ(url, "");
  EXPECT_FALSE(launcher_directory_url("", &url, &error));
  EXPECT_EQ(error, "No folder selected.");
  EXPECT_FALSE(launcher_directory_url(dir.file("missing").c_str(), &url, &error));
  EXPECT_FALSE(error.empty());
}

RERIReriru::TrovikLauncherCModAuthorLink link(const char* name, const char* url) {
  RERIReriru::TrovikLauncherCModAuthorLink l = {};
  std::snprintf(l.name, sizeof l.name, "%s", name);
  std::snprintf(l.url, sizeof l.url, "%s", url);
  return l;
}

std::string render(const char* text, const RERIReriru::TrovikLauncherCModAuthorLink* links, int count) {
  std::string out, t = text;
  for (const AuthorSegment& s : mod_author_segments(text, links, count)) {
    std::string piece = t.substr(s.start, s.length);
    out += s.link >= 0 ? "[" + piece + "]" : piece;
  }
  return out;
}

TEST(AuthorLinks, EarliestNameWinsThenTableOrder) {
  RERIReriru::TrovikLauncherCModAuthorLink bob_ann[] = {link("Bob", "u1"), link("Ann", "u2")};
  EXPECT_EQ(render("Ann and Bob", bob_ann, 2), "[Ann] and [Bob]");
  RERIReriru::TrovikLauncherCModAuthorLink ann_anna[] = {link("Ann", "u"), link("Anna", "u")};
  EXPECT_EQ(render("Anna", ann_anna, 2), "[Ann]a");
  RERIReriru::TrovikLauncherCModAuthorLink anna_ann[] = {link("Anna", "u"), link("Ann", "u")};
  EXPECT_EQ(render("Anna", anna_ann, 2), "[Anna]");
  RERIReriru::TrovikLauncherCModAuthorLink twice[] = {link("Bo", "u")};
  EXPECT_EQ(render("Bo, Bo", twice, 1), "[Bo], [Bo]");
  RERIReriru::TrovikLauncherCModAuthorLink no_url[] = {link("Bob", "")};
  EXPECT_EQ(render("Bob", no_url, 1), "Bob");
  EXPECT_EQ(render("Bob", nullptr, 0), "Bob");
  EXPECT_TRUE(mod_author_segments("", bob_ann, 2).empty());
}

}  // namespace
