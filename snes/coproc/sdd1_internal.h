// Internals of the S-DD1 shared by the controller and the decompressor.
#pragma once

#include <cstdint>

#include "snes/coproc/sdd1.h"

using Sdd1ByteReader = uint8_t (*)(void* ctx, uint32_t addr);

// Decompresses `length` bytes of the block whose header is at `start`.
// consumed_end (optional) receives the input address after the last byte
// the decoder touched.
uint32_t sdd1_decode(Sdd1ByteReader read, void* ctx, uint32_t start, uint8_t* out, uint32_t length,
                     bool trace, uint32_t* consumed_end);
