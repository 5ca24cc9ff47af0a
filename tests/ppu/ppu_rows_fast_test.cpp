// The line renderer's one-row-per-layer drawing of modes 0, 1 and 3 against
// the literal per-layer loops: the same scenes (every mode, windows on one
// or both screens, colour math, mosaic, big tiles, hi-res, sprites over the
// 32-sprite and 34-tile limits, registers changed between lines) drawn both
// ways must give the same frame bytes.
#include <random>
#include <vector>

#include "snes/video/ppu.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

struct LineFastGuard {
  bool was = ppu_line_fast_enabled();
  ~LineFastGuard() { ppu_set_line_fast(was); }
};

struct Case {
  const char* name;
  uint8_t bgmode;
  std::vector<std::pair<uint8_t, uint8_t>> regs;  // written after the common set-up
  int change_every;                               // lines between register changes, 0: none
};

// Windows: both in the middle of the line, BG1-BG3 and the colour window
// switched on in ways that split lines into several spans.
const std::vector<std::pair<uint8_t, uint8_t>> kWindows = {
    {0x26, 37}, {0x27, 181}, {0x28, 99}, {0x29, 243}, {0x23, 0x2A}, {0x24, 0x03}, {0x2A, 0x1B}, {0x25, 0x23}};

std::vector<Case> cases() {
  auto with = [](std::vector<std::pair<uint8_t, uint8_t>> a, const std::vector<std::pair<uint8_t, uint8_t>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  return {
      {"mode 0 plain", 0x00, {}, 0},
      {"mode 1 plain", 0x01, {}, 0},
      {"mode 1 BG3 priority", 0x09, {}, 0},
      {"mode 3 plain", 0x03, {}, 0},
      {"mode 0 windows main", 0x00, with(kWindows, {{0x2E, 0x0F}}), 0},
      {"mode 1 windows both screens", 0x09, with(kWindows, {{0x2E, 0x03}, {0x2F, 0x06}}), 0},
      {"mode 3 windows sub only", 0x03, with(kWindows, {{0x2F, 0x03}}), 0},
      {"mode 1 big tiles", 0x71, {}, 0},
      {"mode 3 big tiles", 0x33, {}, 0},
      {"mode 0 big tiles, odd scroll", 0xF0, {{0x0D, 0x35}, {0x0D, 0x01}, {0x0E, 0x77}, {0x0E, 0x00}}, 0},
      {"mode 1 mosaic BG1 and BG3", 0x01, {{0x06, 0x35}}, 0},
      {"mode 0 mosaic big tiles", 0xF0, {{0x06, 0x2F}}, 0},
      {"mode 1 colour math, subtract, half", 0x01, {{0x30, 0x02}, {0x31, 0xFF}}, 0},
      {"mode 1 sub screen off", 0x01, {{0x2D, 0x00}}, 0},
      {"mode 1 math prevented in windows", 0x01, with(kWindows, {{0x30, 0x12}, {0x31, 0x47}}), 0},
      {"mode 0 fixed colour only", 0x00, {{0x30, 0x00}, {0x31, 0x3F}, {0x32, 0xE7}}, 0},
      {"mode 2 offset per tile", 0x02, {}, 0},
      {"mode 5 hi-res", 0x05, kWindows, 0},
      {"mode 3 direct colour", 0x03, {{0x30, 0x03}}, 0},
      {"mode 7", 0x07, {}, 0},
      {"mode 1 registers between lines", 0x01, kWindows, 3},
      {"mode 0 registers between lines", 0x00, {}, 5},
      {"mode 3 registers between lines", 0x03, kWindows, 4},
  };
}

std::vector<uint32_t> draw(const Case& c, bool fast) {
  ppu_set_line_fast(fast);
  Scene s;
  std::mt19937 rng(4242);
  for (auto& v : s.ppu->vram) v = (uint16_t)rng();
  // Some fully transparent tiles among the random ones.
  for (int t = 0; t < 0x8000; t += 64)
    for (int k = 0; k < 16; k++) s.ppu->vram[(t + k) & 0x7FFF] = 0;
  for (auto& v : s.ppu->cgram) v = (uint16_t)(rng() & 0x7FFF);
  // Sprites bunched on a few rows (the limits are reached), the rest spread.
  for (int i = 0; i < 128; i++) {
    const int y = (i & 3) == 0 ? 60 + (int)(rng() % 3) * 50 : (int)(rng() & 0xFF);
    s.sprite(i, (int)(rng() & 0x1FF) - 64, y, (int)(rng() & 0xFF), (uint8_t)rng(), rng() & 1);
  }
  s.w(0x01, 0x62);
  s.w(0x05, c.bgmode);
  for (int l = 0; l < 4; l++) s.w((uint8_t)(0x07 + l), (uint8_t)(0x11 * l + (l & 1)));
  s.w(0x0B, 0x32);
  s.w(0x0C, 0x54);
  for (uint8_t r = 0x0D; r <= 0x14; r++) {
    s.w(r, (uint8_t)rng());
    s.w(r, (uint8_t)(rng() & 3));
  }
  s.w(0x2C, 0x1F);
  s.w(0x2D, 0x17);
  s.w(0x30, 0x02);
  s.w(0x31, 0x43);
  s.w(0x32, 0xE4);
  for (auto [r, v] : c.regs) s.w(r, v);
  std::vector<uint32_t> frames;
  for (int f = 0; f < 2; f++) {
    s.bind(kPpuRenderFast);
    for (int l = 1; l <= 224; l++) {
      if (c.change_every && l % c.change_every == 0) {
        switch (rng() % 6) {
          case 0: s.w(0x0D, (uint8_t)rng()); s.w(0x0D, (uint8_t)(rng() & 3)); break;  // BG1 scroll
          case 1: s.w(0x0F, (uint8_t)rng()); s.w(0x0F, 0); s.w(0x10, (uint8_t)rng()); s.w(0x10, 0); break;
          case 2: s.w(0x2C, (uint8_t)rng()); s.w(0x2D, (uint8_t)rng()); break;  // screens
          case 3: {  // window edges, or one selection, logic or window-mask byte alone
            static constexpr uint8_t kWindowRegs[7] = {0x23, 0x24, 0x25, 0x2A, 0x2B, 0x2E, 0x2F};
            if (rng() % 2) {
              s.w(0x26, (uint8_t)rng());
              s.w(0x29, (uint8_t)rng());
            } else {
              s.w(kWindowRegs[rng() % 7], (uint8_t)rng());
            }
            break;
          }
          case 4: s.w(0x06, (uint8_t)(rng() & 0x37)); break;                    // mosaic
          default: s.w(0x05, (uint8_t)((c.bgmode & 0xF8) | (rng() % 2 ? 1 : 0))); break;  // mode 0 / 1
        }
      }
      ppu_runLine(s.ppu, l);
    }
    frames.insert(frames.end(), s.surface.begin(), s.surface.end());
  }
  return frames;
}

TEST(PpuRowsFast, ScenesMatchTheLiteralLoopsByteForByte) {
  LineFastGuard guard;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> lit = draw(c, false), fast = draw(c, true);
    ASSERT_EQ(lit.size(), fast.size());
    EXPECT_TRUE(SameFrame(lit, fast));
    // A scene of one colour would prove little.
    size_t distinct = 0;
    for (size_t i = 1; i < fast.size(); i++) distinct += fast[i] != fast[i - 1];
    EXPECT_GT(distinct, fast.size() / 8);
  }
}

}  // namespace
