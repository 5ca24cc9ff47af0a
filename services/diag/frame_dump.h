// Frame dumps (--framedump): after every emulated frame in a chosen range the
// work RAM and its CRC-32, and optionally each presented picture as a BMP and
// the video memories and main video registers, written into one folder so
// that two runs can be compared file by file.
//
// Switches, read from the environment by FrameDump_Init:
//   RERIRERIRU_FRAMEDUMP_PIXELS  "1": pictures (and video files) on
//   RERIRERIRU_FRAMEDUMP_START   first frame (a whole number; default 0)
//   RERIRERIRU_FRAMEDUMP_END     last frame, inclusive (default 4294967295)
// A frame outside 0..4294967295 is held to it, and a value that is no whole
// number is ignored, both said on standard error (base/ranged_number.h).
//   RERIRERIRU_FRAMEDUMP_VIDEO   "1": video files too (read at every call)
#pragma once

#include <cstdint>

struct Ppu;

// Reads the switches, creates the folder and installs the frame callback.
// 0 on success; -1 (and nothing installed) for a missing folder name, one
// longer than 511 characters, or a folder that cannot be made or is
// something else (a pipe), said on standard error. A file that cannot be
// written later is named there too (the first few of a run).
int FrameDump_Init(const char* folder);
// The installed frame callback: the frame's JSON and work-RAM files.
void framedump_callback(uint32_t frame, const uint8_t* wram);
// The presented picture (pixel words 0x00RRGGBB, pitch in bytes) as a BMP.
void FrameDump_Present(uint32_t frame, const uint32_t* pixels, int pitch, int width, int height);
// The video RAM, palette RAM and register JSON of the frame.
void FrameDump_Ppu(uint32_t frame, const Ppu* ppu);
