// Small scene builder for PPU tests: a PPU, a 256x224 surface, and helpers
// to place tiles, maps and sprites and to render a frame by either renderer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "snes/video/ppu.h"

struct Scene {
  Ppu* ppu;
  std::vector<uint32_t> surface;

  Scene() : ppu(ppu_init()), surface(256 * 224, 0xDEADBEEF) {
    ppu_rasterReset();
    g_ppu = nullptr;
    g_snes_ppu_dbg_layer_mask = 0xFF;
    bind(kPpuRenderFast);
    w(0x00, 0x0F);  // full brightness
  }
  ~Scene() { ppu_free(ppu); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void bind(uint32_t flags) {
    PpuBeginDrawing(ppu, reinterpret_cast<uint8_t*>(surface.data()), 1024, flags);
    PpuSetExtraSpace(ppu, 0);
  }
  void w(uint8_t reg, uint8_t v) { ppu_write(ppu, reg, v); }
  void w16(uint8_t reg, uint16_t v) {
    w(reg, (uint8_t)v);
    w(reg, (uint8_t)(v >> 8));
  }

  void vmadd(uint16_t a) {
    w(0x16, (uint8_t)a);
    w(0x17, (uint8_t)(a >> 8));
  }
  // A tile of bpp bits whose pixel (x, y) has colour f(x, y); tile data base
  // given as a word address.
  void tile(uint32_t chr_base, int tile_no, int bpp, const std::function<int(int, int)>& f) {
    uint32_t a = chr_base + (uint32_t)tile_no * bpp * 4;
    for (int y = 0; y < 8; y++)
      for (int p = 0; p < bpp / 2; p++) {
        uint16_t word = 0;
        for (int x = 0; x < 8; x++) {
          int c = f(x, y);
          word |= (uint16_t)(((c >> (2 * p)) & 1) << (7 - x));
          word |= (uint16_t)(((c >> (2 * p + 1)) & 1) << (15 - x));
        }
        ppu->vram[(a + y + 8 * p) & 0x7FFF] = word;
      }
  }
  void solid(uint32_t chr_base, int tile_no, int bpp, int color) {
    tile(chr_base, tile_no, bpp, [=](int, int) { return color; });
  }
  // Map entry at tile column tx, row ty of a 32x32 screen at map_base.
  void map(uint32_t map_base, int tx, int ty, uint16_t entry) { ppu->vram[(map_base + ty * 32 + tx) & 0x7FFF] = entry; }
  void fill_map(uint32_t map_base, uint16_t entry) {
    for (int i = 0; i < 1024; i++) ppu->vram[(map_base + i) & 0x7FFF] = entry;
  }
  // Sprite s: 9-bit x, y, tile, attribute byte, large flag.
  void sprite(int s, int x, int y, int tile_no, uint8_t attr, bool large = false) {
    ppu->oam[s * 2] = (uint16_t)((x & 0xFF) | (y & 0xFF) << 8);
    ppu->oam[s * 2 + 1] = (uint16_t)(tile_no | attr << 8);
    uint8_t& hb = ppu->high_oam[s >> 2];
    int sh = (s & 3) * 2;
    hb = (uint8_t)((hb & ~(3 << sh)) | (((x >> 8) & 1) | (large ? 2 : 0)) << sh);
  }
  void hide_all_sprites() {
    for (int s = 0; s < 128; s++) sprite(s, 0, 0xE0, 0, 0);  // below the picture
  }

  // Draws lines 1-224 the way the beam driver does (line 0 never drawn).
  std::vector<uint32_t> render(uint32_t flags) {
    bind(flags);
    std::fill(surface.begin(), surface.end(), 0xDEADBEEF);
    for (int l = 1; l <= 224; l++) ppu_runLine(ppu, l);
    return surface;
  }
  std::vector<uint32_t> fast() { return render(kPpuRenderFast); }
  std::vector<uint32_t> ref() { return render(0); }

  static uint32_t px(const std::vector<uint32_t>& f, int line, int x) { return f[(size_t)(line - 1) * 256 + x]; }
};

// 15-bit colour with 5-bit components as the output at full brightness.
inline uint32_t rgb_out(int r, int g, int b) {
  auto e = [](int c) { return (uint32_t)((c << 3) | (c >> 2)); };
  return e(r) << 16 | e(g) << 8 | e(b);
}
inline uint16_t bgr(int r, int g, int b) { return (uint16_t)(r | g << 5 | b << 10); }

// Compares two frames; reports the first differing pixel.
inline ::testing::AssertionResult SameFrame(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i]) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "line %zu x %zu: %06X vs %06X", i / 256 + 1, i % 256, a[i], b[i]);
      return ::testing::AssertionFailure() << buf;
    }
  return ::testing::AssertionSuccess();
}
