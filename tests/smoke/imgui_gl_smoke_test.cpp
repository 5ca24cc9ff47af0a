// Renders one Dear ImGui frame through the OpenGL 3 backend into a real
// GL 3.3 core context (Xvfb + Mesa) and reads the pixels back.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>

#include <cstdlib>
#include <vector>

#include "tests/common/gl_driver_keep.h"
#include "tests/common/test_dir.h"

TEST(ImguiGlSmoke, RendersAFrameIntoGl33) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  testdir::ScopedEnv video("SDL_VIDEO_DRIVER", "x11");
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* win = SDL_CreateWindow("imgui smoke", 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(win, nullptr) << SDL_GetError();
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  ASSERT_NE(ctx, nullptr) << SDL_GetError();
  SDL_GL_MakeCurrent(win, ctx);
  test_keep_gl_driver_loaded();  // SDL_Quit below would unload it

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  ASSERT_TRUE(ImGui_ImplSDL3_InitForOpenGL(win, ctx));
  ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));

  using ClearColorFn = void (*)(float, float, float, float);
  using ClearFn = void (*)(unsigned);
  using ReadPixelsFn = void (*)(int, int, int, int, unsigned, unsigned, void*);
  auto glClearColor_ = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
  auto glClear_ = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
  auto glReadPixels_ = reinterpret_cast<ReadPixelsFn>(SDL_GL_GetProcAddress("glReadPixels"));
  ASSERT_TRUE(glClearColor_ && glClear_ && glReadPixels_);

  for (int frame = 0; frame < 2; ++frame) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    io.DisplaySize = ImVec2(320, 240);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(320, 240));
    ImGui::Begin("smoke", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::Text("Kavoset");
    ImGui::End();
    ImGui::Render();
    glClearColor_(1.0f, 0.0f, 0.0f, 1.0f);
    glClear_(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }
  EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);

  std::vector<unsigned char> px(320 * 240 * 4);
  glReadPixels_(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // The window background covers the red clear colour over the whole window.
  const unsigned char* c = &px[(120 * 320 + 160) * 4];
  EXPECT_LT(c[0], 200) << "centre still shows the clear colour";
  const char* ver = reinterpret_cast<const char*>(
      reinterpret_cast<const unsigned char* (*)(unsigned)>(SDL_GL_GetProcAddress("glGetString"))(GL_VERSION));
  ASSERT_NE(ver, nullptr);
  EXPECT_GE(ver[0], '3');

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL3_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DestroyContext(ctx);
  SDL_DestroyWindow(win);
  SDL_Quit();
}
