// The scaling rule, renderer choice and the vsync rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/base/host_globals.h"
#include "host/config/qvr_config.h"
#include "host/video/renderer.h"
#include "tests/common/test_dir.h"

namespace {

struct ScaleCase {
  int fw, fh, W, H, aspect;
  bool integer, ignore;
  HostRect want;
};

TEST(ScalingRule, Table) {
  const ScaleCase cases[] = {
      {256, 224, 1280, 960, 0, true, false, {42, 32, 1195, 896}},
      {256, 224, 1280, 960, 0, false, false, {0, 0, 1280, 960}},
      {256, 224, 1000, 900, 1, true, false, {116, 114, 768, 672}},
      {256, 224, 1000, 900, 1, false, false, {0, 12, 1000, 875}},
      {256, 224, 1000, 900, 1, false, true, {0, 0, 1000, 900}},
      // A window smaller than the frame keeps its fractional zoom.
      {256, 224, 128, 112, 1, true, false, {0, 0, 128, 112}},
      {256, 224, 100, 100, 1, true, false, {0, 6, 100, 88}},
      // An aspect above 2 counts as 4:3.
      {256, 224, 1280, 960, 7, true, false, {42, 32, 1195, 896}},
      // Degenerate sizes give the whole output (at least 1 x 1).
      {0, 224, 640, 480, 0, true, false, {0, 0, 640, 480}},
      {256, 224, 0, 0, 0, true, false, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    HostRect r = renderer_scale_rect(c.fw, c.fh, c.W, c.H, ScaleSettings{c.aspect, c.ignore, c.integer});
    EXPECT_EQ(r.x, c.want.x) << c.W << "x" << c.H;
    EXPECT_EQ(r.y, c.want.y) << c.W << "x" << c.H;
    EXPECT_EQ(r.w, c.want.w) << c.W << "x" << c.H;
    EXPECT_EQ(r.h, c.want.h) << c.W << "x" << c.H;
  }
}

class RendererChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_config;
    static const char* kDrivers[] = {"direct3d11", "opengl", "", "opengles2", "software", "foo"};
    renderer_list_build(kDrivers, 6);
  }
  void TearDown() override {
    g_config = saved_;
    renderer_list_reset();
  }
  HostConfig saved_;
};

TEST_F(RendererChoiceTest, ListSkipsGlDriversAndLabelsKnownOnes) {
  ASSERT_EQ(g_renderer_count, 5);
  EXPECT_STREQ(g_renderer_id[0], "auto");
  EXPECT_STREQ(g_renderer_label[1], "OpenGL");
  EXPECT_STREQ(g_renderer_label[2], "Direct3D 11");
  EXPECT_STREQ(g_renderer_label[3], "Software");
  EXPECT_STREQ(g_renderer_label[4], "foo");
  EXPECT_EQ(g_renderer_label_ptr[4], g_renderer_label[4]);
}

// A named renderer wins over OutputMethod; "auto" (what the launcher writes)
// and no setting at all defer to it, and applying the entry they stand for
// keeps "auto", so that OutputMethod goes on deciding.
TEST_F(RendererChoiceTest, ChoiceFollowsRendererThenOutputMethod) {
  struct {
    const char* renderer;
    int output_method;
    int want;
    int method_after_apply;
    const char* renderer_after_apply;
  } cases[] = {
      {"", 1, 3, 1, "auto"},           {"", 0, 0, 0, "auto"},      {"", 2, 1, 2, "auto"},
      {"direct3d11", 2, 2, 0, "direct3d11"}, {"metal", 0, 0, 0, "auto"}, {"auto", 2, 1, 2, "auto"},
      {"auto", 1, 3, 1, "auto"},       {"auto", 0, 0, 0, "auto"},  {"opengl", 0, 1, 2, "opengl"},
  };
  for (const auto& c : cases) {
    std::snprintf(g_config.renderer, sizeof g_config.renderer, "%s", c.renderer);
    g_config.output_method = (uint8_t)c.output_method;
    int idx = RendererChoice();
    EXPECT_EQ(idx, c.want) << c.renderer << "/" << c.output_method;
    RendererApply(idx);
    EXPECT_EQ(g_config.output_method, c.method_after_apply) << c.renderer;
    EXPECT_STREQ(g_config.renderer, c.renderer_after_apply) << c.renderer << "/" << c.output_method;
  }
  // Another entry than "auto" stands for is the player's choice by name.
  std::snprintf(g_config.renderer, sizeof g_config.renderer, "auto");
  g_config.output_method = 2;
  RendererApply(3);
  EXPECT_STREQ(g_config.renderer, "software");
  EXPECT_EQ(g_config.output_method, 1);
  renderer_fall_back();
  EXPECT_STREQ(g_config.renderer, "auto");
  EXPECT_EQ(g_config.output_method, 0);
  RendererApply(99);  // out of range: Auto
  EXPECT_STREQ(g_config.renderer, "auto");
}

// A renderer that cannot start gives way for the run only: every later
// rewrite of config.ini (the in-game menu's, a volume change's) keeps the
// Renderer and OutputMethod the player set, until the player picks a
// renderer again.
TEST_F(RendererChoiceTest, ConfigKeepsThePlayersRendererOverAFallBack) {
  struct {
    const char* renderer;
    int output_method;
    const char* kept;     // the lines a rewrite keeps
    const char* written;  // the lines once the player chose the running one
  } cases[] = {
      {"direct3d11", 0, "Renderer = direct3d11\nOutputMethod = SDL\n", "Renderer = auto\nOutputMethod = SDL\n"},
      {"auto", 2, "Renderer = auto\nOutputMethod = OpenGL\n", "Renderer = auto\nOutputMethod = SDL\n"},
  };
  testdir::TempDir dir;
  const std::string path = dir.file("config.ini");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.renderer);
    // The file as the player wrote it, and the record as start-up read it.
    dir.write("config.ini", std::string("[Graphics]\nRenderer = ") + c.renderer + "\nOutputMethod = " +
                                (c.output_method == 2 ? "OpenGL" : "SDL") + "\n");
    ParseConfigFile(path.c_str());
    ConfigKeepPlayerRenderer();
    RendererApply(RendererChoice());
    renderer_fall_back();  // what start-up does when that renderer fails
    g_config.volume = 40;  // a change of the player's, and the rewrite it makes
    WriteConfigFile(path.c_str());
    std::string text = dir.read("config.ini").value_or("");
    EXPECT_NE(text.find(c.kept), std::string::npos) << text;
    EXPECT_NE(text.find("Volume = 40\n"), std::string::npos) << text;
    ConfigRendererChosen();
    WriteConfigFile(path.c_str());
    text = dir.read("config.ini").value_or("");
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
  }
}

TEST_F(RendererChoiceTest, VsyncRule) {
  g_game = nullptr;
  g_config.disable_frame_delay = false;
  g_config.vsync = 0;
  EXPECT_EQ(renderer_vsync_interval(), 0);
  g_config.vsync = 1;
  EXPECT_EQ(renderer_vsync_interval(), 1);
  g_config.vsync = 2;
  EXPECT_EQ(renderer_vsync_interval(), -1);
  g_config.disable_frame_delay = true;
  EXPECT_EQ(renderer_vsync_interval(), 0);
}

}  // namespace
