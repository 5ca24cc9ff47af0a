// Replay writer: records a replay bundle on a background thread. For a
// replay file P it writes P (the header text, free-form lines, one
// "S offset size hash" line per snapshot and one "H frame h0 h1 h2 h3" line
// per frame), "P.sav" (the snapshots back to back), copies of the
// configuration and mod-state files ("P.config.ini", "P.mods.toml", when the
// sources exist) and "P.mods.txt" (the mods text). Hashes are FNV-1a 32-bit.
// The calling thread only appends commands to a bounded queue; one producer
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct SnesReplayWriter;

// Null when memory or the thread cannot be had.
SnesReplayWriter* SnesReplayWriterCreate();
// Starts a replay (closing one still open). Limits: path < 1,280 characters,
// header < 512, configuration and mod-state paths < 1,200, mods text
// <= 16,383; a null configuration or mod-state path or mods text is empty.
bool SnesReplayWriterBegin(SnesReplayWriter* writer, const char* replay_path, const char* header,
                           const char* config_path, const char* mod_state_path, const char* mods_text);
// Appends a snapshot (length + 28 <= 0xFFFFFF; null only with length 0).
bool SnesReplayWriterSnapshot(SnesReplayWriter* writer, const void* bytes, size_t length);
// Appends the text as it stands (no line end added); null is refused quietly.
bool SnesReplayWriterLine(SnesReplayWriter* writer, const char* text);
// Writes the frame's line with the hashes of four pieces.
bool SnesReplayWriterFrame(SnesReplayWriter* writer, uint32_t frame, const void* p0, size_t n0,
                           const void* p1, size_t n1, const void* p2, size_t n2, const void* p3, size_t n3);
// Deletes a file this writer created (path < 1,400 characters). Any other
// path stops the writer with the invalid-write error and deletes nothing.
bool SnesReplayWriterRemove(SnesReplayWriter* writer, const char* path);
// Closes the replay; the writer then takes another Begin.
bool SnesReplayWriterEnd(SnesReplayWriter* writer);
// The first error's text, or null.
const char* SnesReplayWriterError(SnesReplayWriter* writer);
// Carries out every queued command, stops the thread, frees the writer and
// returns the first error's text (null when there was none).
const char* SnesReplayWriterDestroy(SnesReplayWriter* writer);
