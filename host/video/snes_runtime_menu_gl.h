// The in-game menu's drawing surface: a hidden OpenGL window with its own
// context and its own Dear ImGui context, rendering the menu off screen into
// a 32-bit picture that the renderer lays over the frozen frame; where no
// OpenGL 3.3 context opens, SDL's software renderer draws the same picture.
// Every entry point keeps the caller's current window, GL context and ImGui
// context.
#pragma once

#include <cstdint>

struct TrovikRuntimeUi;

// 1 when the surface exists (created on first call), else 0.
int snes_rtmenu_gl_init();
// A width x height picture of 0xAARRGGBB words, rows top to bottom, valid
// until the next call; null without a surface or model, or below 16 pixels.
const uint32_t* snes_rtmenu_gl_render(TrovikRuntimeUi* model, int width, int height);
void snes_rtmenu_gl_mouse_pos(float x, float y);
void snes_rtmenu_gl_mouse_button(int button, int down);
// Wheel steps (positive: away from the player, scrolling up).
void snes_rtmenu_gl_mouse_wheel(float dy);
void snes_rtmenu_gl_shutdown();

// Read-back rows (RGBA bytes, bottom row first) into 0xAARRGGBB words, top
// row first, undoing premultiplied alpha.
void snes_rtmenu_unpremultiply(const uint8_t* rgba, int width, int height, uint32_t* out);
