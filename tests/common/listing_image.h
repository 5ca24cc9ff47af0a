// A stand-in for the collection's image, made from the translated program's
// own listings: 2 MiB LoROM, every listing window's bytes in place over $FF,
// 8 KiB of battery RAM, an STP at the reset vector. The image check finds
// every translated routine in it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "generated/kitgen_manifest.h"

namespace testdir {

inline uint32_t listing_image_lorom(uint32_t a24) { return ((a24 >> 16) & 0x3F) << 15 | (a24 & 0x7FFF); }

inline std::vector<uint8_t> listing_image() {
  std::vector<uint8_t> img(0x200000, 0xFF);
  std::memcpy(&img[0x7FC0], "KAVOSET IMAGE CHECK  ", 21);
  img[0x7FD5] = 0x20;
  img[0x7FD6] = 0x02;
  img[0x7FD7] = 0x0B;
  img[0x7FD8] = 0x03;
  img[0x7FDA] = 0x33;
  for (uint32_t w = 0; w < kKitgenWindowCount; w++)
    for (uint32_t c = 0; c < kKitgenWindows[w]->chunk_count; c++) {
      const KitgenChunk& ch = kKitgenWindows[w]->chunks[c];
      std::memcpy(&img[listing_image_lorom(ch.addr24)], ch.bytes, ch.size);
    }
  img[0x7FFC] = 0x00;
  img[0x7FFD] = 0xFF;
  img[0x7F00] = 0xDB;  // STP at the reset vector
  return img;
}

}  // namespace testdir
