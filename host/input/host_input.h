// Host commands, keyboard and device events, the eight gamepad slots and the
// pad gestures.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>

// Pad word bits in control order Up, Down, Left, Right, Select, Start, A, B, X, Y, L, R.
extern const uint8_t kKbdRemap[12];

extern uint32_t g_input_state;  // keyboard: pad 1 bits 0-11, pad 2 bits 12-23
extern uint32_t g_pad_buttons;  // the same from gamepad buttons
extern uint16_t g_seat_keys[8], g_seat_keymap[8], g_seat_pad[8];
extern bool g_turbo, g_paused;
extern bool g_savestate_menu_hotkey, g_rewind_hotkey, g_open_launcher_hotkey, g_runtime_menu_hotkey;
extern uint32_t g_overlay_release_mask;
extern bool g_overlay_modal;
extern bool g_fullscreen_changed;

constexpr int kGamepadSlots = 8;
constexpr int kGamepadButtons = 17;  // SDL buttons 0-14, triggers 15 and 16

struct GamepadSlot {
  uint32_t held;
  int32_t instance_id;  // -1 = empty
  SDL_Joystick* joystick;
  uint8_t is_joystick;
  uint8_t seat;
  uint8_t stick_dir;
  uint16_t commands[kGamepadButtons];
  int16_t stick_x, stick_y;
};
extern GamepadSlot g_gamepad[kGamepadSlots];

struct PadGesture {
  uint16_t buttons;
  uint32_t raw_buttons;
  uint8_t enabled;
  uint8_t latched;
};
extern PadGesture g_menu_gesture_pad, g_menu_gesture_guide, g_rewind_gesture, g_launcher_gesture;

void host_input_empty_slots();
// The diagnostic virtual gamepad (6 axes, 15 buttons), attached at start-up
// when the OVERLAY_SELFTEST_PAD switch holds a frame number of 0 or more.
// While it exists every other device stays closed and it takes seat 1.
void host_selftest_pad_attach();
SDL_Joystick* host_selftest_pad();
void host_selftest_pad_detach();
void OpenAllGamepads();
// Closes every device, empties the slots and clears the gamepad pad words,
// then opens every device again (after the controller settings changed).
void host_input_reopen_gamepads();
void OpenOneGamepad(SDL_JoystickID id);
void OpenOneJoystick(SDL_JoystickID id);
int PadGestureParse(const char* text, uint16_t* buttons, uint32_t* raw, const char* label, const char* key);
void PadGestureConfigure(PadGesture* g, const char* value, const char* default_text, const char* label,
                         const char* key);
// True when the gesture fires this pass (matched and not latched).
bool PadGestureFire(PadGesture* g, uint32_t held_bits, uint32_t raw_held);

// The stick direction (pad bits 4-7) of a left-stick position.
uint8_t host_stick_direction(int16_t x, int16_t y, int deadzone);

void HandleCommand(int command, bool pressed);
void HandleGamepadInput(int slot, int button, bool pressed);
void HandleGamepadAxisInput(int slot, int axis, int16_t value);
bool HandleDeviceEvent(const SDL_Event* e);
void ChangeWindowScale(int delta);
// Keyboard and mouse events of the main loop's drain.
void host_input_key(const SDL_KeyboardEvent* e, bool down);
void host_input_mouse_button(const SDL_MouseButtonEvent* e);
void host_input_mouse_wheel(const SDL_MouseWheelEvent* e);

// Game-reset steps after a slot load from a key or button.
void host_load_slot(int slot);
// A slot save or load the player asked for (a key, the in-game menu): one
// that fails says so on the on-screen display as well as on standard error,
// so that nobody believes a state was kept that was not. True when done.
// said (when given) receives what a refusal says on the display, whole
// (the display's own copy is cut into its lines), for the in-game menu.
bool host_player_save_slot(int slot, std::string* said = nullptr);
bool host_player_load_slot(int slot, std::string* said = nullptr);
