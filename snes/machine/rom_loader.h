// Cartridge image loading: header detection, board kind, mirroring to a power
// of two and battery-RAM size.
#pragma once

#include <cstdint>

struct CartHeader {
  uint8_t headerVersion;
  char name[22];
  uint8_t speed;
  uint8_t type;
  uint8_t coprocessor;
  uint8_t chips;
  uint32_t romSize;
  uint32_t ramSize;
  uint8_t region;
  uint8_t maker;
  uint8_t version;
  uint16_t checksumComplement;
  uint16_t checksum;
  char makerCode[3];
  char gameCode[5];
  uint32_t flashSize;
  uint32_t exRamSize;
  uint8_t specialVersion;
  uint8_t cartSubtype;
  int16_t score;
  uint8_t pal;
  uint8_t cartType;
};

// Fills one candidate from image[position...]; bytes beyond the image read 0.
void readHeader(const uint8_t* image, int size, int position, CartHeader* header);

// The loader's decisions without loading: the winning candidate, the kind, the
// stripped size and the battery-RAM size. False with a message for refusals.
struct RomLoadPlan {
  int winner;          // 0-3
  CartHeader header;   // the winner
  uint8_t kind;        // CartType
  int strippedOffset;  // 0 or 512
  int strippedSize;
  uint32_t bufferSize;  // power of two, at least 32 KiB
  uint32_t sramSize;
  bool sramCapped;
};
bool snes_plan_rom(const uint8_t* image, int size, RomLoadPlan* plan);
// The smallest image that holds a header and the vectors (one 32 KiB bank).
constexpr int kRomImageMinBytes = 32768;
// Why the last plan or load was refused, for the player's message.
const char* snes_rom_load_error();

// Builds the power-of-two buffer by the loader's mirroring rule.
void snes_mirror_rom(const uint8_t* image, uint32_t size, uint8_t* out, uint32_t out_size);

// Largest battery RAM accepted for a board kind.
uint32_t snes_sram_cap(uint8_t kind);
