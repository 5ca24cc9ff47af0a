// The post-mortem report "last_run_report.json", written at every exit, and
// the crash handlers. A crash handler only records what the report needs
// (plain reads, write(2)); the next start formats that record as the report.
#pragma once

#include <cstdint>
#include <cstdio>

// What the fault handler knows about a crash (the platform's stand-in for an
// exception record).
struct PostMortemException {
  uint32_t code;      // 0xC0000005 access violation, 0xC000001D illegal instruction, ...
  uint64_t address;   // instruction address of the fault
  int has_access;     // access and fault_addr are known
  int access;         // 0 read, 1 write, 8 execute
  uint64_t fault_addr;
  int signal;         // the signal that reported it
  uint64_t rip, rsp, rbp;
};

// Guest state as the report shows it.
struct PostMortemCpu {
  uint16_t A, X, Y, S, D;
  uint8_t DB, PB, P;
  uint8_t m, x, e;
};

// Seam to the runtime core and the video machine, which own the guest CPU,
// work RAM, the call-name stack and their report sections. Any null member
// is written in its empty or disabled form. The record is copied.
struct PostMortemSources {
  bool (*read_cpu)(PostMortemCpu* out);
  const uint8_t* (*work_ram)();  // 128 KiB, bank $7E then $7F
  int (*call_stack_depth)();
  const char* (*call_stack_name)(int index);  // 0 = outermost
  const char* (*last_func)();
  int32_t (*frame_counter)();
  uint64_t (*main_cycles)();
  void (*print_call_stack)();  // TrovikStackDump; runs in the crash handler: write(2) only
  // These four write at exit only; a crash report shows them empty.
  void (*write_stack_balance)(FILE* f);
  void (*write_unresolved_abandons)(FILE* f);
  void (*write_dispatch_log)(FILE* f);
  void (*write_ppudma)(FILE* f);
};
void trovik_post_mortem_set_sources(const PostMortemSources* sources);

// reason: "seh", "signal" or "atexit" (null is written as "unknown").
void trovik_post_mortem_dump(const char* reason, const PostMortemException* exception);
void trovik_post_mortem_set_game_section(void (*writer)(FILE* f));

// The fault handler's report path; returns 1.
int seh_handler(const PostMortemException* exception);
// The abort-signal handler: report, then the process ends with 128 + signal.
[[noreturn]] void crash_handler(int signal);
void post_mortem_atexit();

// Arms the abort handler, the fault handlers (on an alternate signal stack)
// and the at-exit report; prepares what the crash path needs so it does as
// little as possible there. A crash record left by the last run is formatted
// first (see post_mortem_format_pending).
void post_mortem_install();

// Formats the crash record of the last run, when there is one, as the report
// and keeps a copy of it (crash_report_<UTC>.json); the record is removed.
// True when a report was written.
bool post_mortem_format_pending();

// The report file's name, in the working directory.
constexpr const char* kPostMortemReportName = "last_run_report.json";
// The crash handler's record, in the working directory until the next start.
constexpr const char* kPostMortemPendingName = "last_run_crash.bin";
