// The OpenGL 3.3 core renderer: the frame kept in host memory, uploaded as one
// texture per presentation, drawn as a quad or through a shader preset.
#pragma once

#include <cstdint>
#include <string>

#include "host/video/renderer.h"

// The frame texture record; shader presets receive it as their source.
struct GlTextureRef {
  uint32_t gl_texture;
  uint16_t width, height;
};

void OpenGLRenderer_Create(RendererFuncs* table);
void rerireriru_opengl_set_vsync(int interval);
void rerireriru_opengl_set_viewport(GameViewportFn hook);
void OpenGLRenderer_RequestScreenshot();

bool OpenGLRenderer_Init(SDL_Window* window);
void OpenGLRenderer_Destroy();
void OpenGLRenderer_GetOutputSize(int* width, int* height);
void OpenGLRenderer_BeginDraw(int width, int height, uint8_t** pixels, int* pitch);
void OpenGLRenderer_EndDraw();
void OpenGLRenderer_Reconfigure();

// The path of the last screenshot written (empty when none).
const char* opengl_last_screenshot_path();
// Writes a BMP of width x height BGRA bytes read from OpenGL (bottom row
// first); false with the reason in why (when given).
bool opengl_write_bmp(const char* path, const uint8_t* bgra_bottom_up, int width, int height,
                      std::string* why = nullptr);
