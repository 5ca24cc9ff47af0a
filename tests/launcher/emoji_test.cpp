// Emoji sequences, the flag sheet and the colour font backend.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <string>
#include <vector>

#include "launcher/platform/trovik_emoji.h"
#include "launcher_test_util.h"

namespace {

std::string u8(std::initializer_list<uint32_t> cps) {
  std::string s;
  for (uint32_t cp : cps) {
    if (cp < 0x80) {
      s += (char)cp;
    } else if (cp < 0x800) {
      s += (char)(0xC0 | cp >> 6);
      s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += (char)(0xE0 | cp >> 12);
      s += (char)(0x80 | ((cp >> 6) & 0x3F));
      s += (char)(0x80 | (cp & 0x3F));
    } else {
      s += (char)(0xF0 | cp >> 18);
      s += (char)(0x80 | ((cp >> 12) & 0x3F));
      s += (char)(0x80 | ((cp >> 6) & 0x3F));
      s += (char)(0x80 | (cp & 0x3F));
    }
  }
  return s;
}

TEST(EmojiScan, Sequences) {
  const std::string man = u8({0x1F468}), woman = u8({0x1F469}), girl = u8({0x1F467}), zwj = u8({0x200D});
  const std::string family = man + zwj + woman + zwj + girl + zwj + u8({0x1F466});
  const std::string tag_flag = u8({0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F});
  struct Case {
    const char* name;
    std::string text;
    size_t start;
    int found;
    size_t offset, length;
  } cases[] = {
      {"keycap with selector", "a" + u8({'#', 0xFE0F, 0x20E3}), 0, 1, 1, 7},
      {"keycap without selector", u8({'#', 0x20E3}), 0, 1, 0, 4},
      {"keycap base alone", "#", 0, 0, 0, 0},
      {"digit then text", "12 ab", 0, 0, 0, 0},
      {"heart without selector", u8({0x2764}), 0, 0, 0, 0},
      {"heart with selector", u8({0x2764, 0xFE0F}), 0, 1, 0, 6},
      {"family joined", "x" + family + "y", 0, 1, 1, family.size()},
      {"trailing joiner left out", family + zwj, 0, 1, 0, family.size()},
      {"hand and skin tone", u8({0x1F44B, 0x1F3FD}), 0, 1, 0, 8},
      {"two skin tones", u8({0x1F3FB, 0x1F3FC}), 0, 1, 0, 4},
      {"tag flag", tag_flag, 0, 1, 0, tag_flag.size()},
      {"unclosed tags", u8({0x1F3F4, 0xE0067, 0xE0062}), 0, 1, 0, 4},
      {"flag pair", u8({0x1F1E9, 0x1F1EA, 0x1F1EB}), 0, 1, 0, 8},
      {"single after the pair", u8({0x1F1E9, 0x1F1EA, 0x1F1EB}), 8, 1, 8, 4},
      {"malformed byte skipped", "\xFF\x80" + u8({0x1F600}), 0, 1, 2, 4},
      {"cut lead byte", "\xF0\x9F" + u8({0x2B50}), 0, 1, 2, 3},
      {"text default with tone", u8({0x261D, 0xFE0F, 0x1F3FB}), 0, 1, 0, 10},
      {"presentation then selector", u8({0x1F600, 0xFE0F}), 0, 1, 0, 7},
      {"plain text", "hello", 0, 0, 0, 0},
      {"start past the emoji", u8({0x1F600}) + "ab", 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    size_t off = 99, len = 99;
    int r = trovik_emoji_scan(c.text.data(), c.text.size(), c.start, &off, &len);
    EXPECT_EQ(r, c.found) << c.name;
    if (r && c.found) {
      EXPECT_EQ(off, c.offset) << c.name;
      EXPECT_EQ(len, c.length) << c.name;
    }
  }
  size_t off, len;
  EXPECT_EQ(trovik_emoji_scan(nullptr, 4, 0, &off, &len), 0);
  EXPECT_EQ(trovik_emoji_scan("a", 1, 0, nullptr, &len), 0);
}

// ---- flag sheet ----

struct Sheet {
  int w, h;
  std::vector<uint8_t> px;
  Sheet(int width, int height) : w(width), h(height), px((size_t)width * height * 4, 0) {}
  uint8_t* at(int x, int y) { return &px[((size_t)y * w + x) * 4]; }
  void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = at(x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
  }
  std::string save(const LauncherTempDir& dir, const char* name) {
    std::string path = dir / name;
    stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4);
    return path;
  }
};

TEST(EmojiFlags, LoadPresenceAndLetters) {
  LauncherTempDir dir;
  Sheet s(520, 520);  // cells of 20 x 20
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) s.set(4 * 20 + x, 3 * 20 + y, 255, 0, 0, 255);  // "DE"
  s.set(25 * 20 + 7, 25 * 20 + 9, 0, 0, 0, 1);                                     // "ZZ": one faint pixel
  for (int x = 0; x < 20; ++x) s.set(x, 0, 255, 255, 255, 0);                      // "AA": colour, no alpha
  EXPECT_EQ(trovik_emoji_flags_load(s.save(dir, "flags.png").c_str()), 1);
  EXPECT_EQ(trovik_emoji_flags_available(), 1);
  EXPECT_EQ(trovik_emoji_flags_has('D', 'E'), 1);
  EXPECT_EQ(trovik_emoji_flags_has('d', 'e'), 1);
  EXPECT_EQ(trovik_emoji_flags_has('Z', 'Z'), 1);
  EXPECT_EQ(trovik_emoji_flags_has('A', 'A'), 0);
  EXPECT_EQ(trovik_emoji_flags_has('E', 'D'), 0);
  EXPECT_EQ(trovik_emoji_flags_has('1', 'E'), 0);

  // A picture that is not a 26 x 26 grid is refused and the sheet stays.
  Sheet bad(520, 500);
  EXPECT_EQ(trovik_emoji_flags_load(bad.save(dir, "bad.png").c_str()), 0);
  EXPECT_EQ(trovik_emoji_flags_load((dir / "missing.png").c_str()), 0);
  EXPECT_EQ(trovik_emoji_flags_load(""), 0);
  EXPECT_EQ(trovik_emoji_flags_has('D', 'E'), 1);

  char a = 0, b = 0;
  const std::string de = u8({0x1F1E9, 0x1F1EA});
  EXPECT_EQ(trovik_emoji_flags_code(de.data(), de.size(), &a, &b), 1);
  EXPECT_EQ(a, 'D');
  EXPECT_EQ(b, 'E');
  EXPECT_EQ(trovik_emoji_flags_code(de.data(), de.size(), nullptr, nullptr), 1);
  const std::string with_vs = de + u8({0xFE0F});
  EXPECT_EQ(with_vs.size(), 11u);
  EXPECT_EQ(trovik_emoji_flags_code(with_vs.data(), with_vs.size(), &a, &b), 0);
  const std::string not_ri = u8({0x1F1E9, 0x1F600});
  EXPECT_EQ(trovik_emoji_flags_code(not_ri.data(), not_ri.size(), &a, &b), 0);

  // The emoji renderer draws a known flag from the sheet.
  TrovikEmojiImage img{};
  ASSERT_EQ(trovik_emoji_render(de.data(), de.size(), 10, &img), 1);
  EXPECT_EQ(img.width, 10);
  EXPECT_EQ(img.height, 10);
  EXPECT_EQ(img.pixels[0], 255);
  EXPECT_EQ(img.pixels[3], 255);
  trovik_emoji_free(&img);
  EXPECT_EQ(img.pixels, nullptr);
  EXPECT_EQ(img.width, 0);
  trovik_emoji_free(nullptr);
}

TEST(EmojiFlags, BoxScaling) {
  LauncherTempDir dir;
  Sheet s(60 * 26, 40 * 26);  // cells of 60 x 40
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) s.set(x, y, (uint8_t)(x * 4), (uint8_t)(y * 6), 100, 255);
  s.set(1, 0, 0, 0, 0, 0);  // one transparent pixel in the first 2 x 2 box
  ASSERT_EQ(trovik_emoji_flags_load(s.save(dir, "flags.png").c_str()), 1);

  TrovikEmojiImage img{};
  ASSERT_EQ(trovik_emoji_flags_render('a', 'a', 20, &img), 1);
  EXPECT_EQ(img.width, 30);
  EXPECT_EQ(img.height, 20);
  // First box: pixels (0,0), (0,1), (1,1) weigh 1, (1,0) weighs 0.
  const uint8_t* p = img.pixels;
  EXPECT_EQ(p[0], (uint8_t)((0 + 0 + 4) / 3.0f + 0.5f));
  EXPECT_EQ(p[1], (uint8_t)((0 + 6 + 6) / 3.0f + 0.5f));
  EXPECT_EQ(p[2], 100);
  EXPECT_EQ(p[3], (uint8_t)(0.75f * 255.0f + 0.5f));
  // A later box of four opaque pixels averages them.
  const uint8_t* q = img.pixels + ((size_t)5 * 30 + 7) * 4;
  EXPECT_EQ(q[0], (uint8_t)((14 * 4 + 15 * 4) / 2.0f + 0.5f));
  EXPECT_EQ(q[1], (uint8_t)((10 * 6 + 11 * 6) / 2.0f + 0.5f));
  EXPECT_EQ(q[3], 255);
  trovik_emoji_free(&img);

  ASSERT_EQ(trovik_emoji_flags_render('A', 'A', 80, &img), 1);
  EXPECT_EQ(img.width, 120);
  EXPECT_EQ(img.height, 80);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint8_t* d = img.pixels + ((size_t)y * 120 + x) * 4;
      const uint8_t* src = s.at(x / 2, y / 2);
      ASSERT_EQ(std::vector<uint8_t>(d, d + 4), std::vector<uint8_t>(src, src + 4)) << x << "," << y;
    }
  trovik_emoji_free(&img);
  EXPECT_EQ(trovik_emoji_flags_render('B', 'B', 20, &img), 0);  // empty cell
  EXPECT_EQ(img.pixels, nullptr);
  EXPECT_EQ(trovik_emoji_flags_render('A', 'A', 0, &img), 0);
  EXPECT_EQ(trovik_emoji_flags_render('A', 'A', 20, nullptr), 0);
}

// ---- the colour font backend ----

TEST(EmojiRender, RefusalsAndBackend) {
  TrovikEmojiImage img{1, 1, nullptr};
  EXPECT_EQ(trovik_emoji_render(nullptr, 4, 16, &img), 0);
  EXPECT_EQ(img.width, 0);
  const std::string grin = u8({0x1F600});
  EXPECT_EQ(trovik_emoji_render(grin.data(), 0, 16, &img), 0);
  EXPECT_EQ(trovik_emoji_render(grin.data(), grin.size(), 0, &img), 0);
  EXPECT_EQ(trovik_emoji_render(grin.data(), grin.size(), 16, nullptr), 0);

  const std::string name = trovik_emoji_backend_name();
  EXPECT_TRUE(name == "freetype" || name == "none") << name;
  if (!trovik_emoji_backend_available()) {
    EXPECT_EQ(trovik_emoji_render(grin.data(), grin.size(), 32, &img), 0);
    GTEST_SKIP() << "no colour emoji font on this machine";
  }
  ASSERT_EQ(trovik_emoji_render(grin.data(), grin.size(), 32, &img), 1);
  EXPECT_EQ(img.height, 32);
  EXPECT_GE(img.width, 24);
  EXPECT_LE(img.width, 48);
  int opaque = 0, coloured = 0;
  for (int i = 0; i < img.width * img.height; ++i) {
    const uint8_t* p = img.pixels + i * 4;
    opaque += p[3] == 255;
    coloured += p[3] == 255 && p[0] > 150 && p[2] < 100;  // the yellow face
  }
  EXPECT_GT(opaque, 200);
  EXPECT_GT(coloured, 100);
  trovik_emoji_free(&img);

  // A joined family is one glyph, not four side by side.
  const std::string family = u8({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467});
  ASSERT_EQ(trovik_emoji_render(family.data(), family.size(), 32, &img), 1);
  EXPECT_LE(img.width, 48);
  trovik_emoji_free(&img);

  // Wider than 1024 pixels: refused.
  std::string many;
  for (int i = 0; i < 40; ++i) many += grin;
  EXPECT_EQ(trovik_emoji_render(many.data(), many.size(), 64, &img), 0);
  EXPECT_EQ(img.pixels, nullptr);
}

}  // namespace
