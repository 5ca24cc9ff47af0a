// The line renderer's caches (sprite row sets, CGRAM output colours) against
// the literal loops: random scenes with CGRAM, OAM, brightness, OBSEL,
// interlace and sprite-rotation writes between lines must give the same
// picture, the same sprite flags per line and the same PPU record.
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "snes/video/ppu.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

struct LineFastGuard {
  bool was = ppu_line_fast_enabled();
  ~LineFastGuard() { ppu_set_line_fast(was); }
};

struct Outcome {
  std::vector<uint32_t> picture;     // every frame, one after the other
  std::vector<uint8_t> line_flags;   // time over, range over, sprites, per line
  std::vector<uint8_t> record;       // the PPU record without its caches
};

// Zeroes the bytes [first member, end of last member) of the record copy.
template <typename T>
void blank(std::vector<uint8_t>& rec, size_t from, size_t to_member, const T& last) {
  std::memset(rec.data() + from, 0, to_member + sizeof last - from);
}

Outcome run(bool fast, uint32_t flags, uint32_t seed, int mid_frame_every) {
  ppu_set_line_fast(fast);
  Scene s;
  std::mt19937 rng(seed);
  for (auto& v : s.ppu->vram) v = (uint16_t)rng();
  for (auto& c : s.ppu->cgram) c = (uint16_t)(rng() & 0x7FFF);
  // Sprites bunched on a few rows so that the 32-sprite and 34-tile limits
  // are reached, the rest spread out (some wrapping over line 255).
  for (int i = 0; i < 256; i += 2) {
    const int y = (i & 6) == 0 ? (int)(rng() % 4) * 40 : (int)(rng() & 0xFF);
    s.ppu->oam[i] = (uint16_t)((rng() & 0xFF) | y << 8);
    s.ppu->oam[i + 1] = (uint16_t)rng();
  }
  for (auto& h : s.ppu->high_oam) h = (uint8_t)rng();
  // Registers $2101-$2133 at random, mode and screens chosen to show things.
  for (uint8_t reg = 0x01; reg <= 0x33; reg++) {
    if (reg == 0x04 || reg == 0x18 || reg == 0x19 || reg == 0x22) continue;  // data ports
    s.w(reg, (uint8_t)rng());
  }
  s.w(0x05, (uint8_t)((rng() & 0xF0) | (rng() % 8)));
  s.w(0x2C, 0x1F);
  s.w(0x00, (uint8_t)(rng() % 16));

  Outcome out;
  for (int frame = 0; frame < 3; frame++) {
    s.bind(flags);
    std::fill(s.surface.begin(), s.surface.end(), 0xDEADBEEF);
    for (int l = 1; l <= 224; l++) {
      if (mid_frame_every && l % mid_frame_every == 0) {
        switch (rng() % 7) {
          case 0:  // a few CGRAM words
            s.w(0x21, (uint8_t)rng());
            for (int k = 0; k < 6; k++) s.w(0x22, (uint8_t)rng());
            break;
          case 1:  // OAM words through the port, then the rotation base
            s.w16(0x02, (uint16_t)(rng() & 0x1FF));
            for (int k = 0; k < 8; k++) s.w(0x04, (uint8_t)rng());
            s.w16(0x02, (uint16_t)((rng() & 0xFF) | 0x8000));
            break;
          case 2: s.w(0x00, (uint8_t)(rng() % 16)); break;       // brightness
          case 3: s.w(0x01, (uint8_t)rng()); break;              // OBSEL
          case 4: s.w(0x33, (uint8_t)(rng() & 0x0B)); break;     // interlace, OBJ interlace
          case 5: s.w(0x30, (uint8_t)rng()); s.w(0x31, (uint8_t)rng()); break;  // colour math
          default: s.w(0x00, 0x80); break;                        // forced blank
        }
        if (s.ppu->regs.inidisp & 0x80 && rng() % 2) s.w(0x00, 0x0F);
      }
      ppu_runLine(s.ppu, l);
      out.line_flags.push_back((uint8_t)(s.ppu->time_over | s.ppu->range_over << 1 | s.ppu->line_has_sprites << 2));
    }
    out.picture.insert(out.picture.end(), s.surface.begin(), s.surface.end());
  }
  s.ppu->render_buffer = nullptr;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(s.ppu);
  out.record.assign(b, b + sizeof(Ppu));
  blank(out.record, offsetof(Ppu, obj_rows_valid), offsetof(Ppu, obj_rows), s.ppu->obj_rows);
  blank(out.record, offsetof(Ppu, out_color_valid), offsetof(Ppu, win_cache), s.ppu->win_cache);
  return out;
}

TEST(PpuLineFast, RandomScenesMatchTheLiteralLoops) {
  LineFastGuard guard;
  int sprite_limits = 0, lines_with_sprites = 0;
  for (uint32_t flags : {kPpuRenderFast, 0u, kPpuRenderFast | kPpuRenderNoLimits})
    for (uint32_t seed = 1; seed <= 12; seed++)
      for (int every : {0, 1, 7}) {
        const Outcome lit = run(false, flags, seed * 977 + (uint32_t)every, every);
        const Outcome fast = run(true, flags, seed * 977 + (uint32_t)every, every);
        SCOPED_TRACE(testing::Message() << "flags " << flags << " seed " << seed << " every " << every);
        ASSERT_EQ(lit.picture.size(), fast.picture.size());
        for (size_t f = 0; f < lit.picture.size(); f += 256 * 224) {
          std::vector<uint32_t> a(lit.picture.begin() + (long)f, lit.picture.begin() + (long)f + 256 * 224);
          std::vector<uint32_t> b(fast.picture.begin() + (long)f, fast.picture.begin() + (long)f + 256 * 224);
          ASSERT_TRUE(SameFrame(a, b)) << "frame " << f / (256 * 224);
        }
        ASSERT_EQ(lit.line_flags, fast.line_flags);
        ASSERT_TRUE(lit.record == fast.record);
        for (uint8_t v : lit.line_flags) {
          sprite_limits += (v & 3) != 0;
          lines_with_sprites += (v & 4) != 0;
        }
      }
  // The scenes reach the limits and show sprites, or they prove little.
  EXPECT_GT(sprite_limits, 100);
  EXPECT_GT(lines_with_sprites, 1000);
}

// CGRAM changed behind the ports' back (as a state load does) is seen on the
// next line all the same.
TEST(PpuLineFast, CgramChangedDirectlyIsSeenOnTheNextLine) {
  LineFastGuard guard;
  ppu_set_line_fast(true);
  Scene s;
  s.hide_all_sprites();
  s.w(0x2C, 0x00);  // nothing on the main screen: the backdrop everywhere
  s.ppu->cgram[0] = bgr(31, 0, 0);
  s.bind(kPpuRenderFast);
  ppu_runLine(s.ppu, 1);
  ppu_runLine(s.ppu, 2);
  s.ppu->cgram[0] = bgr(0, 0, 31);
  ppu_runLine(s.ppu, 3);
  s.ppu->brightness_lut[31] = 0x40;  // the table itself, as a load would leave it
  ppu_runLine(s.ppu, 4);
  EXPECT_EQ(Scene::px(s.surface, 2, 10), rgb_out(31, 0, 0));
  EXPECT_EQ(Scene::px(s.surface, 3, 10), rgb_out(0, 0, 31));
  EXPECT_EQ(Scene::px(s.surface, 4, 10), 0x40u);
}

}  // namespace
