// The launcher's automation script and its PNG screenshots.
#include "launcher/ui/launcher_debug.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/launcher_screens.h"
#include "base/player_files.h"

// stb_image_write's in-memory PNG encoder (level 8, adaptive row filters).
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes, int x, int y, int n,
                                    int* out_len);

namespace {

struct Script {
  char text[2048];
  const char* commands[64];
  int count;
  int next;
  int wait;
};
Script s_script;
char s_text_event[256];

bool starts(const char* cmd, const char* prefix, const char** arg) {
  size_t n = std::strlen(prefix);
  if (std::strncmp(cmd, prefix, n) != 0) return false;
  *arg = cmd + n;
  return true;
}

SDL_WindowID window_id(LauncherPlatform* p) { return p && p->window ? SDL_GetWindowID(p->window) : 0; }

// Moves the pointer to x,y for the pushed events that follow.
void push_pointer(LauncherPlatform* p, float x, float y) {
  if (p && p->window) SDL_WarpMouseInWindow(p->window, x, y);
  // The window system answers the warp with motion of its own; on a loaded
  // machine motion from before it can still be queued and would move the
  // pointer off the button between the pushed press and release. Take in what
  // it has sent so far and drop the motion: the pushed events say where.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_EVENT_MOUSE_MOTION);
  SDL_Event e{};
  e.motion.type = SDL_EVENT_MOUSE_MOTION;
  e.motion.windowID = window_id(p);
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void push_click(LauncherPlatform* p, const char* arg) {
  float x = 0, y = 0;
  if (std::sscanf(arg, "%f,%f", &x, &y) != 2) return;
  push_pointer(p, x, y);
  for (int down = 1; down >= 0; --down) {
    SDL_Event b{};
    b.button.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    b.button.windowID = window_id(p);
    b.button.button = SDL_BUTTON_LEFT;
    b.button.down = down != 0;
    b.button.clicks = 1;
    b.button.x = x;
    b.button.y = y;
    SDL_PushEvent(&b);
  }
}

// "x,y,steps": the wheel turned over x,y; negative steps scroll the page
// down, as a player's wheel does.
void push_wheel(LauncherPlatform* p, const char* arg) {
  float x = 0, y = 0, steps = 0;
  if (std::sscanf(arg, "%f,%f,%f", &x, &y, &steps) != 3) return;
  push_pointer(p, x, y);
  SDL_Event w{};
  w.wheel.type = SDL_EVENT_MOUSE_WHEEL;
  w.wheel.windowID = window_id(p);
  w.wheel.y = steps;
  w.wheel.mouse_x = x;
  w.wheel.mouse_y = y;
  SDL_PushEvent(&w);
}

void push_key(LauncherPlatform* p, const char* name) {
  SDL_Keycode key = std::strcmp(name, "escape") == 0 ? SDLK_ESCAPE : SDL_GetKeyFromName(name);
  if (key == 0) {
    std::fprintf(stderr, "[dbg] unknown key: %s\n", name);
    return;
  }
  SDL_Scancode sc = SDL_GetScancodeFromKey(key, nullptr);
  for (int down = 1; down >= 0; --down) {
    SDL_Event e{};
    e.key.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.windowID = window_id(p);  // the UI takes key events of its own window only
    e.key.key = key;
    e.key.scancode = sc;
    e.key.down = down != 0;
    SDL_PushEvent(&e);
  }
}

void push_text(LauncherPlatform* p, const char* text) {
  std::snprintf(s_text_event, sizeof s_text_event, "%s", text);
  SDL_Event e{};
  e.text.type = SDL_EVENT_TEXT_INPUT;
  e.text.windowID = window_id(p);
  e.text.text = s_text_event;
  SDL_PushEvent(&e);
}

bool run_view(LauncherModel* m, const char* name) {
  struct V {
    const char* name;
    int view;
  } views[] = {{"dashboard", 0}, {"settings", 1}, {"controller", 2}, {"assist_tools", 5}, {"credits", 6},
               {"game", 10},     {"about", 11},   {"netplay_mode", 8}, {"netplay", 3},    {"lobby", 7}};
  for (const V& v : views)
    if (!std::strcmp(name, v.name)) {
      if (v.view == 3) m->lobby_list_text[0] = 0;
      launcher_model_set_view(m, v.view);
    }
  return false;
}

bool write_png(const char* path, const std::vector<uint8_t>& rgb, int w, int h) {
  bool ok = false;
  int len = 0;
  unsigned char* png = rgb.size() == (size_t)w * h * 3 && w > 0 && h > 0
                           ? stbi_write_png_to_mem(rgb.data(), w * 3, w, h, 3, &len)
                           : nullptr;
  if (png) {
    if (std::FILE* f = CreatePlayerFile(path, nullptr)) {
      ok = std::fwrite(png, 1, (size_t)len, f) == (size_t)len;
      ok = std::fclose(f) == 0 && ok;
    }
    std::free(png);
  }
  if (ok)
    std::fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", path, w, h);
  else
    std::fprintf(stderr, "[dbg] shot FAILED -> %s\n", path);
  return ok;
}

}  // namespace

void launcher_debug_init() {
  s_script = Script{};
  const char* v = std::getenv("DUD_SCRIPT");
  if (!v || !v[0]) return;
  std::snprintf(s_script.text, sizeof s_script.text, "%s", v);
  char* save = nullptr;
  for (char* c = strtok_r(s_script.text, ";", &save); c && s_script.count < 64; c = strtok_r(nullptr, ";", &save)) {
    while (*c == ' ' || *c == '\t') ++c;
    if (*c) s_script.commands[s_script.count++] = c;
  }
  std::fprintf(stderr, "[dbg] script: %d commands\n", s_script.count);
}

bool launcher_debug_active() { return s_script.count > 0; }

bool launcher_debug_ignores_event(const SDL_Event& e) {
  return s_script.count > 0 && (e.type == SDL_EVENT_WINDOW_FOCUS_LOST || e.type == SDL_EVENT_WINDOW_FOCUS_GAINED);
}

bool launcher_debug_step_impl(LauncherPlatform* p, LauncherModel* m) {
  if (s_script.next >= s_script.count) return true;
  const char* cmd = s_script.commands[s_script.next];
  const char* arg = nullptr;
  bool needs_model = starts(cmd, "view:", &arg) || starts(cmd, "player:", &arg) || starts(cmd, "capbtn:", &arg) ||
                     starts(cmd, "caphk:", &arg) || starts(cmd, "save:", &arg);
  if (needs_model && !m) return false;  // waits for the model
  ++s_script.next;
  if (starts(cmd, "view:", &arg)) {
    run_view(m, arg);
  } else if (starts(cmd, "player:", &arg)) {
    int n = std::atoi(arg);
    m->current_player = n < 0 ? 0 : (n > 7 ? 7 : n);
  } else if (starts(cmd, "capbtn:", &arg)) {
    launcher_model_begin_capture(m, std::atoi(arg));
  } else if (starts(cmd, "caphk:", &arg)) {
    launcher_model_begin_hk_capture(m, std::atoi(arg));
  } else if (starts(cmd, "save:", &arg)) {
    // The saves row's buttons and its question: "save:clear",
    // "save:import:<path>", "save:yes", "save:no".
    const char* path = nullptr;
    if (!std::strcmp(arg, "clear")) save_panel_request_clear(m);
    else if (starts(arg, "import:", &path)) save_panel_request_import(m, path);
    else if (!std::strcmp(arg, "yes") || !std::strcmp(arg, "no")) save_panel_answer(m, arg[0] == 'y');
    else std::fprintf(stderr, "[dbg] unknown command: %s\n", cmd);
  } else if (starts(cmd, "size:", &arg)) {
    int w = 0, h = 0;
    if (std::sscanf(arg, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && p && p->window) {
      SDL_SetWindowSize(p->window, w, h);
      SDL_SyncWindow(p->window);
      launcher_platform_refresh_metrics(p);
    }
  } else if (starts(cmd, "click:", &arg)) {
    push_click(p, arg);
  } else if (starts(cmd, "wheel:", &arg)) {
    push_wheel(p, arg);
  } else if (starts(cmd, "key:", &arg)) {
    push_key(p, arg);
  } else if (starts(cmd, "text:", &arg)) {
    push_text(p, arg);
  } else if (starts(cmd, "wait:", &arg)) {
    s_script.wait = std::atoi(arg);
  } else if (starts(cmd, "shot:", &arg)) {
    if (p && p->pixel_w > 0 && p->pixel_h > 0) write_png(arg, launcher_platform_read_rgb(p), p->pixel_w, p->pixel_h);
  } else if (!std::strcmp(cmd, "quit")) {
    return true;
  } else {
    std::fprintf(stderr, "[dbg] unknown command: %s\n", cmd);
  }
  // The script ends on the frame after its last command, so a closing
  // "wait:" still waits and the last command's events are still handled.
  return false;
}

void launcher_debug_step(LauncherPlatform* p, LauncherModel* m) {
  if (!s_script.count || !m || m->exit_action) return;
  if (s_script.wait > 0) {
    --s_script.wait;
    return;
  }
  if (launcher_debug_step_impl(p, m)) m->exit_action = 2;
}

bool launcher_debug_step_pending(LauncherPlatform* p) {
  if (!s_script.count) return false;
  if (s_script.wait > 0) {
    --s_script.wait;
    return false;
  }
  return launcher_debug_step_impl(p, nullptr);
}


bool launcher_capture_png(const char* path, int w, int h) {
  if (w <= 0 || h <= 0 || !path) return false;
  return write_png(path, launcher_gl_read_rgb(w, h), w, h);
}
