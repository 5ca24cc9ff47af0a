// Any register state, video memory and save block must draw a frame with
// both renderers without touching memory outside the PPU record and the
// surface: the input becomes VRAM/CGRAM/OAM contents, a list of register
// writes replayed through the raster recorder, render flags and an extra
// width.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/state_stream.h"
#include "snes/video/ppu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Ppu* ppu = ppu_init();
  if (size < 4) return 0;
  ppu_reset(ppu);
  ppu_rasterReset();
  g_ppu = ppu;
  uint8_t* mem = reinterpret_cast<uint8_t*>(ppu->vram);
  for (size_t i = 0; i < sizeof ppu->vram; i++) mem[i] = data[(i * 2654435761u) % size] ^ (uint8_t)(i >> 5);
  for (int i = 0; i < 256; i++) ppu->cgram[i] = (uint16_t)(data[i % size] * 0x0101u + i);
  for (int i = 0; i < 256; i++) ppu->oam[i] = (uint16_t)(data[(i * 7) % size] | data[(i * 13) % size] << 8);
  for (int i = 0; i < 32; i++) ppu->high_oam[i] = data[(i * 3) % size];

  const int extra = data[0] & 1 ? (data[1] % 40) : 0;
  const uint32_t flags = data[2];
  const int width = 256 + 2 * extra;
  std::vector<uint32_t> surface((size_t)width * 224 + 16, 0);
  PpuBeginDrawing(ppu, reinterpret_cast<uint8_t*>(surface.data()), (size_t)width * 4, flags);
  PpuSetExtraSpace(ppu, (uint32_t)extra);

  ppu_rasterBegin(ppu);
  for (size_t i = 4; i + 2 < size; i += 3)
    ppu_rasterRecord((uint16_t)(0x2100 + (data[i] & 0x3F)), data[i + 1] % 262, data[i + 2]);
  for (size_t i = 4; i + 2 < size && i < 600; i += 3) ppu_write(ppu, data[i] & 0x3F, data[i + 2]);
  ppu_rasterFieldBoundary();
  for (int pass = 0; pass < 2; pass++) {
    ppu_rasterRenderBegin(ppu);
    ppu_rasterApplyLine(ppu, 261);
    for (int l = 1; l <= 224; l++) {
      ppu_rasterApplyLine(ppu, l - 1);
      ppu_runLine(ppu, l);
    }
    ppu_rasterRenderEnd(ppu);
    ppu->render_flags ^= (int32_t)kPpuRenderFast;
  }
  for (int r = 0x34; r < 0x40; r++) ppu_read(ppu, (uint8_t)r);

  // A save block made of the input: loads or fails, never half-applies.
  std::vector<uint8_t> blk((size_t)kPpuSaveBlockSize);
  for (size_t i = 0; i < blk.size(); i++) blk[i] = data[i % size];
  if (data[3] & 1) std::memcpy(blk.data(), "PPU0\x60\x04\x01\x00", 8);
  StateStream s = state_stream_memory_load(blk.data(), (data[3] & 2) ? blk.size() : size);
  ppu_saveload(ppu, &s);
  g_ppu = nullptr;
  ppu_rasterReset();
  return 0;
}
