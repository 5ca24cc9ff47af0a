// The CPU's own I/O registers ($4016-$4017, $4200-$421F) as translated code
// and the register dispatch reach them.
#pragma once

#include <cstdint>

void trovik_write_internal_reg(uint16_t addr, uint8_t value);
uint8_t trovik_read_internal_reg(uint16_t addr);
