#include "host/post_mortem.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/host_platform_posix.h"
#include "host/host_report.h"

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

// ---- members -------------------------------------------------------------

static const char* last_func() {
  const char* f = s_src.last_func ? s_src.last_func() : nullptr;
  return f ? f : "(none)";
}

static void write_seh(FILE* f, const PostMortemException* ex) {
  if (!ex) {
    std::fputs("  \"seh\": null,\n", f);
    return;
  }
  char func[256];
  host_report_json_escape(last_func(), func, sizeof func);
  std::fprintf(f, "  \"seh\": {\n    \"code\": %u,\n    \"address\": %llu,\n    \"last_trovik_func\": \"%s\"", ex->code,
               (unsigned long long)ex->address, func);
  if (ex->code == 0xC0000005u && ex->has_access) {
    const char* access = ex->access == 0 ? "read" : ex->access == 1 ? "write" : "execute";
    std::fprintf(f, ",\n    \"access\": \"%s\",\n    \"fault_addr\": %llu", access,
                 (unsigned long long)ex->fault_addr);
  }
  std::fputs("\n  },\n", f);
}

static void write_status_cpu(FILE* f) {
  int32_t frame = s_src.frame_counter ? s_src.frame_counter() : 0;
  uint64_t cycles = s_src.main_cycles ? s_src.main_cycles() : 0;
  std::fprintf(f,
               "  \"status\": {\n    \"frame\": %d,\n    \"main_cycles\": %llu,\n    \"trace_write_idx\": 0,\n"
               "    \"dbpb_write_idx\": 0\n  },\n",
               frame, (unsigned long long)cycles);
  PostMortemCpu c{};
  if (s_src.read_cpu) s_src.read_cpu(&c);
  std::fprintf(f,
               "  \"cpu\": {\n    \"A\": %u, \"X\": %u, \"Y\": %u, \"S\": %u, \"D\": %u,\n"
               "    \"DB\": %u, \"PB\": %u, \"P\": %u,\n    \"m_flag\": %u, \"x_flag\": %u, \"emulation\": %u\n  },\n",
               c.A, c.X, c.Y, c.S, c.D, c.DB, c.PB, c.P, c.m, c.x, c.e);
}

static void write_wram(FILE* f) {
  static const struct {
    const char* key;
    uint32_t first;  // offset into the 128 KiB of work RAM
    uint32_t bytes;
  } kWindows[] = {
      {"GameMode_0100", 0x0100, 16},     {"DP_0080", 0x0080, 32},
      {"DP_low_0000", 0x0000, 32},       {"sprite_type_009E", 0x009E, 12},
      {"sprite_status_14C8", 0x14C8, 12}, {"player_state_1925", 0x1925, 32},
      {"init_sig_7F8000", 0x18000, 4},
  };
  const uint8_t* ram = s_src.work_ram ? s_src.work_ram() : nullptr;
  std::fputs("  \"wram\": {\n", f);
  for (size_t i = 0; i < sizeof kWindows / sizeof kWindows[0]; ++i) {
    std::fprintf(f, "%s    \"%s\": [", i ? ",\n" : "", kWindows[i].key);
    for (uint32_t b = 0; ram && b < kWindows[i].bytes; ++b)
      std::fprintf(f, "%s%u", b ? "," : "", ram[kWindows[i].first + b]);
    std::fputc(']', f);
  }
  std::fputs("\n  },\n", f);
}

static void write_trovik_stack(FILE* f) {
  int top = s_src.call_stack_depth ? s_src.call_stack_depth() : 0;
  char func[256];
  host_report_json_escape(last_func(), func, sizeof func);
  std::fprintf(f, "  \"trovik_stack\": {\n    \"top\": %d,\n    \"last_func\": \"%s\",\n    \"frames\": [", top, func);
  int shown = 0;
  for (int i = (top < 64 ? top : 64) - 1; i >= 0; --i) {
    const char* name = s_src.call_stack_name ? s_src.call_stack_name(i) : nullptr;
    char esc[256];
    host_report_json_escape(name ? name : "?", esc, sizeof esc);
    std::fprintf(f, "%s\"%s\"", shown++ ? "," : "", esc);
  }
  std::fputs("]\n  },\n", f);
}

static void write_runtime_sections(FILE* f) {
  if (s_src.write_stack_balance) s_src.write_stack_balance(f);
  else std::fputs("  \"stack_balance\": [],\n  \"stack_balance_disabled\": true,\n", f);
  if (s_src.write_unresolved_abandons) s_src.write_unresolved_abandons(f);
  else
    std::fputs(
        "  \"unresolved_abandons\": {\n    \"total_hits\": 0,\n    \"distinct_sites\": 0,\n"
        "    \"overflowed_hits\": 0,\n    \"sites\": [\n    ]\n  },\n",
        f);
  if (s_src.write_dispatch_log) s_src.write_dispatch_log(f);
  else std::fputs("  \"dispatch_log\": {\"disabled\": true, \"total\": 0, \"shown\": 0, \"events\": []},\n", f);
  if (s_src.write_ppudma) s_src.write_ppudma(f);
  else
    std::fputs(
        "  \"ppu_frames\": {\"disabled\": true, \"snaps\": []},\n  \"wram_probes\": {\"disabled\": true},\n"
        "  \"dma_events\": {\"disabled\": true, \"events\": []},\n",
        f);
  for (const char* key : {"trace_recent", "dbpb_recent", "scoped_tripwire", "px_tripwire"})
    std::fprintf(f, "  \"%s\": {\"disabled\": true},\n", key);
}

// A frame's name: the symbol, else the module and offset, else "?".
static void frame_name(void* pc, char* out, size_t size) {
  Dl_info info{};
  if (!dladdr(pc, &info) || !info.dli_fname) {
    std::snprintf(out, size, "?");
    return;
  }
  if (info.dli_sname) {
    std::snprintf(out, size, "%s", info.dli_sname);
    return;
  }
  const char* base = info.dli_fname;
  for (const char* p = info.dli_fname; *p; ++p)
    if (*p == '/') base = p + 1;
  std::snprintf(out, size, "%s+0x%llx", base,
                (unsigned long long)((uintptr_t)pc - (uintptr_t)info.dli_fbase));
}

// Only the calling thread's stack can be walked here; other threads are
// left out (they cannot be suspended and read from this process).
static void write_threads(FILE* f, const PostMortemException* ex) {
  void* frames[64];
  int n = backtrace(frames, 64);
  int start = 0;
  uint64_t rip, rsp, rbp;
  if (ex && ex->rip) {
    rip = ex->rip;
    rsp = ex->rsp;
    rbp = ex->rbp;
    for (int i = 0; i < n; ++i)
      if ((uint64_t)(uintptr_t)frames[i] == rip) {
        start = i;
        break;
      }
  } else {
    int here = 0;
    rip = n > 0 ? (uint64_t)(uintptr_t)frames[0] : 0;
    rsp = (uint64_t)(uintptr_t)&here;
    rbp = (uint64_t)(uintptr_t)__builtin_frame_address(0);
  }
  char tname[128], tesc[256];
  host_platform_thread_name(tname, sizeof tname);
  host_report_json_escape(tname, tesc, sizeof tesc);
  std::fprintf(f, "  \"threads\": [\n    {\"tid\":%llu,\"name\":\"%s\",\"rip\":%llu,\"rsp\":%llu,\"rbp\":%llu,\"frames\":[",
               (unsigned long long)host_platform_thread_id(), tesc, (unsigned long long)rip,
               (unsigned long long)rsp, (unsigned long long)rbp);
  for (int i = start, k = 0; i < n && k < 24; ++i, ++k) {
    if (!frames[i]) break;
    char name[256], esc[256];
    frame_name(frames[i], name, sizeof name);
    host_report_json_escape(name, esc, sizeof esc);
    std::fprintf(f, "%s{\"i\":%d,\"pc\":%llu,\"name\":\"%s\",\"file\":\"?\",\"line\":0}", k ? "," : "", k,
                 (unsigned long long)(uintptr_t)frames[i], esc);
  }
  std::fputs("]}\n  ]\n", f);
}

static void write_report(FILE* f, const char* reason, const PostMortemException* ex, bool crash) {
  char esc[128], stamp[32];
  host_report_json_escape(reason ? reason : "unknown", esc, sizeof esc);
  host_report_utc_text(stamp, sizeof stamp, true);
  std::fprintf(f, "{\n  \"reason\": \"%s\",\n  \"timestamp\": \"%s\",\n", esc, stamp);
  if (crash) host_report_dump_json_unlocked(f);
  else host_report_dump_json(f);
  write_seh(f, ex);
  write_status_cpu(f);
  write_wram(f);
  write_trovik_stack(f);
  if (g_game_section_fn) g_game_section_fn(f);
  write_runtime_sections(f);
  write_threads(f, ex);
  std::fputs("}\n", f);
}

void trovik_post_mortem_dump(const char* reason, const PostMortemException* exception) {
  bool crash = reason && (!std::strcmp(reason, "seh") || !std::strcmp(reason, "signal"));
  bool held = dump_lock(crash);
  if (crash) host_report_write_minidump(exception);
  FILE* f = report_stream();
  int fd = open(kPostMortemReportName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || !f) {
    std::fprintf(stderr, "[post_mortem] cannot write %s: %s\n", kPostMortemReportName,
                 fd < 0 ? strerror(errno) : "no report stream");
    if (fd >= 0) close(fd);
    dump_unlock(held);
    return;
  }
  // A dump interrupted by a crash on this thread may have left text in the
  // buffer: drop it before it reaches the new file.
  __fpurge(f);
  clearerr(f);
  s_cookie.fd = fd;
  write_report(f, reason, exception, crash);
  std::fflush(f);
  s_cookie.fd = -1;
  close(fd);
  if (crash || host_report_has_fatal()) {
    if (const char* copy = host_report_preserve_crash_copy(kPostMortemReportName))
      std::fprintf(stderr, "[post_mortem] crash report preserved: %s\n", copy);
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
      d[k++] = "0123456789ABCDEF"[v & 15];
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
  host_platform_install_crash_handlers(
      [](const PostMortemException* ex) { seh_handler(ex); }, [](int sig) { crash_handler(sig); });
  std::atexit(post_mortem_atexit);
}
