#include "launcher/model/launcher_ini_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_replace.h"
#include "base/player_files.h"
#include "base/text_lines.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

const char* skip_blanks(const char* s) {
  while (blank(*s)) ++s;
  return s;
}

// The rest of text after prefix (ASCII case folded), or null.
const char* after_prefix_ci(const char* text, const char* prefix, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (lower(text[i]) != lower(prefix[i])) return nullptr;
  return text + n;
}

// Whether a line is a section header; *name is the section it names, if
// any. By the game reader's rule "[Graphics" and "[Graphics] more" are
// headers that name none (*named false), so no key is ever written under a
// header the game would not read.
bool header_name(const std::string& line, std::string* name, bool* named) {
  std::string_view text;
  const TextHeader h = text_section_header(line, &text);
  *named = h == TextHeader::kNamed;
  name->assign(*named ? text : std::string_view());
  return h != TextHeader::kNone;
}

bool same_ci(const std::string& a, const char* b, size_t n) {
  return a.size() == n && after_prefix_ci(a.c_str(), b, n) != nullptr;
}

// After optional blanks: the key, blanks, then "=".
bool sets_key(const char* s, const char* key, size_t n) {
  const char* rest = after_prefix_ci(s, key, n);
  if (!rest) return false;
  return *skip_blanks(rest) == '=';
}

bool is_blank_line(const std::string& line) { return *skip_blanks(line.c_str()) == 0; }

std::string cut(std::string s, size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

}  // namespace

bool launcher_ini_line_sets(const std::string& line, const std::string& key) {
  size_t a = line.find_first_not_of(" \t");
  if (a == std::string::npos || line.compare(a, key.size(), key)) return false;
  size_t p = line.find_first_not_of(" \t", a + key.size());
  return p != std::string::npos && line[p] == '=';
}

bool launcher_ini_text_clean(const char* text, bool allow_tab) {
  if (!text) return true;
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
    if ((*p < 0x20 && !(allow_tab && *p == '\t')) || *p == 0x7F) return false;
  return true;
}

int launcher_file_replace_sweep(const char* path) { return file_replace_sweep(path); }

bool launcher_file_replace(const char* path, const void* data, size_t size) {
  return file_replace(path, data, size, nullptr);
}

void launcher_ini_doc_split(const char* text, size_t size, LauncherIniDoc* doc) {
  doc->lines.clear();
  doc->ends.clear();
  doc->eol = "\n";
  size_t pos = 0;
  while (pos < size) {
    const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', size - pos));
    size_t end = nl ? (size_t)(nl - text) : size;
    size_t n = end - pos;
    bool cr = n && text[pos + n - 1] == '\r';
    if (cr) --n;
    doc->lines.emplace_back(text + pos, n);
    doc->ends.push_back(nl ? (cr ? "\r\n" : "\n") : (cr ? "\r" : ""));
    if (doc->lines.size() == 1 && nl && cr) doc->eol = "\r\n";
    pos = nl ? end + 1 : size;
  }
}

// Callers may change lines directly: lines without a recorded end take the
// file's.
static void sync_ends(LauncherIniDoc* doc) {
  if (doc->ends.size() > doc->lines.size()) doc->ends.resize(doc->lines.size());
  while (doc->ends.size() < doc->lines.size()) doc->ends.push_back(doc->eol);
}

bool launcher_ini_doc_read(const char* path, LauncherIniDoc* doc) {
  doc->lines.clear();
  // The game's reader refuses what this one refuses: a file it would not
  // read is not rewritten either.
  size_t size = 0;
  char* text = ReadPlayerFile(path, kSettingsFileMaxBytes, &size, nullptr);
  if (!text) return PlayerFileMissing(path);
  launcher_ini_doc_split(text, size, doc);
  std::free(text);
  return true;
}

int launcher_ini_doc_set(LauncherIniDoc* doc, const char* section, const char* key, const char* value) {
  if (!doc || !section || !key || !key[0]) return 0;
  if (!value) value = "";
  // A line break in any part would add lines the caller never meant to write.
  if (!launcher_ini_text_clean(section, false) || !launcher_ini_text_clean(key, false) ||
      !launcher_ini_text_clean(value, true))
    return 0;
  sync_ends(doc);
  std::vector<std::string>& lines = doc->lines;
  std::vector<std::string>& ends = doc->ends;
  std::string key_line = cut(std::string(key) + " = " + value, 767);
  size_t sn = std::strlen(section), kn = std::strlen(key);

  size_t header = lines.size();
  std::string name;
  bool named = false;
  for (size_t i = 0; i < lines.size(); ++i)
    if (header_name(lines[i], &name, &named) && named && same_ci(name, section, sn)) {
      header = i;
      break;
    }
  if (header == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) {
      lines.emplace_back();
      ends.push_back(doc->eol);
    }
    lines.push_back(cut("[" + std::string(section) + "]", 95));
    ends.push_back(doc->eol);
    lines.push_back(key_line);
    ends.push_back(doc->eol);
    return 1;
  }
  size_t end = header + 1;
  while (end < lines.size() && !header_name(lines[end], &name, &named)) ++end;
  size_t hit = end;
  for (size_t i = header + 1; i < end && hit == end; ++i) {
    const char* s = skip_blanks(lines[i].c_str());
    if (*s != '#' && sets_key(s, key, kn)) hit = i;
  }
  for (size_t i = header + 1; i < end && hit == end; ++i) {
    const char* s = skip_blanks(lines[i].c_str());
    if (*s == '#' && sets_key(skip_blanks(s + 1), key, kn)) hit = i;
  }
  if (hit < end) {
    lines[hit] = key_line;
    if (ends[hit] == "\r") ends[hit] = doc->eol;
    return 1;
  }
  size_t at = end;
  while (at > header + 1 && is_blank_line(lines[at - 1])) --at;
  lines.insert(lines.begin() + (std::ptrdiff_t)at, key_line);
  ends.insert(ends.begin() + (std::ptrdiff_t)at, doc->eol);
  return 1;
}

void launcher_ini_doc_remove_key(LauncherIniDoc* doc, const char* section, const char* key) {
  if (!doc || !section || !key) return;
  size_t sn = std::strlen(section), kn = std::strlen(key);
  sync_ends(doc);
  bool inside = false, named = false;
  std::string name;
  std::vector<std::string> kept, kept_ends;
  for (size_t i = 0; i < doc->lines.size(); ++i) {
    std::string& line = doc->lines[i];
    if (header_name(line, &name, &named)) {
      inside = named && same_ci(name, section, sn);
    } else if (inside) {
      const char* s = skip_blanks(line.c_str());
      if (*s == '#') s = skip_blanks(s + 1);
      if (sets_key(s, key, kn)) continue;
    }
    kept.push_back(std::move(line));
    kept_ends.push_back(doc->ends[i]);
  }
  doc->lines = std::move(kept);
  doc->ends = std::move(kept_ends);
}

std::string launcher_ini_doc_text(const LauncherIniDoc& doc) {
  std::string out;
  size_t n = doc.lines.size();
  for (size_t i = 0; i < n; ++i) {
    out += doc.lines[i];
    std::string end = i < doc.ends.size() ? doc.ends[i] : doc.eol;
    // A line without its own end gets the file's when another line follows.
    if (end.empty() && i + 1 < n) end = doc.eol;
    if (end == "\r" && i + 1 < n) end += doc.eol;
    out += end;
  }
  return out;
}

int launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value) {
  if (!path || !path[0]) return 0;
  LauncherIniDoc doc;
  if (!launcher_ini_doc_read(path, &doc)) return 0;
  if (!launcher_ini_doc_set(&doc, section, key, value)) return 0;
  std::string out = launcher_ini_doc_text(doc);
  return launcher_file_replace(path, out.data(), out.size()) ? 1 : 0;
}
