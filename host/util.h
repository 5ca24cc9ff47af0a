// In-place text routines for the host's line-oriented files, whole-file
// reads, a growable byte array, BPS patching and packed-block lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ByteArray {
  uint8_t* data;
  uint64_t size;
  uint64_t capacity;
};

struct MemBlk {
  const uint8_t* ptr;
  size_t size;
};

// Files the player names (images, settings and their includes, key binds,
// scripts, states, shaders, look-up textures) go through these: anything but
// a regular file is refused before it is opened, the open never blocks, and
// each kind of file is read up to its own size.
constexpr size_t kSettingsFileMaxBytes = 1u << 20;  // config.ini, includes, keybinds.ini
constexpr size_t kScriptFileMaxBytes = 4u << 20;
constexpr size_t kShaderFileMaxBytes = 1u << 20;  // shader sources and presets
constexpr size_t kTextureFileMaxBytes = 32u << 20;

// Whether path names a regular file (symbolic links followed), checked
// without opening it; false with the reason in why (when given).
bool PlayerFileIsRegular(const char* path, std::string* why);
// A read-only descriptor (close-on-exec) of a regular file, or -1 with the
// reason in why.
int OpenPlayerFile(const char* path, std::string* why);
// The whole file with a NUL appended (caller frees) when it is a regular file
// of at most limit bytes; null with the reason in why otherwise.
char* ReadPlayerFile(const char* path, size_t limit, size_t* length, std::string* why);
// The same without a reason or a size limit of note; null when it cannot be read.
char* ReadWholeFile(const char* path, size_t* length);
// The same, printing "path: reason" on stderr when the file is refused.
char* ReadWholeFileBounded(const char* path, size_t limit, size_t* length);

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
