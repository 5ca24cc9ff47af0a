// Building shader presets in OpenGL and rendering the frame through them.
#include "host/video/glsl_shader.h"

#include <SDL3/SDL.h>
#include <stb_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/video/gl_loader.h"
#include "host/video/opengl.h"
#include "host/config/qvr_config.h"
#include "host/base/util.h"

// Look-up images larger than this are refused before decoding.
constexpr int kLutMaxSide = 8192;
constexpr long kLutMaxPixels = 16L * 1024 * 1024;

static const float kTexCoords[16] = {0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0};
static const float kMvpMatrixOrtho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};

static GLint gl_wrap(int w) {
  return w == kWrapRepeat ? GL_REPEAT : w == kWrapEdge ? GL_CLAMP_TO_EDGE : GL_CLAMP_TO_BORDER;
}

static bool compile_stage(GLuint program, GLenum type, const std::string& src, const std::string& path) {
  static const char* kVertexPrefix = "#define VERTEX\n#define PARAMETER_UNIFORM\n";
  static const char* kFragmentPrefix = "#define FRAGMENT\n#define PARAMETER_UNIFORM\n";
  std::string head, rest;
  if (src.compare(0, 8, "#version") == 0) {
    size_t nl = src.find('\n');
    head = nl == std::string::npos ? src + "\n" : src.substr(0, nl + 1);
    rest = nl == std::string::npos ? std::string() : src.substr(nl + 1);
  } else {
    head = "#version 330\n";
    rest = src;
  }
  const char* parts[3] = {head.c_str(), type == GL_VERTEX_SHADER ? kVertexPrefix : kFragmentPrefix, rest.c_str()};
  GLuint sh = kglCreateShader(type);
  kglShaderSource(sh, 3, parts, nullptr);
  kglCompileShader(sh);
  GLint ok = 0, log_len = 0;
  kglGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  kglGetShaderiv(sh, GL_INFO_LOG_LENGTH, &log_len);
  if (!ok || log_len > 1) {
    char log[256] = {0};
    kglGetShaderInfoLog(sh, sizeof log, nullptr, log);
    std::fprintf(stderr, "%s compiling %s shader in file '%s':\n%s\n", ok ? "While" : "Error",
                 type == GL_VERTEX_SHADER ? "vertex" : "fragment", path.c_str(), log);
  }
  if (ok) kglAttachShader(program, sh);
  kglDeleteShader(sh);
  return ok != 0;
}

static void group_locs(GLuint prog, const std::string& prefix, GlslGroupLoc* g) {
  g->texture = kglGetUniformLocation(prog, (prefix + "Texture").c_str());
  g->input_size = kglGetUniformLocation(prog, (prefix + "InputSize").c_str());
  g->texture_size = kglGetUniformLocation(prog, (prefix + "TextureSize").c_str());
  g->tex_coord = kglGetAttribLocation(prog, (prefix + "TexCoord").c_str());
}

static void load_lut(GlslLut* l) {
  kglGenTextures(1, &l->texture);
  kglBindTexture(GL_TEXTURE_2D, l->texture);
  kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl_wrap(l->wrap));
  kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl_wrap(l->wrap));
  kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, l->linear ? GL_LINEAR : GL_NEAREST);
  GLint minf = l->mipmap ? (l->linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                         : (l->linear ? GL_LINEAR : GL_NEAREST);
  kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minf);
  // Read through the player-file reader (no pipes or devices, a size cap),
  // then checked for its dimensions before it is decoded.
  std::string why;
  size_t len = 0;
  char* file = ReadPlayerFile(l->path.c_str(), kTextureFileMaxBytes, &len, &why);
  if (!file) {
    std::fprintf(stderr, "Unable to read PNG '%s': %s\n", l->path.c_str(), why.c_str());
    return;
  }
  const stbi_uc* bytes = reinterpret_cast<const stbi_uc*>(file);
  int w = 0, h = 0, comp = 0;
  if (len > INT32_MAX || !stbi_info_from_memory(bytes, (int)len, &w, &h, &comp) || w <= 0 || h <= 0 ||
      w > kLutMaxSide || h > kLutMaxSide || (long)w * h > kLutMaxPixels) {
    std::fprintf(stderr, "Unable to read PNG '%s'\n", l->path.c_str());
    std::free(file);
    return;
  }
  // One- and two-channel images are expanded to RGBA by the decoder.
  int want = (comp == 3) ? 3 : 4;
  unsigned char* data = stbi_load_from_memory(bytes, (int)len, &w, &h, &comp, want);
  std::free(file);
  if (!data) {
    std::fprintf(stderr, "Unable to read PNG '%s'\n", l->path.c_str());
    return;
  }
  kglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  kglTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, want == 3 ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, data);
  kglPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (l->mipmap) kglGenerateMipmap(GL_TEXTURE_2D);
  stbi_image_free(data);
}

GlslShader* GlslShader_CreateFromFile(const char* path) {
  std::string use = path;
  if (use.compare(0, 15, "assets/shaders/") == 0) {
    const char* base = SDL_GetBasePath();
    if (base) {
      std::string beside = std::string(base) + use;
      if (PlayerFileIsRegular(beside.c_str(), nullptr)) use = beside;
    }
  }
  GlslShader* p = new GlslShader();
  if (!glsl_preset_parse(use.c_str(), p)) {
    delete p;
    return nullptr;
  }
  GLint max_side = 0;
  kglGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  if (max_side > 0 && max_side < p->max_side) p->max_side = max_side;
  for (int i = 1; i <= p->pass_count; ++i) {
    const GlslPass& ps = p->passes[i];
    if ((ps.scale_type_x == kScaleAbsolute && ps.scale_x > p->max_side) ||
        (ps.scale_type_y == kScaleAbsolute && ps.scale_y > p->max_side)) {
      std::fprintf(stderr, "shader%d: an absolute size of %gx%g is larger than the %d this context allows\n", i - 1,
                   ps.scale_x, ps.scale_y, p->max_side);
      delete p;
      return nullptr;
    }
  }
  for (int i = 1; i <= p->pass_count; ++i) {
    GlslPass& ps = p->passes[i];
    if (ps.path.empty()) {
      std::fprintf(stderr, "shader%d attribute missing\n", i - 1);
      GlslShader_Destroy(p);
      return nullptr;
    }
    std::string src;
    bool read_ok = glsl_read_source(ps.path.c_str(), p, &src);
    if (!read_ok || src.empty()) {
      if (read_ok) std::fprintf(stderr, "Couldn't read shader in file '%s'\n", ps.path.c_str());
      GlslShader_Destroy(p);
      return nullptr;
    }
    ps.program = kglCreateProgram();
    if (!compile_stage(ps.program, GL_VERTEX_SHADER, src, ps.path) ||
        !compile_stage(ps.program, GL_FRAGMENT_SHADER, src, ps.path)) {
      GlslShader_Destroy(p);
      return nullptr;
    }
    kglLinkProgram(ps.program);
    GLint ok = 0, log_len = 0;
    kglGetProgramiv(ps.program, GL_LINK_STATUS, &ok);
    kglGetProgramiv(ps.program, GL_INFO_LOG_LENGTH, &log_len);
    if (!ok || log_len > 1) {
      char log[256] = {0};
      kglGetProgramInfoLog(ps.program, sizeof log, nullptr, log);
      std::fprintf(stderr, "%s linking shader in file '%s':\n%s\n", ok ? "While" : "Error", ps.path.c_str(), log);
    }
    if (!ok) {
      GlslShader_Destroy(p);
      return nullptr;
    }
    kglGenFramebuffers(1, &ps.fbo);
    kglGenTextures(1, &ps.texture);
  }
  for (auto& l : p->luts) load_lut(&l);
  glsl_clamp_params(p);
  int history = 0;
  for (int i = 1; i <= p->pass_count; ++i) {
    GlslPass& ps = p->passes[i];
    GLuint prog = ps.program;
    ps.mvp = kglGetUniformLocation(prog, "MVPMatrix");
    ps.output_size = kglGetUniformLocation(prog, "OutputSize");
    ps.frame_count = kglGetUniformLocation(prog, "FrameCount");
    ps.frame_direction = kglGetUniformLocation(prog, "FrameDirection");
    ps.vertex_coord = kglGetAttribLocation(prog, "VertexCoord");
    ps.lut_tex_coord = kglGetAttribLocation(prog, "LUTTexCoord");
    group_locs(prog, "", &ps.input);
    group_locs(prog, "Orig", &ps.orig);
    for (int k = 0; k < 7; ++k) {
      group_locs(prog, k == 0 ? std::string("Prev") : "Prev" + std::to_string(k), &ps.prev[k]);
      if (ps.prev[k].texture >= 0 && k + 1 > history) history = k + 1;
    }
    for (int k = 1; k < i; ++k) {
      group_locs(prog, "Pass" + std::to_string(k), &ps.pass[k]);
      group_locs(prog, "PassPrev" + std::to_string(k), &ps.pass_prev[k]);
    }
    for (size_t t = 0; t < p->luts.size(); ++t) ps.lut[t] = kglGetUniformLocation(prog, p->luts[t].name.c_str());
    ps.param_loc.resize(p->params.size());
    for (size_t q = 0; q < p->params.size(); ++q)
      ps.param_loc[q] = kglGetUniformLocation(prog, p->params[q].name.c_str());
    kglUseProgram(prog);
    if (ps.mvp >= 0) kglUniformMatrix4fv(ps.mvp, 1, GL_FALSE, kMvpMatrixOrtho);
  }
  kglUseProgram(0);
  p->history = history;
  // The textures handed out first (slots counter - H for counter 0..H-1).
  for (int k = 0; k < history; ++k) kglGenTextures(1, &p->ring[kGlslHistorySlots - history + k].texture);
  kglGenBuffers(1, &p->vbo);
  kglBindBuffer(GL_ARRAY_BUFFER, p->vbo);
  kglBufferData(GL_ARRAY_BUFFER, sizeof kTexCoords, kTexCoords, GL_STATIC_DRAW);
  kglBindBuffer(GL_ARRAY_BUFFER, 0);
  kglGenVertexArrays(1, &p->vao);
  return p;
}

void GlslShader_Destroy(GlslShader* p) {
  if (!p) return;
  for (int i = 1; i <= p->pass_count; ++i) {
    if (p->passes[i].program) kglDeleteProgram(p->passes[i].program);
    if (p->passes[i].fbo) kglDeleteFramebuffers(1, &p->passes[i].fbo);
    if (p->passes[i].texture) kglDeleteTextures(1, &p->passes[i].texture);
  }
  for (auto& l : p->luts)
    if (l.texture) kglDeleteTextures(1, &l.texture);
  for (auto& s : p->ring)
    if (s.texture) kglDeleteTextures(1, &s.texture);
  if (p->vbo) kglDeleteBuffers(1, &p->vbo);
  if (p->vao) kglDeleteVertexArrays(1, &p->vao);
  delete p;
}

struct PassBinder {
  int unit = 0;
  bool last = false;
  int enabled[64];
  int enabled_count = 0;

  void attr(int loc, bool flipped) {
    if (loc < 0) return;
    kglEnableVertexAttribArray(loc);
    kglVertexAttribPointer(loc, 2, GL_FLOAT, GL_FALSE, 0, (void*)(flipped ? 8 * sizeof(float) : 0));
    if (enabled_count < 64) enabled[enabled_count++] = loc;
  }
  void group(const GlslGroupLoc& g, GLuint tex, int w, int h) {
    if (g.texture >= 0) {
      kglActiveTexture(GL_TEXTURE0 + unit);
      kglBindTexture(GL_TEXTURE_2D, tex);
      kglUniform1i(g.texture, unit);
      ++unit;
    }
    if (g.input_size >= 0) kglUniform2f(g.input_size, (float)w, (float)h);
    if (g.texture_size >= 0) kglUniform2f(g.texture_size, (float)w, (float)h);
    attr(g.tex_coord, last);
  }
};

void GlslShader_Render(GlslShader* p, GlTextureRef* source, int x, int y, int w, int h) {
  GlslPass& src = p->passes[0];
  src.texture = source->gl_texture;
  src.out_w = source->width;
  src.out_h = source->height;
  GLint prev_fbo = 0;
  kglGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev_fbo);
  kglBindVertexArray(p->vao);
  kglBindBuffer(GL_ARRAY_BUFFER, p->vbo);
  const int N = p->pass_count;
  for (int i = 1; i <= N; ++i) {
    GlslPass& ps = p->passes[i];
    const GlslPass& in = p->passes[i - 1];
    const bool last = i == N;
    // In double and clamped to the context's largest texture: a large
    // viewport times a large scale neither overflows nor wraps the size.
    bool clamped = false;
    auto size = [&](int type, float scale, int view, int prev) -> uint16_t {
      double d;
      switch (type) {
        case kScaleViewport: d = (double)view * scale; break;
        case kScaleAbsolute: d = scale; break;
        case kScaleSource: d = (double)prev * scale; break;
        default: d = last ? view : (double)prev * scale; break;
      }
      if (!(d > 0)) return 0;
      if (d > p->max_side) {
        clamped = true;
        return (uint16_t)p->max_side;
      }
      return (uint16_t)d;
    };
    ps.out_w = size(ps.scale_type_x, ps.scale_x, w, in.out_w);
    ps.out_h = size(ps.scale_type_y, ps.scale_y, h, in.out_h);
    if (clamped && !p->size_warned[i]) {
      p->size_warned[i] = true;
      std::fprintf(stderr, "shader%d: output larger than the %d this context allows; clamped to %ux%u\n", i - 1,
                   p->max_side, ps.out_w, ps.out_h);
    }
    if (last) {
      kglBindFramebuffer(GL_FRAMEBUFFER, (GLuint)prev_fbo);
      kglViewport(x, y, w, h);
    } else {
      kglBindTexture(GL_TEXTURE_2D, ps.texture);
      if (ps.srgb_fb)
        kglTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, ps.out_w, ps.out_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      else if (ps.float_fb)
        kglTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, ps.out_w, ps.out_h, 0, GL_RGBA, GL_FLOAT, nullptr);
      else
        kglTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ps.out_w, ps.out_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      kglBindFramebuffer(GL_FRAMEBUFFER, ps.fbo);
      kglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ps.texture, 0);
      kglViewport(0, 0, ps.out_w, ps.out_h);
      if (ps.srgb_fb) kglEnable(GL_FRAMEBUFFER_SRGB);
    }
    // The pass input's sampling.
    bool linear = ps.filter == kFilterLinear ||
                  (ps.filter == kFilterUnset && last && g_config.linear_filtering);
    kglActiveTexture(GL_TEXTURE0);
    kglBindTexture(GL_TEXTURE_2D, in.texture);
    kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    GLint minf = ps.mipmap_input ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                                 : (linear ? GL_LINEAR : GL_NEAREST);
    kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minf);
    kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl_wrap(ps.wrap));
    kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl_wrap(ps.wrap));
    if (ps.mipmap_input) kglGenerateMipmap(GL_TEXTURE_2D);

    kglUseProgram(ps.program);
    PassBinder b;
    b.last = last;
    b.group(ps.input, in.texture, in.out_w, in.out_h);
    if (ps.output_size >= 0) kglUniform2f(ps.output_size, (float)ps.out_w, (float)ps.out_h);
    if (ps.frame_count >= 0)
      kglUniform1i(ps.frame_count,
                   (GLint)(ps.frame_count_mod ? p->frame_counter % ps.frame_count_mod : p->frame_counter));
    if (ps.frame_direction >= 0) kglUniform1i(ps.frame_direction, 1);
    b.attr(ps.vertex_coord, false);
    b.attr(ps.lut_tex_coord, last);
    b.group(ps.orig, src.texture, src.out_w, src.out_h);
    for (int k = 0; k < 7 && k < p->history; ++k) {
      const GlslHistorySlot& s = p->ring[(p->frame_counter + kGlslHistorySlots * 2 - 1 - k) % kGlslHistorySlots];
      if (s.width == 0) continue;
      b.group(ps.prev[k], s.texture, s.width, s.height);
    }
    for (size_t t = 0; t < p->luts.size(); ++t) {
      if (ps.lut[t] < 0) continue;
      kglActiveTexture(GL_TEXTURE0 + b.unit);
      kglBindTexture(GL_TEXTURE_2D, p->luts[t].texture);
      kglUniform1i(ps.lut[t], b.unit++);
    }
    for (int k = 1; k < i; ++k) {
      b.group(ps.pass[k], p->passes[k].texture, p->passes[k].out_w, p->passes[k].out_h);
      const GlslPass& pp = p->passes[i - k];
      b.group(ps.pass_prev[k], pp.texture, pp.out_w, pp.out_h);
    }
    for (size_t q = 0; q < p->params.size(); ++q)
      if (ps.param_loc[q] >= 0) kglUniform1f(ps.param_loc[q], p->params[q].value);
    kglDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    for (int e = 0; e < b.enabled_count; ++e) kglDisableVertexAttribArray(b.enabled[e]);
    kglDisable(GL_FRAMEBUFFER_SRGB);
  }
  kglBindFramebuffer(GL_FRAMEBUFFER, (GLuint)prev_fbo);
  kglUseProgram(0);
  kglActiveTexture(GL_TEXTURE0);
  kglBindTexture(GL_TEXTURE_2D, 0);
  kglBindBuffer(GL_ARRAY_BUFFER, 0);
  if (p->history > 0) {
    uint32_t c = p->frame_counter;
    p->ring[c % kGlslHistorySlots] = GlslHistorySlot{source->gl_texture, source->width, source->height};
    GlslHistorySlot& give = p->ring[(c + kGlslHistorySlots * 2 - (uint32_t)p->history) % kGlslHistorySlots];
    source->gl_texture = give.texture;
    source->width = give.width;
    source->height = give.height;
    give = GlslHistorySlot{};
  }
  p->frame_counter++;
}
