// Small file helpers shared by the frame dumps and the machine-state dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The 54-byte header of an uncompressed BMP: height_field is stored as given
// (negative = rows top to bottom), bpp is 24 or 32; image_bytes is the size of
// the pixel data that follows.
void dump_bmp_header(uint8_t out[54], int width, int32_t height_field, int bpp, uint32_t image_bytes);

enum DumpWriteResult { kDumpWritten = 0, kDumpCannotOpen = 1, kDumpShortWrite = 2 };
// Creates path (through the player-file writer: a pipe, a device or a folder
// in its place is refused) and writes the bytes; a failing close counts as a
// short write. The reason goes to why (when given).
DumpWriteResult dump_write_file(const char* path, const void* data, size_t length,
                                std::string* why = nullptr);
