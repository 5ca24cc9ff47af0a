#include "host/base/host_report.h"

#include <fcntl.h>
#include <link.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "host/base/host_dialogs.h"
#include "host/base/sdl_compat.h"
#include "base/player_files.h"
#include "base/hex_text.h"
#include "runtime/core/saves/save_slots.h"

static HostBreadcrumb g_bc_ring[kHostReportRingSize];
static uint32_t g_bc_write_idx;
static int64_t s_time_base_ms;
static char g_game_name[64] = "unknown";
static char g_build_version[64] = "dev";
static int g_has_fatal;
static char g_fatal_msg[512];
static char g_output_directory[512] = ".";
static const char* s_box_title;

// The report lock: recursive, created once on first use.
static std::recursive_mutex& report_lock() {
  static std::recursive_mutex m;
  return m;
}

static int64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void host_report_breadcrumb(const char* format, ...) {
  char msg[kHostReportMsgSize] = "";
  if (format) {
    va_list ap;
    va_start(ap, format);
    if (std::vsnprintf(msg, sizeof msg, format, ap) < 0) msg[0] = 0;
    va_end(ap);
  }
  uint32_t t_ms;
  {
    std::lock_guard<std::recursive_mutex> hold(report_lock());
    int64_t now = now_ms();
    HostBreadcrumb& slot = g_bc_ring[g_bc_write_idx % kHostReportRingSize];
    if (s_time_base_ms == 0) {
      s_time_base_ms = now;
      t_ms = 0;
    } else {
      t_ms = (uint32_t)(now - s_time_base_ms);
    }
    slot.t_ms = t_ms;
    std::memcpy(slot.msg, msg, sizeof msg);
    g_bc_write_idx++;
  }
  std::fprintf(stderr, "[host +%u.%03us] %s\n", t_ms / 1000, t_ms % 1000, msg);
  std::fflush(stdout);
  std::fflush(stderr);
}

// Slot saves and loads leave a breadcrumb wherever the host is part of the program.
[[maybe_unused]] static const bool s_save_note = (rtl_set_save_note(host_report_breadcrumb), true);

void host_report_init(const char* game, const char* version) {
  {
    std::lock_guard<std::recursive_mutex> hold(report_lock());
    if (game) std::snprintf(g_game_name, sizeof g_game_name, "%s", game);
    if (version) std::snprintf(g_build_version, sizeof g_build_version, "%s", version);
  }
  host_report_breadcrumb("host_report: %s %s", g_game_name, g_build_version);
}

void host_report_fatal(const char* text) {
  if (!text) text = "(null)";
  {
    std::lock_guard<std::recursive_mutex> hold(report_lock());
    std::snprintf(g_fatal_msg, sizeof g_fatal_msg, "%s", text);
    g_has_fatal = 1;
  }
  host_report_breadcrumb("FATAL: %s", text);
}

int host_report_has_fatal() {
  std::lock_guard<std::recursive_mutex> hold(report_lock());
  return g_has_fatal;
}

void host_report_set_output_directory(const char* dir) {
  if (dir && *dir) std::snprintf(g_output_directory, sizeof g_output_directory, "%s", dir);
}

void host_report_set_box_title(const char* title) { s_box_title = title; }

void Die(const char* message) {
  if (!message) message = "(null)";
  host_report_fatal(message);
  host_message_box(kHostBoxError, s_box_title ? s_box_title : "", message);
  std::fprintf(stderr, "Error: %s\n", message);
  std::exit(1);
}

char* host_report_json_escape(const char* in, char* out, size_t out_size) {
  if (!out || out_size == 0) return out;
  size_t o = 0;
  if (in) {
    for (const unsigned char* p = (const unsigned char*)in; *p; ++p) {
      if (out_size - o < 7) break;  // room for the longest escape and the NUL
      unsigned char c = *p;
      if (c == '\\' || c == '"') {
        out[o++] = '\\';
        out[o++] = (char)c;
      } else if (c == '\n') {
        out[o++] = '\\';
        out[o++] = 'n';
      } else if (c == '\r') {
        out[o++] = '\\';
        out[o++] = 'r';
      } else if (c == '\t') {
        out[o++] = '\\';
        out[o++] = 't';
      } else if (c < 0x20) {
        out[o++] = '\\';
        out[o++] = 'u';
        out[o++] = '0';
        out[o++] = '0';
        out[o++] = hex_digit(c >> 4);
        out[o++] = hex_digit(c);
      } else {
        out[o++] = (char)c;
      }
    }
  }
  out[o] = 0;
  return out;
}

uint32_t host_report_breadcrumbs(HostBreadcrumb* out, int max, int* count) {
  std::lock_guard<std::recursive_mutex> hold(report_lock());
  uint32_t total = g_bc_write_idx;
  int have = total < (uint32_t)kHostReportRingSize ? (int)total : kHostReportRingSize;
  int n = have < max ? have : max;
  uint32_t first = total - (uint32_t)n;
  for (int i = 0; i < n && out; ++i) out[i] = g_bc_ring[(first + (uint32_t)i) % kHostReportRingSize];
  if (count) *count = out ? n : 0;
  return total;
}

// ---- UTC time text without tz locks ------------------------------------

bool host_report_utc_text(char* out, size_t size, bool iso) {
  time_t t = time(nullptr);
  return host_report_utc_text_at(t == (time_t)-1 ? -1 : (int64_t)t, out, size, iso);
}

bool host_report_utc_text_at(int64_t t, char* out, size_t size, bool iso) {
  if (!out || size == 0) return false;
  if (t < 0) {
    std::snprintf(out, size, "%s", iso ? "?" : "unknown");
    return false;
  }
  int64_t days = (int64_t)t / 86400, secs = (int64_t)t % 86400;
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  int64_t z = days + 719468;
  int64_t era = z / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  int hh = (int)(secs / 3600), mm = (int)(secs / 60 % 60), ss = (int)(secs % 60);
  if (iso)
    std::snprintf(out, size, "%04d-%02d-%02dT%02d:%02d:%02dZ", (int)y, (int)m, (int)d, hh, mm, ss);
  else
    std::snprintf(out, size, "%04d%02d%02d_%02d%02d%02d", (int)y, (int)m, (int)d, hh, mm, ss);
  return true;
}

// ---- the host's half of the report -------------------------------------

struct SystemInfo {
  bool ready;
  unsigned major, minor, build;
  unsigned arch;
  long cpus;
  char brand[49];
};
static SystemInfo s_sys;

static void system_info_prepare() {
  if (s_sys.ready) return;
  utsname u;
  if (uname(&u) == 0) std::sscanf(u.release, "%u.%u.%u", &s_sys.major, &s_sys.minor, &s_sys.build);
  // The report's architecture codes: 9 x86-64, 12 arm64, 0 x86, 0xFFFF other.
#if defined(__x86_64__)
  s_sys.arch = 9;
#elif defined(__aarch64__)
  s_sys.arch = 12;
#elif defined(__i386__)
  s_sys.arch = 0;
#else
  s_sys.arch = 0xFFFF;
#endif
  s_sys.cpus = sysconf(_SC_NPROCESSORS_ONLN);
  if (s_sys.cpus < 0) s_sys.cpus = 0;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000004u) {
    unsigned regs[12];
    for (unsigned leaf = 0; leaf < 3; ++leaf)
      __get_cpuid(0x80000002u + leaf, &regs[leaf * 4], &regs[leaf * 4 + 1], &regs[leaf * 4 + 2],
                  &regs[leaf * 4 + 3]);
    std::memcpy(s_sys.brand, regs, 48);
    s_sys.brand[48] = 0;
  }
#endif
  s_sys.ready = true;
}

void host_report_prepare() {
  system_info_prepare();
  report_lock();
}

// ---- snapshot: plain reads and system calls only ----------------------

void host_report_copy_text(char* out, size_t size, const char* in) {
  size_t n = 0;
  while (in && in[n] && n + 1 < size) {
    out[n] = in[n];
    ++n;
  }
  out[n] = 0;
}

static int module_cb(dl_phdr_info* info, size_t, void* user) {
  HostReportSnapshot* s = static_cast<HostReportSnapshot*>(user);
  if (s->module_count >= kHostReportMaxModules) return 1;
  uintptr_t lo = UINTPTR_MAX, hi = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    if (ph.p_vaddr < lo) lo = ph.p_vaddr;
    if (ph.p_vaddr + ph.p_memsz > hi) hi = ph.p_vaddr + ph.p_memsz;
  }
  if (lo > hi) return 0;  // no loadable segment: its information cannot be read
  HostReportModule& m = s->modules[s->module_count++];
  m.base = (uint64_t)(info->dlpi_addr + lo);
  m.size = (uint64_t)(hi - lo);
  const char* name = info->dlpi_name;
  if (name && *name) {
    host_report_copy_text(m.path, sizeof m.path, name);
  } else {
    ssize_t n = readlink("/proc/self/exe", m.path, sizeof m.path - 1);
    m.path[n > 0 ? n : 0] = 0;
  }
  return 0;
}

void host_report_snapshot(HostReportSnapshot* s, bool lock) {
  if (!s) return;
  // A crashed thread may hold the lock; the crash path reads as it stands.
  if (lock) report_lock().lock();
  host_report_copy_text(s->game, sizeof s->game, g_game_name);
  host_report_copy_text(s->version, sizeof s->version, g_build_version);
  uint32_t total = g_bc_write_idx;
  int n = total < (uint32_t)kHostReportRingSize ? (int)total : kHostReportRingSize;
  s->bc_total = total;
  s->bc_count = n;
  for (int i = 0; i < n; ++i) {
    const HostBreadcrumb& bc = g_bc_ring[(total - (uint32_t)n + (uint32_t)i) % kHostReportRingSize];
    s->bc[i].t_ms = bc.t_ms;
    std::memcpy(s->bc[i].msg, bc.msg, sizeof bc.msg);
    s->bc[i].msg[sizeof bc.msg - 1] = 0;
  }
  s->has_fatal = g_has_fatal;
  host_report_copy_text(s->fatal, sizeof s->fatal, g_has_fatal ? g_fatal_msg : "");
  if (lock) report_lock().unlock();
  const char* vd = SDL_GetCurrentVideoDriver();
  const char* ad = SDL_GetCurrentAudioDriver();
  host_report_copy_text(s->video, sizeof s->video, vd ? vd : "(none)");
  host_report_copy_text(s->audio, sizeof s->audio, ad ? ad : "(none)");
  s->ram_total_mb = s->ram_avail_mb = 0;
  struct sysinfo si;
  if (sysinfo(&si) == 0) {
    s->ram_total_mb = ((unsigned long long)si.totalram * si.mem_unit) >> 20;
    s->ram_avail_mb = ((unsigned long long)(si.freeram + si.bufferram) * si.mem_unit) >> 20;
  }
  s->module_count = 0;
  dl_iterate_phdr(module_cb, s);
}

// ---- formatting ---------------------------------------------------------

static void dump_build_os_sdl(FILE* f, const HostReportSnapshot* s) {
  system_info_prepare();
  char game[128], version[128];
  host_report_json_escape(s->game, game, sizeof game);
  host_report_json_escape(s->version, version, sizeof version);
  std::fprintf(f, "  \"build\": {\"game\": \"%s\", \"version\": \"%s\", \"pe_timestamp\": 0},\n", game, version);
  char brand[128];
  const char* b = s_sys.brand;
  while (*b == ' ') ++b;
  host_report_json_escape(b, brand, sizeof brand);
  std::fprintf(f,
               "  \"os\": {\"platform\": \"linux\", \"version\": \"%u.%u.%u\", \"arch\": %u, \"cpus\": %ld, "
               "\"cpu_brand\": \"%s\", \"ram_total_mb\": %llu, \"ram_avail_mb\": %llu},\n",
               s_sys.major, s_sys.minor, s_sys.build, s_sys.arch, s_sys.cpus, brand,
               (unsigned long long)s->ram_total_mb, (unsigned long long)s->ram_avail_mb);
  int linked = SDL_GetVersion();
  char video[64], audio[64];
  host_report_json_escape(s->video, video, sizeof video);
  host_report_json_escape(s->audio, audio, sizeof audio);
  std::fprintf(f,
               "  \"sdl\": {\"compiled\": \"%u.%u.%u\", \"linked\": \"%u.%u.%u\", \"video_driver\": \"%s\", "
               "\"audio_driver\": \"%s\"},\n",
               SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_MICRO_VERSION, (unsigned)linked / 1000000,
               (unsigned)linked / 1000 % 1000, (unsigned)linked % 1000, video, audio);
}

void host_report_dump_snapshot_json(FILE* f, const HostReportSnapshot* s) {
  if (!f || !s) return;
  dump_build_os_sdl(f, s);
  std::fputs("  \"modules\": [", f);
  for (int i = 0; i < s->module_count; ++i) {
    char path[768];
    host_report_json_escape(s->modules[i].path, path, sizeof path);
    std::fprintf(f, "%s\n    {\"base\": %llu, \"size\": %llu, \"path\": \"%s\"}", i ? "," : "",
                 (unsigned long long)s->modules[i].base, (unsigned long long)s->modules[i].size, path);
  }
  std::fputs("\n  ],\n", f);
  std::fprintf(f, "  \"breadcrumbs\": {\"write_idx\": %u, \"events\": [", s->bc_total);
  for (int i = 0; i < s->bc_count; ++i) {
    char msg[384];
    host_report_json_escape(s->bc[i].msg, msg, sizeof msg);
    std::fprintf(f, "%s\n    {\"t_ms\": %u, \"msg\": \"%s\"}", i ? "," : "", s->bc[i].t_ms, msg);
  }
  std::fputs("\n  ]},\n", f);
  if (s->has_fatal) {
    char msg[1024];
    host_report_json_escape(s->fatal, msg, sizeof msg);
    std::fprintf(f, "  \"fatal\": \"%s\",\n", msg);
  }
}

void host_report_dump_json(FILE* file) {
  if (!file) return;
  auto snap = std::make_unique<HostReportSnapshot>();
  host_report_snapshot(snap.get(), true);
  host_report_dump_snapshot_json(file, snap.get());
}

const char* host_report_write_minidump(const void*) { return nullptr; }

const char* host_report_preserve_crash_copy(const char* source) {
  static char path[768];
  if (!source) return nullptr;
  char stamp[32];
  host_report_utc_text(stamp, sizeof stamp, false);
  int n = std::snprintf(path, sizeof path, "%s/crash_report_%s.json", g_output_directory, stamp);
  if (n < 0 || (size_t)n >= sizeof path) return nullptr;
  int in = OpenPlayerFile(source, nullptr);
  if (in < 0) return nullptr;
  int out = CreatePlayerFileFd(path, nullptr);
  if (out < 0) {
    close(in);
    return nullptr;
  }
  char buf[4096];
  bool ok = true;
  for (;;) {
    ssize_t r = read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = r == 0;
      break;
    }
    for (ssize_t off = 0; off < r;) {
      ssize_t w = write(out, buf + off, (size_t)(r - off));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      off += w;
    }
    if (!ok) break;
  }
  close(in);
  if (close(out) != 0) ok = false;
  return ok ? path : nullptr;
}

void host_report_crash_test_tick() {
  static int mode = -1;
  static char value[64];
  static int calls;
  if (mode < 0) {
    const char* v = std::getenv("RERIRERIRU_CRASH_TEST");
    mode = (v && *v) ? 1 : 0;
    if (mode) std::snprintf(value, sizeof value, "%s", v);
  }
  if (mode != 1) return;
  if (++calls < 120) return;
  mode = 0;
  host_report_breadcrumb("RERIRERIRU_CRASH_TEST firing (mode=%s)", value);
  if (!std::strcmp(value, "die")) Die("RERIRERIRU_CRASH_TEST=die drill");
  // A write through a bad pointer the compiler cannot see through, so the
  // fault handler runs as for a real crash.
  volatile uintptr_t bad = 16;
  *reinterpret_cast<volatile int*>(bad) = 1;
}
