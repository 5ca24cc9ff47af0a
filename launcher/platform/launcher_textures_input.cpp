// Pictures as OpenGL textures, or SDL textures where SDL's renderer draws
// the launcher (with an optional colour key), and the launcher's eight
// gamepad slots.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <stb_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/platform/launcher_platform.h"
#include "base/player_files.h"

namespace {

struct PadSlot {
  SDL_JoystickID id;
  SDL_Gamepad* pad;
  bool gyro;
};
PadSlot s_pads[8];
SDL_Renderer* s_renderer = nullptr;  // the launcher window's, when SDL's renderer draws it

PadSlot* slot_for(uint32_t id) {
  for (PadSlot& s : s_pads)
    if (s.pad && s.id == id) return &s;
  return nullptr;
}

void close_slot(PadSlot& s) {
  if (s.gyro) SDL_SetGamepadSensorEnabled(s.pad, SDL_SENSOR_GYRO, false);
  SDL_CloseGamepad(s.pad);
  s = PadSlot{};
}

void load_texture(LauncherTexture* out, const char* path, int tolerance) {
  *out = LauncherTexture{};
  int w = 0, h = 0;
  uint8_t* px = launcher_image_load_rgba(path, &w, &h);
  if (!px) return;
  if (tolerance >= 0) launcher_image_colorkey(px, w, h, tolerance);
  if (s_renderer) {
    SDL_Texture* t = SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t) {
      SDL_UpdateTexture(t, nullptr, px, w * 4);
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(t, SDL_SCALEMODE_LINEAR);
      *out = LauncherTexture{reinterpret_cast<uintptr_t>(t), w, h};
    }
    launcher_image_free(px);
    return;
  }
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glBindTexture(GL_TEXTURE_2D, 0);
  launcher_image_free(px);
  *out = LauncherTexture{id, w, h};
}

}  // namespace

uint8_t* launcher_image_load_rgba(const char* path, int* out_w, int* out_h) {
  if (!path || !path[0]) return nullptr;
  // Read through the player-file reader: a pipe or a device in the assets
  // folder is refused without waiting, a huge file by its size.
  size_t size = 0;
  std::string why;
  char* file = ReadPlayerFile(path, kTextureFileMaxBytes, &size, &why);
  if (!file) {
    SayPlayerFileRefused("[Launcher]", path, why, nullptr);
    return nullptr;
  }
  int w = 0, h = 0, n = 0;
  uint8_t* px = size <= (size_t)INT32_MAX
                    ? stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file), (int)size, &w, &h, &n, 4)
                    : nullptr;
  std::free(file);
  if (!px) return nullptr;
  if (w <= 0 || h <= 0) {
    stbi_image_free(px);
    return nullptr;
  }
  if (out_w) *out_w = w;
  if (out_h) *out_h = h;
  return px;
}

void launcher_image_free(uint8_t* pixels) {
  if (pixels) stbi_image_free(pixels);
}

void launcher_image_colorkey(uint8_t* px, int w, int h, int tolerance) {
  if (!px || w <= 0 || h <= 0) return;
  if (tolerance < 0) tolerance = 0;
  int kr = px[0], kg = px[1], kb = px[2];
  for (size_t i = 0, n = (size_t)w * h; i < n; ++i) {
    uint8_t* p = px + i * 4;
    int d = std::abs(p[0] - kr);
    int dg = std::abs(p[1] - kg), db = std::abs(p[2] - kb);
    if (dg > d) d = dg;
    if (db > d) d = db;
    if (d <= tolerance) p[3] = 0;
  }
}

void launcher_texture_load(LauncherTexture* out, const char* path) { load_texture(out, path, -1); }

void launcher_texture_load_colorkey(LauncherTexture* out, const char* path, int tolerance) {
  load_texture(out, path, tolerance < 0 ? 0 : tolerance);
}

void launcher_texture_free(LauncherTexture* t) {
  if (!t) return;
  if (t->id && s_renderer) {
    SDL_DestroyTexture(reinterpret_cast<SDL_Texture*>(t->id));
  } else if (t->id) {
    GLuint id = (GLuint)t->id;
    glDeleteTextures(1, &id);
  }
  t->id = 0;
}

void launcher_texture_set_renderer(SDL_Renderer* renderer) { s_renderer = renderer; }

int launcher_input_poll(LauncherPadInfo* out, int max, int want_gyro) {
  if (!out || max < 1) return 0;
  int n = max < 8 ? max : 8;
  std::memset(out, 0, sizeof *out * (size_t)n);
  int count = 0;
  SDL_JoystickID* ids = SDL_GetGamepads(&count);
  if (!ids) count = 0;
  int reported = count < n ? count : n;
  for (int i = 0; i < reported; ++i) {
    LauncherPadInfo& r = out[i];
    r.id = ids[i];
    const char* name = SDL_GetGamepadNameForID(ids[i]);
    std::snprintf(r.name, sizeof r.name, "%s", name && name[0] ? name : "Gamepad");
    SDL_GUIDToString(SDL_GetGamepadGUIDForID(ids[i]), r.guid, sizeof r.guid);
    PadSlot* s = slot_for(ids[i]);
    if (!s) {
      for (PadSlot& f : s_pads)
        if (!f.pad) {
          f.pad = SDL_OpenGamepad(ids[i]);
          if (f.pad) {
            f.id = ids[i];
            s = &f;
            char* mapping = SDL_GetGamepadMapping(f.pad);
            std::fprintf(stderr, "[launcher] gamepad opened: id=%u name=\"%s\" guid=%s mapping=\"%s\"\n",
                         (unsigned)ids[i], name && name[0] ? name : "Gamepad", r.guid[0] ? r.guid : "unknown",
                         mapping ? mapping : "");
            SDL_free(mapping);
          }
          break;
        }
    }
    if (!s) continue;
    if (want_gyro) {
      if (!s->gyro && SDL_GamepadHasSensor(s->pad, SDL_SENSOR_GYRO) &&
          SDL_SetGamepadSensorEnabled(s->pad, SDL_SENSOR_GYRO, true))
        s->gyro = true;
      float g[3];
      if (s->gyro && SDL_GetGamepadSensorData(s->pad, SDL_SENSOR_GYRO, g, 3)) {
        r.gyro_valid = 1;
        r.gyro_rate = g[2];
      }
    } else if (s->gyro) {
      SDL_SetGamepadSensorEnabled(s->pad, SDL_SENSOR_GYRO, false);
      s->gyro = false;
    }
  }
  for (PadSlot& s : s_pads) {
    if (!s.pad) continue;
    bool seen = false;
    for (int i = 0; i < reported; ++i) seen |= out[i].id == s.id;
    if (!seen) close_slot(s);
  }
  SDL_free(ids);
  return reported;
}

int launcher_input_values_at_rest(uint32_t buttons, const int16_t* axes, int axis_count) {
  if (buttons) return 0;
  for (int i = 0; i < axis_count; ++i)
    if (axes[i] < -7999 || axes[i] > 7999) return 0;
  return 1;
}

uint32_t launcher_input_gamepad_button_mask(uint32_t id) {
  PadSlot* s = slot_for(id);
  if (!s) return 0;
  uint32_t mask = 0;
  for (int b = 0; b < 26; ++b)
    if (SDL_GetGamepadButton(s->pad, (SDL_GamepadButton)b)) mask |= 1u << b;
  return mask;
}

int launcher_input_gamepad_at_rest(uint32_t id) {
  PadSlot* s = slot_for(id);
  if (!s) return 1;
  int16_t axes[6];
  for (int a = 0; a < 6; ++a) axes[a] = SDL_GetGamepadAxis(s->pad, (SDL_GamepadAxis)a);
  return launcher_input_values_at_rest(launcher_input_gamepad_button_mask(id), axes, 6);
}

void launcher_input_shutdown() {
  for (PadSlot& s : s_pads)
    if (s.pad) close_slot(s);
}
