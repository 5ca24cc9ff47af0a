// The run loop's event rules while a rebinding capture runs, and the mouse
// mapping of dense displays, on synthetic SDL events.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "launcher/ui/launcher_imgui.h"
#include "launcher/model/launcher_model.h"
#include "shell_fixture.h"
#include "tests/common/sdl_key_event.h"

namespace {

SDL_Event key(SDL_Scancode sc, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false) {
  return test_key_down(sc, mod, repeat);
}

SDL_Event click(Uint8 button) {
  SDL_Event e{};
  e.button.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
  e.button.button = button;
  e.button.down = true;
  return e;
}

class Capture : public ShellModelTest {
 protected:
  void send(const SDL_Event& e) { launcher_capture_event(model_.get(), e, &close_); }
  bool close_ = false;
};

TEST_F(Capture, HotkeyCapture) {
  launcher_model_begin_hk_capture(&m(), 1);
  send(click(SDL_BUTTON_LEFT));  // clicks do nothing
  send(key(SDL_SCANCODE_LSHIFT, SDL_KMOD_LSHIFT));  // a modifier alone keeps the capture
  EXPECT_TRUE(m().hotkey_capture_active);
  send(key(SDL_SCANCODE_F5, SDL_KMOD_LSHIFT));  // slot 5's save key: not taken, the capture waits
  EXPECT_TRUE(m().hotkey_capture_active);
  EXPECT_STREQ(m().hotkey_note, "Shift+F5 is already bound to Save slot 5");
  send(key(SDL_SCANCODE_K, SDL_KMOD_LSHIFT));
  EXPECT_FALSE(m().hotkey_capture_active);
  EXPECT_STREQ(m().hotkey_labels[1], "Shift+K");
  EXPECT_STREQ(m().hotkey_note, "");
  launcher_model_begin_hk_capture(&m(), 1);
  send(key(SDL_SCANCODE_BACKSPACE));
  EXPECT_FALSE(m().hotkey_capture_active);
  EXPECT_STREQ(m().hotkey_labels[1], "(unbound)");
  launcher_model_begin_hk_capture(&m(), 2);
  send(key(SDL_SCANCODE_ESCAPE));
  EXPECT_FALSE(m().hotkey_capture_active);
  EXPECT_STREQ(m().hotkey_labels[2], "");  // cancelled: nothing stored
  EXPECT_FALSE(close_);
}

TEST_F(Capture, KeyCapture) {
  ASSERT_EQ(launcher_model_begin_capture(&m(), 4), 1);
  send(click(SDL_BUTTON_LEFT));  // one key slot per button: mouse buttons are not taken
  EXPECT_TRUE(m().capture_active);
  send(key(SDL_SCANCODE_SPACE));
  EXPECT_FALSE(m().capture_active);
  EXPECT_STREQ(m().key_labels[0][4], "Space");
  launcher_model_begin_capture(&m(), 4);
  send(key(SDL_SCANCODE_BACKSPACE, SDL_KMOD_NONE, true));  // a held Backspace binds it
  EXPECT_STREQ(m().key_labels[0][4], "Backspace");
  launcher_model_begin_capture(&m(), 4);
  send(key(SDL_SCANCODE_BACKSPACE));
  EXPECT_STREQ(m().key_labels[0][4], "(unbound)");
  launcher_model_begin_capture(&m(), 5);
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  send(quit);
  EXPECT_TRUE(close_);
  EXPECT_TRUE(m().capture_active);  // the close ends the run, not the capture
}

TEST(DenseDisplay, MouseCoordinatesDivideByThePixelRatio) {
  SDL_Event e{};
  e.button.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
  e.button.x = 400;
  e.button.y = 300;
  launcher_scale_mouse_event(&e, 2.0f);
  EXPECT_EQ(e.button.x, 200.0f);
  EXPECT_EQ(e.button.y, 150.0f);
  SDL_Event mv{};
  mv.motion.type = SDL_EVENT_MOUSE_MOTION;
  mv.motion.x = 10;
  mv.motion.xrel = -4;
  mv.motion.yrel = 6;
  launcher_scale_mouse_event(&mv, 2.0f);
  EXPECT_EQ(mv.motion.x, 5.0f);
  EXPECT_EQ(mv.motion.xrel, -2.0f);
  EXPECT_EQ(mv.motion.yrel, 3.0f);
  SDL_Event w{};
  w.wheel.type = SDL_EVENT_MOUSE_WHEEL;
  w.wheel.mouse_x = 8;
  w.wheel.y = 1;
  launcher_scale_mouse_event(&w, 2.0f);
  EXPECT_EQ(w.wheel.mouse_x, 4.0f);
  EXPECT_EQ(w.wheel.y, 1.0f);  // scroll amounts stay
  launcher_scale_mouse_event(&e, 1.0f);
  EXPECT_EQ(e.button.x, 200.0f);
}

}  // namespace
