// Replacing a file's bytes through a temporary file of its own beside it, so
// that a kill, a crash or a full disk leaves the old file or the new one and
// never a cut one, and two running copies of the program never share a
// temporary file. Temporary files are "<file>.tmp-<pid>-XXXXXX", locked
// (flock) by their writer from creation to rename: the pid says whose, and
// the lock alone that it is still being written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// A temporary file being written for `target`.
struct FileReplaceTemp {
  int fd = -1;
  std::string path;    // the temporary file
  std::string target;  // the file it replaces (a symbolic link's target)
  bool synced = false;  // its data committed to the disk
};

// Creates the temporary file for path (mode of the file it replaces, else
// 0644). A symbolic link is followed only to a regular file or to a name
// where nothing is yet. Refused, with the reason in why, by the writers' one
// rule (PlayerFileWriteRefusal, base/player_files.h): a path where a folder
// stands, a link to anything but a regular file ("it is a link to a
// character device, not a regular file"), and a failed creation. A pipe or a
// device at path itself is replaced by the file: the rename never opens it.
bool file_replace_begin(const char* path, FileReplaceTemp* temp, std::string* why);
// Writes all of data to the temporary file; false with the reason in why.
bool file_replace_write(FileReplaceTemp* temp, const void* data, size_t size, std::string* why);
// Commits the temporary file's data to the disk, for writers that tell a
// failure there from one of the rename; false with the reason in why (the
// temporary file removed).
bool file_replace_sync(FileReplaceTemp* temp, std::string* why);
// Commits the temporary file's data (once: not again after
// file_replace_sync), renames it over its target and commits the folder;
// false with the reason in why (the temporary file removed).
bool file_replace_commit(FileReplaceTemp* temp, std::string* why);
// Removes an unfinished temporary file.
void file_replace_abandon(FileReplaceTemp* temp);

// For writers that print: the sweep below, file_replace_begin, and a stdio
// stream ("wb") on the temporary file; null with the reason in why.
std::FILE* file_replace_open(const char* path, FileReplaceTemp* temp, std::string* why);
// Closes such a stream, and commits the file when every write and the close
// went through; otherwise the temporary file goes and path is untouched.
// False with the reason in why.
bool file_replace_close(std::FILE* f, FileReplaceTemp* temp, std::string* why);

// All three steps: size bytes replace path. A symbolic link keeps pointing
// at the file it named; an existing file keeps its permissions. False (the
// old file untouched) with the reason in why.
bool file_replace(const char* path, const void* data, size_t size, std::string* why = nullptr);
// The same, only when nothing is at path yet: a file that is there stays as
// it is (false, why "it exists").
bool file_replace_create(const char* path, const void* data, size_t size, std::string* why = nullptr);

// Removes the temporary files that rewrites of path left when they were cut
// short (the program killed mid-write): only names of the pattern above
// that nobody holds locked, so the file a running copy is writing stays
// whatever pid its name carries. Returns how many went.
int file_replace_sweep(const char* path);
// The same for every file of a folder.
int file_replace_sweep_folder(const char* folder);
// Removes the regular file at path when no one holds it locked (flock): a
// temporary file whose writer is gone. True when it went.
bool file_replace_remove_unlocked(const char* path);
// Whether a file name is one of these temporary files (of any file).
bool file_replace_is_temp(const char* name);
