#include "host/video/opengl.h"

#include <SDL3/SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "host/video/gl_loader.h"
#include "host/video/glsl_shader.h"
#include "host/base/host_globals.h"
#include "host/base/host_report.h"
#include "host/config/qvr_config.h"
#include "base/player_files.h"
#include "services/overlay/osd.h"

static SDL_GLContext g_context = nullptr;
static uint32_t* g_screen_buffer = nullptr;
static size_t g_screen_buffer_size = 0;
static int g_draw_width = 0, g_draw_height = 0;
static GlTextureRef g_texture = {0, 0, 0};
static GLuint g_VAO = 0, s_vbo = 0;
static GLuint g_program = 0, g_flash_program = 0;
static GlslShader* g_glsl_shader = nullptr;
static char g_shader_path[1024];
static bool g_shader_resolved = false;
static bool g_vsync_set = false;
static int g_vsync_override = 1;
static GameViewportFn g_compute_viewport = nullptr;
static bool g_want_screenshot = false;
static double g_screenshot_flash_start_time = -1.0;
static GLuint s_overlay_tex = 0;
static char s_last_shot[256];

static const float kVertices[20] = {-1, 1, 0, 0, 0, -1, -1, 0, 0, 1, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1};

static const char* kVertexShader =
    "#version 330 core\nlayout(location = 0) in vec3 aPos; layout(location = 1) in vec2 aTexCoord; out vec2 "
    "TexCoord; void main(void) { gl_Position = vec4(aPos, 1.0); TexCoord = vec2(aTexCoord.x, aTexCoord.y); }";
static const char* kFragmentShader =
    "#version 330 core\nout vec4 FragColor; in vec2 TexCoord; uniform sampler2D texture1; void main(void) { "
    "FragColor = texture(texture1, TexCoord); }";
static const char* kFlashFragmentShader =
    "#version 330 core\nout vec4 FragColor; uniform vec4 color; void main(void) { FragColor = color; }";

void OpenGLRenderer_Create(RendererFuncs* table) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  *table = RendererFuncs{OpenGLRenderer_Init,      OpenGLRenderer_Destroy, OpenGLRenderer_GetOutputSize,
                         OpenGLRenderer_BeginDraw, OpenGLRenderer_EndDraw, OpenGLRenderer_Reconfigure};
}

void rerireriru_opengl_set_vsync(int interval) {
  g_vsync_set = true;
  g_vsync_override = interval;
}

void rerireriru_opengl_set_viewport(GameViewportFn hook) { g_compute_viewport = hook; }
void OpenGLRenderer_RequestScreenshot() { g_want_screenshot = true; }
const char* opengl_last_screenshot_path() { return s_last_shot; }

static void set_swap_interval() {
  if (g_vsync_set) {
    if (!SDL_GL_SetSwapInterval(g_vsync_override) && g_vsync_override < 0) SDL_GL_SetSwapInterval(1);
  } else {
    SDL_GL_SetSwapInterval(g_config.disable_frame_delay ? 0 : 1);
  }
}

static GLuint compile(GLenum type, const char* src) {
  GLuint sh = kglCreateShader(type);
  kglShaderSource(sh, 1, &src, nullptr);
  kglCompileShader(sh);
  GLint ok = 0;
  kglGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512];
    kglGetShaderInfoLog(sh, sizeof log, nullptr, log);
    std::printf("%s\n", log);
  }
  return sh;
}

static GLuint link(GLuint vs, GLuint fs) {
  GLuint p = kglCreateProgram();
  kglAttachShader(p, vs);
  kglAttachShader(p, fs);
  kglLinkProgram(p);
  GLint ok = 0;
  kglGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512];
    kglGetProgramInfoLog(p, sizeof log, nullptr, log);
    std::printf("%s\n", log);
  }
  return p;
}

static void resolve_shader() {
  const char* want = g_config.shader ? g_config.shader : "";
  if (g_shader_resolved && std::strcmp(want, g_shader_path) == 0) return;
  if (g_glsl_shader) GlslShader_Destroy(g_glsl_shader);
  g_glsl_shader = nullptr;
  std::snprintf(g_shader_path, sizeof g_shader_path, "%s", want);
  g_shader_resolved = true;
  if (!g_shader_path[0]) return;
  g_glsl_shader = GlslShader_CreateFromFile(g_shader_path);
  // Standard error has said why; the player hears that the game plays
  // without it.
  if (!g_glsl_shader) {
    char text[1200];
    std::snprintf(text, sizeof text, "Shader %s could not be loaded; playing without it", g_shader_path);
    std::fprintf(stderr, "[video] %s\n", text);
    snes_osd_queue_wrapped(text, 8000);
  }
}

bool OpenGLRenderer_Init(SDL_Window* window) {
  g_window = window;
  g_context = SDL_GL_CreateContext(window);
  if (!g_context) {
    std::printf("Failed to create OpenGL context: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(window, g_context);
  set_swap_interval();
  const char* missing = nullptr;
  if (!gl_loader_load(&missing)) {
    // Another renderer can still play: the host falls back to it.
    std::fprintf(stderr, "[opengl] missing: %s\n", missing ? missing : "?");
    SDL_GL_DestroyContext(g_context);
    g_context = nullptr;
    return SDL_SetError("You need OpenGL 3.3 (%s is missing)", missing ? missing : "an entry point");
  }
  kglGenTextures(1, &g_texture.gl_texture);
  kglGenBuffers(1, &s_vbo);
  kglGenVertexArrays(1, &g_VAO);
  kglBindVertexArray(g_VAO);
  kglBindBuffer(GL_ARRAY_BUFFER, s_vbo);
  kglBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
  kglVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, (void*)0);
  kglEnableVertexAttribArray(0);
  kglVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, (void*)12);
  kglEnableVertexAttribArray(1);
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  GLuint ffs = compile(GL_FRAGMENT_SHADER, kFlashFragmentShader);
  g_program = link(vs, fs);
  g_flash_program = link(vs, ffs);
  kglDeleteShader(vs);
  kglDeleteShader(fs);
  kglDeleteShader(ffs);
  resolve_shader();
  return true;
}

void OpenGLRenderer_Destroy() {
  if (g_context) {
    if (g_window) SDL_GL_MakeCurrent(g_window, g_context);
    if (g_glsl_shader) GlslShader_Destroy(g_glsl_shader);
    if (g_texture.gl_texture) kglDeleteTextures(1, &g_texture.gl_texture);
    if (s_overlay_tex) kglDeleteTextures(1, &s_overlay_tex);
    if (s_vbo) kglDeleteBuffers(1, &s_vbo);
    if (g_VAO) kglDeleteVertexArrays(1, &g_VAO);
    if (g_program) kglDeleteProgram(g_program);
    if (g_flash_program) kglDeleteProgram(g_flash_program);
    SDL_GL_DestroyContext(g_context);
  }
  g_context = nullptr;
  g_glsl_shader = nullptr;
  g_shader_resolved = false;
  g_texture = GlTextureRef{0, 0, 0};
  s_overlay_tex = s_vbo = g_VAO = g_program = g_flash_program = 0;
  std::free(g_screen_buffer);
  g_screen_buffer = nullptr;
  g_screen_buffer_size = 0;
}

void OpenGLRenderer_GetOutputSize(int* width, int* height) {
  if (!g_window || !SDL_GetWindowSizeInPixels(g_window, width, height)) *width = *height = 0;
}

void OpenGLRenderer_BeginDraw(int width, int height, uint8_t** pixels, int* pitch) {
  size_t need = (size_t)(width > 0 ? width : 0) * (size_t)(height > 0 ? height : 0);
  if (need > g_screen_buffer_size) {
    std::free(g_screen_buffer);
    g_screen_buffer = static_cast<uint32_t*>(std::malloc(need * 4));
    g_screen_buffer_size = g_screen_buffer ? need : 0;
  }
  g_draw_width = width;
  g_draw_height = height;
  *pixels = reinterpret_cast<uint8_t*>(g_screen_buffer);
  *pitch = width * 4;
}

bool opengl_write_bmp(const char* path, const uint8_t* bgra, int width, int height, std::string* why) {
  std::FILE* f = CreatePlayerFile(path, why);
  if (!f) return false;
  uint32_t data = (uint32_t)width * (uint32_t)height * 4;
  uint8_t h[54] = {'B', 'M'};
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = (uint8_t)(v >> (8 * i));
  };
  put32(2, 54 + data);
  put32(10, 54);
  put32(14, 40);
  put32(18, (uint32_t)width);
  put32(22, (uint32_t)height);
  h[26] = 1;
  h[28] = 32;
  put32(34, data);
  bool ok = std::fwrite(h, 1, 54, f) == 54 && std::fwrite(bgra, 1, data, f) == data;
  const int write_error = ok ? 0 : errno;
  ok = std::fclose(f) == 0 && ok;
  if (!ok && why) *why = std::strerror(write_error ? write_error : errno);
  return ok;
}

// Why the screenshots folder cannot take a picture (made when missing), or
// empty when it can.
static std::string folder_refusal(const char* folder) {
  if (mkdir(folder, 0777) != 0 && errno != EEXIST)
    return std::string("cannot make ") + folder + ": " + std::strerror(errno);
  struct stat st;
  if (stat(folder, &st) == 0 && !S_ISDIR(st.st_mode)) return std::string(folder) + " is not a folder";
  return "";
}

static void draw_quad_with(GLuint program) {
  kglUseProgram(program);
  kglBindVertexArray(g_VAO);
  kglDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

static void take_screenshot(int W, int H) {
  uint8_t* buf = static_cast<uint8_t*>(std::malloc((size_t)W * H * 4));
  if (!buf) return;
  kglPixelStorei(GL_PACK_ALIGNMENT, 1);
  kglReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, buf);
  // The window's alpha is whatever the frame's top byte held (0 in the game
  // picture): a screenshot is what the player saw, opaque.
  for (size_t i = 3; i < (size_t)W * H * 4; i += 4) buf[i] = 0xFF;
  std::time_t now = std::time(nullptr);
  std::tm lt{};
  localtime_r(&now, &lt);
  char path[sizeof s_last_shot];
  std::snprintf(path, sizeof path, "screenshots/screenshot_%04d%02d%02d_%02d%02d%02d.bmp", lt.tm_year + 1900,
                lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
  std::string why = folder_refusal("screenshots");
  if (why.empty() && opengl_write_bmp(path, buf, W, H, &why)) {
    std::memcpy(s_last_shot, path, sizeof s_last_shot);
    std::printf("Screenshot saved: %s\n", s_last_shot);
    g_screenshot_flash_start_time = (double)SDL_GetTicksNS() / 1e9;
  } else {
    // Said where the player looks, as a slot save that fails is.
    std::fprintf(stderr, "Screenshot: cannot write %s: %s\n", path, why.c_str());
    snes_osd_push_wrapped(("Screenshot NOT saved: " + why).c_str(), 5000);
  }
  std::free(buf);
}

void OpenGLRenderer_EndDraw() {
  int W = 0, H = 0;
  OpenGLRenderer_GetOutputSize(&W, &H);
  HostRect r = renderer_scale_rect(g_draw_width, g_draw_height, W, H,
                                   ScaleSettings{g_config.display_aspect, g_config.ignore_aspect_ratio,
                                                 g_config.integer_scale});
  if (g_compute_viewport) g_compute_viewport(g_draw_width, g_draw_height, W, H, &r);

  kglBindTexture(GL_TEXTURE_2D, g_texture.gl_texture);
  kglPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (g_screen_buffer && g_draw_width > 0 && g_draw_height > 0) {
    if (g_texture.width == g_draw_width && g_texture.height == g_draw_height) {
      kglTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, g_draw_width, g_draw_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                       g_screen_buffer);
    } else {
      kglTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, g_draw_width, g_draw_height, 0, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, g_screen_buffer);
      g_texture.width = (uint16_t)g_draw_width;
      g_texture.height = (uint16_t)g_draw_height;
    }
  }
  kglViewport(0, 0, W, H);
  kglClearColor(0, 0, 0, 1);
  kglClear(GL_COLOR_BUFFER_BIT);

  if (g_glsl_shader) {
    GlslShader_Render(g_glsl_shader, &g_texture, r.x, r.y, r.w, r.h);
  } else {
    kglViewport(r.x, r.y, r.w, r.h);
    kglUseProgram(g_program);
    kglActiveTexture(GL_TEXTURE0);
    kglBindTexture(GL_TEXTURE_2D, g_texture.gl_texture);
    GLint filter = g_config.linear_filtering ? GL_LINEAR : GL_NEAREST;
    kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    draw_quad_with(g_program);
  }

  if (g_rt_overlay_pixels && g_rt_overlay_w > 0 && g_rt_overlay_h > 0) {
    if (!s_overlay_tex) {
      kglGenTextures(1, &s_overlay_tex);
      kglBindTexture(GL_TEXTURE_2D, s_overlay_tex);
      kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      kglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    kglActiveTexture(GL_TEXTURE0);
    kglBindTexture(GL_TEXTURE_2D, s_overlay_tex);
    kglTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, g_rt_overlay_w, g_rt_overlay_h, 0, GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, g_rt_overlay_pixels);
    kglViewport(0, 0, W, H);
    kglEnable(GL_BLEND);
    kglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_quad_with(g_program);
    kglDisable(GL_BLEND);
  }

  if (g_want_screenshot) {
    g_want_screenshot = false;
    take_screenshot(W, H);
  }

  if (g_screenshot_flash_start_time >= 0) {
    double t = (double)SDL_GetTicksNS() / 1e9 - g_screenshot_flash_start_time;
    if (t >= 0.15) {
      g_screenshot_flash_start_time = -1;
    } else {
      kglViewport(0, 0, W, H);
      kglEnable(GL_BLEND);
      kglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      kglUseProgram(g_flash_program);
      kglUniform4f(kglGetUniformLocation(g_flash_program, "color"), 1, 1, 1, (float)((1.0 - t / 0.15) * 0.5));
      kglBindVertexArray(g_VAO);
      kglDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      kglDisable(GL_BLEND);
    }
  }
  SDL_GL_SwapWindow(g_window);
}

void OpenGLRenderer_Reconfigure() {
  if (!g_context) return;
  SDL_GL_MakeCurrent(g_window, g_context);
  set_swap_interval();
  resolve_shader();
}
