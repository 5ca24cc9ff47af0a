// Battery RAM on the real machine: its file and .bak, a load that takes a
// save back, another size beside it, the write during play, and every
// refusal said.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "services/play/play_core.h"

#include "tests/saves/saves_fixture.h"

namespace {
using namespace saves_test;

TEST_F(Saves, BatteryRamRotationAndFailures) {
  ASSERT_NE(g_sram, nullptr);
  ASSERT_EQ(g_sram_size, 8192u);
  std::memset(g_sram, 0x11, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());
  std::memset(g_sram, 0x22, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_all("saves/save.srm"), std::vector<uint8_t>(8192, 0x22));
  EXPECT_EQ(read_all("saves/save.srm.bak"), std::vector<uint8_t>(8192, 0x11));
  EXPECT_FALSE(temporaries_left());
  // A failure at any step leaves a loadable save.srm with the last good data.
  for (SramWriteStep step : {kSramStepCreate, kSramStepWrite, kSramStepBackup, kSramStepPublish}) {
    std::memset(g_sram, 0x33, g_sram_size);
    rtl_sram_fail_at(step);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RtlWriteSram()) << step;
    testing::internal::GetCapturedStderr();
    rtl_sram_fail_at(kSramStepNone);
    std::memset(g_sram, 0, g_sram_size);
    RtlReadSram();
    EXPECT_EQ(g_sram[0], 0x22) << step;
    EXPECT_FALSE(temporaries_left()) << step;
  }
  // save.srm missing or short: the backup is read.
  std::memset(g_sram, 0x44, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());  // save.srm 0x44, save.srm.bak 0x22
  fs::remove("saves/save.srm");
  std::memset(g_sram, 0, g_sram_size);
  testing::internal::CaptureStderr();
  RtlReadSram();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_sram[0], 0x22);
  write_all("saves/save.srm", {1, 2, 3});
  testing::internal::CaptureStderr();
  RtlReadSram();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_sram[100], 0x22);
  EXPECT_NE(err.find("saves/save.srm short; loaded saves/save.srm.bak"), std::string::npos) << err;
  // Longer than the cartridge's battery RAM: never called missing or short.
  write_all("saves/save.srm", std::vector<uint8_t>(9000, 0x99));
  testing::internal::CaptureStderr();
  RtlReadSram();
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("missing"), std::string::npos) << err;
  EXPECT_EQ(err.find("short"), std::string::npos) << err;
  fs::remove("saves/save.srm");
  testing::internal::CaptureStderr();
  RtlReadSram();
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("saves/save.srm missing; loaded saves/save.srm.bak"), std::string::npos) << err;
}

// A load the player asks for (a slot, the browser's, a rewind) that goes
// back past a write of battery RAM: the game runs the battery RAM it gives
// back, and the first write after it keeps the save that write put on disk
// as a dated copy before the rotation moves it out of save.srm and its .bak,
// once, and says so by the kind of load. A load that lands on battery RAM
// held since the last write (it only undid a change no write put on disk),
// run-ahead's rollback and a load of the battery RAM written last keep none;
// a dated copy that holds the save already counts.
TEST_F(Saves, TheSaveALoadTookBackIsKept) {
  run_frame();
  const PlayCore& core = play_core();
  std::vector<uint8_t> ring(RtlRollbackSnapshotBound());
  size_t ring_bytes = 0;
  const std::vector<uint8_t> older(8192, 0x41), newer(8192, 0x42), newest(8192, 0x43), played(8192, 0x44);
  auto set = [](const std::vector<uint8_t>& b) { std::memcpy(g_sram, b.data(), g_sram_size); };
  auto write = [&](const std::vector<uint8_t>& b) {
    set(b);
    ASSERT_TRUE(RtlWriteSram());
  };
  auto state = [&] {
    ASSERT_TRUE(RtlSaveLoad(1, 0));
    ring_bytes = RtlRollbackSaveToMemory(ring.data(), ring.size());
    ASSERT_GT(ring_bytes, 0u);
  };
  const std::function<bool()> slot = [] { return RtlSaveLoad(2, 0); };
  const std::function<bool()> browser = [&] { return core.load_file("saves/save_01.sav", nullptr); };
  const std::function<bool()> rewind = [&] { return core.snapshot_from_memory(ring.data(), ring_bytes); };
  const std::function<bool()> rollback = [&] { return core.rollback_load(ring.data(), ring_bytes); };
  const struct {
    const char* what;
    std::function<void()> before;  // battery RAM written, changed, and the state taken
    const std::function<bool()>* load;
    const std::vector<uint8_t>* runs;  // what the game runs after the load
    const std::vector<uint8_t>* kept;  // the dated copy's bytes, or none
    const char* words;                 // the kind of load the words name
  } rows[] = {
      {"a slot load past a write", [&] { write(older); state(); write(newer); }, &slot, &older, &newer, "load"},
      {"the save-state browser's load past a write", [&] { write(older); state(); write(newer); }, &browser, &older,
       &newer, "load"},
      {"a rewind past a write", [&] { write(older); state(); write(newer); }, &rewind, &older, &newer, "rewind"},
      {"a rewind past a write and a change after it", [&] { write(older); state(); write(newer); set(newest); },
       &rewind, &older, &newer, "rewind"},
      {"run-ahead's rollback", [&] { write(older); state(); write(newer); }, &rollback, &older, nullptr, ""},
      {"a slot of the battery RAM written last", [&] { write(older); write(newer); state(); }, &slot, &newer, nullptr,
       ""},
      {"a rewind that undid a change not yet written", [&] { write(older); state(); set(newer); }, &rewind, &older,
       nullptr, ""},
      {"a slot load that undid a change not yet written", [&] { write(older); state(); set(newer); }, &slot, &older,
       nullptr, ""},
      {"a rewind to a change not yet written", [&] { write(older); set(newer); state(); set(newest); }, &rewind,
       &newer, nullptr, ""},
      {"a load past a write whose save a dated copy holds",
       [&] {
         write(older);
         state();
         write(newer);
         std::string kept;
         ASSERT_TRUE(rtl_keep_dated_copy("saves/save.srm", &kept, nullptr));
       },
       &slot, &older, &newer, "load"},
  };
  auto dated = [] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("saves"))
      if (std::regex_match(e.path().filename().string(), std::regex("save\\.srm\\.\\d{8}-\\d{6}(-\\d+)?\\.bak")))
        out.push_back(e.path().string());
    return out;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all("saves");
    RtlSaveFailuresReset();
    RtlSramTakeNotice();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RtlReadSram();
    row.before();
    ASSERT_TRUE((*row.load)());
    const std::vector<uint8_t> runs(g_sram, g_sram + g_sram_size);
    write(played);  // a write during play
    ASSERT_TRUE(RtlWriteSram());  // the exit's
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(runs, *row.runs) << "what the game runs";
    EXPECT_EQ(read_all("saves/save.srm"), played);
    const std::vector<std::string> kept = dated();
    const std::string notice = RtlSramTakeNotice();
    if (row.kept) {
      ASSERT_EQ(kept.size(), 1u) << err;
      EXPECT_EQ(read_all(kept[0]), *row.kept);
      EXPECT_NE(err.find(std::string("[saves] battery RAM went back with a ") + row.words +
                         ": saves/save.srm, the save it took back, is kept as " + kept[0] + " before this write\n"),
                std::string::npos)
          << err;
      EXPECT_EQ(notice, std::string("Battery RAM went back with the ") + row.words +
                            "; the save it took back is kept as " + fs::path(kept[0]).filename().string());
    } else {
      EXPECT_TRUE(kept.empty()) << err;
      EXPECT_EQ(notice, "");
    }
    EXPECT_EQ(RtlSramTakeNotice(), "") << "said once";
  }
}

// A save.srm of another size (another image's battery RAM) is never written
// over, and a short save.srm never replaces the good .bak.
TEST_F(Saves, BatteryRamOfAnotherSizeIsKept) {
  ASSERT_EQ(g_sram_size, 8192u);
  fs::create_directories("saves");
  const std::vector<uint8_t> other(2048, 0x5A);
  write_all("saves/save.srm", other);
  std::memset(g_sram, 0x77, g_sram_size);
  (void)RtlSramTakeNotice();
  (void)RtlSramTakePlayNotice();
  testing::internal::CaptureStderr();
  RtlReadSram();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("saves/save.srm holds 2048 bytes but this image has 8192 bytes of battery RAM: the file is "
                     "kept, and this session's battery RAM is saved as saves/save.8192.srm"),
            std::string::npos)
      << err;
  // The window says it too, and what the play runs.
  EXPECT_EQ(RtlSramTakePlayNotice(),
            "saves/save.srm holds 2048 bytes, not 8192: kept; this play starts blank and saves to save.8192.srm");
  std::memset(g_sram, 0x66, g_sram_size);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RtlWriteSram());
  ASSERT_TRUE(RtlWriteSram());  // a second session: still beside it
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_all("saves/save.srm"), other);
  EXPECT_FALSE(fs::exists("saves/save.srm.bak"));
  EXPECT_EQ(read_all("saves/save.8192.srm"), std::vector<uint8_t>(8192, 0x66));
  // The next start reads the session's file back.
  std::memset(g_sram, 0, g_sram_size);
  testing::internal::CaptureStderr();
  RtlReadSram();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_sram[10], 0x66);
  EXPECT_EQ(RtlSramTakePlayNotice(),
            "saves/save.srm holds 2048 bytes, not 8192: kept; this play loaded save.8192.srm and saves to "
            "save.8192.srm");

  // A short save.srm with a good .bak: the .bak is read and stays.
  fs::remove_all("saves");
  fs::create_directories("saves");
  write_all("saves/save.srm", {1, 2, 3});
  write_all("saves/save.srm.bak", std::vector<uint8_t>(8192, 0x22));
  testing::internal::CaptureStderr();
  RtlReadSram();
  ASSERT_TRUE(RtlWriteSram());
  ASSERT_TRUE(RtlWriteSram());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_sram[0], 0x22);
  EXPECT_EQ(read_all("saves/save.srm.bak"), std::vector<uint8_t>(8192, 0x22));
  EXPECT_EQ(read_all("saves/save.srm"), (std::vector<uint8_t>{1, 2, 3}));

  // The session's file cleared beside a save.srm of another size: the next
  // start reads none, not save.srm.bak (an older save beside the other size).
  fs::remove_all("saves");
  fs::create_directories("saves");
  write_all("saves/save.srm", other);
  write_all("saves/save.srm.bak", std::vector<uint8_t>(8192, 0x22));
  write_all("saves/save.8192.srm", std::vector<uint8_t>(8192, 0x66));
  write_all("saves/save.8192.srm.bak", std::vector<uint8_t>(8192, 0x65));
  std::string why;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RtlClearSram("saves/save.8192.srm", &why)) << why;
  std::memset(g_sram, 0x77, g_sram_size);
  RtlReadSram();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_sram[10], 0x77) << "nothing read";
  EXPECT_EQ(read_all("saves/save.srm.bak"), std::vector<uint8_t>(8192, 0x22));

  // An empty save.srm holds nothing worth keeping: it is replaced.
  fs::remove_all("saves");
  fs::create_directories("saves");
  write_all("saves/save.srm", {});
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_all("saves/save.srm").size(), 8192u);
  EXPECT_FALSE(fs::exists("saves/save.srm.bak"));
}

TEST_F(Saves, BatteryRamIsWrittenSoonAfterTheGuestLeavesItAlone) {
  std::memset(g_sram, 0x10, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_FALSE(RtlSramNoteFrame(100.0, 3.0));  // unchanged: nothing to write
  g_sram[5] = 0x99;
  EXPECT_FALSE(RtlSramNoteFrame(101.0, 3.0));  // changed now
  g_sram[6] = 0x98;
  EXPECT_FALSE(RtlSramNoteFrame(102.0, 3.0));  // still changing
  EXPECT_FALSE(RtlSramNoteFrame(104.9, 3.0));
  EXPECT_EQ(read_all("saves/save.srm")[5], 0x10);
  EXPECT_TRUE(RtlSramNoteFrame(105.0, 3.0));
  std::vector<uint8_t> on_disk = read_all("saves/save.srm");
  EXPECT_EQ(on_disk[5], 0x99);
  EXPECT_EQ(on_disk[6], 0x98);
  EXPECT_FALSE(RtlSramNoteFrame(200.0, 3.0));  // written: clean again
}

// A battery-RAM write refused during play is said in the window when it
// happens, once a cause (the in-play writes try again and again), again when
// the cause changes, and once more when a write goes through; then nothing
// of it is left for the exit to say.
TEST_F(Saves, ABatteryRamWriteRefusedDuringPlayIsSaidOnceACauseAndWhenItClears) {
  RtlSaveFailuresReset();
  (void)RtlSramTakeWriteNotice();
  std::memset(g_sram, 0x51, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());  // save.srm is whole: the next write keeps it as .bak first
  EXPECT_EQ(RtlSramTakeWriteNotice(), "") << "a write that goes through says nothing";
  const struct {
    const char* what;
    std::function<void()> make, undo;
    const char* said;  // the display's words after "Battery save NOT written: "
  } causes[] = {
      {"a folder at save.srm.bak", [] { fs::remove("saves/save.srm.bak"); fs::create_directories("saves/save.srm.bak"); },
       [] { fs::remove("saves/save.srm.bak"); }, "saves/save.srm.bak is a folder"},
      {"a link to a pipe at save.srm.bak",
       [] {
         fs::remove("saves/save.srm.bak");
         ASSERT_EQ(mkfifo("pipe", 0600), 0);
         fs::create_symlink(fs::absolute("pipe"), "saves/save.srm.bak");
       },
       [] {
         fs::remove("saves/save.srm.bak");
         fs::remove("pipe");
       },
       "saves/save.srm.bak is a link to a pipe"},
      {"a failed create", [] { rtl_sram_fail_at(kSramStepCreate); }, [] { rtl_sram_fail_at(kSramStepNone); },
       "saves/save.srm: refused"},
  };
  testing::internal::CaptureStderr();
  for (const auto& cause : causes) {
    SCOPED_TRACE(cause.what);
    cause.make();
    g_sram[0]++;
    // Tried again after every quiet spell: said once.
    EXPECT_FALSE(RtlWriteSram());
    EXPECT_EQ(RtlSramTakeWriteNotice(), std::string("Battery save NOT written: ") + cause.said);
    EXPECT_FALSE(RtlWriteSram());
    EXPECT_EQ(RtlSramTakeWriteNotice(), "");
    EXPECT_NE(std::string(RtlSaveFailures()).find("Battery RAM could not be saved"), std::string::npos);
    cause.undo();
  }
  // The cause changed back and forth: said at each change; cleared: said once.
  causes[0].make();
  EXPECT_FALSE(RtlWriteSram());
  EXPECT_EQ(RtlSramTakeWriteNotice(), "Battery save NOT written: saves/save.srm.bak is a folder");
  causes[0].undo();
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(RtlSramTakeWriteNotice(), "Battery save written again");
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(RtlSramTakeWriteNotice(), "");
  const std::string err = testing::internal::GetCapturedStderr();
  // Nothing of it is unsaved now: the exit says nothing.
  EXPECT_STREQ(RtlSaveFailures(), "") << err;
  EXPECT_FALSE(RtlSramWriteFailed());
  EXPECT_EQ(read_all("saves/save.srm"), std::vector<uint8_t>(g_sram, g_sram + g_sram_size));
  RtlSaveFailuresReset();
}

TEST_F(Saves, FailedSavesAreReportedAndTheOldFilesKept) {
  RtlSaveFailuresReset();
  std::memset(g_sram, 0x31, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());
  run_frame();
  ASSERT_TRUE(RtlSaveLoad(1, 4));
  std::vector<uint8_t> slot = read_all("saves/save_05.sav");
  std::memset(g_sram, 0x32, g_sram_size);
  rtl_sram_fail_at(kSramStepCreate);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(RtlWriteSram());
  run_frame();
  EXPECT_FALSE(RtlSaveLoad(1, 4));
  // The save-state browser's save: the same line, and its reason for the panel.
  std::string why;
  EXPECT_FALSE(play_core().save_file("saves/save_05.sav", &why));
  testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  rtl_sram_fail_at(kSramStepNone);
  EXPECT_EQ(why, "cannot write saves/save_05.sav: refused");
  EXPECT_NE(err.find("Could not save the state to saves/save_05.sav: cannot write saves/save_05.sav: refused"),
            std::string::npos)
      << err;
  EXPECT_TRUE(RtlSramWriteFailed());
  std::string failures = RtlSaveFailures();
  EXPECT_NE(failures.find("Battery RAM could not be saved: cannot write saves/save.srm: refused"), std::string::npos)
      << failures;
  // One line a file: the last failure's (the browser's save of the same slot).
  EXPECT_NE(failures.find("Could not save the state to saves/save_05.sav: cannot write saves/save_05.sav: refused"),
            std::string::npos)
      << failures;
  EXPECT_EQ(failures.find("Could not save slot 5"), std::string::npos) << failures;
  EXPECT_NE(err.find("Could not save slot 5"), std::string::npos) << err;
  EXPECT_EQ(read_all("saves/save.srm"), std::vector<uint8_t>(8192, 0x31));
  EXPECT_EQ(read_all("saves/save_05.sav"), slot);
  // A later good write of a file is no failure: the exit's box names only
  // what is still unsaved.
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_FALSE(RtlSramWriteFailed());
  failures = RtlSaveFailures();
  EXPECT_EQ(failures.find("Battery RAM"), std::string::npos) << failures;
  EXPECT_NE(failures.find("saves/save_05.sav"), std::string::npos) << failures;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(RtlSaveLoad(1, 4));
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(RtlSaveFailures(), "");
  RtlSaveFailuresReset();
}

// A saves folder that cannot hold files: a pipe in its place keeps the
// collection's image in saves (no folder of its own is made up), and a
// read-only saves/ names why another image's folder could not be made. The
// failure names no previous file where there was none. On a full disk the
// image takes no folder, and nothing says it did.
TEST_F(Saves, ASavesFolderThatCannotHoldFilesIsNamed) {
  struct Forget {
    ~Forget() {
      RtlSetSaveImage(RtlSaveImage{});
      RtlSetSaveRoot(nullptr);
      RtlSaveFailuresReset();
    }
  } forget;
  const std::string a(64, 'a'), b(64, 'b');
  const struct {
    const char* what;
    std::function<void()> make;
    RtlSaveImage image;
    bool unprivileged;  // run where file permissions bind (a user namespace)
    std::string root, failure;
    std::string shown;  // what the window says, the start's read and the write
    bool full = false;  // saves/ is a disk of 16 KiB holding 8 KiB of battery RAM without a record
    std::string said = "", unsaid = "";  // what standard error says, and what it must not
  } rows[] = {
      // The start says it in the words the writes use.
      {"saves is a pipe", [] { ASSERT_EQ(mkfifo("saves", 0600), 0); }, {a, true, false}, false, "saves",
       "Battery RAM could not be saved: saves is not a folder\n",
       "Battery save NOT read: saves is not a folder\nBattery save NOT written: saves is not a folder\n"},
      {"saves is a file", [] { write_all("saves", {1}); }, {a, true, true}, false, "saves",
       "Battery RAM could not be saved: saves is not a folder\n",
       "Battery save NOT read: saves is not a folder\nBattery save NOT written: saves is not a folder\n"},
      {"saves is read-only",
       [] {
         fs::create_directories("saves");
         fs::permissions("saves", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
       },
       {b, false, false}, true, "saves/" + b,
       "Battery RAM could not be saved: cannot create the folder saves/" + b + ": Permission denied\n",
       "Battery save NOT written: no access\n"},
      // The record's create that fails is the write's failure, said when it happens.
      {"saves is full once the battery RAM without a record is kept", [] { fs::create_directories("saves"); },
       {a, true, true}, false, "saves",
       "Battery RAM could not be saved: cannot write saves/save.srm.image: No space left on device (the previous "
       "file is kept)\n",
       "Battery save NOT written: disk full\n", true,
       "[saves] saves/save.srm had no image record, and this image could not take it (No space left on device): the "
       "files stay as they were, with copies kept as saves/save.srm.unrecorded\n",
       "this image takes it"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::error_code ec;
    fs::permissions("saves", fs::perms::owner_all, ec);
    fs::remove_all("saves", ec);
    row.make();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(out[0]);
      std::freopen("child.err", "w", stderr);
      if (row.unprivileged && geteuid() == 0 && unshare(CLONE_NEWUSER) != 0) _exit(77);
      if (row.full) {
        // A disk of its own, in a mount namespace of the child's alone.
        if (unshare(geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "saves", "tmpfs", 0, "size=16k") != 0)
          _exit(77);
        write_all("saves/save.srm", std::vector<uint8_t>(8192, 0x5A));
      }
      RtlSetSaveRoot(nullptr);
      RtlSetSaveImage(row.image);
      (void)RtlSramTakeNotice();
      (void)RtlSramTakePlayNotice();
      (void)RtlSramTakeWriteNotice();
      RtlReadSram();
      const bool written = RtlWriteSram();
      std::string shown;
      for (const std::string& n : {RtlSramTakeNotice(), RtlSramTakePlayNotice(), RtlSramTakeWriteNotice()})
        if (!n.empty()) shown += n + "\n";
      const std::string said = std::string(RtlSaveRoot()) + "|" + RtlSaveFailures() + "|" + shown;
      (void)!write(out[1], said.data(), said.size());
      std::fflush(stderr);
      _exit(written ? 1 : 0);
    }
    close(out[1]);
    const std::string said = testdir::read_to_end(out[0]);
    int st = 0;
    waitpid(child, &st, 0);
    fs::permissions("saves", fs::perms::owner_all, ec);
    const std::string err = testdir::read_file("child.err").value_or("");
    if (WIFEXITED(st) && WEXITSTATUS(st) == 77) {
      std::printf("[ skipped ] %s: no namespace to drop the file permissions' bypass or to mount a disk in\n",
                  row.what);
      continue;
    }
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the write failed, as it must: " << said;
    EXPECT_EQ(said, row.root + "|" + row.failure + "|" + row.shown);
    if (!row.said.empty()) {
      EXPECT_NE(err.find(row.said), std::string::npos) << err;
    }
    if (!row.unsaid.empty()) {
      EXPECT_EQ(err.find(row.unsaid), std::string::npos) << err;
    }
  }
  std::error_code ec;
  fs::remove_all("saves", ec);
}

}  // namespace
