// Cartridge record, loading and the save-state block.
#include "snes/machine/cart.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/image_digest.h"
#include "base/state_stream.h"
#include "snes/machine/snes.h"
#include "snes/machine/snes_seams.h"

static const char* const kCartNames[9] = {"unknown", "lorom",      "hirom", "superfx", "cx4",
                                          "dsp1",    "dsp1_hirom", "sa1",   "sdd1"};

const char* cart_type_name(uint8_t type) { return type <= 8 ? kCartNames[type] : "unknown"; }

uint32_t cart_image_hash(const uint8_t* p, uint32_t n) { return image_digest_fnv1a(p, n); }

Cart* cart_init(Snes* snes) {
  Cart* cart = static_cast<Cart*>(std::calloc(1, sizeof(Cart)));
  if (!cart) return nullptr;
  cart->snes = snes;
  cart->masterClockSource = snes ? &snes->masterClock : nullptr;
  return cart;
}

static void destroy_coprocessors(Cart* cart) {
  superfx_destroy(cart->superfx);
  cx4_destroy(cart->cx4);
  dsp1_destroy(cart->dsp1);
  sa1_destroy(cart->sa1);
  sdd1_destroy(cart->sdd1);
  cart->superfx = nullptr;
  cart->cx4 = nullptr;
  cart->dsp1 = nullptr;
  cart->sa1 = nullptr;
  cart->sdd1 = nullptr;
}

void cart_free(Cart* cart) {
  if (!cart) return;
  destroy_coprocessors(cart);
  std::free(cart->rom);
  std::free(cart->ram);
  std::free(cart);
}

// A plain board's upper bank halves hold no chip window and no battery RAM;
// a half counts when the map puts its 32 KiB in one run of the image.
static void fill_rom_windows(Cart* cart) {
  const bool plain = cart->type == kCartLorom || cart->type == kCartHirom;
  for (uint32_t b = 0; b < 256; b++) {
    cart->romWindow[b] = nullptr;
    if (!plain || b == 0x7E || b == 0x7F) continue;
    const uint8_t* lo = cart_getRomPtr(cart, (uint8_t)b, 0x8000);
    const uint8_t* hi = cart_getRomPtr(cart, (uint8_t)b, 0xFFFF);
    if (lo && hi == lo + 0x7FFF && lo >= cart->rom && hi < cart->rom + cart->romSize) cart->romWindow[b] = lo;
  }
}

bool cart_load(Cart* cart, uint8_t type, const uint8_t* image, uint32_t size, uint32_t sram_size) {
  destroy_coprocessors(cart);
  std::free(cart->rom);
  std::free(cart->ram);
  cart->rom = nullptr;
  cart->ram = nullptr;
  cart->romSize = cart->romImageSize = cart->sramSize = 0;
  cart->romHash = 0;
  cart->type = type;
  uint8_t* rom = size ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
  uint8_t* ram = sram_size ? static_cast<uint8_t*>(std::calloc(1, sram_size)) : nullptr;
  if ((size && !rom) || (sram_size && !ram)) {
    std::free(rom);
    std::free(ram);
    cart->type = kCartUnknown;
    fill_rom_windows(cart);
    std::printf("Failed to load rom: out of memory for %u bytes of ROM and %u bytes of battery RAM\n", size,
                sram_size);
    return false;
  }
  if (size) std::memcpy(rom, image, size);
  cart->rom = rom;
  cart->romSize = cart->romImageSize = size;
  cart->ram = ram;
  cart->sramSize = sram_size;
  cart->romHash = cart_image_hash(rom, size);
  // A coprocessor that cannot be created stays null; its windows then read 0.
  switch (type) {
    case kCartSuperfx:
      cart->superfx = superfx_create(rom, size, ram, sram_size);
      break;
    case kCartCx4:
      cart->cx4 = cx4_create(rom, size, ram, sram_size);
      if (cart->cx4) cx4_load_firmware(cart->cx4, nullptr);
      break;
    case kCartDsp1:
    case kCartDsp1Hirom:
      cart->dsp1 = dsp1_create();
      if (cart->dsp1) dsp1_load_firmware(cart->dsp1, nullptr);
      break;
    case kCartSa1:
      cart->sa1 = sa1_create(rom, size, ram, sram_size);
      break;
    case kCartSdd1:
      cart->sdd1 = sdd1_create(rom, size, ram, sram_size);
      break;
    default:
      break;
  }
  fill_rom_windows(cart);
  return true;
}

void cart_reset(Cart* cart) {
  if (!cart) return;
  if (cart->superfx) superfx_reset(cart->superfx);
  if (cart->cx4) cx4_reset(cart->cx4);
  if (cart->dsp1) dsp1_reset(cart->dsp1);
  if (cart->sa1) sa1_reset(cart->sa1);
  if (cart->sdd1) sdd1_reset(cart->sdd1);
}

void cart_sync_coprocessors(Cart* cart, uint64_t master) {
  if (!cart) return;
  if (cart->superfx) superfx_sync(cart->superfx, master);
  if (cart->cx4) cx4_sync(cart->cx4, master);
  if (cart->dsp1) dsp1_sync(cart->dsp1, master);
  if (cart->sdd1) sdd1_sync();
  if (cart->sa1) {
    sa1_set_cpu_bus_address(cart->sa1, cart->cpuBusAddress);
    sa1_sync(cart->sa1, master);
  }
}

void cart_set_master_clock_source(Cart* cart, uint64_t* clock) {
  if (cart) cart->masterClockSource = clock;
}

void cart_note_cpu_bus(Cart* cart, uint8_t bank, uint16_t offset) {
  if (cart) cart->cpuBusAddress = (uint32_t)bank << 16 | offset;
}

void cart_saveload(Cart* cart, StateStream* s) {
  if (cart->ram && cart->sramSize) state_move(s, cart->ram, cart->sramSize);
  if (cart->superfx && snes_saveload_get_version() > 8) superfx_saveload(cart->superfx, s);
  if (cart->cx4) cx4_saveload(cart->cx4, s);
  if (cart->dsp1) dsp1_saveload(cart->dsp1, s);
  if (cart->sdd1) sdd1_saveload(cart->sdd1, s);
  if (cart->sa1) {
    uint8_t b[4] = {(uint8_t)cart->cpuBusAddress, (uint8_t)(cart->cpuBusAddress >> 8),
                    (uint8_t)(cart->cpuBusAddress >> 16), (uint8_t)(cart->cpuBusAddress >> 24)};
    state_move(s, b, 4);
    if (!s->save && !s->fail)
      cart->cpuBusAddress = (uint32_t)(b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24);
    sa1_saveload(cart->sa1, s);
  }
}
