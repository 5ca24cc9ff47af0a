// Patched-image preparation. Every failure leaves a message, no temporary
// file and no buffer behind.
#include "launcher/jobs/launcher_patch_prep.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/crc32.h"
#include "base/file_replace.h"
#include "launcher/jobs/ips_patch.h"
#include "launcher/jobs/launcher_media_internal.h"
#include "launcher/model/launcher_model_internal.h"
#include "base/sha1.h"
#include "base/player_files.h"

namespace {

// The image's last extension (dot included) when shorter than 13
// characters, else ".rom".
std::string image_extension(const char* path) {
  const char* name = lm_file_name_part(path ? path : "");
  const char* dot = std::strrchr(name, '.');
  if (!dot || std::strlen(dot) >= 13) return ".rom";
  return dot;
}

void say(LauncherModel* m, const char* text) { lm_copy_text(m->rom_patch_message, sizeof m->rom_patch_message, text); }

bool source_verified(const LauncherModel* m) { return launcher_model_rom_verified(m) && m->rom_sha1[0]; }

void sha1_text(const uint8_t* data, size_t n, char out[41]) {
  uint8_t d[20];
  zazoviru_sha1_compute(data, n, d);
  zazoviru_sha1_hex(d, out);
}

}  // namespace

bool lm_rom_patch_cache_name(const char* dir, const char* source_sha1, const char* patch_sha1,
                             const char* source_path, char* out, size_t size) {
  const char* d = dir ? dir : "";
  size_t n = std::strlen(d);
  const char* sep = n && (d[n - 1] == '/' || d[n - 1] == '\\') ? "" : "/";
  int w = std::snprintf(out, size, "%s%s%s-%s%s", d, sep, source_sha1, patch_sha1, image_extension(source_path).c_str());
  if (w < 0 || (size_t)w >= size || w >= 512) {
    if (size) out[0] = 0;
    return false;
  }
  return true;
}

bool lm_msu1_image_name(const char* source_path, char* out, size_t size) {
  const char* name = lm_file_name_part(source_path);
  const char* dot = std::strrchr(name, '.');
  int folder = (int)(name - source_path);
  int stem = dot ? (int)(dot - name) : (int)std::strlen(name);
  int w = std::snprintf(out, size, "%.*s%.*s.msu1%s", folder, source_path, stem, name, dot ? dot : "");
  if (w < 0 || (size_t)w >= size || w > 599) {
    if (size) out[0] = 0;
    return false;
  }
  return true;
}

void launcher_model_set_rom_patch(LauncherModel* m, const char* path) {
  if (!m || !m->rom_patch_offered) return;
  if (!lm_copy_path(m->settings.rom_patch_path, sizeof m->settings.rom_patch_path, path)) {
    say(m, "The patch path is too long.");
    return;
  }
  m->settings.rom_patch_enabled = m->settings.rom_patch_path[0] != 0;
  m->patched_rom_path[0] = 0;
  m->patched_rom_sha1[0] = 0;
  m->rom_patch_message[0] = 0;
}

void launcher_model_clear_rom_patch(LauncherModel* m) {
  if (!m) return;
  TrovikLauncherCSettings& s = m->settings;
  s.rom_patch_enabled = 0;
  s.rom_patch_path[0] = s.rom_patch_source[0] = s.rom_patch_sha1[0] = s.rom_patch_crc32[0] = 0;
  m->patched_rom_path[0] = 0;
  m->patched_rom_sha1[0] = 0;
  m->rom_patch_message[0] = 0;
}

void launcher_model_toggle_rom_patch(LauncherModel* m) {
  if (!m || !m->rom_patch_offered) return;
  if (!m->settings.rom_patch_path[0]) {
    m->settings.rom_patch_enabled = 0;
    say(m, "Select a patch file first.");
    return;
  }
  m->settings.rom_patch_enabled = !m->settings.rom_patch_enabled;
  m->patched_rom_path[0] = 0;
  m->patched_rom_sha1[0] = 0;
}

bool launcher_model_prepare_rom_patch(LauncherModel* m) {
  if (!m) return true;
  TrovikLauncherCSettings& s = m->settings;
  if (!m->rom_patch_offered || !s.rom_patch_enabled) {
    m->patched_rom_path[0] = 0;
    m->patched_rom_sha1[0] = 0;
    lm_copy_text(s.rom_patch_source, sizeof s.rom_patch_source, m->rom_path);
    s.rom_patch_sha1[0] = 0;
    s.rom_patch_crc32[0] = 0;
    return true;
  }
  if (!source_verified(m)) {
    say(m, "The source ROM must verify before applying a patch.");
    return false;
  }
  const char* cache_dir = lm_cfg(m).rom_patch_cache_dir;
  if (!s.rom_patch_path[0] || !cache_dir || !cache_dir[0]) {
    say(m, "Patch file or cache directory is unavailable.");
    return false;
  }
  uint8_t *source = nullptr, *patch = nullptr;
  size_t source_size = 0, patch_size = 0;
  if (!lm_read_whole_file(m->rom_path, &source, &source_size) ||
      !lm_read_whole_file(s.rom_patch_path, &patch, &patch_size)) {
    std::free(source);
    say(m, "Could not read the source ROM or patch file.");
    return false;
  }
  uint8_t* out = nullptr;
  uint64_t out_size = 0;
  bool applied = rom_patch_apply(source, source_size, patch, patch_size, &out, &out_size);
  std::free(source);
  if (!applied) {
    std::free(patch);
    say(m, "Patch rejected: wrong source, invalid data, or checksum failure.");
    return false;
  }
  char patch_sha1[41], out_sha1[41];
  sha1_text(patch, patch_size, patch_sha1);
  std::free(patch);
  sha1_text(out, (size_t)out_size, out_sha1);
  const char* expected = lm_cfg(m).rom_patch_expected_sha1;
  if (expected && expected[0] && std::strcmp(expected, out_sha1) != 0) {
    std::free(out);
    say(m, "This executable was built for a different patch release.");
    return false;
  }
  std::snprintf(s.rom_patch_crc32, sizeof s.rom_patch_crc32, "%08x", zazoviru_crc32_compute(out, (size_t)out_size));
  char name[512];
  if (!lm_rom_patch_cache_name(cache_dir, m->rom_sha1, patch_sha1, m->rom_path, name, sizeof name)) {
    std::free(out);
    say(m, "The patched-ROM cache path is too long.");
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(cache_dir, ec);  // a failure shows as the write's
  // Through a temporary file of its own: two launchers preparing the same
  // patch never share one, and a failed write keeps the file that was there.
  bool written = file_replace(name, out, (size_t)out_size);
  std::free(out);
  if (!written) {
    say(m, "Could not write the patched-ROM cache.");
    return false;
  }
  lm_copy_text(m->patched_rom_path, sizeof m->patched_rom_path, name);
  lm_copy_text(m->patched_rom_sha1, sizeof m->patched_rom_sha1, out_sha1);
  lm_copy_text(s.rom_patch_sha1, sizeof s.rom_patch_sha1, out_sha1);
  lm_copy_text(s.rom_patch_source, sizeof s.rom_patch_source, m->rom_path);
  say(m, "Patch prepared and checksum-verified.");
  return true;
}

void launcher_model_apply_msu1_patch(LauncherModel* m) {
  const char* patch_path = lm_cfg(m).msu1_patch_path;
  if (!m->msu1_offer_open || !m->rom_selected || !patch_path || !patch_path[0]) return;
  uint8_t *image = nullptr, *patch = nullptr;
  size_t image_size = 0, patch_size = 0;
  if (!lm_read_whole_file(m->rom_path, &image, &image_size)) return;
  if (!lm_read_whole_file(patch_path, &patch, &patch_size)) {
    std::free(image);
    return;
  }
  uint8_t* out = nullptr;
  uint64_t out_size = 0;
  bool applied = ips_apply(image, image_size, patch, patch_size, &out, &out_size);
  std::free(image);
  std::free(patch);
  if (!applied) {
    std::fprintf(stderr, "launcher: IPS patch failed (%s)\n", patch_path);
    return;
  }
  char name[600];
  if (!lm_msu1_image_name(m->rom_path, name, sizeof name)) {
    std::free(out);
    std::fprintf(stderr, "launcher: cannot write %s\n", m->rom_path);
    return;
  }
  std::FILE* f = CreatePlayerFile(name, nullptr);
  if (!f) {
    std::free(out);
    std::fprintf(stderr, "launcher: cannot write %s\n", name);
    return;
  }
  bool ok = out_size == 0 || std::fwrite(out, 1, (size_t)out_size, f) == out_size;
  ok = std::fclose(f) == 0 && ok;
  std::free(out);
  if (!ok) {
    std::remove(name);  // a cut image must not be offered next time
    std::fprintf(stderr, "launcher: short write to %s\n", name);
    return;
  }
  std::fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", name);
  m->msu1_offer_answered = 1;
  launcher_model_set_rom(m, name);
}

void launcher_model_skip_msu1_patch(LauncherModel* m) {
  if (!m->msu1_offer_open) return;
  m->msu1_offer_open = 0;
  m->msu1_offer_answered = 1;
}
