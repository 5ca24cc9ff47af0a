#include <fcntl.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/base/host_dialogs.h"
#include "host/base/host_report.h"
#include "host/base/post_mortem.h"
#include "host_test_util.h"

namespace {

std::vector<std::string> crash_copies(const TempDir& dir) {
  glob_t g{};
  std::vector<std::string> out;
  if (glob((dir / "crash_report_*.json").c_str(), 0, nullptr, &g) == 0)
    for (size_t i = 0; i < g.gl_pathc; ++i) out.push_back(g.gl_pathv[i]);
  globfree(&g);
  return out;
}

// Keys of the report's top-level members: lines of two blanks, a quoted key and ":".
std::vector<std::string> top_members(const std::string& report) {
  std::vector<std::string> keys;
  size_t pos = 0;
  while (pos < report.size()) {
    size_t nl = report.find('\n', pos);
    std::string line = report.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (line.rfind("  \"", 0) == 0) {
      size_t close = line.find('"', 3);
      if (close != std::string::npos && close + 1 < line.size() && line[close + 1] == ':')
        keys.push_back(line.substr(3, close - 3));
    }
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return keys;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(HostReport, JsonEscaping) {
  char out[64];
  host_report_json_escape("a\tb\"c\x01 \xC3\xA9\\\n\r", out, sizeof out);
  EXPECT_STREQ(out, "a\\tb\\\"c\\u0001 \xC3\xA9\\\\\\n\\r");
  // Writing stops before an input character once fewer than 7 bytes remain.
  char small[10];
  host_report_json_escape("\x01\x02\x03", small, sizeof small);
  EXPECT_STREQ(small, "\\u0001");
  host_report_json_escape(nullptr, small, sizeof small);
  EXPECT_STREQ(small, "");
}

TEST(HostReport, BreadcrumbsTruncateAndRing) {
  std::string long_msg(300, 'x');
  testing::internal::CaptureStderr();
  host_report_breadcrumb("%s", long_msg.c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(has(err, "] " + std::string(191, 'x') + "\n")) << err;
  EXPECT_FALSE(has(err, std::string(192, 'x')));
  HostBreadcrumb last[1];
  int n = 0;
  host_report_breadcrumbs(last, 1, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(std::strlen(last[0].msg), 191u);
}

// Runs in a process of its own (started by the test below), so the ring and
// the time base start empty.
TEST(HostReportFresh, Child) {
  const char* out = std::getenv("KAVOSET_HOST_FRESH_CHILD");
  if (!out) GTEST_SKIP() << "runs only as the child of FreshProcessRingAndTimeBase";
  FILE* f = std::fopen((std::string(out) + "/empty.json").c_str(), "w");
  host_report_dump_json(f);
  std::fclose(f);
  for (int i = 1; i <= 161; ++i) host_report_breadcrumb("bc %d", i);
  f = std::fopen((std::string(out) + "/ring.json").c_str(), "w");
  host_report_dump_json(f);
  std::fclose(f);
}

TEST(HostReport, FreshProcessRingAndTimeBase) {
  TempDir dir, out;  // the child writes beside, not into, its working directory
  int status = run_child(dir, [&] {
    setenv("KAVOSET_HOST_FRESH_CHILD", out.path.c_str(), 1);
    int null_out = open("/dev/null", O_WRONLY);
    dup2(null_out, 1);
    execl("/proc/self/exe", "test_host", "--gtest_filter=HostReportFresh.Child", (char*)nullptr);
    _exit(98);
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string empty = read_text(out / "empty.json");
  EXPECT_TRUE(has(empty, "  \"breadcrumbs\": {\"write_idx\": 0, \"events\": [\n  ]},\n")) << empty;
  std::string ring = read_text(out / "ring.json");
  EXPECT_TRUE(has(ring, "\"write_idx\": 161, \"events\": [\n    {\"t_ms\": "));
  EXPECT_FALSE(has(ring, "\"msg\": \"bc 1\"}"));
  EXPECT_TRUE(has(ring, "\"msg\": \"bc 2\"}"));
  EXPECT_TRUE(has(ring, "\"msg\": \"bc 161\"}\n  ]},\n"));
  EXPECT_LT(ring.find("\"bc 2\""), ring.find("\"bc 3\""));  // oldest first
  EXPECT_EQ(read_text(dir / "stderr.txt").rfind("[host +0.000s] bc 1\n", 0), 0u);
}

TEST(HostReport, NormalExitWritesAtexitReport) {
  TempDir dir;
  int status = run_child(dir, [] {
    post_mortem_install();
    host_report_init("Kavoset", "1.2");
    static uint8_t ram[0x20000];
    ram[0x0100] = 7;
    ram[0x18003] = 9;
    PostMortemSources src{};
    src.work_ram = [] { return (const uint8_t*)ram; };
    src.call_stack_depth = [] { return 2; };
    src.call_stack_name = [](int i) { return i == 0 ? "outer" : "inner\"q"; };
    src.last_func = [] { return "inner\"q"; };
    src.read_cpu = [](PostMortemCpu* c) {
      c->A = 0x1234;
      c->e = 1;
      return true;
    };
    trovik_post_mortem_set_sources(&src);
    std::exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string r = read_text(dir / "last_run_report.json");
  const std::vector<std::string> order = {
      "reason",         "timestamp",       "build",         "os",           "sdl",
      "modules",        "breadcrumbs",     "seh",           "status",       "cpu",
      "wram",           "trovik_stack",    "stack_balance", "stack_balance_disabled",
      "unresolved_abandons", "dispatch_log", "ppu_frames",  "wram_probes",  "dma_events",
      "trace_recent",   "dbpb_recent",     "scoped_tripwire", "px_tripwire", "threads"};
  EXPECT_EQ(top_members(r), order);
  EXPECT_TRUE(has(r, "  \"reason\": \"atexit\",\n"));
  EXPECT_TRUE(has(r, "  \"seh\": null,\n"));
  EXPECT_TRUE(has(r, "\"build\": {\"game\": \"Kavoset\", \"version\": \"1.2\", \"pe_timestamp\": 0},"));
  EXPECT_TRUE(has(r, "\"msg\": \"host_report: Kavoset 1.2\"}"));
  EXPECT_TRUE(has(r, "    \"GameMode_0100\": [7,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],\n"));
  EXPECT_TRUE(has(r, "    \"init_sig_7F8000\": [0,0,0,9]\n  },\n"));
  EXPECT_TRUE(has(r, "    \"frames\": [\"inner\\\"q\",\"outer\"]\n  },\n"));
  EXPECT_TRUE(has(r, "    \"A\": 4660, \"X\": 0, \"Y\": 0, \"S\": 0, \"D\": 0,\n"));
  EXPECT_TRUE(has(r, "\"m_flag\": 0, \"x_flag\": 0, \"emulation\": 1\n"));
  EXPECT_TRUE(has(r, "  \"threads\": [\n    {\"tid\":"));
  EXPECT_EQ(r.substr(r.size() - 7), "\n  ]\n}\n");
  EXPECT_TRUE(crash_copies(dir).empty());
}

TEST(HostReport, DieExitsOneAndKeepsCrashCopy) {
  TempDir dir;
  int status = run_child(dir, [] {
    post_mortem_install();
    static const char title[] = "Kavoset (test)";
    host_report_set_box_title(title);
    HostDialogHooks hooks{};
    hooks.message_box = [](void*, HostBoxKind kind, const char* t, const char* text) {
      std::fprintf(stderr, "box kind=%d title=%s text=%s\n", (int)kind, t, text);
    };
    host_dialogs_set_hooks(&hooks);
    Die("unable to load rom");
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::string err = read_text(dir / "stderr.txt");
  EXPECT_TRUE(has(err, "FATAL: unable to load rom\n"));
  EXPECT_TRUE(has(err, "box kind=0 title=Kavoset (test) text=unable to load rom\n"));
  EXPECT_TRUE(has(err, "Error: unable to load rom\n"));
  std::string r = read_text(dir / "last_run_report.json");
  EXPECT_TRUE(has(r, "  \"reason\": \"atexit\",\n"));
  EXPECT_TRUE(has(r, "  \"fatal\": \"unable to load rom\",\n  \"seh\": null,\n"));
  auto copies = crash_copies(dir);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_text(copies[0]), r);
}

// The system's box draws each line whole: a long refusal is broken at its
// spaces into lines of the box's width, its own line breaks kept, and a
// word longer than a line (a path) left whole.
TEST(HostDialogs, BoxTextsAreWrappedAtSpaces) {
  const struct {
    const char* text;
    size_t columns;
    const char* want;
  } rows[] = {
      {"short", 10, "short"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly 9 x", 9, "exactly 9\nx"},
      {"a\n\nparagraph two here", 9, "a\n\nparagraph\ntwo here"},
      {"see mods/preloaded/state.toml now", 9, "see\nmods/preloaded/state.toml\nnow"},
      {"trailing   ", 4, "trailing"},
      {"", 9, ""},
  };
  for (const auto& r : rows) EXPECT_EQ(host_box_wrap(r.text, r.columns), r.want) << r.text;
}

// The next start: formats the crash record the last run left.
int next_start(const TempDir& dir) {
  return run_child(dir, [] { _exit(post_mortem_format_pending() ? 0 : 3); });
}

TEST(HostReport, FaultingChildLeavesRecordNextStartWritesSehReport) {
  TempDir dir;
  write_text(dir / "last_run_report.json", "report of the run before\n");
  int status = run_child(dir, [] {
    post_mortem_install();
    host_report_init("Kavoset", "1.3");
    host_report_breadcrumb("about to fault");
    static uint8_t ram[0x20000];
    ram[0x0101] = 5;
    PostMortemSources src{};
    src.work_ram = [] { return (const uint8_t*)ram; };
    src.call_stack_depth = [] { return 1; };
    src.call_stack_name = [](int) { return "fault_site"; };
    src.last_func = [] { return "fault_site"; };
    trovik_post_mortem_set_sources(&src);
    volatile uintptr_t bad = 16;
    *reinterpret_cast<volatile int*>(bad) = 1;
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  // The handler only leaves its record (and removes the stale report).
  EXPECT_TRUE(exists(dir / "last_run_crash.bin"));
  EXPECT_FALSE(exists(dir / "last_run_report.json"));
  EXPECT_TRUE(crash_copies(dir).empty());
  std::string err = read_text(dir / "stderr.txt");
  EXPECT_TRUE(has(err, "*** SEH CRASH code=0xC0000005"));
  EXPECT_TRUE(has(err, "    access violation: write at 0x"));
  EXPECT_TRUE(has(err, "crash recorded; the report is written at the next start"));

  status = next_start(dir);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(exists(dir / "last_run_crash.bin"));
  std::string r = read_text(dir / "last_run_report.json");
  EXPECT_TRUE(has(r, "  \"reason\": \"seh\",\n")) << r;
  EXPECT_TRUE(has(r, "\"build\": {\"game\": \"Kavoset\", \"version\": \"1.3\", \"pe_timestamp\": 0},"));
  EXPECT_TRUE(has(r, "    \"code\": 3221225477,\n"));
  EXPECT_TRUE(has(r, "    \"last_trovik_func\": \"fault_site\",\n"));
  EXPECT_TRUE(has(r, "    \"access\": \"write\",\n    \"fault_addr\": 16\n  },\n"));
  EXPECT_TRUE(has(r, "\"msg\": \"about to fault\"}"));
  EXPECT_TRUE(has(r, "    \"GameMode_0100\": [0,5,0,0,0,0,0,0,0,0,0,0,0,0,0,0],\n"));
  EXPECT_TRUE(has(r, "    \"frames\": [\"fault_site\"]\n  },\n"));
  EXPECT_TRUE(has(r, "\"frames\":[{\"i\":0,\"pc\":"));
  EXPECT_EQ(r.substr(r.size() - 7), "\n  ]\n}\n");
  auto copies = crash_copies(dir);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_text(copies[0]), r);
  // Nothing pending: a start after that writes nothing.
  status = next_start(dir);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
  EXPECT_EQ(crash_copies(dir).size(), 1u);
}

TEST(HostReport, AbortEndsWithSignalStatus) {
  TempDir dir;
  int status = run_child(dir, [] {
    post_mortem_install();
    std::abort();
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGABRT);
  EXPECT_TRUE(has(read_text(dir / "stderr.txt"), "*** CRASH (signal 6) in trovik func: (unknown) ***"));
  // The next start through the usual arming formats the record.
  status = run_child(dir, [] { post_mortem_install(); });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string r = read_text(dir / "last_run_report.json");
  EXPECT_TRUE(has(r, "  \"reason\": \"signal\",\n"));
  EXPECT_TRUE(has(r, "  \"seh\": null,\n"));
  auto copies = crash_copies(dir);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_text(copies[0]), r);
  EXPECT_TRUE(has(read_text(dir / "stderr.txt"), "the last run crashed"));
}

TEST(HostReport, DamagedCrashRecordIsRemoved) {
  TempDir dir;
  const std::vector<std::string> records = {"", "KVCRASH1 short", std::string(300000, 'x')};
  for (const auto& bytes : records) {
    write_text(dir / "last_run_crash.bin", bytes);
    int status = next_start(dir);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << bytes.size();
    EXPECT_FALSE(exists(dir / "last_run_crash.bin"));
    EXPECT_FALSE(exists(dir / "last_run_report.json"));
    EXPECT_TRUE(has(read_text(dir / "stderr.txt"), "last_run_crash.bin: ")) << bytes.size();
  }
  // A folder in its place is left alone and said once to be a folder, not
  // read and not called removed.
  ASSERT_EQ(mkdir((dir / "last_run_crash.bin").c_str(), 0755), 0);
  int status = next_start(dir);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
  const std::string err = read_text(dir / "stderr.txt");
  const std::string said = "last_run_crash.bin is a folder, not a crash record; left as it is\n";
  ASSERT_TRUE(has(err, said)) << err;
  EXPECT_EQ(err.find(said), err.rfind(said)) << err;
  EXPECT_FALSE(has(err, "removed")) << err;
  EXPECT_TRUE(exists(dir / "last_run_crash.bin"));
  EXPECT_TRUE(crash_copies(dir).empty());
}

TEST(HostReport, CrashDrill) {
  TempDir dir;
  int status = run_child(dir, [] {
    setenv("RERIRERIRU_CRASH_TEST", "die", 1);
    for (int i = 1; i < 120; ++i) host_report_crash_test_tick();
    std::fputs("passes 1-119 survived\n", stderr);
    host_report_crash_test_tick();
    std::fputs("not reached\n", stderr);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::string err = read_text(dir / "stderr.txt");
  EXPECT_TRUE(has(err, "passes 1-119 survived\n"));
  EXPECT_TRUE(has(err, "RERIRERIRU_CRASH_TEST firing (mode=die)"));
  EXPECT_TRUE(has(err, "Error: RERIRERIRU_CRASH_TEST=die drill\n"));
  EXPECT_FALSE(has(err, "not reached"));

  // Any other value faults like a real crash.
  status = run_child(dir, [] {
    post_mortem_install();
    setenv("RERIRERIRU_CRASH_TEST", "fault", 1);
    for (int i = 0; i < 120; ++i) host_report_crash_test_tick();
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  ASSERT_TRUE(WIFEXITED(next_start(dir)));
  EXPECT_TRUE(has(read_text(dir / "last_run_report.json"), "  \"reason\": \"seh\",\n"));

  status = run_child(dir, [] {
    setenv("RERIRERIRU_CRASH_TEST", "", 1);
    for (int i = 0; i < 500; ++i) host_report_crash_test_tick();
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
