// The in-game menu's software drawing, probed at known pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/menu/trovik_runtime_ui.h"

namespace {

constexpr uint32_t kBackground = 0xFF808080u;
constexpr uint32_t kAccent = 0xFF9A5CFFu, kHighlight = 0xFF242F46u, kRule = 0xFF2B3550u;

int32_t s_value = 1;
int get_value(void*, const TrovikRuntimeUiItem*, int32_t* v) {
  *v = s_value;
  return 1;
}

struct Menu {
  std::vector<TrovikRuntimeUiItem> items;
  TrovikRuntimeUi* ui = nullptr;
  const char* choices[3] = {"Windowed", "Borderless", "Exclusive"};
  explicit Menu(const char* title = "Kavoset") {
    items.resize(3);
    items[0] = {"d.full", "Display", "Fullscreen", "Choose output.", TROVIK_UI_CHOICE, 0, 2, 1, choices, 3, nullptr,
                nullptr};
    items[1] = {"d.adv", "Display/Advanced", "Deep", nullptr, TROVIK_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr, nullptr};
    items[2] = {"s.quit", "System", "Quit", nullptr, TROVIK_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr, nullptr};
    TrovikRuntimeUiDesc d{};
    d.title = title;
    d.subtitle = "SNES";
    d.items = items.data();
    d.item_count = items.size();
    d.get_value = get_value;
    d.system_name = "snes";
    ui = trovik_runtime_ui_create(&d);
  }
  ~Menu() { trovik_runtime_ui_destroy(ui); }
};

struct Frame {
  int w, h, stride_words;
  std::vector<uint32_t> px;
  Frame(int width, int height, int pad = 0)
      : w(width), h(height), stride_words(width + pad), px((size_t)(width + pad) * height, kBackground) {}
  uint32_t at(int x, int y) const { return px[(size_t)y * stride_words + x]; }
  void render(TrovikRuntimeUi* ui) { trovik_runtime_ui_render_argb8888(ui, px.data(), w, h, stride_words * 4); }
  uint64_t hash() const {
    uint64_t hv = 1469598103934665603ull;
    for (uint32_t p : px) hv = (hv ^ p) * 1099511628211ull;
    return hv;
  }
  bool row_has(int y, int x0, int x1, uint32_t colour) const {
    for (int x = x0; x < x1; ++x)
      if (at(x, y) == colour) return true;
    return false;
  }
};

uint32_t dimmed(uint32_t bg, int alpha) {
  uint32_t c = ((255 - alpha) * (bg & 0xFF)) / 255;
  return 0xFF000000u | c << 16 | c << 8 | c;
}

TEST(RuntimeUiRender, PanelGeometryPerSize) {
  struct Case {
    int w, h, k, pw;
  } cases[] = {{256, 223, 1, 244}, {512, 448, 2, 488}, {200, 224, 1, 188}};
  for (const Case& c : cases) {
    Menu m;
    trovik_runtime_ui_open(m.ui);
    Frame f(c.w, c.h);
    f.render(m.ui);
    int x0 = (c.w - c.pw) / 2;
    EXPECT_EQ(f.at(x0 - 1, 6 * c.k + 20), dimmed(kBackground, 130)) << c.w;  // backdrop only
    EXPECT_EQ(f.at(x0, 6 * c.k + 20), kAccent) << c.w;                         // outline
    EXPECT_EQ(f.at(x0 + c.pw - 1, 6 * c.k + 20), kAccent) << c.w;
    EXPECT_EQ(f.at(x0 + c.pw, 6 * c.k + 20), dimmed(kBackground, 130)) << c.w;
    EXPECT_EQ(f.at(x0 + 10 * c.k, 6 * c.k), kAccent) << c.w;
    EXPECT_EQ(f.at(x0 + 10 * c.k, c.h - 6 * c.k - 1), kAccent) << c.w;
    EXPECT_EQ(f.at(x0 + 10 * c.k, 30 * c.k), kRule) << c.w;  // header rule
    // The first section row is selected: its highlight bar from 3k above the text.
    EXPECT_EQ(f.at(x0 + 4 * c.k, 35 * c.k), kHighlight) << c.w;
    EXPECT_EQ(f.at(x0 + 4 * c.k, 35 * c.k - 1), f.at(x0 + 2 * c.k, 35 * c.k - 1)) << c.w;
  }
}

TEST(RuntimeUiRender, BackdropAlphaAndStride) {
  Menu m;
  trovik_runtime_ui_open(m.ui);
  Frame f(256, 224, 3);
  f.render(m.ui);
  EXPECT_EQ(f.at(0, 0), dimmed(kBackground, 130));
  EXPECT_EQ(f.px[256], kBackground);  // the padding after a row stays as it was
  trovik_runtime_ui_set_backdrop(m.ui, 1.0f, 1.0f);
  Frame g(256, 224);
  g.render(m.ui);
  EXPECT_EQ(g.at(0, 0), dimmed(kBackground, 220));
  // Refused frames are left alone.
  Frame bad(4, 4);
  trovik_runtime_ui_render_argb8888(m.ui, bad.px.data(), 4, 4, 12);
  trovik_runtime_ui_render_argb8888(nullptr, bad.px.data(), 4, 4, 16);
  EXPECT_EQ(bad.at(0, 0), kBackground);
}

TEST(RuntimeUiRender, StatusDrawnWhileFramesRun) {
  Menu m;
  trovik_runtime_ui_open(m.ui);
  trovik_runtime_ui_set_status(m.ui, "STATE SAVED");
  m.ui->status_frames = 1;
  const int status_y = 224 - 18;
  Frame f(256, 224);
  f.render(m.ui);
  EXPECT_EQ(m.ui->status_frames, 0);
  bool drawn = false;
  for (int y = status_y; y < status_y + 7; ++y) drawn |= f.row_has(y, 0, 256, kAccent);
  EXPECT_TRUE(drawn);
  Frame g(256, 224);
  g.render(m.ui);
  drawn = false;
  for (int y = status_y; y < status_y + 7; ++y) drawn |= g.row_has(y, 8, 240, kAccent);
  EXPECT_FALSE(drawn);
}

TEST(RuntimeUiRender, GlyphRules) {
  auto title_hash = [](const char* title) {
    Menu m(title);
    trovik_runtime_ui_open(m.ui);
    Frame f(256, 224);
    f.render(m.ui);
    return f.hash();
  };
  EXPECT_EQ(title_hash("kavoset"), title_hash("KAVOSET"));
  EXPECT_EQ(title_hash(";"), title_hash("\x01"));
  EXPECT_EQ(title_hash(";"), title_hash("`"));
  EXPECT_EQ(title_hash(";"), title_hash("~"));
  EXPECT_NE(title_hash("?"), title_hash(";"));
  EXPECT_EQ(title_hash("A\xC3\xA9"), title_hash("A"));  // bytes above 127 take no room
  EXPECT_EQ(kMenuFont5x7[0], 0u);                       // space
  EXPECT_EQ(kMenuFont5x7[';' - 32], kMenuFont5x7['$' - 32]);
  EXPECT_NE(kMenuFont5x7['?' - 32], kMenuFont5x7[';' - 32]);
}

TEST(RuntimeUiRender, PageWithValuesHintAndWholeFrame) {
  Menu m;
  trovik_runtime_ui_open(m.ui);
  trovik_runtime_ui_enter_section(m.ui, 0);
  Frame f(256, 224);
  f.render(m.ui);
  // Selected item: its value "Borderless" right-aligned at R in the accent colour.
  const int R = 6 + 244 - 8;
  bool value_lit = false;
  for (int y = 38; y < 45; ++y) value_lit |= f.row_has(y, R - 60, R, kAccent);
  EXPECT_TRUE(value_lit);
  EXPECT_EQ(f.hash(), 5315550943435063515ull) << "whole-frame hash";
  trovik_runtime_ui_enter_folder(m.ui, 1);
  Frame g(256, 224);
  g.render(m.ui);
  EXPECT_NE(g.hash(), f.hash());
}

TEST(RuntimeUiRender, ToastLines) {
  struct Case {
    const char* title;
    const char* message;
    int lines;
  } cases[] = {
      {"TITLE", "1\n2\n3\n4\n5\n6\n7", 8},
      {"TITLE", "1\n2\n\n4", 3},
      {"", "1\n2\n3\n4\n5\n6\n7\n8\n9", 8},
      {"ONLY", "", 1},
  };
  for (const Case& c : cases) {
    Menu m;
    trovik_runtime_ui_set_toast(m.ui, c.title, c.message);
    Frame f(256, 224);
    f.render(m.ui);  // closed: only the toast, scale 1
    const uint32_t border = 0xFF9A5CFFu;
    const int bottom = 4 + 9 * c.lines + 6 - 1;
    EXPECT_TRUE(f.row_has(bottom, 0, 256, border)) << c.message;
    EXPECT_FALSE(f.row_has(bottom + 1, 0, 256, border)) << c.message;
    EXPECT_EQ(f.at(0, 100), kBackground);  // no backdrop while closed
  }
}

}  // namespace
