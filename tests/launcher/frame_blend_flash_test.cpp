// Frame blending and the flash limiter on small pictures.
#include <gtest/gtest.h>

#include <vector>

#include "launcher/menu/trovik_flash_guard.h"
#include "launcher/menu/trovik_frame_blend.h"

namespace {

using Frame = std::vector<uint32_t>;

TEST(FrameBlend, MixRoundsDownPerByte) {
  TrovikFrameBlend* b = trovik_frame_blend_create();
  ASSERT_NE(b, nullptr);
  Frame first = {0xFF000000u, 0x01010101u};
  Frame second = {0xFFFFFFFFu, 0x00000000u};
  EXPECT_EQ(trovik_frame_blend_apply(b, first.data(), 2, 1, 8), 0);
  EXPECT_EQ(first, (Frame{0xFF000000u, 0x01010101u}));  // first frame left as it is
  EXPECT_EQ(trovik_frame_blend_apply(b, second.data(), 2, 1, 8), 1);
  EXPECT_EQ(second, (Frame{0xFF7F7F7Fu, 0x00000000u}));
  // A row long enough for whole groups of four and a tail.
  Frame a(9), c(9), want(9);
  for (int i = 0; i < 9; ++i) {
    a[i] = 0x10203040u * (uint32_t)(i + 1);
    c[i] = 0xF1E2D3C4u ^ (uint32_t)(i * 0x01010101u);
    want[i] = (a[i] & c[i]) + (((a[i] ^ c[i]) >> 1) & 0x7F7F7F7Fu);
  }
  EXPECT_EQ(trovik_frame_blend_apply(b, a.data(), 9, 1, 36), 0);
  Frame held = c;
  EXPECT_EQ(trovik_frame_blend_apply_holding(b, held.data(), 9, 1, 36), 1);
  EXPECT_EQ(held, want);
  EXPECT_EQ(trovik_frame_blend_apply(b, c.data(), 9, 1, 36), 1);
  EXPECT_EQ(c, want);
  trovik_frame_blend_destroy(b);
  trovik_frame_blend_destroy(nullptr);
}

TEST(FrameBlend, HoldingMixesWithTheKeptFrame) {
  TrovikFrameBlend* b = trovik_frame_blend_create();
  Frame f(4);
  // Holding before any apply does nothing.
  f.assign(4, 0x10101010u);
  EXPECT_EQ(trovik_frame_blend_apply_holding(b, f.data(), 2, 2, 8), 0);
  EXPECT_EQ(f, Frame(4, 0x10101010u));

  Frame one(4, 0x00000000u);
  EXPECT_EQ(trovik_frame_blend_apply(b, one.data(), 2, 2, 8), 0);
  Frame two(4, 0x20202020u), three(4, 0x40404040u), four(4, 0x80808080u);
  EXPECT_EQ(trovik_frame_blend_apply_holding(b, two.data(), 2, 2, 8), 1);
  EXPECT_EQ(two, Frame(4, 0x10101010u));
  EXPECT_EQ(trovik_frame_blend_apply_holding(b, three.data(), 2, 2, 8), 1);
  EXPECT_EQ(three, Frame(4, 0x20202020u));
  EXPECT_EQ(trovik_frame_blend_apply(b, four.data(), 2, 2, 8), 1);
  EXPECT_EQ(four, Frame(4, 0x40404040u));  // with the first, not the held ones

  // A size change starts over: stored, not mixed; then the next one mixes.
  Frame wide(6, 0xFEFEFEFEu);
  EXPECT_EQ(trovik_frame_blend_apply(b, wide.data(), 3, 2, 12), 0);
  EXPECT_EQ(wide, Frame(6, 0xFEFEFEFEu));
  Frame wide2(6, 0);
  EXPECT_EQ(trovik_frame_blend_apply(b, wide2.data(), 3, 2, 12), 1);
  EXPECT_EQ(wide2, Frame(6, 0x7F7F7F7Fu));
  // Holding at a new size keeps nothing, so the next apply only stores.
  Frame small(1, 0x02020202u);
  EXPECT_EQ(trovik_frame_blend_apply_holding(b, small.data(), 1, 1, 4), 0);
  EXPECT_EQ(trovik_frame_blend_apply(b, small.data(), 1, 1, 4), 0);
  trovik_frame_blend_reset(b);
  EXPECT_EQ(trovik_frame_blend_apply(b, small.data(), 1, 1, 4), 0);
  EXPECT_EQ(trovik_frame_blend_apply(b, small.data(), 1, 1, 4), 1);
  trovik_frame_blend_destroy(b);
}

TEST(FrameBlend, StridePaddingUntouchedAndBadArguments) {
  TrovikFrameBlend* b = trovik_frame_blend_create();
  // 2 x 2 picture in rows of 3 words; the third word of each row is padding.
  Frame f = {0x00000000u, 0x00000000u, 0xDEADBEEFu, 0x00000000u, 0x00000000u, 0xDEADBEEFu};
  EXPECT_EQ(trovik_frame_blend_apply(b, f.data(), 2, 2, 12), 0);
  Frame g = {0x02020202u, 0x04040404u, 0xCAFEF00Du, 0x06060606u, 0x08080808u, 0xCAFEF00Du};
  EXPECT_EQ(trovik_frame_blend_apply(b, g.data(), 2, 2, 12), 1);
  EXPECT_EQ(g, (Frame{0x01010101u, 0x02020202u, 0xCAFEF00Du, 0x03030303u, 0x04040404u, 0xCAFEF00Du}));
  // The kept copy is packed: a packed picture of the same size mixes with it.
  Frame packed(4, 0);
  EXPECT_EQ(trovik_frame_blend_apply(b, packed.data(), 2, 2, 8), 1);
  EXPECT_EQ(packed, (Frame{0x01010101u, 0x02020202u, 0x03030303u, 0x04040404u}));

  EXPECT_EQ(trovik_frame_blend_apply(nullptr, packed.data(), 2, 2, 8), 0);
  EXPECT_EQ(trovik_frame_blend_apply(b, nullptr, 2, 2, 8), 0);
  EXPECT_EQ(trovik_frame_blend_apply(b, packed.data(), 0, 2, 8), 0);
  EXPECT_EQ(trovik_frame_blend_apply(b, packed.data(), 2, -1, 8), 0);
  EXPECT_EQ(trovik_frame_blend_apply_holding(b, packed.data(), 2, 2, 7), 0);
  trovik_frame_blend_destroy(b);
}

// ---- flash limiter ----

constexpr int kW = 8, kH = 4;

Frame flat(uint32_t rgb) { return Frame(kW * kH, 0xFF000000u | rgb); }

int apply(TrovikFlashGuard* g, Frame& f) { return trovik_flash_guard_apply(g, f.data(), kW, kH, kW * 4); }

TEST(FlashGuard, BlackToWhiteIsLimitedTwiceThenPasses) {
  TrovikFlashGuard* g = trovik_flash_guard_create();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(trovik_flash_guard_get_limit(g), 12);
  Frame black = flat(0);
  EXPECT_EQ(apply(g, black), 0);
  Frame white = flat(0xFFFFFF);
  EXPECT_EQ(apply(g, white), 1);
  EXPECT_EQ(white[0], 0xFF0B0B0Bu);  // 0 + (255 x 12 >> 8) = 11 per channel
  EXPECT_EQ(white[kW * kH - 1], 0xFF0B0B0Bu);
  white = flat(0xFFFFFF);
  EXPECT_EQ(apply(g, white), 1);  // limited run 1
  white = flat(0xFFFFFF);
  EXPECT_EQ(apply(g, white), 0);  // limited run 2 and no hold: a scene cut passes
  EXPECT_EQ(white[0], 0xFFFFFFFFu);
  TrovikFlashGuardStats s;
  trovik_flash_guard_get_stats(g, &s);
  EXPECT_EQ(s.frames_seen, 4u);
  EXPECT_EQ(s.frames_limited, 2u);
  EXPECT_EQ(s.flashes, 0u);
  EXPECT_EQ(s.largest_change, 255u);
  EXPECT_EQ(s.hold_active, 0u);

  // A reset keeps the statistics; the next frame is stored and passed through.
  trovik_flash_guard_reset(g);
  black = flat(0);
  EXPECT_EQ(apply(g, black), 0);
  EXPECT_EQ(black[0], 0xFF000000u);
  trovik_flash_guard_get_stats(g, &s);
  EXPECT_EQ(s.frames_seen, 5u);
  EXPECT_EQ(s.frames_limited, 2u);
  trovik_flash_guard_destroy(g);
}

TEST(FlashGuard, AlternationCountsAFlashAndHolds) {
  TrovikFlashGuard* g = trovik_flash_guard_create();
  Frame f = flat(0);
  apply(g, f);
  int limited = 0;
  for (int i = 1; i <= 12; ++i) {
    f = flat(i % 2 ? 0xFFFFFF : 0);
    limited += apply(g, f);
  }
  // Each step up is limited; each step down lands within the limit of the
  // softened picture and passes.
  EXPECT_EQ(limited, 6);
  TrovikFlashGuardStats s;
  trovik_flash_guard_get_stats(g, &s);
  EXPECT_EQ(s.flashes, 1u);  // later reversals fall inside the running hold
  EXPECT_EQ(s.hold_active, 1u);
  // While the hold runs, a steady bright picture stays limited past two frames.
  uint32_t last = 0;
  for (int i = 0; i < 5; ++i) {
    f = flat(0xFFFFFF);
    EXPECT_EQ(apply(g, f), 1) << i;
    EXPECT_GT(f[0], last);
    last = f[0];
  }
  trovik_flash_guard_destroy(g);

  // The darkening step rounds down through the arithmetic shift.

  g = trovik_flash_guard_create();
  f = flat(0xFFFFFF);
  apply(g, f);
  f = flat(0);
  EXPECT_EQ(apply(g, f), 1);
  EXPECT_EQ(f[0], 0xFFF3F3F3u);  // 255 + (-255 x 12 >> 8) = 255 - 12
  trovik_flash_guard_destroy(g);
}

TEST(FlashGuard, LimitClampAndSampling) {
  TrovikFlashGuard* g = trovik_flash_guard_create();
  trovik_flash_guard_set_limit(g, 300);
  EXPECT_EQ(trovik_flash_guard_get_limit(g), 255);
  trovik_flash_guard_set_limit(g, -5);
  EXPECT_EQ(trovik_flash_guard_get_limit(g), 0);
  Frame f = flat(0x123456);
  EXPECT_EQ(apply(g, f), 0);
  TrovikFlashGuardStats s;
  trovik_flash_guard_get_stats(g, &s);
  EXPECT_EQ(s.frames_seen, 0u);  // off: not even counted
  trovik_flash_guard_set_limit(g, 12);

  // A 5 x 3 picture samples columns 0 and 4 of rows 0 and 2 only: bright
  // pixels elsewhere do not move the averages, so nothing is limited.
  Frame p(15, 0xFF000000u);
  EXPECT_EQ(trovik_flash_guard_apply(g, p.data(), 5, 3, 20), 0);
  Frame q(15, 0xFFFFFFFFu);
  for (int y : {0, 2})
    for (int x : {0, 4}) q[y * 5 + x] = 0xFF000000u;
  EXPECT_EQ(trovik_flash_guard_apply(g, q.data(), 5, 3, 20), 0);
  EXPECT_EQ(q[1], 0xFFFFFFFFu);
  // Width 1 and height 1 sample the single pixel.
  Frame one = {0xFF000000u};
  EXPECT_EQ(trovik_flash_guard_apply(g, one.data(), 1, 1, 4), 0);
  one = {0x00FFFFFFu};
  EXPECT_EQ(trovik_flash_guard_apply(g, one.data(), 1, 1, 4), 1);
  EXPECT_EQ(one[0], 0x000B0B0Bu);  // byte 3 comes from the input

  trovik_flash_guard_get_stats(nullptr, &s);
  EXPECT_EQ(s.frames_seen, 0u);
  trovik_flash_guard_get_stats(g, nullptr);
  EXPECT_EQ(trovik_flash_guard_get_limit(nullptr), 0);
  trovik_flash_guard_destroy(g);
}

}  // namespace
