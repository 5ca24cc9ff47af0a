// Coverage capture: the on/off setting and its source, the identity, the
// capture identifier, the file paths, the journal stream and the replacing
// move used for checkpoints.
#include "runtime/core/coverage/tier2_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "base/hex_text.h"
#include "base/player_files.h"
#include "runtime/core/coverage/tier2_capture_internal.h"
#include "snes/coproc/sa1.h"

int32_t g_tier2_capture_active;

namespace {
constexpr size_t kPathMax = 1023;

struct CaptureState {
  bool initialized = false;
  const char* source = "default";
  int launch = -1;
  int config = -1;
  bool selection = false;
  bool default_enabled = false;
  bool exposed = false;
  bool paths_ready = false;
  bool paths_disabled = false;
  bool preserve_explicit = false;
  bool identity_set = false;
  FILE* journal = nullptr;
  int32_t journal_failed = 0;
  bool close_registered = false;
  uint64_t sequence = 0;
  Tier2EntryProbe entry_probe = nullptr;
  void (*checkpoint_hook)() = nullptr;
  uint32_t build_counter = 0;
  char capture_id[160] = {};
  char manifest[kPathMax + 1] = {};
  char journal_path[kPathMax + 1] = {};
  char rom[65] = {};
  char module[128] = "main";
  char program[65] = {};
  char build[65] = {};
  char executable[65] = {};
  char mapper[32] = "unknown";
};
}  // namespace

static CaptureState s;

void tier2_capture_clean(char* dst, size_t cap, const char* src, size_t max_len) {
  size_t n = 0;
  if (src) {
    for (; src[n] && n < max_len && n + 1 < cap; n++) {
      unsigned char c = (unsigned char)src[n];
      dst[n] = (c < 0x20 || c == '"' || c == '\\') ? '_' : (char)c;
    }
  }
  dst[n] = 0;
}

static const char* env_value(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

static const char* journal_env() {
  const char* v = env_value("RERIRERIRU_TIER2_JOURNAL");
  return v && std::strcmp(v, "0") != 0 ? v : nullptr;
}

static void executable_digest();

// The SA-1 reports its instructions (processor tag 1) only while capture is
// on, so that they cost nothing while it is off.
static void sa1_step(uint32_t pc24, uint32_t flags, uint32_t e, uint32_t cycles) {
  tier2_capture_cpu_instruction(1, pc24, flags, e, cycles);
}

static void set_active(int32_t value) {
  g_tier2_capture_active = value;
  sa1_set_step_report(value ? sa1_step : nullptr);
}

// ---- the setting ----

static void resolve() {
  int value;
  const char* source;
  if (s.config >= 0) {
    value = s.config ? 1 : 0;
    source = "config";
  } else {
    value = (s.selection || s.default_enabled) ? 1 : 0;
    source = s.selection ? "mod" : "default";
  }
  bool env_applied = false;
  const char* text = env_value("RERIRERIRU_TIER2_CAPTURE");
  if (!text) text = env_value("RERIRERIRU_TIER2");
  if (text && std::strlen(text) <= 7) {
    char low[8];
    size_t i = 0;
    for (; text[i]; i++) low[i] = (char)std::tolower((unsigned char)text[i]);
    low[i] = 0;
    if (!std::strcmp(low, "1") || !std::strcmp(low, "true") || !std::strcmp(low, "on") || !std::strcmp(low, "yes")) {
      value = 1;
      env_applied = true;
    } else if (!std::strcmp(low, "0") || !std::strcmp(low, "false") || !std::strcmp(low, "off") ||
               !std::strcmp(low, "no")) {
      value = 0;
      env_applied = true;
    } else {
      std::fprintf(stderr, "[coverage] invalid boolean '%s'; override ignored\n", low);
    }
    if (env_applied) source = "environment";
  }
  if (!env_applied && journal_env()) {
    value = 1;
    source = "journal environment";
  }
  if (s.launch >= 0) {
    value = s.launch ? 1 : 0;
    source = "launch";
  }
  if (s.initialized && g_tier2_capture_active && !value) {
    // The last checkpoint is written while capture still counts as on.
    if (s.checkpoint_hook) s.checkpoint_hook();
    if (s.journal && std::fflush(s.journal) != 0) {
      std::fprintf(stderr, "[coverage] journal flush failed\n");
      s.journal_failed = 1;
    }
  }
  if (value && s.paths_disabled) {
    s.paths_disabled = false;
    s.paths_ready = false;
  }
  // Hashing the executable takes a while for a large build: do it when
  // capture turns on (start-up) rather than at the first record mid-frame.
  if (value && !s.executable[0]) executable_digest();
  s.source = source;
  set_active(value);
  s.initialized = true;
}

static void resolve_once() {
  if (!s.initialized) resolve();
}

// A value not given keeps the earlier one: the host calls again after its
// configuration file, and the command line's override must survive that.
void tier2_capture_configure(int exposed, int config, int launch) {
  s.exposed = exposed != 0;
  if (config >= 0) s.config = config ? 1 : 0;
  if (launch >= 0) s.launch = launch ? 1 : 0;
  resolve();
}

void tier2_capture_set_default_enabled(int enabled) {
  s.default_enabled = enabled != 0;
  resolve();
}

void tier2_capture_set_selection(int selected) {
  s.selection = selected != 0;
  resolve();
}

bool tier2_capture_enabled() {
  resolve_once();
  return g_tier2_capture_active != 0;
}

bool tier2_capture_exposed() { return s.exposed; }
const char* tier2_capture_setting_source() { return s.source; }
bool tier2_capture_has_identity() { return s.rom[0] != 0; }
bool tier2_capture_journal_failed() { return s.journal_failed != 0; }
int32_t tier2_capture_journal_failed_count() { return s.journal_failed; }
void tier2_capture_add_journal_failure() { s.journal_failed++; }
uint64_t tier2_capture_next_sequence() { return ++s.sequence; }
uint64_t tier2_capture_sequence() { return s.sequence; }
uint64_t* tier2_capture_sequence_counter() { return &s.sequence; }
const char* tier2_capture_capture_id() { return s.capture_id; }

void tier2_capture_set_checkpoint_hook(void (*hook)()) { s.checkpoint_hook = hook; }
void tier2_capture_set_entry_probe(Tier2EntryProbe probe) { s.entry_probe = probe; }

const char* tier2_capture_entry_reason(uint32_t pc24, uint32_t flag_code) {
  if (!s.entry_probe) return "exact_entry_unavailable";
  const char* r = s.entry_probe(pc24 & 0xFFFFFF, flag_code & 0xFF);
  return r ? r : "exact_entry_unavailable";
}

Tier2Identity tier2_capture_identity() {
  return Tier2Identity{s.rom, s.module, s.program, s.build, s.executable, s.mapper, s.capture_id};
}

// ---- paths ----

static void executable_digest() {
  int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 1 || st.st_size > (off_t)256 * 1024 * 1024) {
    close(fd);
    return;
  }
  std::vector<uint8_t> data((size_t)st.st_size);
  size_t got = 0;
  while (got < data.size()) {
    ssize_t n = read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += (size_t)n;
  }
  close(fd);
  if (got != data.size()) return;
  uint8_t digest[32];
  sha256_compute(data.data(), data.size(), digest);
  hex_encode(digest, 32, s.executable);
}

static bool make_folder(const char* path) { return mkdir(path, 0755) == 0 || errno == EEXIST; }

// The XDG data folder may be missing on a fresh account; its parents are
// created so the default root can be.
static bool make_parents(const char* path) {
  char buf[kPathMax + 1];
  std::snprintf(buf, sizeof buf, "%s", path);
  for (char* p = buf + 1; *p; p++) {
    if (*p != '/') continue;
    *p = 0;
    bool ok = make_folder(buf);
    *p = '/';
    if (!ok) return false;
  }
  return true;
}

static bool build_manifest_path(const char* folder_title) {
  const char* explicit_path = env_value("RERIRERIRU_TIER2_MANIFEST");
  int n;
  if (explicit_path) {
    if (s.preserve_explicit) {
      n = std::snprintf(s.manifest, sizeof s.manifest, "%s.%s.json", explicit_path, s.capture_id);
      s.preserve_explicit = false;
    } else {
      n = std::snprintf(s.manifest, sizeof s.manifest, "%s", explicit_path);
    }
    return n >= 0 && (size_t)n <= kPathMax;
  }
  char root[kPathMax + 1];
  const char* dir = env_value("RERIRERIRU_COVERAGE_DIR");
  bool default_root = !dir;
  if (dir) {
    n = std::snprintf(root, sizeof root, "%s", dir);
  } else {
    const char* data = env_value("XDG_DATA_HOME");
    const char* home = env_value("HOME");
    if (data)
      n = std::snprintf(root, sizeof root, "%s/rerireriru-coverage", data);
    else if (home)
      n = std::snprintf(root, sizeof root, "%s/.local/share/rerireriru-coverage", home);
    else
      n = std::snprintf(root, sizeof root, "./rerireriru-coverage");
  }
  if (n < 0 || (size_t)n > kPathMax) return false;
  char folder[kPathMax + 1];
  n = std::snprintf(folder, sizeof folder, "%s/%s", root, folder_title);
  if (n < 0 || (size_t)n > kPathMax) return false;
  n = std::snprintf(s.manifest, sizeof s.manifest, "%s/%s.json", folder, s.capture_id);
  if (n < 0 || (size_t)n > kPathMax) return false;
  if (g_tier2_capture_active) {
    if (default_root && !make_parents(root)) return false;
    if (!make_folder(root) || !make_folder(folder)) return false;
  }
  return true;
}

static bool build_journal_path() {
  const char* given = journal_env();
  int n;
  if (given) {
    n = std::snprintf(s.journal_path, sizeof s.journal_path, "%s", given);
    return n >= 0 && (size_t)n <= kPathMax;
  }
  size_t len = std::strlen(s.manifest);
  if (len > 4 && std::strcmp(s.manifest + len - 5, ".json") == 0) len -= 5;
  if (len + 6 > kPathMax - 1) return false;
  std::memcpy(s.journal_path, s.manifest, len);
  std::memcpy(s.journal_path + len, ".jsonl", 7);
  return true;
}

static void build_paths(const char* title) {
  resolve_once();
  s.paths_ready = true;
  s.paths_disabled = !g_tier2_capture_active;
  if (g_tier2_capture_active && !s.executable[0]) executable_digest();
  s.journal_failed = 0;

  char folder_title[80];
  if (!title) title = "unknown";
  size_t n = 0;
  for (; title[n] && n < 79; n++) {
    unsigned char c = (unsigned char)title[n];
    folder_title[n] = (std::isalnum(c) || c == '-') && c < 0x80 ? (char)c : '_';
  }
  folder_title[n] = 0;

  s.build_counter++;
  std::snprintf(s.capture_id, sizeof s.capture_id, "%s_%lld_p%ld_s%u", folder_title, (long long)std::time(nullptr),
                (long)getpid(), (unsigned)s.build_counter);

  if (!build_manifest_path(folder_title) || !build_journal_path()) {
    s.manifest[0] = 0;
    s.journal_path[0] = 0;
    s.journal_failed = 1;
    std::fprintf(stderr, "[coverage] cannot create capture directory/path\n");
    return;
  }
  std::fprintf(stderr, "[coverage] %s (%s); export: %s\n", g_tier2_capture_active ? "enabled" : "disabled", s.source,
               s.manifest);
}

void tier2_capture_ensure_paths(const char* title) {
  if (!s.paths_ready) build_paths(title);
}

const char* tier2_capture_manifest_path(const char* title) {
  tier2_capture_ensure_paths(title);
  return s.manifest;
}

const char* tier2_capture_journal_path(const char* title) {
  tier2_capture_ensure_paths(title);
  return s.journal_path;
}

// ---- identity ----

void tier2_capture_set_identity(const char* rom_sha256, const char* module_id, const char* program_digest,
                                const char* mapper) {
  tier2_capture_close();
  const char* explicit_path = env_value("RERIRERIRU_TIER2_MANIFEST");
  if (s.identity_set && s.paths_ready && s.manifest[0] && explicit_path && access(s.manifest, F_OK) == 0) {
    char previous[kPathMax + 1];
    int n = std::snprintf(previous, sizeof previous, "%s.%s.previous.json", s.manifest, s.capture_id);
    if (n < 0 || (size_t)n > kPathMax || std::rename(s.manifest, previous) != 0) {
      std::fprintf(stderr, "[coverage] could not archive prior checkpoint: %s\n", s.manifest);
      s.preserve_explicit = true;
    }
  }
  s.paths_ready = false;
  s.paths_disabled = false;
  s.manifest[0] = 0;
  s.journal_path[0] = 0;
  tier2_costs_free();

  tier2_capture_clean(s.rom, sizeof s.rom, rom_sha256, 64);
  tier2_capture_clean(s.module, sizeof s.module, module_id ? module_id : "main", 127);
  tier2_capture_clean(s.program, sizeof s.program, program_digest, 64);
  tier2_capture_clean(s.mapper, sizeof s.mapper, mapper, 31);
  s.identity_set = true;
}

void tier2_capture_set_build_digest(const char* text) { tier2_capture_clean(s.build, sizeof s.build, text, 64); }

// Kept by value, as the frame step keeps it: the at-exit manifest asks for it
// after the registered record may be gone.
static char s_title[64] = "unknown";

void tier2_capture_set_title(const char* title) {
  std::snprintf(s_title, sizeof s_title, "%s", title && *title ? title : "unknown");
}

const char* tier2_capture_title() { return s_title; }

// ---- journal ----

FILE* tier2_capture_journal(const char* title) {
  resolve_once();
  if (!g_tier2_capture_active) return nullptr;
  tier2_capture_ensure_paths(title);
  if (s.journal_failed) return nullptr;
  if (s.journal) return s.journal;
  std::string why = "no file name";
  FILE* f = s.journal_path[0] ? AppendPlayerFile(s.journal_path, &why) : nullptr;
  if (!f) {
    std::fprintf(stderr, "[coverage] cannot open journal: %s: %s\n", s.journal_path, why.c_str());
    s.journal_failed = 1;
    return nullptr;
  }
  std::setvbuf(f, nullptr, _IOFBF, 64 * 1024);
  s.journal = f;
  if (!s.close_registered) {
    s.close_registered = true;
    std::atexit(tier2_capture_close);
  }
  return f;
}

void tier2_capture_flush() {
  if (s.journal && std::fflush(s.journal) != 0) {
    std::fprintf(stderr, "[coverage] journal flush failed\n");
    s.journal_failed = 1;
  }
}

void tier2_capture_close() {
  if (!s.journal) return;
  FILE* f = s.journal;
  s.journal = nullptr;
  if (std::fclose(f) != 0) {
    std::fprintf(stderr, "[coverage] journal close failed\n");
    s.journal_failed = 1;
  }
}

// ---- tests ----

void tier2_capture_reset_for_test() {
  tier2_capture_close();
  tier2_costs_free();
  tier2_cov_clear();
  tier2_capture_forget_times();
  bool registered = s.close_registered;
  s = CaptureState{};
  s.close_registered = registered;
  set_active(0);
}
