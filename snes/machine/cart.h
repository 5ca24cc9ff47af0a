// The cartridge: ROM image, battery RAM, the coprocessor the board carries and
// the decode of every bus access the machine does not handle itself.
#pragma once

#include <cstdint>

struct Snes;
struct StateStream;
struct SuperFx;
struct Cx4;
struct Dsp1;
struct Sa1;
struct Sdd1;

enum CartType : uint8_t {
  kCartUnknown = 0,
  kCartLorom = 1,
  kCartHirom = 2,
  kCartSuperfx = 3,
  kCartCx4 = 4,
  kCartDsp1 = 5,
  kCartDsp1Hirom = 6,
  kCartSa1 = 7,
  kCartSdd1 = 8,
};

struct Cart {
  Snes* snes;
  uint8_t type;
  uint8_t* rom;
  uint32_t romSize;
  uint32_t romImageSize;
  uint8_t* ram;
  uint32_t sramSize;
  uint64_t* masterClockSource;
  uint32_t cpuBusAddress;
  SuperFx* superfx;
  Cx4* cx4;
  Dsp1* dsp1;
  Sa1* sa1;
  Sdd1* sdd1;
  // Identity of the loaded image (FNV-1a over the unpadded bytes), set by the
  // loader; save states carry it so a state from another image is refused.
  uint32_t romHash;
  // Per bank, the host bytes of its $8000-$FFFF half on a plain LoROM or
  // HiROM board, where the half is one run of the image; null elsewhere.
  // Set by cart_load: a reader may take byte (a & $7FFF) of it where
  // cart_read would go to the same byte.
  const uint8_t* romWindow[256];
};

// Names of the kinds as the runtime prints them; "unknown" above 8.
const char* cart_type_name(uint8_t type);

Cart* cart_init(Snes* snes);
void cart_free(Cart* cart);
// Returns false (and leaves an empty cartridge) when memory runs out.
bool cart_load(Cart* cart, uint8_t type, const uint8_t* image, uint32_t size, uint32_t sram_size);
void cart_reset(Cart* cart);
uint8_t cart_read(Cart* cart, uint8_t bank, uint16_t offset);
void cart_write(Cart* cart, uint8_t bank, uint16_t offset, uint8_t value);
uint8_t* cart_getRomPtr(Cart* cart, uint8_t bank, uint16_t offset);
// Whether the board itself answers at (bank, offset) outside the I/O range:
// coprocessor ports, registers and RAM windows, and vectors a chip may
// override. Every CPU path sends such accesses through cart_read and
// cart_write; the rest is plain ROM or battery RAM.
bool cart_chip_window(const Cart* cart, uint8_t bank, uint16_t offset);
void cart_sync_coprocessors(Cart* cart, uint64_t master);
void cart_set_master_clock_source(Cart* cart, uint64_t* clock);
void cart_note_cpu_bus(Cart* cart, uint8_t bank, uint16_t offset);
void cart_saveload(Cart* cart, StateStream* s);
// FNV-1a 32 over a byte range: the image identity kept in romHash.
uint32_t cart_image_hash(const uint8_t* p, uint32_t n);
