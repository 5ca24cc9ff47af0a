// Setting one key of one section in a text settings file while every other
// line stays as the user wrote it, and replacing a file's bytes through a
// temporary file in the same folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Sets [section] key = value (a null value writes an empty one) in path,
// creating the file or the section when missing. Headers count by the game
// reader's rule (text_section_header): nothing is written under "[Graphics"
// or "[Graphics] more", which name no section. Refuses (writes nothing) a
// section, key or value holding a line break or another control byte (a tab
// is allowed in the value), and a file that is there but cannot be read.
// Non-zero when the file was written.
int launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value);

// Whether line sets key: after blanks (spaces, tabs) the key as written,
// blanks, then "=". A longer key with the same start does not count.
bool launcher_ini_line_sets(const std::string& line, const std::string& key);

// Whether text holds no CR, LF or other control byte (tabs allowed when
// allow_tab); null counts as clean.
bool launcher_ini_text_clean(const char* text, bool allow_tab);

// file_replace and file_replace_sweep (base/file_replace.h) for the
// launcher's writers: size bytes replace path through a temporary file of
// its own, never leaving a cut file; a file that is there and not a regular
// file is left alone. False when nothing was replaced. The sweep removes what
// rewrites of path that were cut short left, never what a running copy is
// writing; it returns how many files went.
bool launcher_file_replace(const char* path, const void* data, size_t size);
int launcher_file_replace_sweep(const char* path);

// The same steps on a file held in memory, for a writer that sets several
// keys in one rewrite. Lines are kept without their line ends; each line's
// own end is kept beside it, so lines nobody sets come back byte for byte,
// and lines the writer adds end as the file's first line does.
struct LauncherIniDoc {
  std::vector<std::string> lines;
  std::vector<std::string> ends;  // "\r\n", "\n" or "" (a last line without one)
  std::string eol = "\n";
};
// Splits text at line feeds, dropping a carriage return before each and at
// the end; a final line feed adds no empty line.
void launcher_ini_doc_split(const char* text, size_t size, LauncherIniDoc* doc);
// The file's lines; true with none when it does not exist, false when it is
// there but cannot be read.
bool launcher_ini_doc_read(const char* path, LauncherIniDoc* doc);
// Sets one key by the rules of launcher_ini_kv_write; 0 when refused.
int launcher_ini_doc_set(LauncherIniDoc* doc, const char* section, const char* key, const char* value);
// Removes every line, active or commented out with "#", that sets key in
// any section of that name.
void launcher_ini_doc_remove_key(LauncherIniDoc* doc, const char* section, const char* key);
// Every line followed by its own end; added lines end with the file's line
// end, and a last line without one gets it only when a line follows.
std::string launcher_ini_doc_text(const LauncherIniDoc& doc);
