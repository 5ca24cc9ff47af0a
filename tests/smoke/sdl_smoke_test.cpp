// Proves the SDL3 build for real: init and shut down with the dummy drivers.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/common/test_dir.h"

TEST(SdlSmoke, InitWithDummyVideoAndAudio) {
  testdir::ScopedEnv video("SDL_VIDEO_DRIVER", "dummy");
  testdir::ScopedEnv audio("SDL_AUDIO_DRIVER", "dummy");
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO)) << SDL_GetError();
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
  EXPECT_GE(SDL_GetVersion(), SDL_VERSIONNUM(3, 2, 0));
  SDL_Window* w = SDL_CreateWindow("smoke", 64, 48, 0);
  ASSERT_NE(w, nullptr) << SDL_GetError();
  SDL_DestroyWindow(w);
  SDL_Quit();
}
