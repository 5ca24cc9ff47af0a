// Breadcrumbs, the fatal message and the host's half of the post-mortem
// report; also Die, the host's fatal-error routine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int kHostReportRingSize = 160;
constexpr int kHostReportMsgSize = 192;

struct HostBreadcrumb {
  uint32_t t_ms;
  char msg[kHostReportMsgSize];
};

// printf-style; any thread. Prints "[host +s.mmms] msg" on stderr and keeps
// the newest 160 for the crash report.
void host_report_breadcrumb(const char* format, ...) __attribute__((format(printf, 1, 2)));

void host_report_init(const char* game, const char* version);
void host_report_fatal(const char* text);
int host_report_has_fatal();
void host_report_set_output_directory(const char* dir);

// Title of Die's error box; the pointer is kept (start-up hands its window
// title buffer, so later changes follow). Null or empty: no title.
void host_report_set_box_title(const char* title);

// Records the message, shows an error box, prints "Error: %s" and exits 1.
[[noreturn]] void Die(const char* message);

// Writes the members build, os, sdl, modules, breadcrumbs and (when set) fatal.
void host_report_dump_json(FILE* file);

// The host's half of the report as plain data. The crash path copies it
// into static storage with plain reads and system calls (no locks, stdio or
// allocation) and the report is formatted from it at the next start.
constexpr int kHostReportMaxModules = 256;
struct HostReportModule {
  uint64_t base, size;
  char path[256];
};
struct HostReportSnapshot {
  char game[64], version[64], video[32], audio[32];
  uint64_t ram_total_mb, ram_avail_mb;
  uint32_t bc_total;  // breadcrumbs recorded since start
  int bc_count;       // of them kept below, oldest first
  HostBreadcrumb bc[kHostReportRingSize];
  int has_fatal;
  char fatal[512];
  int module_count;
  HostReportModule modules[kHostReportMaxModules];
};
// lock: take the report lock (never on the crash path, where the crashed
// thread may hold it; the ring is then read as it stands).
void host_report_snapshot(HostReportSnapshot* out, bool lock);
void host_report_dump_snapshot_json(FILE* file, const HostReportSnapshot* snapshot);
// Copies a text (null reads as empty) into a fixed buffer with plain reads,
// cut to fit and always terminated; safe on the crash path.
void host_report_copy_text(char* out, size_t size, const char* in);

// No minidump writer on this platform: always null.
const char* host_report_write_minidump(const void* exception);

// Copies source to "<output dir>/crash_report_<UTC>.json"; the copy's path
// (static storage) or null. Uses only open/read/write.
const char* host_report_preserve_crash_copy(const char* source);

// The crash drill (RERIRERIRU_CRASH_TEST), once per main-loop pass.
void host_report_crash_test_tick();

// JSON text escaping into a fixed buffer; always terminated, never cut
// inside an escape. Returns out.
char* host_report_json_escape(const char* in, char* out, size_t out_size);

// Reads the ring state (for the report and tests). Returns the number of
// breadcrumbs recorded since start and copies up to max of the newest,
// oldest first, into out; *count receives how many were copied.
uint32_t host_report_breadcrumbs(HostBreadcrumb* out, int max, int* count);

// UTC time text "%Y%m%d_%H%M%S" (or "%Y-%m-%dT%H:%M:%SZ" when iso) without
// locks or allocation, usable from a signal handler; false leaves "unknown"/"?".
bool host_report_utc_text(char* out, size_t size, bool iso);
// The same for a given time (seconds since 1970).
bool host_report_utc_text_at(int64_t t, char* out, size_t size, bool iso);

// Gathers what the report needs from the system once (processor, version),
// so a crash dump does not have to.
void host_report_prepare();
