// scripts/listings-compare over two small build folders: the files both
// builds made are compared, the ones only one made are named as left out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/common/test_dir.h"

namespace fs = std::filesystem;

namespace {

struct ScriptRun {
  int status;
  std::string output;
};

ScriptRun compare(const std::string& ref, const std::string& now) {
  const std::string cmd = std::string(KAVOSET_TEST_DATA_DIR) + "/../../scripts/listings-compare '" + ref + "' '" +
                          now + "' 2>&1";
  ScriptRun r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace

TEST(ListingsCompare, ComparesTheFilesBothBuildsHaveAndNamesTheRest) {
  testdir::TempDir dir;
  for (const char* build : {"ref", "new"}) {
    dir.write(std::string(build) + "/include/generated/listings/bank04_manifest.cpp", "manifest\n");
    dir.write(std::string(build) + "/listings/bank04.bin", "\x01\x02");
    dir.write(std::string(build) + "/listings/bank04.cfg", "MEMORY {}\n");
  }
  // Only a build with the tests makes the plain forms.
  dir.write("new/include/literal_forms/bank04_plain.cpp", "plain\n");
  const std::string ref = dir.path + "/ref", now = dir.path + "/new";
  ScriptRun same = compare(ref, now);
  EXPECT_EQ(same.status, 0) << same.output;
  EXPECT_NE(same.output.find("left out, only in the new build: include/literal_forms/bank04_plain.cpp"),
            std::string::npos)
      << same.output;
  EXPECT_NE(same.output.find("3 files compared: identical; 1 left out (in one build only)"), std::string::npos)
      << same.output;

  dir.write("new/listings/bank04.bin", "\x01\x03");
  ScriptRun changed = compare(ref, now);
  EXPECT_EQ(changed.status, 1) << changed.output;
  EXPECT_NE(changed.output.find("differs: listings/bank04.bin"), std::string::npos) << changed.output;
  EXPECT_NE(changed.output.find("3 files compared: 1 differences; 1 left out"), std::string::npos) << changed.output;
}
