// Optional display emulation: a table from every 15-bit SNES colour to the
// 0x00RRGGBB a chosen kind of television would show, and a pass of a
// finished 32-bit picture through it. Inactive unless set up.
#pragma once

#include <cstddef>
#include <cstdint>

enum SnesColorLutKind { kSnesColorLutRaw = 0, kSnesColorLutCrt = 1, kSnesColorLutComposite = 2, kSnesColorLutTrinitron = 3 };

int snes_color_lut_kind_from_name(const char* name, int* kind);
const char* snes_color_lut_kind_name(int kind);
int snes_color_lut_setup_kind(int kind);
int snes_color_lut_setup();
int snes_color_lut_active();
void snes_color_lut_map(const uint32_t* src, uint32_t* dst, size_t count);
// The table entry for a BGR555 colour (0 before any build), for tests.
uint32_t snes_color_lut_entry(uint16_t bgr555);
