// What the frame step calls of the play services above it: the frame-dump
// callback they install.
#pragma once

#include <cstdint>

using FrameDumpFn = void (*)(int32_t frame, const uint8_t* wram);
// Installed by the frame-dump service when dumps are requested; null when off.
extern FrameDumpFn g_framedump_callback;
