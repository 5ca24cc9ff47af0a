#include "launcher/model/launcher_config_read.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/player_files.h"
#include "base/shown_text.h"
#include "base/text_lines.h"
#include "base/utf8_cut.h"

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

struct Collected {
  std::vector<LauncherConfigEntry>* entries;
  std::vector<LauncherConfigEntry>* refused;  // may be null
};

void collect(void* user, const char* file, int line, const char* section, const char* key, const char* value,
             const char* note) {
  auto* c = static_cast<Collected*>(user);
  const LauncherConfigEntry e{
      file ? file : "", line, section ? section : "", key ? key : "", value ? value : "", note ? note : ""};
  if (key && value) c->entries->push_back(e);
  if (c->refused && (!key || note)) c->refused->push_back(e);
}

const char* main_path(const char* path) { return path && path[0] ? path : "config.ini"; }

}  // namespace

void launcher_config_set_reader(LauncherConfigWalk walk, const char* local_path) {
  s_reader.walk = walk;
  std::snprintf(s_reader.local_path, sizeof s_reader.local_path, "%s", local_path ? local_path : "");
}

bool launcher_config_entries(const char* path, std::vector<LauncherConfigEntry>* out,
                             std::vector<LauncherConfigEntry>* refused) {
  out->clear();
  if (refused) refused->clear();
  if (!s_reader.walk) return false;
  Collected c{out, refused};
  bool ok = s_reader.walk(main_path(path), collect, &c) != 0;
  if (s_reader.local_path[0]) s_reader.walk(s_reader.local_path, collect, &c);
  return ok;
}

// One refused line by file and number, with what the game makes of it: the
// reader's own note, as standard error has it.
static std::string refused_line(const LauncherConfigEntry& e) {
  const bool broken = text_section_header(e.section, nullptr) != TextHeader::kNamed;
  std::string text = file_shown(e.file.c_str()) + ":" + std::to_string(e.line) + ": ";
  if (!e.key.empty() || !e.note.empty())
    text += e.note;
  else if (broken)
    text += "\"" + e.section + "\" is not a section header (one is [Name] alone on its line): the game and the "
            "launcher ignore the settings under it";
  else
    text += "the game knows no section " + e.section + ": it and the launcher ignore the settings under it";
  return text;
}

std::string launcher_config_unreadable_words(const char* file, const std::string& why) {
  return file_shown(file) + ": the game cannot read it (" + why + "): it plays with its built-in settings";
}

int launcher_config_refused_note(const char* path, char* out, size_t size) {
  if (out && size) out[0] = 0;
  std::vector<LauncherConfigEntry> entries, refused;
  launcher_config_entries(path, &entries, &refused);
  // A file there that is not one (a pipe, a folder, a device) is read by
  // neither, and a change made in the launcher cannot be kept in it.
  std::string why;
  const char* file = main_path(path);
  const bool unreadable = !PlayerFileMissing(file) && !PlayerFileIsRegular(file, &why);
  if (refused.empty() && !unreadable) return 0;
  // Every line, one to a line, as many as the room holds (the footer shows
  // the first, the hover all); then how many more.
  std::string text =
      unreadable ? launcher_config_unreadable_words(file, why) + ", and a change made here is not kept"
                 : refused_line(refused.front());
  size_t listed = unreadable ? 0 : 1;
  for (; listed < refused.size() && listed < kLauncherConfigNotesListed; ++listed) {
    const std::string line = refused_line(refused[listed]);
    if (text.size() + 1 + line.size() + 32 >= size) break;
    text += "\n" + line;
  }
  if (listed < refused.size()) text += "\n(and " + std::to_string(refused.size() - listed) + " more such lines)";
  if (out && size) utf8_copy_cut(out, size, text.c_str());
  return 1;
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

int launcher_config_renderer_note(const char* path, const char* const* ids, const char* const* labels, int count,
                                  char* out, size_t size) {
  if (out && size) out[0] = 0;
  if (!ids || !labels || count <= 0) return 0;
  std::vector<LauncherConfigEntry> entries;
  launcher_config_entries(path, &entries);
  const LauncherConfigEntry* last = nullptr;
  for (const LauncherConfigEntry& e : entries)
    if (same_ci(e.key, "Renderer") &&
        (same_ci(e.section, "Graphics") || same_ci(e.section, "Video") || same_ci(e.section, "Emulation")))
      last = &e;
  if (!last) return 0;
  const std::string want = last->value.substr(0, 31);  // the game keeps 31 letters of it
  if (want.empty() || want == "auto") return 0;
  for (int i = 0; i < count; ++i)
    if (ids[i] && want == ids[i]) return 0;
  const std::string text = file_shown(last->file.c_str()) + ":" + std::to_string(last->line) +
                           ": Renderer '" + text_quoted(want, 40) +
                           "' is not available in this build; the game uses " +
                           (labels[0] ? labels[0] : "Auto");
  if (out && size) utf8_copy_cut(out, size, text.c_str());
  return 1;
}
