#include "mods/variant_selector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mods/content_variants.h"
#include "mods/variant_internal.h"

namespace {

constexpr uint32_t kB = 0x001, kSelect = 0x004, kStart = 0x008, kUp = 0x010, kDown = 0x020, kLeft = 0x040,
                   kRight = 0x080, kA = 0x100, kL = 0x400, kR = 0x800;

// Group "sel" in selector order: b (1), c (1), a (2, active), d (3, not available).
class VariantSelector : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!snes_variant_find("sel_a")) {
      snes_variant_register_builtin("sel_a", "Alpha", "main", "sel", 2, 1, 0x100, 0x55);
      snes_variant_register_builtin("sel_b", "Bravo", "main", "sel", 1, 1, 0x100, 0x55);
      snes_variant_register_builtin("sel_c", "Charlie", "main", "sel", 1, 1, 0x100, 0x55);
    }
    snes_variant_clear_declared();
    VariantSlot d{};
    std::strcpy(d.id, "sel_d");
    std::strcpy(d.selector_group, "sel");
    d.selector_order = 3;
    ASSERT_NE(snes_variant_register_declared(&d), nullptr);
    variant_set_active(snes_variant_find("sel_a"));
    variant_set_active_profile(2);
    snes_variant_selector_sync();
    wram.assign(0x20000, 0);
    wram[0x100] = 0x55;
    frame(0);
  }
  void TearDown() override {
    snes_variant_clear_declared();
    snes_variant_selector_sync();
  }
  uint32_t frame(uint32_t pad) { return snes_variant_selector_filter_input(pad, wram.data()); }
  std::vector<uint8_t> wram;
};

TEST_F(VariantSelector, BannerDownPassesThePadButGuardedButtons) {
  EXPECT_EQ(snes_variant_selector_visible(), 1);
  EXPECT_EQ(snes_variant_selector_highlight_index(), 2);
  EXPECT_EQ(frame(kLeft), 0u);  // moved to Charlie; Left and the swallow set are hidden
  EXPECT_EQ(snes_variant_selector_highlight_index(), 1);
  EXPECT_EQ(frame(kLeft), 0u);  // held: no second move
  EXPECT_EQ(snes_variant_selector_highlight_index(), 1);
  wram[0x100] = 0;  // the game leaves the title screen
  EXPECT_EQ(frame(kLeft | kA | 0x1000), kA | 0x1000u);  // Left stays hidden until released
  EXPECT_EQ(snes_variant_selector_visible(), 0);
  EXPECT_EQ(snes_variant_selector_highlight_index(), 2);
  EXPECT_EQ(frame(0), 0u);
  EXPECT_EQ(frame(kLeft), kLeft);
}

TEST_F(VariantSelector, ActiveVariantLetsButtonsThroughOthersSwallowThem) {
  EXPECT_EQ(frame(kA), kA);
  EXPECT_EQ(frame(kStart), kStart);
  EXPECT_EQ(frame(kRight), 0u);  // to d
  EXPECT_EQ(snes_variant_selector_highlight_index(), 3);
  EXPECT_EQ(frame(0), 0u);
  EXPECT_EQ(frame(kA | kSelect | kL | kR), kSelect | kL | kR);
  VariantSlot* v = nullptr;
  EXPECT_EQ(snes_variant_selector_take_switch(&v, nullptr), 0);  // d is not available
  EXPECT_EQ(frame(kRight), 0u);  // wraps to the first member
  EXPECT_EQ(snes_variant_selector_highlight_index(), 0);
  EXPECT_EQ(frame(0), 0u);
  EXPECT_EQ(frame(kLeft), 0u);  // and back to the last
  EXPECT_EQ(snes_variant_selector_highlight_index(), 3);
}

TEST_F(VariantSelector, ProfilesWrapAndASwitchIsTaken) {
  frame(kLeft);  // to c: profile resets to 1
  frame(0);
  EXPECT_EQ(snes_variant_selector_highlight_profile(), 1);
  frame(kUp);
  frame(0);
  EXPECT_EQ(snes_variant_selector_highlight_profile(), 3);  // up from 1
  frame(kDown);
  frame(0);
  EXPECT_EQ(snes_variant_selector_highlight_profile(), 1);  // down from 3
  frame(kDown);
  frame(0);
  EXPECT_EQ(snes_variant_selector_highlight_profile(), 2);
  EXPECT_EQ(frame(kA), 0u);
  VariantSlot* v = nullptr;
  int profile = 0;
  ASSERT_EQ(snes_variant_selector_take_switch(&v, &profile), 1);
  EXPECT_STREQ(v->id, "sel_c");
  EXPECT_EQ(profile, 2);
  EXPECT_EQ(snes_variant_selector_take_switch(&v, &profile), 0);
  frame(0);
  EXPECT_EQ(frame(kB), 0u);  // back to the active one: B was used by the selector
  EXPECT_EQ(snes_variant_selector_highlight_index(), 2);
  EXPECT_EQ(snes_variant_selector_highlight_profile(), 2);  // the active profile again
  frame(0);
  frame(kRight);  // moving back onto the active variant restores its profile
  frame(0);
  frame(kLeft);
  EXPECT_EQ(snes_variant_selector_highlight_profile(), 2);
}

TEST_F(VariantSelector, DrawsThePanelAtScaleTwoOnWidePictures) {
  std::vector<uint32_t> px(512 * 80, 0);
  snes_variant_selector_draw(px.data(), 512 * 4, 512, 80);
  EXPECT_EQ(px[7 * 512], 0u);
  EXPECT_NE(px[8 * 512], 0u);
  EXPECT_NE(px[59 * 512], 0u);
  EXPECT_EQ(px[60 * 512], 0u);
  // Nothing while the banner is down.
  wram[0x100] = 0;
  frame(0);
  std::vector<uint32_t> none(256 * 64, 0);
  snes_variant_selector_draw(none.data(), 256 * 4, 256, 64);
  for (uint32_t p : none) ASSERT_EQ(p, 0u);
}

}  // namespace
