// Files the player names or may replace (images, settings and their
// includes, key binds, the launcher's own files, scripts, states, slots and
// their thumbnails, shaders, look-up textures) are read through these, and
// every file the program writes in place (reports, pictures, dumps, traces
// and logs) is opened through the writers below.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Anything but a regular file is refused before it is opened, the open never
// blocks, and each kind of file is read up to its own size.
constexpr size_t kSettingsFileMaxBytes = 1u << 20;  // config.ini, includes, keybinds.ini
constexpr size_t kScriptFileMaxBytes = 4u << 20;
constexpr size_t kShaderFileMaxBytes = 1u << 20;  // shader sources and presets
constexpr size_t kTextureFileMaxBytes = 32u << 20;

// Whether path names a regular file (symbolic links followed), checked
// without opening it; false with the reason in why (when given), in the
// writers' words: a link is named as one ("it is a link to a character
// device, not a regular file").
bool PlayerFileIsRegular(const char* path, std::string* why);
// A read-only descriptor (close-on-exec) of a regular file, or -1 with the
// reason in why.
int OpenPlayerFile(const char* path, std::string* why);
// The same when the file holds at most limit bytes; -1 with the reason in
// why for a larger one.
int OpenPlayerFileUpTo(const char* path, size_t limit, std::string* why);
// The whole file with a NUL appended (caller frees) when it is a regular file
// of at most limit bytes; null with the reason in why otherwise.
char* ReadPlayerFile(const char* path, size_t limit, size_t* length, std::string* why);
// The same without a reason or a size limit of note; null when it cannot be read.
char* ReadWholeFile(const char* path, size_t* length);
// The same, printing "path: reason" on stderr when the file is refused.
char* ReadWholeFileBounded(const char* path, size_t limit, size_t* length);
// OpenPlayerFileUpTo as a stdio stream ("rb"), for readers that seek or read
// in pieces; null with the reason in why.
std::FILE* FopenPlayerFile(const char* path, size_t limit, std::string* why);
// The whole file (as ReadPlayerFile reads it) as a read-only stream for line
// readers; null with the reason in why. The stream owns the bytes: fclose
// frees them.
std::FILE* OpenPlayerFileStream(const char* path, size_t limit, std::string* why);
// The next line of a stream into buf (its line feed kept, when it has one);
// the rest of a line longer than the buffer is read and dropped, never taken
// for a line of its own. False at the end of the stream.
bool ReadPlayerFileLine(std::FILE* f, char* buf, size_t size);
// The one rule of every writer, in place or through a temporary file (base/
// file_replace.h): null when path may be written (a regular file, a symbolic
// link to one, nothing there yet), else why not, a fixed text: "it is a
// pipe, not a regular file", "it is a link to a character device, not a
// regular file" and the like. *linked (when given) says whether path itself
// is a symbolic link.
const char* PlayerFileWriteRefusal(const char* path, bool* linked);
// A stdio stream ("wb") on path, created or truncated, for writers that
// rewrite a file in place; the open never waits (a pipe in the file's place
// would otherwise hold the writer until something reads it), and anything
// but a regular file is refused: null with the reason in why.
std::FILE* CreatePlayerFile(const char* path, std::string* why);
// The same for a file added to (a log kept across runs): created when
// missing, never cut short, every write at its end.
std::FILE* AppendPlayerFile(const char* path, std::string* why);
// CreatePlayerFile (AppendPlayerFile with append) for the traces and logs a
// switch names: a refusal is said on standard error by name ("<who>: cannot
// write <path>: <why>") and null returned.
std::FILE* CreatePlayerFileSaying(const char* who, const char* path, bool append = false);
// The same as a write-only descriptor (close-on-exec) for writers that use
// write(2), the crash report among them: system calls only, safe in a signal
// handler. -1 on failure, with a fixed text in *why for a refused path, or
// *why null and errno set.
int CreatePlayerFileFd(const char* path, const char** why);
// True when path is a regular file of at most limit bytes that opens for
// reading: for readers that hand the path to a library which reads it whole.
bool PlayerFileReadable(const char* path, size_t limit);
// True when nothing is at path, so a reader may create the file; a path that
// is there but refused (or a symbolic link loop) is left alone.
bool PlayerFileMissing(const char* path);
// Tells standard error that a file which is there was refused: "<who>
// Unable to read <path> (<why>)", then "; <outcome>" when one is given.
// Nothing for a missing file (a first start); true when it said something.
bool SayPlayerFileRefused(const char* who, const char* path, const std::string& why, const char* outcome);
