// The launcher window's frame loop: events (with rebinding captures and the
// mouse mapping of dense displays), fonts per scale, gamepads, the current
// view or the mod preparation's progress, script steps and presentation.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/ui/launcher_debug.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/widgets/emoji_display.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/mods/launcher_mod_commit.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/trovik_emoji.h"
#include "launcher/online/trovik_moderation.h"
#include "base/player_files.h"

LauncherTexture g_boxart, g_pad, g_pad_analog, g_pad_digital, g_brand, g_about_image, g_wordmark;
LauncherTexture g_cart[5], g_tpak;
LauncherTexture g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none, g_memcard;
LauncherPadInfo g_pads[8];
int g_pad_count = 0;

namespace {

bool s_pad_nav_armed = false;
const char* const kCartFiles[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                   "cart_green.tga"};

bool has_text(const char* s) { return s && s[0]; }

std::string img(const char* name) { return asset((std::string("assets/img/") + name).c_str()); }

// A 32-bit TGA keeps its own alpha; anything else is colour-keyed.
bool tga_has_alpha(const std::string& path) {
  int fd = OpenPlayerFile(path.c_str(), nullptr);
  if (fd < 0) return false;
  unsigned char h[18];
  bool ok = read(fd, h, sizeof h) == (ssize_t)sizeof h && h[16] == 32;
  close(fd);
  return ok;
}

void load_pictures(const LauncherModel* m) {
  const SystemProfile* pr = m->profile;
  launcher_texture_load(&g_boxart, has_text(m->box_art_path) ? m->box_art_path : img("boxart.tga").c_str());
  std::string pad = img(pr && has_text(pr->pad_picture) ? pr->pad_picture : "pad.tga");
  if (tga_has_alpha(pad))
    launcher_texture_load(&g_pad, pad.c_str());
  else
    launcher_texture_load_colorkey(&g_pad, pad.c_str(), 24);
  if (pr && has_text(pr->analog_pad_picture)) launcher_texture_load(&g_pad_analog, img(pr->analog_pad_picture).c_str());
  if (pr && has_text(pr->digital_pad_picture))
    launcher_texture_load(&g_pad_digital, img(pr->digital_pad_picture).c_str());
  if (!pr || !pr->brand_picture)
    launcher_texture_load(&g_brand, img("brand_mark.tga").c_str());
  else if (pr->brand_picture[0])
    launcher_texture_load(&g_brand, img(pr->brand_picture).c_str());
  if (has_text(m->about_image)) launcher_texture_load(&g_about_image, img(m->about_image).c_str());
  if (pr && has_text(pr->wordmark_picture)) launcher_texture_load(&g_wordmark, img(pr->wordmark_picture).c_str());
  if (pr && pr->pak_ports > 0) {
    for (int i = 0; i < 5; ++i) launcher_texture_load(&g_cart[i], img(kCartFiles[i]).c_str());
    launcher_texture_load(&g_tpak, img("tpak_empty.tga").c_str());
  }
  launcher_texture_load(&g_verdict_ok, img("verdict_ok.tga").c_str());
  launcher_texture_load(&g_verdict_warn, img("verdict_warn.tga").c_str());
  launcher_texture_load(&g_verdict_bad, img("verdict_bad.tga").c_str());
  launcher_texture_load(&g_verdict_none, img("verdict_none.tga").c_str());
  launcher_texture_load(&g_memcard, img("memcard.tga").c_str());
}

void free_pictures() {
  LauncherTexture* all[] = {&g_boxart,      &g_pad,        &g_pad_analog,    &g_pad_digital,  &g_brand,
                            &g_about_image, &g_wordmark,   &g_tpak,          &g_verdict_ok,   &g_verdict_warn,
                            &g_verdict_bad, &g_verdict_none, &g_memcard};
  for (LauncherTexture* t : all) {
    launcher_texture_free(t);
    *t = LauncherTexture{};
  }
  for (LauncherTexture& t : g_cart) {
    launcher_texture_free(&t);
    t = LauncherTexture{};
  }
}

// ---- where captured inputs are stored ----
// One seam for the bind layer: the capture's result reaches the model's
// labels here, and the stores write their files behind these calls.

void store_key(LauncherModel* m, int player, int button, int slot, uint32_t code) {
  if (player < 0 || player > 7 || button < 0 || button > 23) return;
  char(*labels)[24][32] = slot == 1 ? m->alt_key_labels : m->key_labels;
  const char* name = code == 0 ? "(unbound)"
                     : code >= 513 && code <= 517 ? nullptr
                                                  : SDL_GetScancodeName((SDL_Scancode)code);
  if (name)
    std::snprintf(labels[player][button], 32, "%s", name[0] ? name : "(unbound)");
  else
    std::snprintf(labels[player][button], 32, "Mouse%u", code - 512);
  if (m->profile && m->profile->key_slots > 1)
    launcher_binds_set_button_slot(m, player + 1, button, slot, code);
  else if (slot == 0)
    launcher_binds_set_button(m, player + 1, button, code);
}

void store_hotkey(LauncherModel* m, int index, SDL_Scancode sc, SDL_Keymod mods) {
  if (index < 0 || index > 17) return;
  char text[64] = "";
  if (sc == SDL_SCANCODE_UNKNOWN) {
    std::snprintf(m->hotkey_labels[index], 32, "%s", "(unbound)");
    launcher_binds_set_hotkey(m, index, 0, 0);
    return;
  }
  if (mods & SDL_KMOD_CTRL) std::strcat(text, "Ctrl+");
  if (mods & SDL_KMOD_ALT) std::strcat(text, "Alt+");
  if (mods & SDL_KMOD_SHIFT) std::strcat(text, "Shift+");
  std::snprintf(m->hotkey_labels[index], 32, "%s%s", text, SDL_GetKeyName(SDL_GetKeyFromScancode(sc, 0, false)));
  launcher_binds_set_hotkey(m, index, SDL_GetKeyFromScancode(sc, 0, false), mods);
}

void store_pad(LauncherModel* m, int player, int button, int kind, int number, int dir) {
  if (player < 0 || player > 7 || button < 0 || button > 23) return;
  if (kind == 0)
    std::snprintf(m->pad_labels[player][button], 32, "%s", "(unbound)");
  else if (kind == 1)
    std::snprintf(m->pad_labels[player][button], 32, "%s",
                  SDL_GetGamepadStringForButton((SDL_GamepadButton)number));
  else
    std::snprintf(m->pad_labels[player][button], 32, "%s%s", dir < 0 ? "-" : "+",
                  SDL_GetGamepadStringForAxis((SDL_GamepadAxis)number));
  launcher_binds_set_pad_button(m, player + 1, button, kind, number, dir);
}

void after_bind(LauncherModel* m) {
  if (m->map_all_active)
    launcher_model_map_all_advance(m);
  else
    launcher_model_cancel_capture(m);
}

bool any_capture(const LauncherModel* m) {
  return m->capture_active || m->hotkey_capture_active || m->camera_capture_active;
}

bool is_modifier(SDL_Scancode sc) {
  return sc == SDL_SCANCODE_LCTRL || sc == SDL_SCANCODE_RCTRL || sc == SDL_SCANCODE_LSHIFT ||
         sc == SDL_SCANCODE_RSHIFT || sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT || sc == SDL_SCANCODE_LGUI ||
         sc == SDL_SCANCODE_RGUI;
}

// The pad the configured player uses, 0 when any pad may answer.
uint32_t capture_pad_id(const LauncherModel* m) {
  int p = m->current_player < 0 ? 0 : (m->current_player > 7 ? 7 : m->current_player);
  if (m->pad_device_index[p] > 0) return (uint32_t)m->pad_device_index[p];
  if (m->settings.source[p] == 2 && m->settings.pad_guid[p][0])
    for (int i = 0; i < g_pad_count; ++i)
      if (!std::strcmp(g_pads[i].guid, m->settings.pad_guid[p])) return g_pads[i].id;
  return 0;
}

bool profile_is(const LauncherModel* m, const char* id) {
  return m->profile && m->profile->id && !std::strcmp(m->profile->id, id);
}

// A pad event during a pad capture; true when it was consumed.
void pad_capture_event(LauncherModel* m, const SDL_Event& e) {
  uint32_t want = capture_pad_id(m);
  SDL_JoystickID from = e.type == SDL_EVENT_GAMEPAD_AXIS_MOTION ? e.gaxis.which : e.gbutton.which;
  if (want ? from != want : profile_is(m, "n64")) return;
  if (m->map_all_active && m->map_all_pad) {
    // Waits for the pad to come to rest between two binds.
    if (!launcher_input_gamepad_at_rest(from)) return;
    m->map_all_pad = 0;
    if (e.type == SDL_EVENT_GAMEPAD_BUTTON_UP) return;
  }
  int player = m->current_player, button = m->capture_index;
  bool psx = profile_is(m, "psx");
  if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
    int b = e.gbutton.button;
    if (psx) {
      bool dpad = b >= 11 && b <= 14;
      if (button < 4 ? b != button + 11 : dpad) return;
    }
    store_pad(m, player, button, 1, b, 0);
    after_bind(m);
  } else if (e.type == SDL_EVENT_GAMEPAD_AXIS_MOTION) {
    int v = e.gaxis.value;
    if (v > -20000 && v < 20000) return;
    if (psx && e.gaxis.axis <= 3 && !(button >= 16 && button <= 23)) return;
    store_pad(m, player, button, 2, e.gaxis.axis, v < 0 ? -1 : 1);
    after_bind(m);
  }
}

}  // namespace

void launcher_capture_event(LauncherModel* m, const SDL_Event& e, bool* close) {
  if (e.type == SDL_EVENT_QUIT || e.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED) {
    *close = true;
    return;
  }
  bool key_down = e.type == SDL_EVENT_KEY_DOWN;
  SDL_Scancode sc = key_down ? e.key.scancode : SDL_SCANCODE_UNKNOWN;
  if (key_down && sc == SDL_SCANCODE_ESCAPE) {
    launcher_model_cancel_capture(m);
    launcher_model_cancel_hk_capture(m);
    launcher_model_cancel_camera_capture(m);
    return;
  }
  bool unbind = key_down && sc == SDL_SCANCODE_BACKSPACE && !e.key.repeat;
  if (m->camera_capture_active) {
    if (!key_down || (e.key.repeat && sc == SDL_SCANCODE_BACKSPACE)) return;
    launcher_binds_set_camera(m, m->camera_capture_index, unbind ? 0u : (uint32_t)sc);
    launcher_model_cancel_camera_capture(m);
    return;
  }
  if (m->hotkey_capture_active) {
    if (!key_down) return;
    if (unbind) {
      store_hotkey(m, m->hotkey_capture_index, SDL_SCANCODE_UNKNOWN, SDL_KMOD_NONE);
    } else if (is_modifier(sc)) {
      return;
    } else if (launcher_binds_hotkey_owner(m, m->hotkey_capture_index, sc, e.key.mod, m->hotkey_note,
                                           sizeof m->hotkey_note)) {
      return;  // a key that already does something is not taken: the capture waits for another
    } else {
      store_hotkey(m, m->hotkey_capture_index, sc, e.key.mod);
    }
    launcher_model_cancel_hk_capture(m);
    return;
  }
  if (!m->capture_active) return;
  int player = m->current_player, button = m->capture_index;
  if (m->capture_pad) {
    if (unbind) {
      store_pad(m, player, button, 0, 0, 0);
      after_bind(m);
    } else if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN || e.type == SDL_EVENT_GAMEPAD_BUTTON_UP ||
               e.type == SDL_EVENT_GAMEPAD_AXIS_MOTION) {
      pad_capture_event(m, e);
    }
    return;
  }
  bool two_slots = m->profile && m->profile->key_slots > 1;
  int slot = two_slots ? m->capture_alt_slot : 0;
  if (key_down) {
    if (m->map_all_active && e.key.repeat) return;
    uint32_t code = unbind ? 0u : (uint32_t)sc;
    if (m->capture_assist) {
      launcher_model_set_captured_key(m, (int)code);
      return;
    }
    store_key(m, player, button, slot, code);
    after_bind(m);
  } else if (two_slots && e.type == SDL_EVENT_MOUSE_BUTTON_DOWN && e.button.button >= 1 && e.button.button <= 5) {
    store_key(m, player, button, slot, 512u + e.button.button);
    after_bind(m);
  }
}

namespace {

bool driver_feeds_global_mouse() {
  const char* d = SDL_GetCurrentVideoDriver();
  if (!d) return false;
  for (const char* p : {"windows", "cocoa", "x11", "DIVE", "VMAN"})
    if (!std::strncmp(d, p, std::strlen(p))) return true;
  return false;
}

bool stop_requested(const LauncherModel* m) {
  return m->config && m->config->stop_requested && m->config->stop_requested();
}

void route_events(LauncherPlatform* p, LauncherModel* m, LauncherModCommitJob& job, bool* close) {
  SDL_Event e;
  // The wait is short, so a stop request is seen within a frame.
  if (stop_requested(m)) {
    if (job.active) job.close_pending = true;
    else *close = true;
    return;
  }
  if (!SDL_WaitEventTimeout(&e, 16)) return;
  do {
    if (launcher_debug_ignores_event(e)) continue;
    launcher_scale_mouse_event(&e, p->ui_scale);
    bool quit = e.type == SDL_EVENT_QUIT || e.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    if (job.active) {
      if (quit) job.close_pending = true;
      ImGui_ImplSDL3_ProcessEvent(&e);
    } else if (any_capture(m)) {
      launcher_capture_event(m, e, close);
    } else {
      if (quit) *close = true;
      if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN || e.type == SDL_EVENT_JOYSTICK_BUTTON_DOWN) s_pad_nav_armed = true;
      ImGui_ImplSDL3_ProcessEvent(&e);
    }
  } while (SDL_PollEvent(&e));
}

void density_correction(LauncherPlatform* p) {
  if (!p->window || p->ui_scale == 1.0f || p->logical_w <= 0 || p->logical_h <= 0) return;
  ImGuiIO& io = ImGui::GetIO();
  if (SDL_GetWindowFlags(p->window) & SDL_WINDOW_MINIMIZED) {
    io.DisplaySize = ImVec2(0, 0);
    return;
  }
  io.DisplaySize = ImVec2((float)p->logical_w, (float)p->logical_h);
  io.DisplayFramebufferScale = ImVec2(p->display_scale, p->display_scale);
  if (driver_feeds_global_mouse() && SDL_GetKeyboardFocus() == p->window) {
    float gx = 0, gy = 0;
    int wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(p->window, &wx, &wy);
    io.AddMousePosEvent((gx - (float)wx) / p->ui_scale, (gy - (float)wy) / p->ui_scale);
  }
}

void finish_preparation(LauncherModel* m, LauncherModCommitJob& job, bool* close, bool* leave) {
  if (job.thread.joinable()) job.thread.join();
  job.active = false;
  if (*close || job.close_pending) {
    *close = true;
    *leave = true;
    return;
  }
  if (!job.succeeded) {
    launcher_set_status(m, job.error);
    launcher_model_set_view(m, 4);
  } else {
    m->status_text[0] = 0;
    if (job.launch_when_done) m->exit_action = 1;
  }
  *leave = m->exit_action != 0;
}

// The two ways a frame is drawn: OpenGL 3.3, or SDL's renderer where the
// platform could not open an OpenGL 3.3 context.
struct DrawPath {
  void (*init)(LauncherPlatform* p);
  void (*new_frame)();
  void (*render)(LauncherPlatform* p, const float* background);
  void (*shutdown)();
};

const DrawPath kOpenGlPath = {
    [](LauncherPlatform* p) {
      ImGui_ImplSDL3_InitForOpenGL(p->window, p->gl_context);
      ImGui_ImplOpenGL3_Init("#version 330");
    },
    [] { ImGui_ImplOpenGL3_NewFrame(); },
    [](LauncherPlatform* p, const float* bg) {
      glViewport(0, 0, p->pixel_w, p->pixel_h);
      glClearColor(bg[0], bg[1], bg[2], bg[3]);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    },
    [] { ImGui_ImplOpenGL3_Shutdown(); },
};

const DrawPath kSdlRendererPath = {
    [](LauncherPlatform* p) {
      ImGui_ImplSDL3_InitForSDLRenderer(p->window, p->renderer);
      ImGui_ImplSDLRenderer3_Init(p->renderer);
    },
    [] { ImGui_ImplSDLRenderer3_NewFrame(); },
    [](LauncherPlatform* p, const float* bg) {
      SDL_SetRenderDrawColorFloat(p->renderer, bg[0], bg[1], bg[2], bg[3]);
      SDL_RenderClear(p->renderer);
      ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), p->renderer);
    },
    [] { ImGui_ImplSDLRenderer3_Shutdown(); },
};

}  // namespace

void launcher_scale_mouse_event(SDL_Event* e, float r) {
  if (r == 1.0f || r <= 0.0f) return;
  switch (e->type) {
    case SDL_EVENT_MOUSE_MOTION:
      e->motion.x /= r;
      e->motion.y /= r;
      e->motion.xrel /= r;
      e->motion.yrel /= r;
      break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
      e->button.x /= r;
      e->button.y /= r;
      break;
    case SDL_EVENT_MOUSE_WHEEL:
      e->wheel.mouse_x /= r;
      e->wheel.mouse_y /= r;
      break;
    default:
      break;
  }
}

void launcher_apply_fonts(const LauncherTheme& theme, float scale) {
  // Without the bundled fonts the built-in one lacks dashes, the ellipsis
  // and check marks: the desktop's own fonts stand in for them.
  static const char* const kSystemMain[] = {"/usr/share/fonts/truetype/lato/Lato-Regular.ttf",
                                            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                            "/usr/share/fonts/TTF/DejaVuSans.ttf",
                                            "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
  static const char* const kSystemSymbols[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                               "/usr/share/fonts/TTF/DejaVuSans.ttf",
                                               "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
  const std::string fonts[4] = {
      launcher_font_path(asset("assets/fonts/LatoLatin-Regular.ttf").c_str(), kSystemMain, 4),
      asset("assets/fonts/NotoSansJP-Subset.ttf"),
      launcher_font_path(asset("assets/fonts/NotoSansSymbols2-Regular.ttf").c_str(), kSystemSymbols, 3),
      asset("assets/fonts/OpenMoji-black-glyf.ttf")};
  apply_scale(theme, scale, fonts[0].c_str(), fonts[1].c_str(), fonts[2].c_str(), fonts[3].c_str());
}

int launcher_backend_run(LauncherPlatform* p, LauncherModel* m, const LauncherTheme* theme) {
  LauncherModCommitJob job;
  launcher_mod_job_reset(&job);
  s_launch_commit = &job;
  launcher_boot_timing_mark("vui:backend_run:begin");

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  launcher_imgui_report_errors();
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  io.IniFilename = nullptr;
  const char* nav = std::getenv("DUD_NAV_ALWAYS");
  if (nav && nav[0] == '1') io.ConfigNavCursorVisibleAlways = true;
  s_pad_nav_armed = false;

  g_th = theme;
  const DrawPath& draw = p->renderer ? kSdlRendererPath : kOpenGlPath;
  draw.init(p);
  launcher_boot_timing_mark("vui:imgui_gl_ready");

  load_pictures(m);
  if (!trovik_emoji_flags_load(asset("assets/img/flags.png").c_str()))
    std::fprintf(stderr, "[vui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n");
  launcher_boot_timing_mark("vui:textures_loaded");

  launcher_debug_init();
  trovik_moderation_load(asset("").c_str());
  const char* smoke = std::getenv("DUD_SMOKE_FRAMES");
  int smoke_frames = smoke ? std::atoi(smoke) : 0;

  float last_scale = 0.0f;
  bool presented = false, close = false;
  int frames = 0;

  for (;;) {
    if (!job.active) {
      if (m->exit_action || close) break;
    } else if (job.done) {
      bool leave = false;
      finish_preparation(m, job, &close, &leave);
      if (leave) break;
    }
    if (smoke_frames > 0 && ++frames > smoke_frames) {
      if (!job.active) {
        close = true;
        break;
      }
      job.close_pending = true;
    }

    route_events(p, m, job, &close);
    // A closed window is not drawn again (a frame can take a while with a
    // software renderer): the loop ends at its top.
    if (close && !job.active) continue;

    launcher_platform_refresh_metrics(p);
    if (p->display_scale != last_scale || g_emoji_atlas_dirty) {
      launcher_apply_fonts(*theme, p->display_scale);
      last_scale = p->display_scale;
      if (!presented) launcher_boot_timing_mark("vui:fonts_built");
    }

    if (!job.active) {
      g_pad_count = launcher_input_poll(g_pads, 8, m->gyro_offered);
      launcher_binds_sync_psx_pad_sources(m, g_pads, g_pad_count);
      if (m->capture_active && m->capture_pad && m->map_all_active && m->map_all_pad) {
        uint32_t id = capture_pad_id(m);
        if (id && launcher_input_gamepad_at_rest(id)) m->map_all_pad = 0;
      }
    }

    draw.new_frame();
    bool pad_nav = !job.active && !any_capture(m) && s_pad_nav_armed;
    if (pad_nav)
      io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else
      io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplSDL3_NewFrame();
    density_correction(p);

    ImGui::NewFrame();
    if (job.active)
      draw_launch_commit_progress(job, *theme);
    else
      draw_ui(m, *theme, p->logical_w);
    ImGui::Render();
    if (!job.active && m->exit_action == 0 && !close) launcher_mod_launch_check(&job, m);
    if (job.start_requested) {
      job.start_requested = false;
      if (close) job.close_pending = true;
      launcher_mod_job_start(&job);
    }

    draw.render(p, theme->colours[kThBackground]);

    if (!job.active)
      launcher_debug_step(p, m);
    else if (launcher_debug_step_pending(p))
      job.close_pending = true;

    launcher_platform_present(p);
    if (!presented) {
      presented = true;
      launcher_boot_timing_mark("vui:first_swap");
    }
  }

  launcher_boot_timing_mark("vui:action_requested");
  // The runtime finds every PlayStation player's pad in input.ini.
  if (m->exit_action == 1 || m->exit_action == 3) launcher_binds_prepare_psx_launch(m, g_pads, g_pad_count);
  launcher_input_shutdown();
  g_pad_count = 0;
  launcher_boot_timing_mark("vui:input_closed");
  free_pictures();
  draw.shutdown();
  ImGui_ImplSDL3_Shutdown();
  ImGui::DestroyContext();
  g_th = nullptr;
  launcher_boot_timing_mark("vui:backend_closed");

  if (close && m->exit_action == 0) {
    if (m->in_game) {
      char err[256];
      if (!launcher_mod_commit_now(m, err, sizeof err)) launcher_set_status(m, err);
      m->exit_action = 1;
    } else {
      m->exit_action = 2;
    }
  }
  s_launch_commit = nullptr;
  if (job.thread.joinable()) job.thread.join();
  return m->exit_action;
}
