#include "host/base/host_platform_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/prctl.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

static void (*s_on_fault)(const PostMortemException*);
static void (*s_on_abort)(int);
static std::atomic<int> s_in_handler;
static volatile sig_atomic_t s_stop_signal = 0;
static volatile sig_atomic_t s_modal = 0;
static volatile sig_atomic_t s_stop_status = 0;  // a signal during a box ends with it (0: by the signal)
alignas(16) static char s_alt_stack[256 * 1024];

uint64_t host_platform_thread_id() { return (uint64_t)gettid(); }

void host_platform_thread_name(char* out, size_t size) {
  if (!out || size == 0) return;
  char name[17] = {};
  if (prctl(PR_GET_NAME, name, 0, 0, 0) != 0) name[0] = 0;
  size_t n = strnlen(name, sizeof name - 1);
  if (n + 1 > size) n = size - 1;
  std::memcpy(out, name, n);
  out[n] = 0;
}

// Ends the process as killed by sig (the parent sees the signal).
static void die_by(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

static void arm_backstop() {
  signal(SIGALRM, SIG_DFL);
  alarm(10);
}

// The stand-in exception code of each fault signal.
static uint32_t code_for(int sig) {
  switch (sig) {
    case SIGILL:
      return 0xC000001Du;  // illegal instruction
    case SIGFPE:
      return 0xC0000094u;  // integer divide by zero
    case SIGBUS:
      return 0xC0000006u;  // in-page error
    default:
      return 0xC0000005u;  // access violation
  }
}

static void fault_entry(int sig, siginfo_t* info, void* uc_raw) {
  if (s_in_handler.exchange(1)) _exit(128 + sig);
  arm_backstop();
  PostMortemException ex{};
  ex.signal = sig;
  ex.code = code_for(sig);
  ex.fault_addr = (uint64_t)(uintptr_t)(info ? info->si_addr : nullptr);
#if defined(__x86_64__)
  ucontext_t* uc = static_cast<ucontext_t*>(uc_raw);
  if (uc) {
    ex.rip = (uint64_t)uc->uc_mcontext.gregs[REG_RIP];
    ex.rsp = (uint64_t)uc->uc_mcontext.gregs[REG_RSP];
    ex.rbp = (uint64_t)uc->uc_mcontext.gregs[REG_RBP];
    ex.address = ex.rip;
    if (sig == SIGSEGV) {
      // Page-fault error code: bit 1 write, bit 4 instruction fetch.
      uint64_t err = (uint64_t)uc->uc_mcontext.gregs[REG_ERR];
      ex.has_access = 1;
      ex.access = (err & 16) ? 8 : (err & 2) ? 1 : 0;
    }
  }
#else
  (void)uc_raw;
  if (sig == SIGSEGV) ex.has_access = 1;
#endif
  if (sig == SIGBUS) ex.has_access = 0;
  if (s_on_fault) s_on_fault(&ex);
  die_by(sig);  // the parent sees what happened
}

static void abort_entry(int sig) {
  if (s_in_handler.exchange(1)) _exit(128 + sig);
  arm_backstop();
  if (s_on_abort) s_on_abort(sig);
  _exit(128 + sig);
}

void host_platform_install_crash_handlers(void (*on_fault)(const PostMortemException*), void (*on_abort)(int)) {
  s_on_fault = on_fault;
  s_on_abort = on_abort;
  stack_t ss{};
  ss.ss_sp = s_alt_stack;
  ss.ss_size = sizeof s_alt_stack;
  sigaltstack(&ss, nullptr);

  struct sigaction sa{};
  sa.sa_sigaction = fault_entry;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(sig, &sa, nullptr);

  struct sigaction ab{};
  ab.sa_handler = abort_entry;
  ab.sa_flags = SA_ONSTACK;
  sigemptyset(&ab.sa_mask);
  sigaction(SIGABRT, &ab, nullptr);
}

// The processes this one started that are still there (SDL's X11 message
// box runs in a forked child): each is ended and reaped, so none outlives
// this process with its window left on the screen. Plain system calls
// only: it runs in a signal handler.
static void end_children() {
  char path[64] = "/proc/self/task/";
  size_t n = std::strlen(path);
  char digits[24];
  int d = 0;
  for (long v = (long)getpid(); v > 0 && d < 20; v /= 10) digits[d++] = (char)('0' + v % 10);
  while (d > 0 && n < sizeof path - 12) path[n++] = digits[--d];
  std::memcpy(path + n, "/children", 10);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char list[512];
  const ssize_t got = read(fd, list, sizeof list - 1);
  close(fd);
  if (got <= 0) return;
  list[got] = 0;
  pid_t kids[32];
  int count = 0;
  long v = -1;
  for (ssize_t i = 0; i <= got; ++i) {
    const char c = list[i];
    if (c >= '0' && c <= '9') {
      v = (v < 0 ? 0 : v * 10) + (c - '0');
    } else {
      if (v > 0 && count < 32) kids[count++] = (pid_t)v;
      v = -1;
    }
  }
  for (int i = 0; i < count; ++i) kill(kids[i], SIGKILL);
  for (int i = 0; i < count; ++i) waitpid(kids[i], nullptr, 0);
}

static void stop_entry(int sig) {
  if (s_modal) {
    end_children();
    if (s_stop_status) _exit(s_stop_status);
    die_by(sig);
  }
  s_stop_signal = sig;
}

void host_platform_install_stop_handlers() {
  struct sigaction sa{};
  sa.sa_handler = stop_entry;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void host_platform_ignore_file_size_limit() { signal(SIGXFSZ, SIG_IGN); }

int host_platform_stop_signal() { return s_stop_signal; }

const char* host_platform_stop_reason() {
  switch (s_stop_signal) {
    case 0: return nullptr;
    case SIGHUP: return "SIGHUP (terminal closed)";
    case SIGINT: return "SIGINT";
    default: return "SIGTERM";
  }
}

void host_platform_modal(bool shown) {
  s_modal = shown ? 1 : 0;
  // A signal that came just before the box: end now rather than wait on it.
  if (shown && s_stop_signal) {
    if (s_stop_status) _exit(s_stop_status);
    die_by(s_stop_signal);
  }
}

void host_platform_stop_status(int status) { s_stop_status = status; }
