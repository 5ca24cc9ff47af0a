// Per-frame picture and PPU dumps (the --framedump service).
#pragma once

#include <cstdint>

struct Ppu;

void FrameDump_Init(const char* folder);
void FrameDump_Present(uint32_t frame, const uint32_t* pixels, int pitch, int width, int height);
void FrameDump_Ppu(uint32_t frame, const Ppu* ppu);
