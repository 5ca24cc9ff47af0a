#include "host/video/snes_runtime_menu_gl.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdlrenderer3.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/widgets/launcher_theme.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/ui/runtime_ui_imgui.h"
#include "base/player_files.h"

namespace {

// The few GL entry points of the off-screen pass, loaded for the surface's
// own context.
struct MenuGl {
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
  void(APIENTRY* GenTextures)(GLsizei, GLuint*);
  void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
  void(APIENTRY* BindTexture)(GLenum, GLuint);
  void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
  void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
  void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void(APIENTRY* Clear)(GLbitfield);
  void(APIENTRY* PixelStorei)(GLenum, GLint);
  void(APIENTRY* ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
};

// OpenGL draws the menu off screen; where no OpenGL 3.3 context opens, SDL's
// software renderer draws it straight into the picture (`soft`, over
// `soft_target`, which wraps the picture's words).
struct Surface {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ImGuiContext* imgui = nullptr;
  MenuGl gl{};
  GLuint fbo = 0, texture = 0;
  SDL_Surface* soft_target = nullptr;
  SDL_Renderer* soft = nullptr;
  int w = 0, h = 0;
  std::vector<uint8_t> readback;
  std::vector<uint32_t> picture;
};
Surface s_surface;

template <typename T>
bool load(T* fn, const char* name) {
  *fn = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
  return *fn != nullptr;
}

bool load_gl(MenuGl* g) {
  return load(&g->GenFramebuffers, "glGenFramebuffers") && load(&g->DeleteFramebuffers, "glDeleteFramebuffers") &&
         load(&g->BindFramebuffer, "glBindFramebuffer") && load(&g->FramebufferTexture2D, "glFramebufferTexture2D") &&
         load(&g->CheckFramebufferStatus, "glCheckFramebufferStatus") && load(&g->GenTextures, "glGenTextures") &&
         load(&g->DeleteTextures, "glDeleteTextures") && load(&g->BindTexture, "glBindTexture") &&
         load(&g->TexImage2D, "glTexImage2D") && load(&g->TexParameteri, "glTexParameteri") &&
         load(&g->Viewport, "glViewport") && load(&g->ClearColor, "glClearColor") && load(&g->Clear, "glClear") &&
         load(&g->PixelStorei, "glPixelStorei") && load(&g->ReadPixels, "glReadPixels");
}

// The caller's window, GL context and ImGui context, put back on leaving.
struct KeepCurrent {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  ImGuiContext* imgui = ImGui::GetCurrentContext();
  ~KeepCurrent() {
    SDL_GL_MakeCurrent(window, context);
    ImGui::SetCurrentContext(imgui);
  }
};

void release_targets() {
  Surface& s = s_surface;
  if (s.fbo) s.gl.DeleteFramebuffers(1, &s.fbo);
  if (s.texture) s.gl.DeleteTextures(1, &s.texture);
  s.fbo = s.texture = 0;
  s.w = s.h = 0;
}

// A colour channel of premultiplied alpha a (1..254) back to its own value.
uint32_t straight(uint32_t c, uint32_t a) {
  c = c * 255 / a;
  return c > 255 ? 255 : c;
}

uint32_t straight_word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a > 0 && a < 255) {
    r = straight(r, a);
    g = straight(g, a);
    b = straight(b, a);
  }
  return a << 24 | r << 16 | g << 8 | b;
}

// The Dear ImGui context both ways share: no files, the dark style, the
// launcher's text face when it is installed beside the program.
ImGuiContext* create_imgui() {
  ImGuiContext* c = ImGui::CreateContext();
  ImGui::SetCurrentContext(c);
  launcher_imgui_report_errors();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  const std::string font = asset("assets/fonts/LatoLatin-Regular.ttf");
  if (PlayerFileReadable(font.c_str(), kTextureFileMaxBytes)) io.Fonts->AddFontFromFileTTF(font.c_str(), 18.0f);
  return c;
}

void release_soft() {
  Surface& s = s_surface;
  if (s.soft) SDL_DestroyRenderer(s.soft);
  if (s.soft_target) SDL_DestroySurface(s.soft_target);
  s.soft = nullptr;
  s.soft_target = nullptr;
}

// The software renderer over a w x h picture; its Dear ImGui backend (the
// surface's context is current) follows it, so the font atlas is uploaded
// again to the new renderer.
bool soft_target(int w, int h) {
  Surface& s = s_surface;
  if (s.soft && w == s.w && h == s.h) return true;
  if (s.soft) ImGui_ImplSDLRenderer3_Shutdown();
  release_soft();
  s.w = s.h = 0;
  s.picture.assign((size_t)w * h, 0);
  s.soft_target = SDL_CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_ARGB8888, s.picture.data(), w * 4);
  s.soft = s.soft_target ? SDL_CreateSoftwareRenderer(s.soft_target) : nullptr;
  if (!s.soft || !ImGui_ImplSDLRenderer3_Init(s.soft)) {
    std::fprintf(stderr, "runtime menu: SDL's software renderer failed: %s\n", SDL_GetError());
    release_soft();
    return false;
  }
  s.w = w;
  s.h = h;
  return true;
}

// The menu surface without OpenGL (the caller's contexts are kept).
bool init_soft() {
  Surface& s = s_surface;
  s.imgui = create_imgui();
  if (!soft_target(64, 64)) {
    ImGui::DestroyContext(s.imgui);
    s.imgui = nullptr;
    return false;
  }
  std::fprintf(stderr, "runtime menu: drawing with SDL's software renderer\n");
  return true;
}

}  // namespace

void snes_rtmenu_unpremultiply(const uint8_t* rgba, int w, int h, uint32_t* out) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = rgba + (size_t)(h - 1 - y) * (size_t)w * 4;
    uint32_t* dst = out + (size_t)y * (size_t)w;
    for (int x = 0; x < w; ++x) dst[x] = straight_word(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
  }
}

// The OpenGL surface; false after saying why (nothing of it is left).
static bool init_gl() {
  Surface& s = s_surface;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  s.window = SDL_CreateWindow("menu", 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!s.window) {
    std::fprintf(stderr, "runtime menu: no hidden window: %s\n", SDL_GetError());
    return false;
  }
  s.context = SDL_GL_CreateContext(s.window);
  if (!s.context) {
    std::fprintf(stderr, "runtime menu: no OpenGL context: %s\n", SDL_GetError());
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
    return false;
  }
  SDL_GL_MakeCurrent(s.window, s.context);
  if (!load_gl(&s.gl)) {
    std::fprintf(stderr, "runtime menu: ImGui OpenGL init failed\n");
    snes_rtmenu_gl_shutdown();
    return false;
  }
  s.imgui = create_imgui();
  if (!ImGui_ImplOpenGL3_Init("#version 150")) {
    std::fprintf(stderr, "runtime menu: ImGui OpenGL init failed\n");
    ImGui::DestroyContext(s.imgui);
    s.imgui = nullptr;
    snes_rtmenu_gl_shutdown();
    return false;
  }
  return true;
}

int snes_rtmenu_gl_init() {
  Surface& s = s_surface;
  if (s.window || s.soft) return 1;
  KeepCurrent keep;
  return init_gl() || init_soft() ? 1 : 0;
}

// The menu's Dear ImGui frame at w x h (the surface's context is current).
static void menu_frame(TrovikRuntimeUi* model, int w, int h, void (*backend_new_frame)()) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2((float)w, (float)h);
  io.DisplayFramebufferScale = ImVec2(1, 1);
  io.DeltaTime = 1.0f / 60.0f;
  backend_new_frame();
  ImGui::NewFrame();
  trovik_runtime_ui_render_imgui(model);
  ImGui::Render();
}

// One frame of the menu on the software renderer, straight into the picture.
static const uint32_t* render_soft(TrovikRuntimeUi* model, int w, int h) {
  Surface& s = s_surface;
  if (!soft_target(w, h)) return nullptr;
  menu_frame(model, w, h, ImGui_ImplSDLRenderer3_NewFrame);
  SDL_SetRenderDrawBlendMode(s.soft, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(s.soft, 0, 0, 0, 0);
  SDL_RenderClear(s.soft);
  ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), s.soft);
  SDL_FlushRenderer(s.soft);
  // Blending over transparent black leaves the colours premultiplied.
  for (uint32_t& p : s.picture) p = straight_word(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF, p >> 24);
  return s.picture.data();
}

const uint32_t* snes_rtmenu_gl_render(TrovikRuntimeUi* model, int w, int h) {
  Surface& s = s_surface;
  if (!(s.window || s.soft) || !s.imgui || !model || w < 16 || h < 16) return nullptr;
  KeepCurrent keep;
  if (s.soft) {
    ImGui::SetCurrentContext(s.imgui);
    return render_soft(model, w, h);
  }
  SDL_GL_MakeCurrent(s.window, s.context);
  ImGui::SetCurrentContext(s.imgui);
  const MenuGl& gl = s.gl;
  if (w != s.w || h != s.h) {
    if (!s.fbo) gl.GenFramebuffers(1, &s.fbo);
    if (!s.texture) gl.GenTextures(1, &s.texture);
    gl.BindTexture(GL_TEXTURE_2D, s.texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.texture, 0);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      std::fprintf(stderr, "runtime menu: offscreen framebuffer incomplete\n");
      gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
      release_targets();
      return nullptr;
    }
    s.readback.assign((size_t)w * h * 4, 0);
    s.picture.assign((size_t)w * h, 0);
    s.w = w;
    s.h = h;
  }
  menu_frame(model, w, h, ImGui_ImplOpenGL3_NewFrame);
  gl.BindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  gl.Viewport(0, 0, w, h);
  gl.ClearColor(0, 0, 0, 0);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, s.readback.data());
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  snes_rtmenu_unpremultiply(s.readback.data(), w, h, s.picture.data());
  return s.picture.data();
}

void snes_rtmenu_gl_mouse_pos(float x, float y) {
  if (!s_surface.imgui) return;
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(s_surface.imgui);
  ImGui::GetIO().AddMousePosEvent(x, y);
  ImGui::SetCurrentContext(prev);
}

void snes_rtmenu_gl_mouse_button(int button, int down) {
  if (!s_surface.imgui) return;
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(s_surface.imgui);
  ImGui::GetIO().AddMouseButtonEvent(button, down != 0);
  ImGui::SetCurrentContext(prev);
}

void snes_rtmenu_gl_mouse_wheel(float dy) {
  if (!s_surface.imgui) return;
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(s_surface.imgui);
  ImGui::GetIO().AddMouseWheelEvent(0.0f, dy);
  ImGui::SetCurrentContext(prev);
}

// The surface's Dear ImGui context with its renderer backend.
static void destroy_imgui(void (*backend_shutdown)()) {
  Surface& s = s_surface;
  if (!s.imgui) return;
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(s.imgui);
  backend_shutdown();
  ImGui::DestroyContext(s.imgui);
  ImGui::SetCurrentContext(prev == s.imgui ? nullptr : prev);
  s.imgui = nullptr;
}

void snes_rtmenu_gl_shutdown() {
  Surface& s = s_surface;
  if (s.soft) {
    destroy_imgui(ImGui_ImplSDLRenderer3_Shutdown);
    release_soft();
    s = Surface{};
    return;
  }
  if (!s.window) return;
  if (s.context) {
    SDL_GL_MakeCurrent(s.window, s.context);
    destroy_imgui(ImGui_ImplOpenGL3_Shutdown);
    if (s.gl.DeleteFramebuffers) release_targets();
    SDL_GL_MakeCurrent(s.window, nullptr);
    SDL_GL_DestroyContext(s.context);
  }
  SDL_DestroyWindow(s.window);
  s = Surface{};
}
