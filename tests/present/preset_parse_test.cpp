// Reading shader presets and sources, without OpenGL.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/video/glsl_shader.h"
#include "tests/common/test_dir.h"

namespace {

std::string fixture(const char* name) { return std::string(KAVOSET_TEST_DATA_DIR) + "/fixtures/" + name; }

TEST(PresetParse, KeysOfEveryKind) {
  GlslShader p;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(glsl_preset_parse(fixture("keys.glslp").c_str(), &p));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.pass_count, 3);
  EXPECT_EQ(p.passes[1].path, fixture("a.glsl"));
  EXPECT_EQ(p.passes[2].scale_type_x, kScaleAbsolute);
  EXPECT_EQ(p.passes[2].scale_type_y, kScaleNone);
  EXPECT_FLOAT_EQ(p.passes[2].scale_y, 2.5f);
  EXPECT_FLOAT_EQ(p.passes[2].scale_x, 1.0f);
  EXPECT_EQ(p.passes[3].scale_type_x, kScaleNone);
  EXPECT_EQ(p.passes[1].wrap, kWrapRepeat);
  EXPECT_EQ(p.passes[2].wrap, kWrapBorder);  // mirrored_repeat is not offered
  EXPECT_EQ(p.passes[3].wrap, kWrapEdge);
  EXPECT_EQ(p.passes[2].frame_count_mod, 4u);
  EXPECT_TRUE(p.passes[1].float_fb);
  EXPECT_TRUE(p.passes[2].srgb_fb);
  EXPECT_TRUE(p.passes[3].mipmap_input);
  // Ten look-up textures at most; a second textures line is ignored.
  ASSERT_EQ(p.luts.size(), 10u);
  EXPECT_EQ(p.luts[9].name, "t9");
  EXPECT_EQ(p.luts[0].path, fixture("lut/t0.png"));
  EXPECT_TRUE(p.luts[0].linear);
  EXPECT_TRUE(p.luts[0].mipmap);
  EXPECT_EQ(p.luts[0].wrap, kWrapRepeat);
  ASSERT_EQ(p.params.size(), 2u);
  EXPECT_FLOAT_EQ(p.params[0].value, 0.25f);
  EXPECT_TRUE(p.params[0].set_by_preset);
  EXPECT_FALSE(p.params[1].set_by_preset);
  EXPECT_NE(err.find("keys.glslp:16: Unknown key 'shader3'"), std::string::npos) << err;
  EXPECT_NE(err.find("keys.glslp:17: Expecting key=value"), std::string::npos) << err;
  EXPECT_NE(err.find("Unknown key 'mystery'"), std::string::npos) << err;
  EXPECT_EQ(err.find("alias0"), std::string::npos) << err;
}

TEST(PresetParse, PassCountsOutsideOneToTwentyAreRefused) {
  for (const char* name : {"zero.glslp", "toomany.glslp", "wrongfirst.glslp", "missing.glslp"}) {
    GlslShader p;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(glsl_preset_parse(fixture(name).c_str(), &p)) << name;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unable to read file"), std::string::npos) << name << ": " << err;
  }
}

TEST(PresetParse, SingleGlslFileIsOnePass) {
  GlslShader p;
  ASSERT_TRUE(glsl_preset_parse("x/y.glsl", &p));
  EXPECT_EQ(p.pass_count, 1);
  EXPECT_EQ(p.passes[1].path, "x/y.glsl");
  EXPECT_EQ(p.passes[1].scale_type_x, kScaleNone);
}

TEST(ShaderSource, IncludesAndParametersAndClamp) {
  GlslShader p;
  ASSERT_TRUE(glsl_preset_parse(fixture("two_pass.glslp").c_str(), &p));
  std::string src;
  ASSERT_TRUE(glsl_read_source(p.passes[1].path.c_str(), &p, &src));
  EXPECT_NE(src.find("vec4 pass_colour(vec4 c)"), std::string::npos);  // from the include
  EXPECT_EQ(src.find("#pragma parameter"), std::string::npos);
  EXPECT_EQ(src.find("#include"), std::string::npos);
  ASSERT_EQ(p.params.size(), 1u);
  EXPECT_FLOAT_EQ(p.params[0].value, 2.0f);  // the preset's value wins over the initial one
  EXPECT_FLOAT_EQ(p.params[0].maximum, 1.0f);
  glsl_clamp_params(&p);
  EXPECT_FLOAT_EQ(p.params[0].value, 1.0f);
}

TEST(ShaderSource, SelfIncludeIsReportedNotRecursed) {
  GlslShader p;
  std::string src;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(glsl_read_source(fixture("self_include.glsl").c_str(), &p, &src));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("include cycle"), std::string::npos) << err;
}

// Scales that no texture could honour refuse the preset with the line named.
TEST(PresetParse, OutOfRangeScalesAreRefused) {
  testdir::TempDir dir;
  const struct {
    const char* line;
    bool ok;
  } cases[] = {{"scale0 = 4", true},         {"scale_x0 = 16384", true}, {"scale0 = 1e30", false},
               {"scale_y0 = 16385", false},  {"scale0 = 0", false},      {"scale_x0 = -2", false},
               {"scale0 = nan", false},      {"scale0 = inf", false},    {"scale_y0 = wide", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string path = dir.write("p.glslp", std::string("shaders = 1\nshader0 = a.glsl\n") + c.line + "\n");
    GlslShader p;
    testing::internal::CaptureStderr();
    EXPECT_EQ(glsl_preset_parse(path.c_str(), &p), c.ok);
    std::string err = testing::internal::GetCapturedStderr();
    if (!c.ok) {
      EXPECT_NE(err.find("p.glslp:3: "), std::string::npos) << err;
      EXPECT_NE(err.find("must be above 0 and at most 16384; the preset is refused"), std::string::npos) << err;
    }
  }
}

// A preset or shader source that is a pipe, a device or a folder is refused
// before it is opened.
TEST(PresetParse, SpecialFilesAreRefused) {
  testdir::TempDir dir;
  std::string fifo = dir.path + "/fifo.glslp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string folder = dir.path + "/folder.glslp";
  mkdir(folder.c_str(), 0700);
  for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    GlslShader p;
    std::string src;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(glsl_preset_parse(path.c_str(), &p));
    EXPECT_TRUE(glsl_read_source(path.c_str(), &p, &src));
    EXPECT_TRUE(src.empty());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unable to read file '" + path + "': it is "), std::string::npos) << err;
  }
}

}  // namespace
