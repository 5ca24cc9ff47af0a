// stb_image decodes a PNG that stb_image_write produced.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <vector>

static void append(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(ctx);
  auto* p = static_cast<unsigned char*>(data);
  out->insert(out->end(), p, p + size);
}

TEST(StbSmoke, PngRoundTrip) {
  const int w = 7, h = 5;
  std::vector<unsigned char> rgba(w * h * 4);
  for (int i = 0; i < w * h; ++i) {
    rgba[i * 4 + 0] = (unsigned char)(i * 9);
    rgba[i * 4 + 1] = (unsigned char)(255 - i);
    rgba[i * 4 + 2] = (unsigned char)(i * 3);
    rgba[i * 4 + 3] = 255;
  }
  std::vector<unsigned char> png;
  ASSERT_NE(stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4), 0);
  int x = 0, y = 0, comp = 0;
  ASSERT_EQ(stbi_info_from_memory(png.data(), (int)png.size(), &x, &y, &comp), 1);
  EXPECT_EQ(x, w);
  EXPECT_EQ(y, h);
  unsigned char* back = stbi_load_from_memory(png.data(), (int)png.size(), &x, &y, &comp, 4);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(0, memcmp(back, rgba.data(), rgba.size()));
  stbi_image_free(back);
}
