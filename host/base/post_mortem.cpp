#include "host/base/post_mortem.h"

#include <dlfcn.h>
#include <link.h>
#include <execinfo.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/base/host_platform_posix.h"
#include "host/base/host_report.h"
#include "host/base/util.h"
#include "base/player_files.h"
#include "base/hex_text.h"

static PostMortemSources s_src;
static void (*g_game_section_fn)(FILE*);

void trovik_post_mortem_set_sources(const PostMortemSources* sources) {
  if (sources) s_src = *sources;
  else s_src = PostMortemSources{};
}

void trovik_post_mortem_set_game_section(void (*writer)(FILE*)) { g_game_section_fn = writer; }

// ---- report stream -------------------------------------------------------
// The report goes through one FILE made once, over a static buffer, whose
// writes land on a descriptor opened per dump: the crash path then formats
// and writes without opening streams or allocating.

struct FdCookie {
  int fd;
};
static FdCookie s_cookie{-1};
static char s_stream_buf[16384];
static FILE* s_stream;

static ssize_t cookie_write(void* c, const char* buf, size_t n) {
  FdCookie* ck = static_cast<FdCookie*>(c);
  size_t off = 0;
  while (off < n) {
    ssize_t w = write(ck->fd, buf + off, n - off);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return off ? (ssize_t)off : -1;
    off += (size_t)w;
  }
  return (ssize_t)n;
}

static FILE* report_stream() {
  if (!s_stream) {
    cookie_io_functions_t io{};
    io.write = cookie_write;
    s_stream = fopencookie(&s_cookie, "w", io);
    if (s_stream) setvbuf(s_stream, s_stream_buf, _IOFBF, sizeof s_stream_buf);
  }
  return s_stream;
}

// ---- dump lock -----------------------------------------------------------
// Serialises whole dumps. A crash while this thread is dumping continues
// (the lock is its own); one on another thread waits for the dump to finish,
// at most a few seconds.

static std::atomic<uint64_t> s_dump_owner;

static bool dump_lock(bool crash) {
  uint64_t me = host_platform_thread_id();
  if (s_dump_owner.load() == me) return false;
  for (long waited_ms = 0;; waited_ms += 5) {
    uint64_t expected = 0;
    if (s_dump_owner.compare_exchange_strong(expected, me)) return true;
    if (crash && waited_ms > 3000) return false;
    timespec ts{0, 5 * 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
}

static void dump_unlock(bool held) {
  if (held) s_dump_owner.store(0);
}

// ---- the report's data --------------------------------------------------
// One record holds everything the report shows. At exit it is filled and
// formatted at once. On a crash the handler fills it with plain reads and
// system calls only and writes its bytes to kPostMortemPendingName with
// write(2); the next start formats the report from it.

struct WramWindow {
  const char* key;
  uint32_t first;  // offset into the 128 KiB of work RAM
  uint32_t bytes;
};
static const WramWindow kWindows[] = {
    {"GameMode_0100", 0x0100, 16},     {"DP_0080", 0x0080, 32},
    {"DP_low_0000", 0x0000, 32},       {"sprite_type_009E", 0x009E, 12},
    {"sprite_status_14C8", 0x14C8, 12}, {"player_state_1925", 0x1925, 32},
    {"init_sig_7F8000", 0x18000, 4},
};
constexpr int kWindowCount = (int)(sizeof kWindows / sizeof kWindows[0]);
constexpr int kWramBytes = 16 + 32 + 32 + 12 + 12 + 32 + 4;
constexpr int kStackNames = 64;
constexpr int kThreadFrames = 24;
constexpr char kRecordMagic[8] = {'K', 'V', 'C', 'R', 'A', 'S', 'H', '1'};

struct ReportRecord {
  char magic[8];
  uint32_t size;  // sizeof(ReportRecord): a record of another build is refused
  char reason[16];
  int64_t unix_time;
  int has_exception;
  PostMortemException ex;
  PostMortemCpu cpu;
  int32_t frame;
  uint64_t cycles;
  int has_wram;
  uint8_t wram[kWramBytes];
  char last_func[256];  // empty: none
  int stack_top;
  int stack_shown;  // names below, innermost first
  char stack[kStackNames][128];
  uint64_t tid;
  char thread_name[32];
  uint64_t rip, rsp, rbp;
  int frame_count;
  uint64_t pcs[kThreadFrames];
  HostReportSnapshot host;
};

// Plain reads and system calls only: safe in the signal handler. backtrace
// was warmed up at install, so it does not load the unwinder here.
static void capture(ReportRecord* r, const char* reason, const PostMortemException* ex, bool crash) {
  std::memcpy(r->magic, kRecordMagic, sizeof r->magic);
  r->size = sizeof(ReportRecord);
  host_report_copy_text(r->reason, sizeof r->reason, reason ? reason : "unknown");
  timespec now{};
  r->unix_time = clock_gettime(CLOCK_REALTIME, &now) == 0 ? (int64_t)now.tv_sec : -1;
  r->has_exception = ex != nullptr;
  if (ex) r->ex = *ex;
  r->cpu = PostMortemCpu{};
  if (s_src.read_cpu) s_src.read_cpu(&r->cpu);
  r->frame = s_src.frame_counter ? s_src.frame_counter() : 0;
  r->cycles = s_src.main_cycles ? s_src.main_cycles() : 0;
  const uint8_t* ram = s_src.work_ram ? s_src.work_ram() : nullptr;
  r->has_wram = ram != nullptr;
  for (int w = 0, o = 0; w < kWindowCount; ++w)
    for (uint32_t b = 0; b < kWindows[w].bytes; ++b, ++o) r->wram[o] = ram ? ram[kWindows[w].first + b] : 0;
  host_report_copy_text(r->last_func, sizeof r->last_func, s_src.last_func ? s_src.last_func() : nullptr);
  r->stack_top = s_src.call_stack_depth ? s_src.call_stack_depth() : 0;
  r->stack_shown = 0;
  for (int i = (r->stack_top < kStackNames ? r->stack_top : kStackNames) - 1; i >= 0; --i) {
    const char* name = s_src.call_stack_name ? s_src.call_stack_name(i) : nullptr;
    host_report_copy_text(r->stack[r->stack_shown++], sizeof r->stack[0], name ? name : "?");
  }
  r->tid = host_platform_thread_id();
  host_platform_thread_name(r->thread_name, sizeof r->thread_name);
  void* frames[64];
  int n = backtrace(frames, 64);
  int start = 0;
  if (ex && ex->rip) {
    r->rip = ex->rip;
    r->rsp = ex->rsp;
    r->rbp = ex->rbp;
    for (int i = 0; i < n; ++i)
      if ((uint64_t)(uintptr_t)frames[i] == ex->rip) {
        start = i;
        break;
      }
  } else {
    int here = 0;
    r->rip = n > 0 ? (uint64_t)(uintptr_t)frames[0] : 0;
    r->rsp = (uint64_t)(uintptr_t)&here;
    r->rbp = (uint64_t)(uintptr_t)__builtin_frame_address(0);
  }
  r->frame_count = 0;
  for (int i = start; i < n && r->frame_count < kThreadFrames && frames[i]; ++i)
    r->pcs[r->frame_count++] = (uint64_t)(uintptr_t)frames[i];
  host_report_snapshot(&r->host, !crash);
}

// ---- formatting ----------------------------------------------------------

static const char* shown_func(const ReportRecord& r) { return r.last_func[0] ? r.last_func : "(none)"; }

static void write_seh(FILE* f, const ReportRecord& r) {
  if (!r.has_exception) {
    std::fputs("  \"seh\": null,\n", f);
    return;
  }
  const PostMortemException* ex = &r.ex;
  char func[512];
  host_report_json_escape(shown_func(r), func, sizeof func);
  std::fprintf(f, "  \"seh\": {\n    \"code\": %u,\n    \"address\": %llu,\n    \"last_trovik_func\": \"%s\"", ex->code,
               (unsigned long long)ex->address, func);
  if (ex->code == 0xC0000005u && ex->has_access) {
    const char* access = ex->access == 0 ? "read" : ex->access == 1 ? "write" : "execute";
    std::fprintf(f, ",\n    \"access\": \"%s\",\n    \"fault_addr\": %llu", access,
                 (unsigned long long)ex->fault_addr);
  }
  std::fputs("\n  },\n", f);
}

static void write_status_cpu(FILE* f, const ReportRecord& r) {
  std::fprintf(f,
               "  \"status\": {\n    \"frame\": %d,\n    \"main_cycles\": %llu,\n    \"trace_write_idx\": 0,\n"
               "    \"dbpb_write_idx\": 0\n  },\n",
               r.frame, (unsigned long long)r.cycles);
  const PostMortemCpu& c = r.cpu;
  std::fprintf(f,
               "  \"cpu\": {\n    \"A\": %u, \"X\": %u, \"Y\": %u, \"S\": %u, \"D\": %u,\n"
               "    \"DB\": %u, \"PB\": %u, \"P\": %u,\n    \"m_flag\": %u, \"x_flag\": %u, \"emulation\": %u\n  },\n",
               c.A, c.X, c.Y, c.S, c.D, c.DB, c.PB, c.P, c.m, c.x, c.e);
}

static void write_wram(FILE* f, const ReportRecord& r) {
  std::fputs("  \"wram\": {\n", f);
  for (int i = 0, o = 0; i < kWindowCount; ++i) {
    std::fprintf(f, "%s    \"%s\": [", i ? ",\n" : "", kWindows[i].key);
    for (uint32_t b = 0; r.has_wram && b < kWindows[i].bytes; ++b) std::fprintf(f, "%s%u", b ? "," : "", r.wram[o + b]);
    o += (int)kWindows[i].bytes;
    std::fputc(']', f);
  }
  std::fputs("\n  },\n", f);
}

static void write_trovik_stack(FILE* f, const ReportRecord& r) {
  char func[512];
  host_report_json_escape(shown_func(r), func, sizeof func);
  std::fprintf(f, "  \"trovik_stack\": {\n    \"top\": %d,\n    \"last_func\": \"%s\",\n    \"frames\": [", r.stack_top,
               func);
  for (int i = 0; i < r.stack_shown && i < kStackNames; ++i) {
    char esc[256];
    host_report_json_escape(r.stack[i], esc, sizeof esc);
    std::fprintf(f, "%s\"%s\"", i ? "," : "", esc);
  }
  std::fputs("]\n  },\n", f);
}

// The runtime's own sections need the live machine: a report formatted at
// the next start shows them in their empty form.
static void write_runtime_sections(FILE* f, bool live) {
  if (live && s_src.write_stack_balance) s_src.write_stack_balance(f);
  else std::fputs("  \"stack_balance\": [],\n  \"stack_balance_disabled\": true,\n", f);
  if (live && s_src.write_unresolved_abandons) s_src.write_unresolved_abandons(f);
  else
    std::fputs(
        "  \"unresolved_abandons\": {\n    \"total_hits\": 0,\n    \"distinct_sites\": 0,\n"
        "    \"overflowed_hits\": 0,\n    \"sites\": [\n    ]\n  },\n",
        f);
  if (live && s_src.write_dispatch_log) s_src.write_dispatch_log(f);
  else std::fputs("  \"dispatch_log\": {\"disabled\": true, \"total\": 0, \"shown\": 0, \"events\": []},\n", f);
  if (live && s_src.write_ppudma) s_src.write_ppudma(f);
  else
    std::fputs(
        "  \"ppu_frames\": {\"disabled\": true, \"snaps\": []},\n  \"wram_probes\": {\"disabled\": true},\n"
        "  \"dma_events\": {\"disabled\": true, \"events\": []},\n",
        f);
  for (const char* key : {"trace_recent", "dbpb_recent", "scoped_tripwire", "px_tripwire"})
    std::fprintf(f, "  \"%s\": {\"disabled\": true},\n", key);
}

static const char* base_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') base = p + 1;
  return base;
}

struct ModuleFind {
  const char* path;
  uint64_t base;
};

static int find_module_cb(dl_phdr_info* info, size_t, void* user) {
  ModuleFind* m = static_cast<ModuleFind*>(user);
  char self[256];
  const char* name = info->dlpi_name;
  if (!name || !*name) {
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    name = self;
  }
  if (std::strcmp(name, m->path) != 0) return 0;
  uintptr_t lo = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lo) lo = info->dlpi_phdr[i].p_vaddr;
  if (lo == UINTPTR_MAX) return 0;
  m->base = (uint64_t)(info->dlpi_addr + lo);
  return 1;
}

// A frame's name: the symbol, else the module and offset, else "?". A record
// of an earlier run holds that run's addresses: the module and offset come
// from the record, the symbol from the same module loaded here (if it is).
static void frame_name(const ReportRecord& r, uint64_t pc, bool live, char* out, size_t size) {
  Dl_info info{};
  if (live) {
    if (!dladdr((void*)(uintptr_t)pc, &info) || !info.dli_fname)
      std::snprintf(out, size, "?");
    else if (info.dli_sname)
      std::snprintf(out, size, "%s", info.dli_sname);
    else
      std::snprintf(out, size, "%s+0x%llx", base_name(info.dli_fname),
                    (unsigned long long)(pc - (uint64_t)(uintptr_t)info.dli_fbase));
    return;
  }
  const HostReportModule* mod = nullptr;
  for (int i = 0; i < r.host.module_count; ++i)
    if (pc >= r.host.modules[i].base && pc - r.host.modules[i].base < r.host.modules[i].size) mod = &r.host.modules[i];
  if (!mod) {
    std::snprintf(out, size, "?");
    return;
  }
  uint64_t off = pc - mod->base;
  ModuleFind here{mod->path, 0};
  dl_iterate_phdr(find_module_cb, &here);
  if (here.base && dladdr((void*)(uintptr_t)(here.base + off), &info) && info.dli_sname)
    std::snprintf(out, size, "%s", info.dli_sname);
  else
    std::snprintf(out, size, "%s+0x%llx", base_name(mod->path), (unsigned long long)off);
}

// Only the calling thread's stack can be walked here; other threads are
// left out (they cannot be suspended and read from this process).
static void write_threads(FILE* f, const ReportRecord& r, bool live) {
  char tesc[256];
  host_report_json_escape(r.thread_name, tesc, sizeof tesc);
  std::fprintf(f, "  \"threads\": [\n    {\"tid\":%llu,\"name\":\"%s\",\"rip\":%llu,\"rsp\":%llu,\"rbp\":%llu,\"frames\":[",
               (unsigned long long)r.tid, tesc, (unsigned long long)r.rip, (unsigned long long)r.rsp,
               (unsigned long long)r.rbp);
  for (int k = 0; k < r.frame_count; ++k) {
    char name[512], esc[1024];
    frame_name(r, r.pcs[k], live, name, sizeof name);
    host_report_json_escape(name, esc, sizeof esc);
    std::fprintf(f, "%s{\"i\":%d,\"pc\":%llu,\"name\":\"%s\",\"file\":\"?\",\"line\":0}", k ? "," : "", k,
                 (unsigned long long)r.pcs[k], esc);
  }
  std::fputs("]}\n  ]\n", f);
}

static void write_report(FILE* f, const ReportRecord& r, bool live) {
  char esc[128], stamp[32];
  host_report_json_escape(r.reason, esc, sizeof esc);
  host_report_utc_text_at(r.unix_time, stamp, sizeof stamp, true);
  std::fprintf(f, "{\n  \"reason\": \"%s\",\n  \"timestamp\": \"%s\",\n", esc, stamp);
  host_report_dump_snapshot_json(f, &r.host);
  write_seh(f, r);
  write_status_cpu(f, r);
  write_wram(f, r);
  write_trovik_stack(f, r);
  if (live && g_game_section_fn) g_game_section_fn(f);
  write_runtime_sections(f, live);
  write_threads(f, r, live);
  std::fputs("}\n", f);
}

// Writes the report file from r; false (with the reason on stderr) when it
// cannot be written.
static bool write_report_file(const ReportRecord& r, bool live) {
  FILE* f = report_stream();
  // A pipe or a device in the report's place is refused, never waited on:
  // the exit goes on without the report.
  const char* why = nullptr;
  int fd = CreatePlayerFileFd(kPostMortemReportName, &why);
  if (fd < 0 || !f) {
    std::fprintf(stderr, "[post_mortem] cannot write %s: %s\n", kPostMortemReportName,
                 fd >= 0 ? "no report stream" : why ? why : strerror(errno));
    if (fd >= 0) close(fd);
    return false;
  }
  // A dump cut short earlier may have left text in the buffer: drop it
  // before it reaches the new file.
  __fpurge(f);
  clearerr(f);
  s_cookie.fd = fd;
  write_report(f, r, live);
  std::fflush(f);
  s_cookie.fd = -1;
  close(fd);
  return true;
}

static void preserve_copy() {
  if (const char* copy = host_report_preserve_crash_copy(kPostMortemReportName))
    std::fprintf(stderr, "[post_mortem] crash report preserved: %s\n", copy);
}

// The crash path's record lives in static storage: the alternate signal
// stack is too small for it and nothing may be allocated there.
static ReportRecord s_crash_record;

static void write_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  for (size_t off = 0; off < n;) {
    ssize_t w = write(fd, p + off, n - off);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    off += (size_t)w;
  }
}

static void write_pending(const char* reason, const PostMortemException* ex) {
  capture(&s_crash_record, reason, ex, true);
  // The report of the run before would otherwise stand for this one (only a
  // report file goes: whatever else stands there is not ours).
  struct stat st;
  if (lstat(kPostMortemReportName, &st) == 0 && S_ISREG(st.st_mode)) unlink(kPostMortemReportName);
  int fd = CreatePlayerFileFd(kPostMortemPendingName, nullptr);
  if (fd < 0) {
    static const char kMsg[] = "[post_mortem] cannot write the crash record\n";
    write_all(2, kMsg, sizeof kMsg - 1);
    return;
  }
  write_all(fd, &s_crash_record, sizeof s_crash_record);
  close(fd);
  static const char kDone[] = "[post_mortem] crash recorded; the report is written at the next start\n";
  write_all(2, kDone, sizeof kDone - 1);
}

template <size_t N>
static void terminate(char (&text)[N]) {
  text[N - 1] = 0;
}

static int clamp_count(int n, int max) { return n < 0 ? 0 : n > max ? max : n; }

bool post_mortem_format_pending() {
  struct stat st;
  if (lstat(kPostMortemPendingName, &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    // Not ours to remove: a folder holds what someone put there.
    std::fprintf(stderr, "[post_mortem] %s is a folder, not a crash record; left as it is\n", kPostMortemPendingName);
    return false;
  }
  std::string why;
  size_t n = 0;
  char* data = ReadPlayerFile(kPostMortemPendingName, sizeof(ReportRecord), &n, &why);
  auto record = std::make_unique<ReportRecord>();
  bool ok = data && n == sizeof(ReportRecord);
  if (ok) {
    std::memcpy(record.get(), data, sizeof(ReportRecord));
    ok = std::memcmp(record->magic, kRecordMagic, sizeof kRecordMagic) == 0 && record->size == sizeof(ReportRecord);
  }
  std::free(data);
  if (!ok) {
    const bool removed = unlink(kPostMortemPendingName) == 0;
    std::fprintf(stderr, "[post_mortem] %s: %s; %s\n", kPostMortemPendingName,
                 why.empty() ? "not a crash record of this build" : why.c_str(),
                 removed ? "removed" : "it cannot be removed");
    return false;
  }
  // Every text and count of the file is bounded before it is formatted.
  ReportRecord& r = *record;
  terminate(r.reason);
  terminate(r.last_func);
  terminate(r.thread_name);
  for (auto& name : r.stack) terminate(name);
  r.stack_shown = clamp_count(r.stack_shown, kStackNames);
  r.frame_count = clamp_count(r.frame_count, kThreadFrames);
  HostReportSnapshot& h = r.host;
  terminate(h.game);
  terminate(h.version);
  terminate(h.video);
  terminate(h.audio);
  terminate(h.fatal);
  h.bc_count = clamp_count(h.bc_count, kHostReportRingSize);
  for (auto& bc : h.bc) terminate(bc.msg);
  h.module_count = clamp_count(h.module_count, kHostReportMaxModules);
  for (auto& m : h.modules) terminate(m.path);
  bool held = dump_lock(false);
  bool written = write_report_file(r, false);
  if (written) preserve_copy();
  dump_unlock(held);
  unlink(kPostMortemPendingName);
  if (written) std::fprintf(stderr, "[post_mortem] the last run crashed: its report is %s\n", kPostMortemReportName);
  return written;
}

void trovik_post_mortem_dump(const char* reason, const PostMortemException* exception) {
  bool crash = reason && (!std::strcmp(reason, "seh") || !std::strcmp(reason, "signal"));
  bool held = dump_lock(crash);
  if (crash) {
    host_report_write_minidump(exception);
    write_pending(reason, exception);
  } else {
    auto record = std::make_unique<ReportRecord>();
    capture(record.get(), reason, exception, false);
    if (write_report_file(*record, true) && host_report_has_fatal()) preserve_copy();
  }
  dump_unlock(held);
}

// ---- crash lines on stderr ----------------------------------------------
// Formatted into a buffer of our own and written with write(2): stderr's
// stream may be locked by the very thread that crashed.

struct CrashLine {
  char text[512];
  size_t n = 0;
  void put(const char* s) {
    while (s && *s && n + 1 < sizeof text) text[n++] = *s++;
  }
  void hex(uint64_t v, int digits) {
    char d[17];
    int k = 0;
    do {
      d[k++] = hex_digit((unsigned)v, true);
      v >>= 4;
    } while ((v || k < digits) && k < 16);
    while (k && n + 1 < sizeof text) text[n++] = d[--k];
  }
  void dec(uint64_t v) {
    char d[21];
    int k = 0;
    do {
      d[k++] = (char)('0' + v % 10);
      v /= 10;
    } while (v && k < 20);
    while (k && n + 1 < sizeof text) text[n++] = d[--k];
  }
  void flush() {
    for (size_t off = 0; off < n;) {
      ssize_t w = write(2, text + off, n - off);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      off += (size_t)w;
    }
    n = 0;
  }
};

static void print_cpu_line() {
  PostMortemCpu c{};
  if (s_src.read_cpu) s_src.read_cpu(&c);
  CrashLine l;
  const struct {
    const char* label;
    uint64_t value;
    int digits;
  } kRegs[] = {{"  CpuState: A=", c.A, 4}, {" X=", c.X, 4},   {" Y=", c.Y, 4},   {" S=", c.S, 4},
               {" D=", c.D, 4},            {" DB=", c.DB, 2}, {" PB=", c.PB, 2}, {" P=", c.P, 2}};
  for (const auto& r : kRegs) {
    l.put(r.label);
    l.hex(r.value, r.digits);
  }
  l.put(" m=");
  l.dec(c.m);
  l.put(" x=");
  l.dec(c.x);
  l.put(" e=");
  l.dec(c.e);
  l.put("\n");
  l.flush();
}

static const char* last_func_or_unknown() {
  const char* f = s_src.last_func ? s_src.last_func() : nullptr;
  return f ? f : "(unknown)";
}

int seh_handler(const PostMortemException* ex) {
  CrashLine l;
  l.put("\n*** SEH CRASH code=0x");
  l.hex(ex ? ex->code : 0u, 8);
  l.put(" at 0x");
  l.hex(ex ? ex->address : 0, 1);
  l.put(", last trovik func: ");
  l.put(last_func_or_unknown());
  l.put(" ***\n");
  if (ex && ex->code == 0xC0000005u && ex->has_access) {
    l.put("    access violation: ");
    l.put(ex->access == 0 ? "read" : ex->access == 1 ? "write" : "execute");
    l.put(" at 0x");
    l.hex(ex->fault_addr, 1);
    l.put("\n");
  }
  l.flush();
  print_cpu_line();
  if (s_src.print_call_stack) s_src.print_call_stack();
  trovik_post_mortem_dump("seh", ex);
  return 1;
}

void crash_handler(int signal) {
  CrashLine l;
  l.put("\n*** CRASH (signal ");
  l.dec((uint64_t)signal);
  l.put(") in trovik func: ");
  l.put(last_func_or_unknown());
  l.put(" ***\n");
  l.flush();
  print_cpu_line();
  if (s_src.print_call_stack) s_src.print_call_stack();
  trovik_post_mortem_dump("signal", nullptr);
  _exit(128 + signal);
}

void post_mortem_atexit() { trovik_post_mortem_dump("atexit", nullptr); }

void post_mortem_install() {
  static bool installed;
  if (installed) return;
  installed = true;
  // Everything the crash path would otherwise set up lazily: the stream, the
  // unwinder (backtrace loads it on first use) and the report lock.
  report_stream();
  host_report_prepare();
  void* warm[2];
  backtrace(warm, 2);
  host_report_has_fatal();
  post_mortem_format_pending();
  host_platform_install_crash_handlers(
      [](const PostMortemException* ex) { seh_handler(ex); }, [](int sig) { crash_handler(sig); });
  std::atexit(post_mortem_atexit);
}
