// Cartridge image selection for the launcher model: measuring, digesting and
// checking the image against what the title expects, and remembering the
// accepted path in the one-line cache file ("rom.cfg").
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/crc32.h"
#include "base/player_files.h"
#include "base/rom_image.h"
#include "base/sha1.h"
#include "base/sha256.h"
#include "base/shown_text.h"
#include "base/text_lines.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"

namespace {

bool sha1_text_matches(const char* expected, const char* computed) {
  if (!expected || std::strlen(expected) != 40) return false;
  for (int i = 0; i < 40; ++i) {
    char c = expected[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != computed[i]) return false;
  }
  return true;
}

void measure_and_digest(LauncherModel* m) {
  // A pipe or a device chosen as the image is refused before it is opened,
  // and named: the launcher must not wait on it.
  std::string why;
  int fd = OpenPlayerFile(m->rom_path, &why);
  if (fd < 0) {
    SayPlayerFileRefused("[Launcher]", m->rom_path, why, nullptr);
    return;
  }
  struct stat st;
  long long size = fstat(fd, &st) == 0 ? (long long)st.st_size : -1;
  close(fd);
  if (size > 0)
    std::snprintf(m->rom_size_label, sizeof m->rom_size_label, "%.2f MB (%lld Mbit)", (double)size / 1048576.0,
                  size / 131072);
  if (m->profile && m->profile->disc_media == 1) return;
  uint8_t* data = nullptr;
  size_t n = 0;
  if (!lm_read_whole_file(m->rom_path, &data, &n)) return;
  if (n == 0) {
    std::free(data);
    return;
  }
  size_t skip = 0;
  if (n >= 4 && std::memcmp(data, "NES\x1A", 4) == 0 && (n > 16 || n % 1024 == 512))
    skip = 16;
  else
    skip = (size_t)rom_copier_header_bytes(n);
  const uint8_t* p = data + skip;
  size_t len = n - skip;
  uint32_t crc = zazoviru_crc32_compute(p, len);
  m->crc32_ok = m->crc32_expected && crc == m->expected_crc32;
  uint8_t sha[32];
  zazoviru_sha256_compute(p, len, sha);
  for (uint64_t i = 0; m->expected_sha256 && i < m->sha256_count; ++i)
    if (std::memcmp(m->expected_sha256[i], sha, 32) == 0) m->sha256_ok = 1;
  if (m->expected_sha1 && m->sha1_count) {
    uint8_t d[20];
    zazoviru_sha1_compute(p, len, d);
    zazoviru_sha1_hex(d, m->rom_sha1);
    for (uint64_t i = 0; i < m->sha1_count; ++i)
      if (sha1_text_matches(m->expected_sha1[i], m->rom_sha1)) m->sha1_ok = 1;
  }
  std::free(data);
}

bool write_line(const std::string& path, const char* text) {
  std::FILE* f = CreatePlayerFile(path.c_str(), nullptr);  // never waits on a pipe in its place
  if (!f) return false;
  bool ok = std::fprintf(f, "%s\n", text) > 0;
  return std::fclose(f) == 0 && ok;
}

// First line of a cache file without its line end; false when empty.
bool read_first_line(const char* path, char out[1024]) {
  std::FILE* f = OpenPlayerFileStream(path, kSettingsFileMaxBytes, nullptr);
  if (!f) return false;
  char line[1024];
  bool got = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!got) return false;
  text_trim_right_in_place(line, "\r\n");
  if (!line[0]) return false;
  std::memcpy(out, line, std::strlen(line) + 1);
  return true;
}

}  // namespace

namespace {
std::string s_exe_dir_override;
bool s_exe_dir_overridden = false;
}  // namespace

void lm_set_executable_dir(const char* dir) {
  s_exe_dir_overridden = dir != nullptr;
  s_exe_dir_override = dir ? dir : "";
}

const char* lm_executable_dir() {
  if (s_exe_dir_overridden) return s_exe_dir_override.c_str();
  static std::string dir;
  static bool done = false;
  if (!done) {
    done = true;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) dir = exe.parent_path().string();
  }
  return dir.c_str();
}

void launcher_model_set_rom(LauncherModel* m, const char* path) {
  if (path && lm_ends_with_sbi(path)) {
    // A companion file, not an image; no title here resolves one.
    lm_copy_text(m->job_error, sizeof m->job_error,
                 "Select a supported disc first, then select its matching SBI file.");
    return;
  }
  if (path && std::strlen(path) >= sizeof m->rom_path) {
    // A cut path could name another file: refuse it and keep the selection.
    std::snprintf(m->job_error, sizeof m->job_error, "The path of the %s is too long (at most %d characters).",
                  m->media_noun ? m->media_noun : "ROM", (int)sizeof m->rom_path - 1);
    return;
  }
  m->job_error[0] = 0;
  m->rom_selected = path && path[0];
  lm_copy_path(m->rom_path, sizeof m->rom_path, m->rom_selected ? path : "");
  m->rom_sha1[0] = 0;
  m->patched_rom_path[0] = 0;
  m->patched_rom_sha1[0] = 0;
  lm_copy_text(m->rom_display_name, sizeof m->rom_display_name,
               m->rom_selected ? lm_file_name_part(m->rom_path) : "(none)");
  m->rom_size_label[0] = 0;
  m->crc32_ok = m->sha256_ok = m->sha1_ok = 0;
  // A new image drops what the disc check said about the last one.
  m->disc_serial[0] = m->disc_region[0] = m->disc_verify_message[0] = 0;
  m->disc_iso_header = 0;
  m->disc_track_count = m->disc_tracks_ok = m->disc_sbi_status = 0;
  if (m->rom_selected) measure_and_digest(m);
  if (!m->rom_size_label[0]) lm_copy_text(m->rom_size_label, sizeof m->rom_size_label, "--");
  if (m->disc_count < 1) m->disc_selected = -1;
  m->msu1_offer_open = m->msu1_offered && m->config && m->config->msu1_patch_path && m->config->msu1_patch_path[0] &&
                       m->rom_selected && m->crc32_ok && !m->msu1_offer_answered;
}

void launcher_model_pick_rom(LauncherModel* m, const char* path) {
  if (!path) return;
  launcher_model_set_rom(m, path);
  m->rom_picked = m->rom_selected;
}

const char* launcher_model_rom_path(const LauncherModel* m) { return m->rom_path; }

const char* launcher_model_effective_rom_path(const LauncherModel* m) {
  if (!m) return "";
  return m->patched_rom_path[0] ? m->patched_rom_path : m->rom_path;
}

int launcher_model_rom_verified(const LauncherModel* m) {
  if (!m->rom_selected) return 0;
  bool want_sha256 = m->expected_sha256 && m->sha256_count;
  bool want_sha1 = m->expected_sha1 && m->sha1_count;
  if (!m->crc32_expected && !want_sha256 && !want_sha1) return 0;
  if (m->crc32_expected && !m->crc32_ok) return 0;
  if (want_sha256 && !m->sha256_ok) return 0;
  if (want_sha1) return m->sha1_ok;
  return 1;
}

void lm_persist_cart_rom(const LauncherModel* m) {
  if (m->setup_wizard || m->disc_count > 1 || (m->profile && m->profile->disc_media == 1)) return;
  if (!m->rom_path[0] || !lm_opens_for_reading(m->rom_path)) return;
  bool want_sha256 = m->expected_sha256 && m->sha256_count;
  bool want_sha1 = m->expected_sha1 && m->sha1_count;
  if ((m->crc32_expected || want_sha256 || want_sha1) && !m->rom_selected) return;
  if (m->crc32_expected && !m->crc32_ok) return;
  if (want_sha256 && !m->sha256_ok) return;
  if (want_sha1 && !m->sha1_ok) return;
  std::error_code ec;
  std::string abs = std::filesystem::absolute(m->rom_path, ec).string();
  if (ec || abs.size() > 1023) return;  // a cut line would name another file
  const char* name = m->rom_cache_name && m->rom_cache_name[0] ? m->rom_cache_name : "rom.cfg";
  char path[1100], first[1100] = "";
  if (lm_cache_candidate_path(nullptr, name, first, sizeof first)) write_line(first, abs.c_str());
  // A name that is a path names one file: it is written once.
  const char* exe = lm_executable_dir();
  if (exe[0] && lm_cache_candidate_path(exe, name, path, sizeof path) && std::strcmp(path, first) != 0)
    write_line(path, abs.c_str());
}

bool lm_try_cached_rom_name(const char* name, char out[1024], std::string* gone) {
  const char* dirs[] = {nullptr, lm_executable_dir()};
  for (const char* dir : dirs) {
    if (dir && !dir[0]) continue;
    char path[1100], line[1024];
    if (!lm_cache_candidate_path(dir, name, path, sizeof path) || !read_first_line(path, line)) continue;
    std::string why;
    const int fd = OpenPlayerFile(line, &why);
    if (fd >= 0) {
      close(fd);
      std::memcpy(out, line, std::strlen(line) + 1);
      return true;
    }
    if (gone && gone->empty())
      *gone = file_shown(path) + " names " + text_shown(line) + ", which cannot be read (" + why + ")";
  }
  return false;
}

bool lm_same_cache_name(const char* a, const char* b) {
  if (!a || !b || !a[0] || !b[0]) return false;
  return lps_streq_ci(lm_file_name_part(a), lm_file_name_part(b));
}

bool lm_cache_candidate_path(const char* dir, const char* name, char* buf, size_t size) {
  if (!name || !name[0] || !size) return false;
  bool as_is = std::strchr(name, '/') || std::strchr(name, '\\') || (std::strlen(name) > 2 && name[1] == ':') ||
               !dir || !dir[0];
  int n = as_is ? std::snprintf(buf, size, "%s", name) : std::snprintf(buf, size, "%s/%s", dir, name);
  if (n <= 0 || (size_t)n >= size) {
    buf[0] = 0;
    return false;
  }
  return true;
}

void lm_write_sidecar_in_dir(const char* dir, const char* name, const char* value) {
  if (!name || !name[0]) return;
  std::string path;
  if (dir && dir[0]) {
    path = dir;
    char last = path.back();
    if (last != '/' && last != '\\') path += '/';
  }
  path += name;
  if (path.size() >= 1100) return;
  if (value && value[0])
    write_line(path, value);
  else
    std::remove(path.c_str());
}

bool lm_read_whole_file(const char* path, uint8_t** out, size_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  std::string why;
  size_t size = 0;
  char* data = ReadPlayerFile(path, kRomImageMaxBytes, &size, &why);
  if (!data) {
    SayPlayerFileRefused("[Launcher]", path, why, nullptr);
    return false;
  }
  *out = reinterpret_cast<uint8_t*>(data);
  *out_size = size;
  return true;
}

int lm_path_stem(const char* path, char out[128]) {
  const char* name = lm_file_name_part(path ? path : "");
  size_t n = std::strlen(name);
  const char* dot = std::strrchr(name, '.');
  if (dot && dot != name) n = (size_t)(dot - name);
  if (n > 127) n = 127;
  for (size_t i = 0; i < n; ++i) {
    char c = name[i];
    out[i] = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
  }
  out[n] = 0;
  return (int)n;
}

bool lm_copy_file(const char* src, const char* dst) {
  std::FILE* in = FopenPlayerFile(src, (size_t)-1, nullptr);
  if (!in) return false;
  std::FILE* out = CreatePlayerFile(dst, nullptr);
  if (!out) {
    std::fclose(in);
    return false;
  }
  char block[8192];
  size_t n;
  bool ok = true;
  while (ok && (n = std::fread(block, 1, sizeof block, in)) > 0) ok = std::fwrite(block, 1, n, out) == n;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  return std::fclose(out) == 0 && ok;
}
