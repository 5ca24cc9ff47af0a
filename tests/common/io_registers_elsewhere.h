// The registers an ordered write list sets up, holding other values than
// any list's own before a routine's run: a write left out, or moved past
// the transfer it should come before, then shows in what the transfer
// does. The VRAM port (increment after the low byte, by 128 words) and its
// address, the OAM and CGRAM addresses, every DMA channel's set-up; no
// channel started, and no write hook sees these writes.
#pragma once

#include <cstdint>
#include <utility>

#include "runtime/core/cpu_state.h"

inline void guest_io_registers_elsewhere() {
  const CpuIoWriteHook hook = g_cpu_io_write_hook;
  cpu_set_io_write_hook(nullptr);
  for (auto [reg, v] : {std::pair<uint16_t, uint8_t>{0x2115, 0x03}, {0x2116, 0x5A}, {0x2117, 0x3C}, {0x2102, 0x41},
                        {0x2103, 0x00}, {0x2121, 0x33}})
    cpu_write8(&g_cpu, 0x00, reg, v);
  for (uint16_t ch = 0; ch < 8; ch++)
    for (uint16_t r = 0; r <= 0x0A; r++)
      cpu_write8(&g_cpu, 0x00, (uint16_t)(0x4300 | ch << 4 | r), (uint8_t)(0xA5 ^ (ch << 4 | r)));
  cpu_set_io_write_hook(hook);
}
