#include "host/base/rom_image_verify.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/crc32.h"
#include "host/base/host_dialogs.h"
#include "host/base/host_paths.h"
#include "base/sha256.h"
#include "host/base/util.h"
#include "base/rom_image.h"
#include "base/file_replace.h"
#include "base/player_files.h"
#include "base/shown_text.h"
#include "base/hex_text.h"
#include "base/text_lines.h"

static char s_cache_override[512];

void rerireriru_rom_cache_set_path(const char* path) {
  std::snprintf(s_cache_override, sizeof s_cache_override, "%s", path ? path : "");
}

void rerireriru_rom_cache_file(char* buf, size_t size) {
  if (!buf || !size) return;
  if (s_cache_override[0]) {
    std::snprintf(buf, size, "%s", s_cache_override);
    return;
  }
  if (!rerireriru_kept_file_path("rom.cfg", buf, size)) std::snprintf(buf, size, "rom.cfg");
}

static void cache_path(char* buf, size_t size) { rerireriru_rom_cache_file(buf, size); }

bool rerireriru_rom_cache_read(char* buf, size_t size) {
  if (!buf || size == 0) return false;
  buf[0] = 0;
  char path[512];
  cache_path(path, sizeof path);
  // rom.cfg sits beside the program where a player may put anything: only a
  // regular file is opened, without waiting.
  int fd = OpenPlayerFile(path, nullptr);
  FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    if (fd >= 0) close(fd);
    return false;
  }
  size_t n = 0;
  int c;
  while (n + 1 < size && (c = std::fgetc(f)) != EOF && c != '\n') buf[n++] = (char)c;
  std::fclose(f);
  buf[n] = 0;
  text_trim_right_in_place(buf, "\r\n");
  return buf[0] != 0;
}

// Whether the file at path holds exactly the given text.
static bool file_holds(const char* path, const std::string& text) {
  int fd = OpenPlayerFile(path, nullptr);
  if (fd < 0) return false;
  std::string got(text.size() + 1, '\0');
  size_t n = 0;
  for (ssize_t r; n < got.size() && (r = read(fd, &got[n], got.size() - n)) > 0;) n += (size_t)r;
  close(fd);
  return n == text.size() && got.compare(0, n, text) == 0;
}

// The image's absolute path (the next start may run from another folder),
// written through a temporary file of its own and renamed over rom.cfg
// (file_replace), so a crash never leaves half a line behind. A rom.cfg that
// already says so is left alone (no write and disk flush at every start).
bool rerireriru_rom_cache_write(const char* path, std::string* why) {
  if (!path || !*path) return false;
  char cfg[512], absolute[1024];
  cache_path(cfg, sizeof cfg);
  if (!rerireriru_abspath(path, absolute, sizeof absolute)) return false;
  const std::string line = std::string(absolute) + "\n";
  if (file_holds(cfg, line)) return true;
  std::string reason;
  if (file_replace(cfg, line.data(), line.size(), &reason)) return true;
  // A folder in its place, a full disk: said, by the file's own path.
  std::fprintf(stderr, "[rom] cannot remember the image in %s: %s\n", cfg, reason.c_str());
  if (why) *why = reason;
  return false;
}

int rerireriru_rom_cache_sweep() {
  char cfg[512];
  cache_path(cfg, sizeof cfg);
  int removed = file_replace_sweep(cfg);
  // Earlier builds wrote "rom.cfg.tmp.<pid>" and renamed it at once: one
  // that no one holds locked is what a kill left, whatever the pid names.
  const std::string target = cfg;
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash ? slash : 1);
  const std::string mark = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp.";
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const char* n = e->d_name;
      if (std::strncmp(n, mark.c_str(), mark.size()) != 0) continue;
      char* end = nullptr;
      const long pid = std::strtol(n + mark.size(), &end, 10);
      if (end == n + mark.size() || *end || pid <= 0) continue;
      if (file_replace_remove_unlocked((folder + "/" + n).c_str())) ++removed;
    }
    closedir(d);
  }
  return removed;
}

bool rerireriru_rom_is_readable(const char* path) {
  if (!path || !*path) return false;
  int fd = OpenPlayerFile(path, nullptr);
  if (fd < 0) return false;
  close(fd);
  return true;
}

static void wrong_rom(const char* text) {
  std::fprintf(stderr, "[Launcher] %s\n", text);
  host_message_box(kHostBoxWarning, "Wrong ROM", text, true);
}

static const char kPickAgain[] = "Please select the correct ROM file.";
// A path from the command line is used all the same: the box says so.
static const char kPlaysAnyway[] =
    "This image plays anyway: wholly on the 65816 interpreter, without the mods, and with saves of its own.";

static bool verify_sha256(const char* path, const uint8_t* expected, const char* then) {
  if (!expected) return true;
  RomImage img;
  if (!rom_image_load(path, &img)) return false;
  uint8_t got[32];
  sha256_compute(img.data, img.size, got);
  std::free(img.alloc);
  if (!std::memcmp(got, expected, 32)) return true;
  char want_hex[65], got_hex[65], text[512];
  hex_encode(expected, 32, want_hex);
  hex_encode(got, 32, got_hex);
  std::snprintf(text, sizeof text,
                "ROM SHA-256 mismatch.\n\nExpected:\n%s\n\nGot:\n%s\n\n%s", want_hex, got_hex, then);
  wrong_rom(text);
  return false;
}

bool rerireriru_rom_verify_sha256(const char* path, const uint8_t* expected) {
  return verify_sha256(path, expected, kPickAgain);
}

static bool verify_crc32(const char* path, uint32_t expected_crc, const char* then) {
  if (!expected_crc) return true;
  RomImage img;
  if (!rom_image_load(path, &img)) return false;
  uint32_t got = crc32_compute(img.data, img.size);
  std::free(img.alloc);
  if (got == expected_crc) return true;
  char text[320];
  std::snprintf(text, sizeof text, "ROM CRC32 mismatch.\n\nExpected: %08X\nGot:      %08X\n\n%s", expected_crc, got,
                then);
  wrong_rom(text);
  return false;
}

bool rerireriru_rom_verify_crc32(const char* path, uint32_t expected_crc) {
  return verify_crc32(path, expected_crc, kPickAgain);
}

int rerireriru_rom_match_sha256(const char* path, const uint8_t (*digests)[32], size_t count) {
  RomImage img;
  if (!rom_image_load(path, &img)) return -1;
  uint8_t got[32];
  sha256_compute(img.data, img.size, got);
  std::free(img.alloc);
  for (size_t i = 0; digests && i < count; ++i)
    if (!std::memcmp(got, digests[i], 32)) return (int)i;
  char hex[65];
  hex_encode(got, 32, hex);
  std::fprintf(stderr, "[Launcher] ROM SHA-256 %s matches no known hash.\n", hex);
  return -1;
}

bool rerireriru_pick_rom_file(char* out, size_t size) {
  static const HostFileFilter kFilters[] = {{"SNES ROMs (*.sfc;*.smc)", "*.sfc;*.smc"}, {"All Files (*.*)", "*.*"}};
  return host_open_file_dialog("Select SNES ROM", kFilters, 2, out, size);
}

// ---- resolution ----

struct Verifier {
  bool (*check)(const Verifier& v, const char* path, const char* then);
  const uint8_t* sha;
  uint32_t crc;
  const char* mismatch_warning;
};

static bool check_sha(const Verifier& v, const char* path, const char* then) {
  return verify_sha256(path, v.sha, then);
}
static bool check_crc(const Verifier& v, const char* path, const char* then) { return verify_crc32(path, v.crc, then); }

static const char* first_candidate(int argc, char** argv) {
  for (int i = 1; argv && i < argc; ++i)
    if (argv[i] && argv[i][0] && argv[i][0] != '-') return argv[i];
  return nullptr;
}

static void copy_candidate(const char* cand, char* out, size_t size) {
  if (!rerireriru_abspath(cand, out, size)) std::snprintf(out, size, "%s", cand);
}

// rom.cfg learns the path from the host once the image has loaded.
static int accept(const char* path) {
  std::printf("[Launcher] ROM: %s\n", text_shown(path).c_str());
  return 1;
}

static int resolve(int argc, char** argv, char* out, size_t size, const Verifier& v) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (const char* cand = first_candidate(argc, argv)) {
    copy_candidate(cand, out, size);
    if (!v.check(v, out, kPlaysAnyway)) std::fprintf(stderr, v.mismatch_warning, text_shown(out).c_str());
    return accept(out);
  }
  if (rerireriru_rom_cache_read(out, size) && v.check(v, out, kPickAgain)) return accept(out);
  out[0] = 0;
  while (rerireriru_pick_rom_file(out, size)) {
    if (v.check(v, out, kPickAgain)) return accept(out);
    out[0] = 0;
  }
  out[0] = 0;
  std::fprintf(stderr, "[Launcher] No ROM selected - exiting.\n");
  return 0;
}

int rerireriru_launcher_resolve_rom_sha256(int argc, char** argv, char* out, size_t size, const uint8_t* expected) {
  Verifier v{check_sha, expected, 0, "[Launcher] Warning: SHA-256 mismatch for '%s' - continuing anyway\n"};
  return resolve(argc, argv, out, size, v);
}

int rerireriru_launcher_resolve_rom(int argc, char** argv, char* out, size_t size, uint32_t expected_crc) {
  Verifier v{check_crc, nullptr, expected_crc, "[Launcher] Warning: CRC mismatch for '%s' - continuing anyway\n"};
  return resolve(argc, argv, out, size, v);
}

int rerireriru_launcher_resolve_rom_sha256_multi(int argc, char** argv, char* out, size_t size,
                                                 const uint8_t (*digests)[32], size_t count) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (const char* cand = first_candidate(argc, argv)) {
    copy_candidate(cand, out, size);
  } else {
    bool have = rerireriru_rom_cache_read(out, size);
    for (;;) {
      if (!have) {
        if (!rerireriru_pick_rom_file(out, size)) {
          out[0] = 0;
          std::fprintf(stderr, "[Launcher] No ROM selected - exiting.\n");
          return 0;
        }
      }
      if (rerireriru_rom_is_readable(out)) break;
      std::fprintf(stderr, "[Launcher] '%s' is not readable - pick again.\n", text_shown(out).c_str());
      have = false;
    }
  }
  if (count && rerireriru_rom_match_sha256(out, digests, count) < 0)
    std::fprintf(stderr,
                 "[Launcher] Warning: '%s' is not a recognized ROM for this build - loading anyway; the game may "
                 "misbehave.\n",
                 text_shown(out).c_str());
  return accept(out);
}

bool rerireriru_rom_cache_take_verified(char* out, size_t size, const uint8_t* expected) {
  if (!out || size == 0) return false;
  if (!rerireriru_rom_cache_read(out, size) || !rerireriru_rom_is_readable(out) ||
      !rerireriru_rom_verify_sha256(out, expected)) {
    out[0] = 0;
    return false;
  }
  return true;
}
