#include "launcher/model/launcher_config_read.h"

#include <cstdio>
#include <cstring>

namespace {

struct ReaderState {
  LauncherConfigWalk walk;
  char local_path[1024];
};
ReaderState s_reader;

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

bool same_ci(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

void collect(void* user, const char* file, int line, const char* section, const char* key, const char* value) {
  auto* out = static_cast<std::vector<LauncherConfigEntry>*>(user);
  out->push_back(LauncherConfigEntry{file ? file : "", line, section ? section : "", key ? key : "",
                                     value ? value : ""});
}

const char* main_path(const char* path) { return path && path[0] ? path : "config.ini"; }

}  // namespace

void launcher_config_set_reader(LauncherConfigWalk walk, const char* local_path) {
  s_reader.walk = walk;
  std::snprintf(s_reader.local_path, sizeof s_reader.local_path, "%s", local_path ? local_path : "");
}

bool launcher_config_entries(const char* path, std::vector<LauncherConfigEntry>* out) {
  out->clear();
  if (!s_reader.walk) return false;
  bool ok = s_reader.walk(main_path(path), collect, out) != 0;
  if (s_reader.local_path[0]) s_reader.walk(s_reader.local_path, collect, out);
  return ok;
}

const LauncherConfigEntry* launcher_config_find(const std::vector<LauncherConfigEntry>& entries, const char* section,
                                                const char* key) {
  for (size_t i = entries.size(); i-- > 0;)
    if (same_ci(entries[i].section, section) && same_ci(entries[i].key, key)) return &entries[i];
  return nullptr;
}

int launcher_config_override_note_in(const std::vector<LauncherConfigEntry>& entries, const char* path,
                                     const char* section, const char* key, char* out, size_t size) {
  if (out && size) out[0] = 0;
  const LauncherConfigEntry* e = launcher_config_find(entries, section, key);
  if (!e || e->file == main_path(path)) return 0;
  if (out && size) std::snprintf(out, size, "%s:%d sets this, over config.ini", e->file.c_str(), e->line);
  return 1;
}

int launcher_config_override_note(const char* path, const char* section, const char* key, char* out, size_t size) {
  std::vector<LauncherConfigEntry> entries;
  launcher_config_entries(path, &entries);
  return launcher_config_override_note_in(entries, path, section, key, out, size);
}
