// Header detector and loader on arbitrary images: no crash, no read outside
// the image. The input is used raw and also spread over the four candidate
// header positions of images of the sizes the detector tells apart.
#include <cstdint>
#include <cstring>
#include <vector>

#include "snes/machine/cart.h"
#include "snes/machine/rom_loader.h"
#include "snes/machine/snes.h"

static Snes* machine() {
  static std::vector<uint8_t> wram(0x20000);
  static Snes* snes = snes_init(wram.data());
  return snes;
}

static void run(const uint8_t* img, size_t size) {
  CartHeader h;
  for (int pos : {0x7FC0, 0x81C0, 0xFFC0, 0x101C0, 0, (int)size - 1}) readHeader(img, (int)size, pos, &h);
  RomLoadPlan plan;
  if (!snes_plan_rom(img, (int)size, &plan)) return;
  Snes* snes = machine();
  if (snes_loadRom(snes, img, (int)size)) {
    Cart* c = snes->cart;
    for (uint32_t bank : {0x00u, 0x3Fu, 0x40u, 0x70u, 0x7Du, 0x80u, 0xC0u, 0xF0u, 0xFFu})
      for (uint32_t off : {0x0000u, 0x6000u, 0x7FFFu, 0x8000u, 0xFFFFu}) {
        cart_read(c, (uint8_t)bank, (uint16_t)off);
        cart_write(c, (uint8_t)bank, (uint16_t)off, 0x55);
        cart_getRomPtr(c, (uint8_t)bank, (uint16_t)off);
      }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  run(data, size);
  static const uint32_t kSizes[] = {0x8000, 0x8200, 0x10000, 0x10200, 0x18000};
  static const uint32_t kSpots[] = {0x7FB0, 0x81B0, 0xFFB0, 0x101B0};
  uint32_t img_size = kSizes[size ? data[0] % 5 : 0];
  std::vector<uint8_t> img(img_size, size > 1 ? data[1] : 0);
  for (uint32_t spot : kSpots)
    for (size_t i = 0; i < size && spot + i < img_size; i++) img[spot + i] = data[i];
  // Point the reset routine at a byte of the input.
  run(img.data(), img.size());
  return 0;
}
