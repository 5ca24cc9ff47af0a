// Shared between the CX4 sources only: bus, timing and halting helpers.
#pragma once

#include <cstdint>

#include "snes/coproc/cx4.h"

// Cache page tag that matches no 24-bit program address.
constexpr uint32_t kCx4NoTag = 0xFFFFFFFFu;

// Charges n CX4 cycles and advances a pending bus access.
void cx4_charge(Cx4* cx4, uint32_t n);
// Completes a pending bus access at once (WAIT).
void cx4_bus_complete(Cx4* cx4);
uint8_t cx4_bus_read(Cx4* cx4, uint32_t address);
void cx4_bus_write(Cx4* cx4, uint32_t address, uint8_t value);
uint32_t cx4_bus_wait(const Cx4* cx4, uint32_t address);
// Makes the page for PB current, loading it when needed; false when both pages are locked.
bool cx4_cache(Cx4* cx4);
// Halts with the interrupt unless IRQs are disabled.
void cx4_halt(Cx4* cx4);
// Fetches and executes one instruction.
void cx4_step(Cx4* cx4);
uint8_t cx4_host_read(Cx4* cx4, uint32_t reg);
void cx4_host_write(Cx4* cx4, uint32_t reg, uint8_t value);
