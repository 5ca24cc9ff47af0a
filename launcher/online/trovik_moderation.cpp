#include "launcher/online/trovik_moderation.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_replace.h"
#include "base/player_files.h"
#include "base/text_lines.h"

namespace {

constexpr int kMaxEntries = 512;
constexpr size_t kIdMax = 39, kLabelMax = 63;

struct Entry {
  char id[kIdMax + 1];
  char label[kLabelMax + 1];
  int level;
};

Entry g_entries[kMaxEntries];
int g_count = 0;
char g_path[1024];
bool g_loaded = false;

const char* const kHeader =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

// Spaces and tabs before, spaces, tabs and line ends after.
char* trim(char* s) {
  s = text_trim_left_in_place(s, kTextBlanks);
  text_trim_right_in_place(s, kTextLineBlanks);
  return s;
}

bool has_control(const char* s) {
  for (; *s; ++s)
    if ((unsigned char)*s < 0x20 || *s == 0x7F) return true;
  return false;
}

// Copies at most max bytes, dropping control characters so a label from the
// lobby cannot add lines or sections to the file.
void copy_clean(char* out, const char* in, size_t max) {
  size_t n = 0;
  for (; in && *in && n < max; ++in)
    if ((unsigned char)*in >= 0x20 && *in != 0x7F) out[n++] = *in;
  out[n] = '\0';
}

void copy_cut(char* out, size_t size, const char* in) {
  if (!out || !size) return;
  size_t n = std::strlen(in);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, in, n);
  out[n] = '\0';
}

int find(const char* id) {
  if (!id || !id[0]) return -1;
  for (int i = 0; i < g_count; ++i)
    if (std::strcmp(g_entries[i].id, id) == 0) return i;
  return -1;
}

bool write_section(FILE* f, const char* name, int level) {
  bool any = false;
  for (int i = 0; i < g_count; ++i) any |= g_entries[i].level == level;
  if (!any) return true;
  if (std::fprintf(f, "\n[%s]\n", name) < 0) return false;
  for (int i = 0; i < g_count; ++i) {
    if (g_entries[i].level != level) continue;
    char label[kLabelMax + 1];
    copy_clean(label, g_entries[i].label, kLabelMax);
    if (std::fprintf(f, "%s = %s\n", g_entries[i].id, label) < 0) return false;
  }
  return true;
}

}  // namespace

void trovik_moderation_load(const char* folder) {
  g_count = 0;
  std::snprintf(g_path, sizeof g_path, "%s/moderation.ini", folder && folder[0] ? folder : ".");
  std::string why;
  FILE* f = OpenPlayerFileStream(g_path, kSettingsFileMaxBytes, &why);
  // A list that is there but refused (a pipe, a device, a folder, too large)
  // is named and never replaced: saving stays off.
  g_loaded = f || !SayPlayerFileRefused("[moderation]", g_path, why, "the list is empty");
  if (!f) return;
  char buf[512];
  int level = 0;
  // Pieces of at most 511 characters: the rest of a longer line is a line of its own.
  while (g_count < kMaxEntries && std::fgets(buf, sizeof buf, f)) {
    char* line = trim(buf);
    if (!line[0] || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      level = std::strcmp(line, "[ignored]") == 0 ? kModerationIgnored
              : std::strcmp(line, "[blocked]") == 0 ? kModerationBlocked
                                                    : 0;
      continue;
    }
    if (!level) continue;
    char* id = line;
    char* value = nullptr;
    const char* label = text_cut_key_value(line, &id, &value, "") ? trim(value) : "";
    id = trim(id);
    if (!id[0] || std::strlen(id) > kIdMax) continue;
    Entry& e = g_entries[g_count++];
    copy_cut(e.id, sizeof e.id, id);
    copy_cut(e.label, sizeof e.label, label);
    e.level = level;
  }
  std::fclose(f);
}

int trovik_moderation_save() {
  if (!g_loaded) return -1;
  // A temporary file of its own renamed over the list, so a failed write
  // keeps the old one.
  FileReplaceTemp t;
  FILE* f = file_replace_open(g_path, &t, nullptr);
  if (!f) return -1;
  bool ok = std::fputs(kHeader, f) >= 0 && write_section(f, "ignored", kModerationIgnored) &&
            write_section(f, "blocked", kModerationBlocked);
  if (!ok) {
    std::fclose(f);
    file_replace_abandon(&t);
    return -1;
  }
  return file_replace_close(f, &t, nullptr) ? 0 : -1;
}

int trovik_moderation_level(const char* id) {
  int i = find(id);
  return i < 0 ? 0 : g_entries[i].level;
}

int trovik_moderation_is_ignored(const char* id) { return trovik_moderation_level(id) != 0 ? 1 : 0; }

int trovik_moderation_is_blocked(const char* id) {
  return trovik_moderation_level(id) == kModerationBlocked ? 1 : 0;
}

void trovik_moderation_set(const char* id, const char* label, int level) {
  if (!id || !id[0]) return;
  // An id is a key: one that holds control characters cannot be written
  // as a line of its own, so it is refused rather than altered.
  if (has_control(id)) return;
  int i = find(id);
  if (i >= 0) {
    if (level == 0) {
      g_entries[i] = g_entries[--g_count];
    } else {
      g_entries[i].level = level;
      if (label && label[0]) copy_clean(g_entries[i].label, label, kLabelMax);
    }
    trovik_moderation_save();
    return;
  }
  if (level == 0 || g_count >= kMaxEntries) return;
  Entry& e = g_entries[g_count++];
  copy_cut(e.id, sizeof e.id, id);
  copy_clean(e.label, label, kLabelMax);
  e.level = level;
  trovik_moderation_save();
}

int trovik_moderation_count() { return g_count; }

int trovik_moderation_get(int index, char* id, size_t id_size, char* label, size_t label_size, int* level) {
  if (index < 0 || index >= g_count) return 0;
  const Entry& e = g_entries[index];
  copy_cut(id, id_size, e.id);
  copy_cut(label, label_size, e.label);
  if (level) *level = e.level;
  return 1;
}

size_t trovik_moderation_blocked_list(char* out, size_t size) {
  if (out && size) out[0] = '\0';
  size_t need = 0, used = 0;
  bool writing = out && size;
  for (int i = 0; i < g_count; ++i) {
    if (g_entries[i].level != kModerationBlocked) continue;
    size_t len = std::strlen(g_entries[i].id);
    size_t sep = need ? 1 : 0;
    need += sep + len;
    if (!writing) continue;
    if (used + sep + len + 1 > size) {
      writing = false;
      continue;
    }
    if (sep) out[used++] = ';';
    std::memcpy(out + used, g_entries[i].id, len);
    used += len;
    out[used] = '\0';
  }
  return need;
}
