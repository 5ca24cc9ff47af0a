// Segmented trace writer: diagnostic CSV rows taken from the emulation
// thread without blocking it and written by a background thread into a
// rotating series of files "<base>-001.csv", "<base>-002.csv", ... of bounded
// size, of which only the newest few stay on disk. Each segment starts with
// the header text; rows carry their own line ends. One producer thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct SnesTraceWriter;

// Null when an argument is null or 0, the path has 2,048 characters or more,
// or memory or the thread cannot be had. A segment is closed once it holds at
// least segment_bytes bytes; keep_segments of the newest stay.
SnesTraceWriter* SnesTraceWriterOpen(const char* base_path, const char* header, uint64_t segment_bytes,
                                     int keep_segments);
// Queues one row of 1 to 8,192 bytes; never blocks. False when the row is
// invalid, the queue is full, or the writer already failed or is closing.
bool SnesTraceWriterWrite(SnesTraceWriter* writer, const void* row, size_t length);
// The first error's text, or null.
const char* SnesTraceWriterError(SnesTraceWriter* writer);
// Writes out every queued row, stops the thread, frees the writer and returns
// the first error's text (null when there was none).
const char* SnesTraceWriterClose(SnesTraceWriter* writer);
