// Native file and folder pickers through SDL3's file dialogs. The try forms
// answer -1 when no dialog service answers, so the caller falls back to the
// built-in browser; 0 is a cancel or a rejected file, 1 a choice.
#pragma once

#include <cstddef>

int launcher_native_file_picker_available();
int launcher_try_pick_file(const char* title, const char* const* patterns, int count, const char* description,
                           char* out, size_t size);
int launcher_pick_file(const char* title, const char* const* patterns, int count, const char* description, char* out,
                       size_t size);
int launcher_try_pick_folder(const char* title, char* out, size_t size);
int launcher_pick_folder(const char* title, char* out, size_t size);
int launcher_try_pick_save_file(const char* title, const char* const* patterns, int count, const char* description,
                                char* out, size_t size);
int launcher_pick_save_file(const char* title, const char* const* patterns, int count, const char* description,
                            char* out, size_t size);
int launcher_pick_rom(char* out, size_t size);
int launcher_file_picker_selftest();

// True when the file name's extension passes one of the patterns ("*",
// "*.*", or "*.ext" compared without case); a null list or count 0 passes.
bool launcher_picker_pattern_accepts(const char* path, const char* const* patterns, int count);
