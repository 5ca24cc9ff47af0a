// Setting one key of one section in a text settings file while every other
// line stays as the user wrote it, and replacing a file's bytes through a
// temporary file in the same folder.
#pragma once

#include <cstddef>

// Sets [section] key = value (a null value writes an empty one) in path,
// creating the file or the section when missing. Refuses (writes nothing) a
// section, key or value holding a line break or another control byte (a tab
// is allowed in the value), and a file that is there but cannot be read.
// Non-zero when the file was written.
int launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value);

// Whether text holds no CR, LF or other control byte (tabs allowed when
// allow_tab); null counts as clean.
bool launcher_ini_text_clean(const char* text, bool allow_tab);

// Writes size bytes to a new file beside path, flushes it and renames it
// over path: a crash or a full disk leaves the old file or the new one,
// never a cut one. A symbolic link keeps pointing at the file it named; an
// existing file keeps its permissions. False when nothing was replaced.
bool launcher_file_replace(const char* path, const void* data, size_t size);
