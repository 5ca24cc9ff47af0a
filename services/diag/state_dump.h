// Machine-state dump (the input script's dump command): one set of files
// describing the console at one moment, named folder/name.<suffix>: the host
// picture, the memories, the video and DMA registers, this frame's video
// register writes and DMA transfers, the SuperFX job log, the recent APU port
// traffic and a summary.
#pragma once

#include <cstdint>

// pixels: the host frame (pixel words 0x00RRGGBB), pitch in bytes, column the
// left margin in pixels; 256 pixels of each of height rows are dumped. An
// empty folder means the working folder. The name must not hold a path
// separator. 0 when every memory and picture file was written completely,
// -1 otherwise ("partial").
int snes_state_dump(const char* folder, const char* name, const uint32_t* pixels, int pitch, int column,
                    int height, uint32_t frame);
