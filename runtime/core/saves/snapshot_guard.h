// The snapshot guard envelope: binds a snapshot to a game's identity and
// carries a CRC-32 of everything before it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kGuardHeaderBytes = 48;
constexpr size_t kGuardOverheadBytes = 52;

bool snes_snapshot_guard_identity_valid(const char* identity);
// Wraps the payload already at buffer + 48; returns L + 52, or 0. A null
// buffer only measures.
uint64_t snes_snapshot_guard_finish(uint8_t* buffer, uint64_t capacity, uint64_t payload_length,
                                    const char* identity);
bool snes_snapshot_guard_open(const uint8_t* buffer, uint64_t length, const char* identity,
                              const uint8_t** payload, uint64_t* payload_length);
