// Shader presets for the OpenGL renderer: a single ".glsl" file or a
// multi-pass preset in the libretro GLSL preset format (".glslp").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GlTextureRef;

constexpr int kGlslMaxPasses = 20;
constexpr int kGlslMaxTextures = 10;
constexpr int kGlslHistorySlots = 8;
constexpr int kGlslMaxIncludeDepth = 16;
// Largest pass texture side a preset may ask for; a context allowing less
// lowers it (GlslShader::max_side).
constexpr int kGlslMaxTextureSide = 16384;

enum GlslScaleType { kScaleNone = 0, kScaleSource = 1, kScaleViewport = 2, kScaleAbsolute = 3 };
enum GlslWrap { kWrapBorder = 0, kWrapEdge = 1, kWrapRepeat = 2 };
enum GlslFilter { kFilterUnset = 0, kFilterNearest = 1, kFilterLinear = 2 };

// Uniform and attribute locations of one texture group in one pass.
struct GlslGroupLoc {
  int texture = -1, input_size = -1, texture_size = -1, tex_coord = -1;
};

struct GlslPass {
  std::string path;
  int scale_type_x = kScaleNone, scale_type_y = kScaleNone;
  bool float_fb = false, srgb_fb = false, mipmap_input = false;
  float scale_x = 1.0f, scale_y = 1.0f;
  int wrap = kWrapBorder;
  unsigned frame_count_mod = 0;
  int filter = kFilterUnset;
  uint32_t program = 0, fbo = 0, texture = 0;
  uint16_t out_w = 0, out_h = 0;
  // Locations (looked up after linking).
  int mvp = -1, output_size = -1, frame_count = -1, frame_direction = -1;
  int vertex_coord = -1, lut_tex_coord = -1;
  GlslGroupLoc input, orig, prev[7], pass[kGlslMaxPasses + 1], pass_prev[kGlslMaxPasses + 1];
  int lut[kGlslMaxTextures] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<int> param_loc;
};

struct GlslParam {
  std::string name;
  float value = 0, minimum = 0, maximum = 0;
  bool set_by_preset = false;
};

struct GlslLut {
  std::string name, path;
  bool linear = false, mipmap = false;
  int wrap = kWrapBorder;
  uint32_t texture = 0;
};

struct GlslHistorySlot {
  uint32_t texture = 0;
  uint16_t width = 0, height = 0;
};

struct GlslShader {
  int pass_count = 0;
  GlslPass passes[kGlslMaxPasses + 1];  // [0] stands for the source frame
  std::vector<GlslParam> params;
  std::vector<GlslLut> luts;
  int history = 0;
  uint32_t vbo = 0, vao = 0;
  uint32_t frame_counter = 0;
  GlslHistorySlot ring[kGlslHistorySlots];
  int max_side = kGlslMaxTextureSide;  // the context's largest texture side, at most kGlslMaxTextureSide
  bool size_warned[kGlslMaxPasses + 1] = {};
};

GlslShader* GlslShader_CreateFromFile(const char* path);
void GlslShader_Render(GlslShader* preset, GlTextureRef* source, int x, int y, int w, int h);
void GlslShader_Destroy(GlslShader* preset);

// The text half of loading (no OpenGL): reads the preset or single shader at
// `path` into `out`. False after a message when it yields no preset.
bool glsl_preset_parse(const char* path, GlslShader* out);
// Reads a shader source with its includes and "#pragma parameter" lines into
// `out` (lines joined with line feeds); false when the file is unreadable or
// the includes nest deeper than kGlslMaxIncludeDepth or form a cycle.
bool glsl_read_source(const char* path, GlslShader* preset, std::string* out);
// Clamps each parameter into its range.
void glsl_clamp_params(GlslShader* preset);
