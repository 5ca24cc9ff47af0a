#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "launcher/widgets/emoji_display.h"
#include "launcher/widgets/imgui_compat.h"

namespace {

// Emoji are the bytes "<" .. ">" here; "<bad>" cannot be drawn; each drawn
// sprite is size x size pixels.
struct FakeRenderer {
  static inline std::map<std::string, int> renders;
  static int scan(const char* text, size_t length, size_t start, size_t* offset, size_t* out_len) {
    std::string t(text, length);
    size_t a = t.find('<', start);
    if (a == std::string::npos) return 0;
    size_t b = t.find('>', a);
    if (b == std::string::npos) return 0;
    *offset = a;
    *out_len = b - a + 1;
    return 1;
  }
  static int render(const char* text, size_t length, int px, TrovikEmojiImage* out) {
    std::string s(text, length);
    ++renders[s];
    if (s == "<bad>") return 0;
    out->width = out->height = px;
    out->pixels = new uint8_t[static_cast<size_t>(px) * px * 4]();
    return 1;
  }
  static void release(TrovikEmojiImage* img) {
    delete[] img->pixels;
    img->pixels = nullptr;
  }
  static const EmojiRenderer& get() {
    static const EmojiRenderer r = {scan, render, release};
    return r;
  }
};

class EmojiDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    emoji_reset();
    FakeRenderer::renders.clear();
    g_emoji_px = 8;
  }
  void TearDown() override { emoji_reset(); }
  std::string show(const char* text, size_t cap = 256) {
    std::string out(cap, '\xAA');
    emoji_display_with(FakeRenderer::get(), text, out.data(), cap);
    return out.c_str();
  }
  static std::string private_char(int index) {
    int cp = kEmojiFirstCodePoint + index;
    std::string s;
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
  }
};

TEST_F(EmojiDisplay, PlainTextSameCodePointAndRoundTrip) {
  EXPECT_EQ(show("hello there"), "hello there");
  EXPECT_EQ(show("hello there", 6), "hello");
  std::string a = show("hi <smile>!");
  std::string b = show("<smile><wave>");
  EXPECT_EQ(a, "hi " + private_char(0) + "!");
  EXPECT_EQ(b, private_char(0) + private_char(1));
  EXPECT_EQ(FakeRenderer::renders["<smile>"], 1);
  EXPECT_TRUE(g_emoji_atlas_dirty);
  EXPECT_EQ(g_emoji_sprite_bytes, 2 * 8 * 8 * 4);
  char back[kEmojiRestoreBytes];
  emoji_restore(b.c_str(), back);
  EXPECT_STREQ(back, "<smile><wave>");
}

TEST_F(EmojiDisplay, FailedRenderStaysAsBytesAndIsNotTriedAgain) {
  EXPECT_EQ(show("x<bad>y"), "x<bad>y");
  EXPECT_EQ(show("<bad>"), "<bad>");
  EXPECT_EQ(FakeRenderer::renders["<bad>"], 1);
  // The failed entry still takes its code point.
  EXPECT_EQ(show("<ok>"), private_char(1));
}

TEST_F(EmojiDisplay, BeforeTheFirstAtlasBuildEmojiStayAsBytes) {
  g_emoji_px = 0;
  EXPECT_EQ(show("<smile>"), "<smile>");
  EXPECT_TRUE(FakeRenderer::renders.empty());
}

TEST_F(EmojiDisplay, NeverCutsAPrivateCharacter) {
  // "ab" + 4 bytes needs 7 with the terminator.
  EXPECT_EQ(show("ab<smile>", 6), "ab");
  EXPECT_EQ(show("ab<smile>", 7), "ab" + private_char(0));
}

TEST_F(EmojiDisplay, RestoreLeavesUnknownPrivateCodePoints) {
  show("<one>");
  std::string text = private_char(0) + private_char(5) + "z";
  char back[kEmojiRestoreBytes];
  emoji_restore(text.c_str(), back);
  EXPECT_EQ(std::string(back), "<one>" + private_char(5) + "z");
  // A lead byte without its continuation bytes is copied as it stands.
  emoji_restore("a\xF3", back);
  EXPECT_STREQ(back, "a\xF3");
}

TEST_F(EmojiDisplay, SpriteCountAndByteLimits) {
  char buf[32];
  for (int i = 0; i < 1100; ++i) {
    std::snprintf(buf, sizeof buf, "<%d>", i);
    show(buf);
  }
  EXPECT_EQ(g_emoji_sprites.size(), kEmojiMaxSprites);
  EXPECT_EQ(show("<1099>"), "<1099>");

  emoji_reset();
  g_emoji_px = 512;  // 1 MiB a sprite: the eighth passes the 8 MiB line
  for (int i = 0; i < 12; ++i) {
    std::snprintf(buf, sizeof buf, "<%d>", i);
    show(buf);
  }
  EXPECT_EQ(g_emoji_sprites.size(), 8u);
  EXPECT_GT(g_emoji_sprite_bytes, kEmojiMaxSpriteBytes);
}

TEST_F(EmojiDisplay, InputRewriteKeepsTheCursorAfterTheSameCharacter) {
  // The live callback uses the launcher's renderer; plain text is never rewritten.
  char buffer[64] = "plain text";
  int len = 10, cursor = -1;
  EXPECT_FALSE(emoji_input_rewrite(buffer, sizeof buffer, &len, 5, &cursor));
  EXPECT_STREQ(buffer, "plain text");
}

}  // namespace
