// In-place text routines for the host's line-oriented files (with the
// player-file readers they sit on), a growable byte array, BPS patching and
// packed-block lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/player_files.h"

struct ByteArray {
  uint8_t* data;
  uint64_t size;
  uint64_t capacity;
};

struct MemBlk {
  const uint8_t* ptr;
  size_t size;
};

char* NextDelim(char** cursor, int c);
char* NextLineStripComments(char** cursor);
char* NextPossiblyQuotedString(char** cursor);
char* SplitKeyValue(char* line);
bool StringEqualsNoCase(const char* a, const char* b);
const char* StringStartsWithNoCase(const char* text, const char* prefix);
const char* SkipPrefix(const char* text, const char* prefix);
char* ReplaceFilenameWithNewPath(const char* path, const char* name);
void StrSet(char** slot, const char* text);
// With out: stores the value and returns true for a known word, else false.
// Without out: returns the value (false for unknown words).
bool ParseBool(const char* text, bool* out);

void ByteArray_Resize(ByteArray* array, size_t size);
void ByteArray_AppendData(ByteArray* array, const void* data, size_t length);
void ByteArray_Destroy(ByteArray* array);

uint8_t* ApplyBps(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length,
                  size_t* out_length);

MemBlk FindIndexInMemblk(MemBlk block, size_t index);
const uint8_t* FindAddrInMemblk(MemBlk block, uint32_t address);
