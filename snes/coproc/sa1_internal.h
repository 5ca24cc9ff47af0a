// Internals of the SA-1 shared by its bus, register and run files.
#pragma once

#include "snes/coproc/sa1.h"

// Side-effect-free read through the SA-1's view (variable-length reader).
uint8_t sa1_peek(Sa1* s, uint32_t address);
uint8_t sa1_reg_read(Sa1* s, uint16_t offset);
void sa1_reg_write_sa1(Sa1* s, uint16_t offset, uint8_t value);
void sa1_reg_write_main(Sa1* s, uint16_t offset, uint8_t value);
uint8_t sa1_main_sfr(const Sa1* s);
// Type-1 character conversion: the byte the main CPU sees at BW-RAM offset d.
uint8_t sa1_type1_read(Sa1* s, uint32_t d);
void sa1_normal_dma(Sa1* s);
// Type-2 character conversion of one BRF half into I-RAM.
void sa1_type2_line(Sa1* s);
