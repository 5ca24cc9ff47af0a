// Save files the launcher touches: battery-RAM import and clearing (through
// the game's own saves rule, runtime/core/saves/save_slots.h), and the save-file
// password record ("QVRPASS").
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/jobs/launcher_device_options.h"
#include "launcher/jobs/launcher_media_internal.h"
#include "launcher/model/launcher_model_internal.h"
#include "base/player_files.h"
#include "base/text_lines.h"
#include "runtime/core/saves/save_slots.h"

namespace {

constexpr uint8_t kPasswordCheckSeed = 0x5A;
constexpr uint8_t kPasswordCheckMul = 0x1D;
constexpr size_t kPasswordRecordBytes = 22;

long file_size(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return (long)st.st_size;
}

const char* sram_path(const LauncherModel* m) { return launcher_model_sram_file(m); }

bool read_record(const char* path, long offset, uint8_t rec[kPasswordRecordBytes]) {
  std::FILE* f = FopenPlayerFile(path, (size_t)-1, nullptr);
  if (!f) return false;
  bool ok = offset <= 0 || std::fseek(f, offset, SEEK_SET) == 0;
  ok = ok && std::fread(rec, 1, kPasswordRecordBytes, f) == kPasswordRecordBytes;
  std::fclose(f);
  return ok;
}

bool record_digits(const uint8_t rec[kPasswordRecordBytes], uint8_t digits[12]) {
  if (std::memcmp(rec, "QVRPASS\0", 8) != 0 || rec[8] != 1) return false;
  for (int i = 0; i < 12; ++i) {
    digits[i] = rec[9 + i];
    if (digits[i] < 1 || digits[i] > 8) return false;
  }
  return rec[21] == lm_password_check(digits);
}

// Twelve digits 1..8; blanks, tabs, line ends and dashes are skipped.
bool parse_password(const char* text, uint8_t digits[12]) {
  int n = 0;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-') continue;
    if (c < '1' || c > '8' || n == 12) return false;
    digits[n++] = (uint8_t)(c - '0');
  }
  return n == 12;
}

bool write_record(const char* path, long offset, long save_size, const uint8_t digits[12]) {
  // Only a regular file is updated in place: a pipe or a device there is not ours.
  if (!PlayerFileMissing(path) && !PlayerFileIsRegular(path, nullptr)) return false;
  std::FILE* f = std::fopen(path, "r+b");
  if (!f) f = std::fopen(path, "w+b");
  if (!f) return false;
  if (offset < 0) offset = 0;
  long need = save_size <= 0 ? 2048 : save_size;
  if (offset + (long)kPasswordRecordBytes > need) need = offset + (long)kPasswordRecordBytes;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long have = ok ? std::ftell(f) : -1;
  static const uint8_t kZeros[256] = {};
  while (ok && have >= 0 && have < need) {
    long piece = need - have < 256 ? need - have : 256;
    ok = std::fwrite(kZeros, 1, (size_t)piece, f) == (size_t)piece;
    have += piece;
  }
  uint8_t rec[kPasswordRecordBytes];
  std::memcpy(rec, "QVRPASS\0", 8);
  rec[8] = 1;
  std::memcpy(rec + 9, digits, 12);
  rec[21] = lm_password_check(digits);
  ok = ok && std::fseek(f, offset, SEEK_SET) == 0 && std::fwrite(rec, 1, sizeof rec, f) == sizeof rec;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

const char* launcher_model_sram_file(const LauncherModel* m) {
  const TrovikLauncherCConfig& c = lm_cfg(m);
  const char* fixed = c.sram_path && c.sram_path[0] ? c.sram_path : nullptr;
  if (!fixed || !c.sram_file_for) return fixed;
  const char* image = m->rom_selected ? launcher_model_effective_rom_path(m) : "";
  if (!m->sram_file_known || std::strcmp(image, m->sram_asked_for) != 0) {
    std::snprintf(m->sram_asked_for, sizeof m->sram_asked_for, "%s", image);
    m->sram_file[0] = 0;
    m->sram_file_bytes = 0;
    m->sram_note[0] = 0;
    if (!c.sram_file_for(image, m->sram_file, sizeof m->sram_file, &m->sram_file_bytes)) m->sram_file[0] = 0;
    if (!c.sram_note_for || !c.sram_note_for(image, m->sram_note, sizeof m->sram_note)) m->sram_note[0] = 0;
    m->sram_file_known = 1;
  }
  return m->sram_file[0] ? m->sram_file : nullptr;
}

const char* launcher_model_sram_note(const LauncherModel* m) {
  return launcher_model_sram_file(m) && m->sram_note[0] ? m->sram_note : "";
}

long launcher_model_sram_expected_size(const LauncherModel* m) {
  if (lm_cfg(m).sram_size) return (long)lm_cfg(m).sram_size;
  if (launcher_model_sram_file(m) == m->sram_file && m->sram_file_bytes) return (long)m->sram_file_bytes;
  const char* live = sram_path(m);
  long n = live ? file_size(live) : -1;
  return n > 0 ? n : 0;
}

// The file the row shows is asked again after a change: the folder's record
// may have changed with it.
static bool asked_again(LauncherModel* m, bool done) {
  m->sram_file_known = 0;
  return done;
}

bool launcher_model_import_sram(LauncherModel* m, const char* path) {
  const char* live = sram_path(m);
  if (!live || !path || !path[0]) return false;
  const TrovikLauncherCConfig& c = lm_cfg(m);
  if (c.sram_file_for && c.sram_import_for)
    return asked_again(m, c.sram_import_for(m->sram_asked_for, path) != 0);
  std::string why;
  if (RtlImportSram(live, nullptr, (size_t)launcher_model_sram_expected_size(m), path, &why)) return true;
  std::fprintf(stderr, "[saves] cannot import %s as %s: %s\n", path, live, why.c_str());
  return false;
}

bool launcher_model_clear_sram(LauncherModel* m) {
  const char* live = sram_path(m);
  if (!live || file_size(live) < 0) return false;
  const TrovikLauncherCConfig& c = lm_cfg(m);
  if (c.sram_file_for && c.sram_clear_for) return asked_again(m, c.sram_clear_for(m->sram_asked_for) != 0);
  std::string why;
  if (RtlClearSram(live, &why)) return true;
  std::fprintf(stderr, "[saves] cannot clear %s: %s\n", live, why.c_str());
  return false;
}

uint8_t lm_password_check(const uint8_t digits[12]) {
  uint8_t v = (uint8_t)(kPasswordCheckSeed ^ digits[0]);
  for (int i = 1; i < 12; ++i) v = (uint8_t)((uint8_t)(v * kPasswordCheckMul) ^ digits[i]);
  return v;
}

void launcher_model_password_reload(LauncherModel* m) {
  if (!m) return;
  m->password_text[0] = 0;
  const TrovikLauncherCConfig& c = lm_cfg(m);
  if (c.password_save_path && c.password_save_path[0]) {
    uint8_t rec[kPasswordRecordBytes], d[12];
    if (read_record(c.password_save_path, c.password_record_offset, rec) && record_digits(rec, d)) {
      std::snprintf(m->password_text, sizeof m->password_text, "%u%u%u%u-%u%u%u%u-%u%u%u%u", d[0], d[1], d[2], d[3],
                    d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
      return;
    }
  }
  if (!c.password_text_path || !c.password_text_path[0]) return;
  std::FILE* f = OpenPlayerFileStream(c.password_text_path, kSettingsFileMaxBytes, nullptr);
  if (!f) return;
  char line[128];
  if (std::fgets(line, sizeof line, f)) {
    text_trim_right_in_place(line, "\r\n");
    lm_copy_text(m->password_text, sizeof m->password_text, line);
  }
  std::fclose(f);
}

void launcher_model_password_commit(LauncherModel* m, const char* text) {
  if (!m) return;
  const TrovikLauncherCConfig& c = lm_cfg(m);
  if (!c.password_save_path || !c.password_save_path[0]) {
    if (!c.password_text_path || !c.password_text_path[0]) return;
    std::FILE* f = CreatePlayerFile(c.password_text_path, nullptr);
    if (!f) return;
    std::fprintf(f, "%s\n", text ? text : "");
    std::fclose(f);
    launcher_model_password_reload(m);
    return;
  }
  uint8_t digits[12];
  if (!text || !text[0] || !parse_password(text, digits)) return;
  if (!write_record(c.password_save_path, c.password_record_offset, c.password_save_size, digits)) return;
  launcher_model_password_reload(m);
}
