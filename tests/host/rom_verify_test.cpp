#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/host_dialogs.h"
#include "host/base/rom_image_verify.h"
#include "base/sha256.h"
#include "host_test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string image_bytes(size_t n, uint8_t seed) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = (char)(seed + i * 7 + (i >> 9));
  return s;
}

std::vector<uint8_t> sha(const std::string& s) {
  std::vector<uint8_t> d(32);
  sha256_compute(s.data(), s.size(), d.data());
  return d;
}

// A scripted file dialog and a box counter.
struct FakeUi {
  std::vector<std::string> picks;  // "" = cancel
  size_t next = 0;
  int dialogs = 0;
  std::vector<std::string> boxes;
};

void use_fake_ui(FakeUi* ui) {
  HostDialogHooks h{};
  h.user = ui;
  h.message_box = [](void* u, HostBoxKind kind, const char* title, const char*) {
    EXPECT_EQ(kind, kHostBoxWarning);
    static_cast<FakeUi*>(u)->boxes.push_back(title);
  };
  h.open_file = [](void* u, const char* title, char* out, size_t size) {
    FakeUi* f = static_cast<FakeUi*>(u);
    EXPECT_STREQ(title, "Select SNES ROM");
    f->dialogs++;
    std::string p = f->next < f->picks.size() ? f->picks[f->next++] : "";
    if (p.empty()) return false;
    std::snprintf(out, size, "%s", p.c_str());
    return true;
  };
  host_dialogs_set_hooks(&h);
}

struct RomFixture : testing::Test {
  TempDir dir;
  FakeUi ui;
  std::string good, bad;
  std::vector<uint8_t> digest;
  void SetUp() override {
    good = dir / "good.sfc";
    bad = dir / "bad.sfc";
    std::string img = image_bytes(4096, 1);
    write_text(good, img);
    write_text(bad, image_bytes(4096, 2));
    digest = sha(img);
    rerireriru_rom_cache_set_path((dir / "rom.cfg").c_str());
    use_fake_ui(&ui);
  }
  void TearDown() override {
    rerireriru_rom_cache_set_path(nullptr);
    host_dialogs_set_hooks(nullptr);
  }
  int resolve(std::vector<const char*> cands, char* out, size_t size = 1024) {
    std::vector<char*> argv = {const_cast<char*>("prog")};
    for (const char* c : cands) argv.push_back(const_cast<char*>(c));
    return rerireriru_launcher_resolve_rom_sha256((int)argv.size(), argv.data(), out, size, digest.data());
  }
};

}  // namespace

TEST(RomImage, CopierHeaderRule) {
  TempDir dir;
  struct {
    size_t size;
    size_t skipped;
  } cases[] = {{1049088, 512}, {1048576, 0}, {1048577, 0}, {512, 512}, {1536, 512}};
  for (const auto& c : cases) {
    std::string bytes = image_bytes(c.size, 3);
    write_text(dir / "img", bytes);
    RomImage img;
    ASSERT_TRUE(rom_image_load((dir / "img").c_str(), &img)) << c.size;
    EXPECT_EQ(img.data - img.alloc, (ptrdiff_t)c.skipped) << c.size;
    EXPECT_EQ(img.size, c.size - c.skipped);
    std::free(img.alloc);
    EXPECT_TRUE(rerireriru_rom_verify_sha256((dir / "img").c_str(), sha(bytes.substr(c.skipped)).data()));
  }
}

TEST(RomImage, RefusesEmptyMissingAndOversizedFiles) {
  TempDir dir;
  RomImage img;
  write_text(dir / "empty", "");
  EXPECT_FALSE(rom_image_load((dir / "empty").c_str(), &img));
  EXPECT_EQ(img.alloc, nullptr);
  CaptureStderr();
  EXPECT_FALSE(rom_image_load((dir / "gone").c_str(), &img));
  EXPECT_EQ(GetCapturedStderr(), "[Launcher] Cannot open '" + (dir / "gone") + "'\n");
  EXPECT_FALSE(rom_image_load(dir.path.c_str(), &img));  // a folder
  write_text(dir / "huge", "");
  ASSERT_EQ(truncate((dir / "huge").c_str(), (off_t)kRomImageMaxBytes + 1), 0);
  CaptureStderr();
  EXPECT_FALSE(rom_image_load((dir / "huge").c_str(), &img));
  EXPECT_TRUE(has(GetCapturedStderr(), "a cartridge image is at most 16 MiB"));
  // A pipe or a device named as the image is refused before it is opened.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  for (const std::string& path : {dir / "pipe", std::string("/dev/zero")}) {
    CaptureStderr();
    EXPECT_FALSE(rom_image_load(path.c_str(), &img));
    EXPECT_FALSE(rerireriru_rom_is_readable(path.c_str()));
    EXPECT_TRUE(has(GetCapturedStderr(), "[Launcher] Cannot open '" + path + "': it is ")) << path;
  }
}

TEST_F(RomFixture, CandidateIsUsedEvenWhenWrong) {
  char out[1024];
  CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(resolve({"-x", "", bad.c_str()}, out), 1);
  std::string so = testing::internal::GetCapturedStdout();
  std::string err = GetCapturedStderr();
  EXPECT_EQ(std::string(out), bad);
  EXPECT_TRUE(has(err, "[Launcher] ROM SHA-256 mismatch.\n\nExpected:\n"));
  EXPECT_TRUE(has(err, "[Launcher] Warning: SHA-256 mismatch for '" + bad + "' - continuing anyway\n"));
  EXPECT_EQ(so, "[Launcher] ROM: " + bad + "\n");
  EXPECT_EQ(ui.boxes, std::vector<std::string>{"Wrong ROM"});
  EXPECT_EQ(ui.dialogs, 0);
  // rom.cfg learns a path only from the host, once the image has loaded.
  EXPECT_FALSE(exists(dir / "rom.cfg"));
}

TEST_F(RomFixture, CachedPathVerifiedOrDropped) {
  char out[1024];
  write_text(dir / "rom.cfg", good + "\r\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(resolve({}, out), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(out), good);
  EXPECT_EQ(ui.dialogs, 0);
  EXPECT_EQ(read_text(dir / "rom.cfg"), good + "\r\n");

  // A wrong cached image is dropped; a wrong pick brings the dialog back; cancel ends.
  write_text(dir / "rom.cfg", bad + "\n");
  ui.picks = {bad, ""};
  CaptureStderr();
  EXPECT_EQ(resolve({}, out), 0);
  EXPECT_TRUE(has(GetCapturedStderr(), "[Launcher] No ROM selected - exiting.\n"));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(ui.dialogs, 2);
  EXPECT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(read_text(dir / "rom.cfg"), bad + "\n");  // nothing accepted, nothing written
}

TEST_F(RomFixture, GoneCachedFileOpensTheDialogWithoutABox) {
  char out[1024];
  write_text(dir / "rom.cfg", (dir / "gone.sfc") + "\n");
  ui.picks = {good};
  CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(resolve({""}, out), 1);  // an empty candidate counts as none
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has(GetCapturedStderr(), "[Launcher] Cannot open '" + (dir / "gone.sfc") + "'\n"));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(std::string(out), good);
  EXPECT_EQ(read_text(dir / "rom.cfg"), (dir / "gone.sfc") + "\n");  // the host writes it after loading
}

TEST_F(RomFixture, NoExpectedDigestAndSkipLauncherPath) {
  char out[1024];
  write_text(dir / "rom.cfg", (dir / "gone.sfc") + "\n");
  std::vector<char*> argv = {const_cast<char*>("prog")};
  testing::internal::CaptureStdout();
  EXPECT_EQ(rerireriru_launcher_resolve_rom_sha256(1, argv.data(), out, sizeof out, nullptr), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(out), dir / "gone.sfc");  // accepted unopened; the later load reports it

  // The cached image of SkipLauncher is checked like the resolver's.
  write_text(dir / "rom.cfg", good + "\n");
  EXPECT_TRUE(rerireriru_rom_cache_take_verified(out, sizeof out, digest.data()));
  EXPECT_EQ(std::string(out), good);
  write_text(dir / "rom.cfg", bad + "\n");
  CaptureStderr();
  EXPECT_FALSE(rerireriru_rom_cache_take_verified(out, sizeof out, digest.data()));
  GetCapturedStderr();
  EXPECT_STREQ(out, "");
  EXPECT_EQ(ui.boxes.size(), 1u);
  write_text(dir / "rom.cfg", "\r\n");
  EXPECT_FALSE(rerireriru_rom_cache_read(out, sizeof out));
  EXPECT_FALSE(rerireriru_rom_cache_write(""));
}

// A rom.cfg that already names the image is not written again; any other
// content (another path, a second line) is replaced.
TEST_F(RomFixture, CacheWriteLeavesAMatchingFileAlone) {
  const std::string line = good + "\n";
  ASSERT_TRUE(rerireriru_rom_cache_write(good.c_str()));
  EXPECT_EQ(read_text(dir / "rom.cfg"), line);
  struct stat before {};
  ASSERT_EQ(stat((dir / "rom.cfg").c_str(), &before), 0);
  ASSERT_TRUE(rerireriru_rom_cache_write(good.c_str()));
  struct stat after {};
  ASSERT_EQ(stat((dir / "rom.cfg").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "the same file, not a renamed copy";
  for (const std::string& other : {bad + "\n", line + "extra\n", good, std::string()}) {
    write_text(dir / "rom.cfg", other);
    ASSERT_TRUE(rerireriru_rom_cache_write(good.c_str()));
    EXPECT_EQ(read_text(dir / "rom.cfg"), line) << "was: " << other;
  }
}

// A rom.cfg that cannot be written (a folder in its place) is said by its
// path with the reason, which the caller gets for the window; the folder
// stays.
TEST_F(RomFixture, ACacheWriteThatFailsSaysWhy) {
  ASSERT_EQ(mkdir((dir / "rom.cfg").c_str(), 0700), 0);
  std::string why;
  CaptureStderr();
  EXPECT_FALSE(rerireriru_rom_cache_write(good.c_str(), &why));
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(err, "[rom] cannot remember the image in " + (dir / "rom.cfg") + ": it is a folder, not a regular file\n");
  EXPECT_EQ(why, "it is a folder, not a regular file");
  struct stat st {};
  ASSERT_EQ(stat((dir / "rom.cfg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(RomFixture, CrcAndDigestListVariants) {
  char out[1024];
  std::vector<char*> argv = {const_cast<char*>("prog"), const_cast<char*>(bad.c_str())};
  CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(rerireriru_launcher_resolve_rom(2, argv.data(), out, sizeof out, 0x12345678u), 1);
  std::string err = GetCapturedStderr();
  EXPECT_TRUE(has(err, "ROM CRC32 mismatch.\n\nExpected: 12345678\nGot:      "));
  EXPECT_TRUE(has(err, "[Launcher] Warning: CRC mismatch for '" + bad + "' - continuing anyway\n"));
  EXPECT_EQ(ui.boxes.size(), 1u);
  ui.boxes.clear();

  const uint8_t list[2][32] = {};
  uint8_t known[2][32];
  std::memcpy(known[0], list[0], 32);
  std::memcpy(known[1], digest.data(), 32);
  EXPECT_EQ(rerireriru_rom_match_sha256(good.c_str(), known, 2), 1);
  write_text(dir / "rom.cfg", (dir / "gone.sfc") + "\n");
  ui.picks = {bad};
  CaptureStderr();
  EXPECT_EQ(rerireriru_launcher_resolve_rom_sha256_multi(1, argv.data(), out, sizeof out, known, 2), 1);
  err = GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(has(err, "[Launcher] '" + (dir / "gone.sfc") + "' is not readable - pick again.\n"));
  EXPECT_TRUE(has(err, "is not a recognized ROM for this build - loading anyway"));
  EXPECT_EQ(std::string(out), bad);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(HostDialogs, HeadlessNeverBlocks) {
  host_dialogs_set_hooks(nullptr);
  testdir::ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
  EXPECT_TRUE(host_dialogs_headless());
  char out[64] = "x";
  CaptureStderr();
  EXPECT_FALSE(rerireriru_pick_rom_file(out, sizeof out));
  host_message_box(kHostBoxError, "Title", "text");
  std::string err = GetCapturedStderr();
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(has(err, "[Title] text\n"));
}
