// Any mix of widescreen settings, extra widths, overlay and HD bindings
// draws inside the bound surfaces: the guard zones around them stay intact.
#include <cstring>

#include "snes/video/widescreen.h"
#include "snes/video/ws_shadow.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

constexpr uint32_t kGuard = 0xA5A5A5A5u;
constexpr size_t kPad = 4096;  // pixels of guard before and after

struct Guarded {
  std::vector<uint32_t> mem;
  size_t n;
  explicit Guarded(size_t pixels) : mem(pixels + 2 * kPad, kGuard), n(pixels) {}
  uint32_t* data() { return mem.data() + kPad; }
  bool intact() const {
    for (size_t i = 0; i < kPad; i++)
      if (mem[i] != kGuard || mem[kPad + n + i] != kGuard) return false;
    return true;
  }
};

void noop_enhancer(Ppu*, int, int, void*) {}

TEST(WidescreenBounds, RandomSettingsStayInsideTheSurfaces) {
  uint32_t x = 2463534242u;
  auto rnd = [&]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int round = 0; round < 40; round++) {
    Scene s;
    for (auto& w : s.ppu->vram) w = (uint16_t)rnd();
    for (auto& c : s.ppu->cgram) c = (uint16_t)(rnd() & 0x7FFF);
    for (auto& o : s.ppu->oam) o = (uint16_t)rnd();
    for (auto& h : s.ppu->high_oam) h = (uint8_t)rnd();
    static const uint8_t kRegs[] = {0x01, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x0C, 0x1A, 0x23, 0x24, 0x25, 0x26,
                                    0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x33};
    for (uint8_t r : kRegs) s.w(r, (uint8_t)rnd());
    s.w(0x05, (uint8_t)((rnd() & 0xF8) | (rnd() % 8)));
    s.w(0x33, (uint8_t)(rnd() & 0x06));  // no interlace rows beyond the surface
    const int E = (int)(rnd() % 273);
    const int W = 256 + 2 * E;
    Guarded host((size_t)W * 224);
    PpuBeginDrawing(s.ppu, reinterpret_cast<uint8_t*>(host.data()), (size_t)W * 4,
                    kPpuRenderFast | ((rnd() & 1) ? kPpuRenderNoLimits : 0));
    PpuSetExtraSpace(s.ppu, (uint32_t)E);
    Ppu* p = s.ppu;
    PpuSetExtraSideSpace(p, (int)(rnd() % 300), (int)(rnd() % 300), 0);
    PpuSetWidescreenHudSplit(p, (uint8_t)rnd(), (uint8_t)rnd(), (uint8_t)rnd());
    PpuSetWidescreenHudAlwaysVisible(p, rnd() & 1);
    PpuSetWsHudOamShiftRange(p, (int)(rnd() % 128), (int)(rnd() % 64));
    PpuSetWidescreenBg3Widen(p, (int)(rnd() % 224));
    PpuSetWidescreenLayerMask(p, (int)rnd());
    PpuSetWidescreenLayerMirror(p, (int)(rnd() & rnd()));
    PpuSetWidescreenLayerRepeat(p, (int)(rnd() & rnd()));
    PpuSetWidescreenWindowExpansion(p, (int)rnd(), (int)rnd());
    for (int l = 0; l < 4; l++) {
      PpuSetWidescreenLayerRepeatBand(p, l, (uint8_t)(rnd() % 224), (uint8_t)(rnd() % 225));
      PpuSetWidescreenLayerStretchBand(p, l, (uint8_t)(rnd() % 224), (uint8_t)(rnd() % 225));
      PpuSetWidescreenLayerMarginGap(p, l, (uint8_t)rnd(), (uint8_t)rnd());
      PpuSetWidescreenLayerAnchorBandSlot(p, (int)(rnd() & 1), l, (uint8_t)(rnd() % 224), (uint8_t)(rnd() % 225),
                                          (uint8_t)rnd(), (uint8_t)rnd());
      PpuSetWidescreenLayerWorldMirrorBand(p, l, 0, (uint8_t)(rnd() % 225), (uint16_t)(rnd() % 1024),
                                           (uint16_t)(rnd() % 1024));
      PpuSetWidescreenLayerElasticSplitBandSlot(p, (int)(rnd() % 6), l, 0, 224, (int16_t)(rnd() % 128),
                                                (int16_t)(rnd() % 128), (int16_t)(128 + rnd() % 128),
                                                (int16_t)(128 + rnd() % 129));
    }
    if (rnd() & 1) PpuSetWidescreenLineEnhancer(p, noop_enhancer, nullptr);
    uint8_t hints[16];
    for (auto& h : hints) h = (uint8_t)rnd();
    PpuWsSetOamLeftHints(p, (rnd() & 1) ? hints : nullptr);
    PpuWsSetOamRightHints(p, (rnd() & 1) ? hints : nullptr);
    PpuSetMode2LayerCapture(p, (int)(rnd() % 3));

    std::vector<Guarded> ov;
    ov.reserve(5);
    for (int i = 0; i < 5; i++) {
      uint32_t pitch = 1024 + 4 * (rnd() % 545);
      ov.emplace_back((size_t)pitch / 4 * 224);
      if (rnd() & 1) {
        ASSERT_EQ(PpuBindOverlaySurface(p, i, ov.back().data(), pitch), 1);
        PpuSetOverlayCapture(p, i, (int)(rnd() % 900) - 400, (int)(rnd() % 300) - 30, (int)(rnd() % 900),
                             (int)(rnd() % 300), (int)rnd());
      }
    }
    const uint32_t scale = 1 + rnd() % 4;
    const uint32_t hd_w = (rnd() & 1) ? (uint32_t)W : 256 + 2 * (rnd() % 272);
    const uint32_t hd_h = 1 + rnd() % 240;
    Guarded hd((size_t)hd_w * scale * hd_h * scale);
    ASSERT_EQ(PpuBindMode7HdSurface(p, hd.data(), hd.n * 4, (size_t)hd_w * scale * 4, hd_w, hd_h, scale), 1);

    for (int l = 1; l <= 224; l++) {
      if ((rnd() & 31) == 0) s.w((uint8_t)(rnd() % 0x34), (uint8_t)rnd());
      ppu_runLine(p, l);
    }
    EXPECT_TRUE(host.intact()) << round;
    EXPECT_TRUE(hd.intact()) << round;
    for (int i = 0; i < 5; i++) EXPECT_TRUE(ov[i].intact()) << round << " overlay " << i;
    PpuBindMode7HdSurface(p, nullptr, 0, 0, 0, 0, 0);
    PpuClearOverlayBindings(p);
  }
}

}  // namespace
