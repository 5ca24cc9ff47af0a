// The executable's own location, absolute paths and the working-directory
// anchor beside the executable.
#pragma once

#include <cstddef>

// Lexical absolute form of path (the working directory joined and "." / ".."
// folded); the file need not exist. 0 on bad arguments, failure or overflow.
int rerireriru_abspath(const char* path, char* dst, size_t size);
int rerireriru_exe_path(char* buf, size_t size);
int rerireriru_exe_basename(char* dst, size_t size);
int rerireriru_exe_dir_path(const char* relative, char* buf, size_t size);
int rerireriru_anchor_to_exe_dir();

// Seam for tests: a fixed executable path instead of the process's own
// (null restores the real one).
void rerireriru_paths_override_exe(const char* path);
