// Gamepad polling through SDL's virtual joysticks, and picture loading with
// GL texture upload (under Xvfb with Mesa; skipped without a display) and
// SDL renderer textures.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "env_guard.h"
#include "launcher/platform/launcher_platform.h"
#include "tests/common/gl_driver_keep.h"

namespace {

// A binary PPM: stb reads it like any other picture.
std::string write_ppm(const std::string& path, int w, int h, const std::vector<uint32_t>& rgb) {
  std::string bytes = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (uint32_t c : rgb) {
    bytes.push_back((char)(c >> 16));
    bytes.push_back((char)(c >> 8));
    bytes.push_back((char)c);
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

class TexturesInput : public LauncherCoreTest {
 protected:
  // A 2 x 2 picture of red, green, blue and red, red keyed out, as a texture.
  LauncherTexture load_keyed() {
    std::string pic = write_ppm(dir_ / "tex.ppm", 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000});
    LauncherTexture t{};
    launcher_texture_load_colorkey(&t, pic.c_str(), 0);
    EXPECT_NE(t.id, 0u);
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    return t;
  }
};

}  // namespace

TEST_F(TexturesInput, PicturesAndColourKey) {
  std::string pic = write_ppm(dir_ / "key.ppm", 3, 2, {0xFF00FF, 0xFE01FE, 0x123456, 0xF000F0, 0xFF00FF, 0x000000});
  int w = 0, h = 0;
  uint8_t* px = launcher_image_load_rgba(pic.c_str(), &w, &h);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(px[3], 255);
  launcher_image_colorkey(px, w, h, 1);
  const int alpha[] = {0, 0, 255, 255, 0, 255};  // within 1 of magenta goes clear
  for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i * 4 + 3], alpha[i]) << i;
  launcher_image_free(px);
  EXPECT_EQ(launcher_image_load_rgba((dir_ / "absent.png").c_str(), &w, &h), nullptr);
  std::string junk = dir_ / "junk.png";
  std::FILE* f = std::fopen(junk.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("not a picture", f);
  std::fclose(f);
  EXPECT_EQ(launcher_image_load_rgba(junk.c_str(), &w, &h), nullptr);
}

TEST_F(TexturesInput, TextureUploadUnderXvfb) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  EnvGuard env;
  env.set("SDL_VIDEO_DRIVER", "x11");
  env.set("SDL_VIDEODRIVER", "x11");
  LauncherPlatform p{};
  ASSERT_EQ(launcher_platform_open(&p, "textures", 64, 64), 1);
  test_keep_gl_driver_loaded();  // closing the platform quits SDL, which would unload it
  LauncherTexture t = load_keyed();
  ASSERT_NE(t.id, 0u);
  uint8_t back[16] = {};
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  const uint8_t want[16] = {255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back[i], want[i]) << i;
  launcher_texture_free(&t);
  EXPECT_EQ(t.id, 0u);
  launcher_texture_free(&t);  // twice is harmless

  LauncherTexture none{};
  launcher_texture_load(&none, (dir_ / "absent.png").c_str());
  EXPECT_EQ(none.id, 0u);
  launcher_platform_close(&p);
}

// Where SDL's renderer draws the launcher, pictures become its textures:
// drawn over white, the colour-keyed corner shows the white and the rest
// their own colours. Freeing destroys the texture.
TEST_F(TexturesInput, TexturesGoToTheSdlRendererThatDraws) {
  SDL_Surface* target = SDL_CreateSurface(2, 2, SDL_PIXELFORMAT_XRGB8888);
  ASSERT_NE(target, nullptr) << SDL_GetError();
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  ASSERT_NE(r, nullptr) << SDL_GetError();
  struct Target {
    SDL_Renderer* r;
    SDL_Surface* s;
    ~Target() {
      launcher_texture_set_renderer(nullptr);
      SDL_DestroyRenderer(r);
      SDL_DestroySurface(s);
    }
  } keep{r, target};
  launcher_texture_set_renderer(r);
  LauncherTexture t = load_keyed();
  ASSERT_NE(t.id, 0u);
  SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
  SDL_RenderClear(r);
  EXPECT_TRUE(SDL_RenderTexture(r, reinterpret_cast<SDL_Texture*>(t.id), nullptr, nullptr)) << SDL_GetError();
  SDL_FlushRenderer(r);
  const uint32_t* px = static_cast<const uint32_t*>(target->pixels);
  const uint32_t want[4] = {0xFFFFFF, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(px[(i / 2) * target->pitch / 4 + i % 2] & 0xFFFFFF, want[i]) << i;
  launcher_texture_free(&t);
  EXPECT_EQ(t.id, 0u);
}

TEST_F(TexturesInput, GamepadPollingFollowsAttachAndDetach) {
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
  LauncherPadInfo pads[8];
  int before = launcher_input_poll(pads, 8, 0);

  SDL_VirtualJoystickDesc desc;
  SDL_INIT_INTERFACE(&desc);
  desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
  desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  desc.name = "Test Pad";
  SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
  ASSERT_NE(id, 0u) << SDL_GetError();
  SDL_Joystick* stick = SDL_OpenJoystick(id);
  ASSERT_NE(stick, nullptr);

  int n = launcher_input_poll(pads, 8, 1);  // no gyro on this pad: asked, not given
  ASSERT_EQ(n, before + 1);
  const LauncherPadInfo* mine = nullptr;
  for (int i = 0; i < n; ++i)
    if (pads[i].id == id) mine = &pads[i];
  ASSERT_NE(mine, nullptr);
  EXPECT_STREQ(mine->name, "Test Pad");
  EXPECT_EQ(std::strlen(mine->guid), 32u);
  EXPECT_EQ(mine->gyro_valid, 0);
  EXPECT_EQ(launcher_input_poll(pads, 0, 0), 0);

  EXPECT_EQ(launcher_input_gamepad_button_mask(id), 0u);
  EXPECT_EQ(launcher_input_gamepad_at_rest(id), 1);
  SDL_SetJoystickVirtualButton(stick, SDL_GAMEPAD_BUTTON_SOUTH, true);
  SDL_UpdateGamepads();
  EXPECT_EQ(launcher_input_gamepad_button_mask(id), 1u << SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_EQ(launcher_input_gamepad_at_rest(id), 0);
  SDL_SetJoystickVirtualButton(stick, SDL_GAMEPAD_BUTTON_SOUTH, false);
  SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_LEFTX, 8000);
  SDL_UpdateGamepads();
  EXPECT_EQ(launcher_input_gamepad_at_rest(id), 0);
  SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_LEFTX, 7999);
  SDL_UpdateGamepads();
  EXPECT_EQ(launcher_input_gamepad_at_rest(id), 1);

  SDL_CloseJoystick(stick);
  ASSERT_TRUE(SDL_DetachVirtualJoystick(id));
  EXPECT_EQ(launcher_input_poll(pads, 8, 0), before);
  EXPECT_EQ(launcher_input_gamepad_button_mask(id), 0u);  // its slot was closed
  EXPECT_EQ(launcher_input_gamepad_at_rest(id), 1);
  launcher_input_shutdown();
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}
