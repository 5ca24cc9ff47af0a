// The settings view's display panel: one row per video option the title
// offers, each editing the model's working settings. List rows call their
// setter only when the player picks an entry, so a value chosen elsewhere
// (in game, or by hand in config.ini) is shown and kept as it is.
#include <cstdio>
#include <cstring>

#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/jobs/launcher_device_options.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_pick.h"
#include "launcher/ui/launcher_screens.h"
#include "launcher/widgets/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

ImVec4 col(const LauncherTheme& t, int i) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3]);
}

struct Choice {
  int value;
  const char* label;
};

// One range everywhere the window scale is chosen (the in-game menu's 1x to
// 10x), and the game's own pick, WindowScale = 0, kept as the player wrote it.
const Choice kScaleChoices[] = {{0, "Auto"}, {1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"},  {5, "5x"},
                                {6, "6x"},   {7, "7x"}, {8, "8x"}, {9, "9x"}, {10, "10x"}};
const Choice kFullscreenChoices[] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
const Choice kRunAheadChoices[] = {{0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};
const Choice kVsync[] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}};
// The lowest height dynamic resolution steps down to.
const Choice kDynamicFloors[] = {{1, "Native"}, {720, "720p"}, {1080, "1080p"}, {1440, "1440p"}};

template <size_t N>
const char* choice_label(const Choice (&list)[N], int value) {
  for (const Choice& c : list)
    if (c.value == value) return c.label;
  return "";
}

// A drop-down list over a choice table; answers the picked value, or -1.
template <size_t N>
int choice_combo(const char* id, const char* preview, const Choice (&list)[N], int current) {
  int picked = -1;
  ImGui::SetNextItemWidth(150);
  if (launcher_begin_list(id, preview)) {
    for (const Choice& c : list)
      if (ImGui::Selectable(T(c.label), c.value == current)) picked = c.value;
    ImGui::EndCombo();
  }
  return picked;
}

void tooltip(const char* text, bool when_disabled = false, bool immediate = false) {
  ImGuiHoveredFlags f = when_disabled ? ImGuiHoveredFlags_AllowWhenDisabled : 0;
  if (!immediate) f |= ImGuiHoveredFlags_DelayNormal;
  if (ImGui::IsItemHovered(f)) ImGui::SetTooltip("%s", text);
}

bool check_row(const char* label, const char* id, bool value, const LauncherTheme& t, float w = 0) {
  settings_row_label(T(label), t);
  settings_row_widget(w > 0 ? w : ImGui::GetFrameHeight(), t);
  bool v = value;
  return ImGui::Checkbox(id, &v);
}

bool button_row(const char* label, const char* caption, const LauncherTheme& t, float w = 150,
                const char* scope = nullptr) {
  settings_row_label(T(label), t);
  settings_row_widget(w, t);
  if (scope) ImGui::PushID(scope);
  bool pressed = ImGui::Button(caption, ImVec2(w, 30));
  if (scope) ImGui::PopID();
  return pressed;
}

void dim_note(const LauncherTheme& t, const char* text, bool wrap) {
  if (!text || !text[0]) return;
  ImGui::PushStyleColor(ImGuiCol_Text, col(t, kThDimText));
  if (wrap)
    ImGui::TextWrapped("%s", text);
  else
    ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

const char kFrameBlendTip[] =
    "Average each frame with the previous one.\nSteadies alternate-frame flicker transparency\n(thrusters, "
    "explosions) as a CRT would; costs a\nlittle motion ghosting.";
const char kRunAheadTip[] =
    "Emulate ahead and show a frame from the future, so\nthe game's own input lag is hidden. Each frame of depth\n"
    "costs one extra emulated frame -- start at 1.\n\nLocal only: the runtime turns it off during netplay,\nwhere a "
    "peer's input cannot be predicted.";

void quality_block(LauncherModel* m, const LauncherTheme& t) {
  launcher_model_quality_track(m);
  TrovikLauncherCSettings& s = m->settings;
  settings_row_label(T("Graphics preset"), t);
  float avail = ImGui::GetContentRegionAvail().x, gap = t.metrics[kThSpacingY];
  float dx = avail - (92 + gap + 110);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (dx > t.metrics[kThSpacingX] ? dx : t.metrics[kThSpacingX]));
  ImGui::SetNextItemWidth(110);
  const char* preview = s.quality_current == 0 ? T("Detected") : T(launcher_model_quality_label(s.quality_current));
  if (launcher_begin_list("##quality_preset", preview)) {
    for (int i = 1; i <= 4; ++i) {
      if (!(m->quality_mask & (1 << (i - 1)))) continue;
      char item[64];
      if (i == m->quality_detected)
        std::snprintf(item, sizeof item, "%s (%s)", T(launcher_model_quality_label(i)), T("detected"));
      else
        std::snprintf(item, sizeof item, "%s", T(launcher_model_quality_label(i)));
      if (ImGui::Selectable(item, s.quality_current == i)) launcher_model_quality_select(m, i);
    }
    if (s.quality_current == 5) {
      ImGui::BeginDisabled();
      ImGui::Selectable(T("Custom"), true);
      ImGui::EndDisabled();
    }
    ImGui::EndCombo();
  }
  tooltip(T("Sets every graphics option below for your hardware.\nChange any of them and the preset becomes "
            "Custom;\nyour choices are then kept until you pick a preset again.\nDynamic resolution still steps "
            "down if a frame runs late."));
  ImGui::SameLine(0, gap);
  bool can = m->config && m->config->quality_detect;
  if (!can) ImGui::BeginDisabled();
  if (ImGui::Button(T("Re-detect"), ImVec2(92, 0))) launcher_model_quality_redetect(m);
  if (!can) ImGui::EndDisabled();
  tooltip(T("Detect this computer again and apply the preset it suits."), true);
  if (s.quality_current == 5 && s.quality_last >= 1 && s.quality_last <= 4) {
    char line[128];
    std::snprintf(line, sizeof line, "%s %s", T("Custom, based on"), T(launcher_model_quality_label(s.quality_last)));
    dim_note(t, line, true);
  }
}

bool texture_filter_offered(const LauncherModel* m) { return m->config && m->config->texture_filter_offered; }

// The internal-resolution offer without a resolution list is the
// supersampling row.
bool supersampling_offered(const LauncherModel* m) {
  return m->internal_res_offered && !launcher_model_internal_resolution_offered(m);
}

bool short_layout(const LauncherModel* m) {
  return !(m->window_size_offered || launcher_model_renderer_offered(m) || supersampling_offered(m) ||
           m->antialiasing_offered || texture_filter_offered(m) || m->screen_kind_offered || m->scanlines_offered ||
           m->fmv_filter_offered || m->frame_interp_offered || m->skip_fmv_offered || m->perspective_offered ||
           m->rewind_offered);
}

void hdpack_short(LauncherModel* m, const LauncherTheme& t) {
  if (settings_folder_row(m, t, T("HD texture pack"), m->settings.hdpack_enabled != 0, m->settings.hdpack_dir,
                          T("Select HD pack folder (contains hires.txt)"), launcher_model_set_hdpack_dir))
    launcher_model_toggle_hdpack(m);
}

void hdpack_full(LauncherModel* m, const LauncherTheme& t) {
  bool on = m->settings.hdpack_enabled != 0;
  if (ImGui::Checkbox(T("HD textures"), &on)) launcher_model_toggle_hdpack(m);
  ImGui::SameLine(0, 14);
  const char* dir = m->settings.hdpack_dir;
  if (!dir[0]) {
    dim_note(t, T("(none selected)"), false);
    return;
  }
  // The last component, with a trailing separator kept on it.
  size_t n = std::strlen(dir), end = n;
  while (end > 0 && (dir[end - 1] == '/' || dir[end - 1] == '\\')) --end;
  size_t start = end;
  while (start > 0 && dir[start - 1] != '/' && dir[start - 1] != '\\') --start;
  char shown[192];
  elide_left(dir + start, ImGui::GetContentRegionAvail().x, shown, sizeof shown);
  dim_note(t, shown, false);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", dir);
}

void scaling_filter_rows(LauncherModel* m, const LauncherTheme& t, bool full) {
  if (m->scaling_filter_offered) {
    float w = full ? 150 : 180;
    if (button_row("Scaling filter", launcher_model_scaling_filter_label(m), t, w, "scaling_filter"))
      launcher_model_cycle_scaling_filter(m);
  } else if (full && texture_filter_offered(m)) {
    if (button_row("Texture filtering", launcher_model_texture_filter_label(m), t, 150, "texture_filter"))
      launcher_model_toggle_texture_filter(m);
  } else if (check_row("Smooth pixels (blurry)", "##filter", m->settings.linear_filtering != 0, t)) {
    launcher_model_toggle_filter(m);
  }
}

void frame_blend_row(LauncherModel* m, const LauncherTheme& t) {
  if (!m->frame_blend_offered) return;
  if (check_row("Frame blending", "##frame_blend", m->settings.frame_blend != 0, t))
    launcher_model_toggle_frame_blend(m);
  tooltip(T(kFrameBlendTip));
}

void affine_row(LauncherModel* m, const LauncherTheme& t) {
  if (m->affine_filter_offered &&
      check_row("Affine background smoothing", "##affine_filter", m->settings.affine_filter != 0, t))
    launcher_model_toggle_affine_filter(m);
}

void screen_layout_row(LauncherModel* m, const LauncherTheme& t) {
  if (m->layout_count > 0 &&
      button_row("Screen layout", launcher_model_display_layout_label(m), t, 180, "screen_layout"))
    launcher_model_cycle_display_layout(m);
}

void pipeline_rows(LauncherModel* m, const LauncherTheme& t) {
  if (!launcher_model_render_pipeline_offered(m)) return;
  TrovikLauncherCSettings& s = m->settings;
  bool v = s.pipeline_enable != 0;
  settings_row_label(T("Render thread"), t);
  settings_row_widget(150, t);
  if (ImGui::Checkbox("##render_thread", &v)) s.pipeline_enable = v;
  tooltip(T("Draws on a separate thread so the game keeps running while a frame renders.\nTurn off if you see "
            "stutter or glitches. Applies at next launch."));
  bool children = launcher_model_render_pipeline_children_enabled(m) != 0;
  // pipeline_opts[0] is the present thread, [1] smooth motion.
  struct Child {
    const char* label;
    const char* id;
    const char* tip;
  } kids[] = {{"Present thread", "##present_thread",
               "Shows finished frames from another thread so waiting for the display never stalls drawing.\nNeeds "
               "Render thread. Applies at next launch."},
              {"Smooth motion", "##frame_generation",
               "Adds extra in-between frames up to your display's refresh rate, made from the camera.\nAdds up to "
               "one frame of delay. Needs Render thread. Applies at next launch."}};
  for (int i = 0; i < 2; ++i) {
    settings_row_label(T(kids[i].label), t);
    settings_row_widget(150, t);
    if (!children) ImGui::BeginDisabled();
    bool c = s.pipeline_opts[i] != 0;
    if (ImGui::Checkbox(kids[i].id, &c)) s.pipeline_opts[i] = c;
    if (!children) ImGui::EndDisabled();
    tooltip(T(kids[i].tip), true);
  }
}

void vsync_full(LauncherModel* m, const LauncherTheme& t) {
  settings_row_label(T("VSync"), t);
  settings_row_widget(150, t);
  int picked = choice_combo("##vsync_mode", T(launcher_model_vsync_label(m)), kVsync, m->settings.vsync);
  if (picked >= 0) launcher_model_set_vsync(m, picked);
  tooltip(T("On: the swap waits for the panel \xE2\x80\x94 no tearing.\nOff: swap immediately \xE2\x80\x94 lowest "
            "display latency, may tear.\nAdaptive: vsync while the game keeps up, immediate when it drops below the "
            "refresh rate.\n\nThe runtime still paces frames to the console's own rate either way, so Off does not "
            "run the game fast."));
}

void vsync_short(LauncherModel* m, const LauncherTheme& t) {
  if (check_row("VSync", "##vsync", m->settings.vsync != 2, t)) launcher_model_toggle_vsync(m);
  tooltip(T("On: the swap waits for the panel \xE2\x80\x94 no tearing.\nOff: swap immediately \xE2\x80\x94 lowest "
            "display latency, may tear.\n\nThe runtime still paces frames to the console's own rate either way, so "
            "Off does not run the game fast."));
}

void draw_short(LauncherModel* m, const LauncherTheme& t) {
  row_window_scale(m, t);
  pipeline_rows(m, t);
  row_fullscreen(m, t);
  screen_layout_row(m, t);
  draw_aspect_row(m, t);
  if (m->integer_scale_offered &&
      check_row("Integer scaling", "##intscale", m->settings.integer_scale != 0, t))
    launcher_model_toggle_integer_scale(m);
  scaling_filter_rows(m, t, false);
  affine_row(m, t);
  frame_blend_row(m, t);
  if (m->run_ahead_offered) row_run_ahead(m, t);
  if (m->vsync_offered) vsync_short(m, t);
  if (m->shader_offered) draw_shader_row(m, t);
  if (m->hdpack_offered) hdpack_short(m, t);
}

void renderer_row(LauncherModel* m, const LauncherTheme& t) {
  settings_row_label(T("Renderer"), t);
  settings_row_widget(150, t);
  ImGui::SetNextItemWidth(150);
  if (launcher_begin_list("##renderer", T(launcher_model_renderer_label(m)))) {
    for (int i = 0; i < launcher_model_renderer_count(m); ++i) {
      const char* l = launcher_model_renderer_label_at(m, i);
      if (!l[0]) continue;
      ImGui::PushID(i);
      if (ImGui::Selectable(T(l), i == m->settings.renderer_index)) launcher_model_set_renderer(m, i);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  tooltip(T(launcher_model_renderer_label(m)));
  dim_note(t, launcher_model_renderer_note(m), false);
}

void internal_resolution_row(LauncherModel* m, const LauncherTheme& t) {
  settings_row_label(T("Internal resolution"), t);
  settings_row_widget(150, t);
  ImGui::SetNextItemWidth(150);
  if (launcher_begin_list("##internal_resolution", T(launcher_model_internal_resolution_label(m)))) {
    int cur = launcher_model_internal_resolution_index(m);
    for (int i = 0; i < launcher_model_internal_resolution_count(m); ++i) {
      const char* l = launcher_model_internal_resolution_label_at(m, i);
      if (!l[0]) continue;
      ImGui::PushID(i);
      if (ImGui::Selectable(T(l), i == cur)) launcher_model_set_internal_resolution(m, i);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  tooltip(T("Renders the game at this height, not an upscale.\nCost grows with the square of the scale.\nMatch "
            "display uses your monitor's full resolution.\nApplies when the game starts.\nNetplay: your view only; "
            "other players are unaffected."));
  dim_note(t, launcher_model_internal_resolution_note(m), true);
}

void supersampling_row(LauncherModel* m, const LauncherTheme& t) {
  if (button_row("Supersampling", launcher_model_supersampling_label(m), t, 150, "supersampling"))
    launcher_model_cycle_supersampling(m);
  tooltip(T("Internal-resolution SSAA.\nOffline: full software/GL supersampling.\nNetplay (OpenGL): present quality "
            "via GPU FBO;\nCPU VRAM authority stays at 1x for snaps/digests."));
}

// Only the second renderer scales its output, and a native internal
// resolution has nothing to step down from.
void dynamic_resolution_rows(LauncherModel* m, const LauncherTheme& t) {
  TrovikLauncherCSettings& s = m->settings;
  if (!m->dynamic_res_offered || s.renderer_index != 1 || s.internal_resolution == 1) return;
  bool on = s.dynamic_resolution != 0;
  if (check_row("Dynamic resolution", "##dynamic_resolution", on, t, 150)) s.dynamic_resolution = on ? 0 : 1;
  tooltip(T("Steps down when the game misses frame budgets, then returns to full resolution when there is room."));
  if (!s.dynamic_resolution) return;
  settings_row_label(T("Lowest resolution"), t);
  settings_row_widget(150, t);
  const char* preview = choice_label(kDynamicFloors, s.dynamic_resolution_min);
  int picked = choice_combo("##dynamic_resolution_min", T(preview[0] ? preview : "720p"), kDynamicFloors,
                            s.dynamic_resolution_min);
  if (picked > 0) s.dynamic_resolution_min = picked;
}

void antialiasing_row(LauncherModel* m, const LauncherTheme& t) {
  if (m->antialiasing_offered && button_row("Antialiasing", launcher_model_aa_label(m), t, 150, "antialiasing"))
    launcher_model_cycle_aa(m);
}

// Without antialiasing video gets hard pixels whatever the filter says.
void fmv_filter_row(LauncherModel* m, const LauncherTheme& t) {
  if (!m->fmv_filter_offered) return;
  if (!m->antialiasing_offered || m->settings.antialiasing != 0) {
    if (button_row("FMV filtering", launcher_model_fmv_filter_label(m), t, 150, "fmv_filter"))
      launcher_model_cycle_fmv_filter(m);
    return;
  }
  settings_row_label(T("FMV filtering"), t);
  settings_row_widget(150, t);
  ImGui::PushID("fmv_filter");
  ImGui::BeginDisabled();
  ImGui::Button(T("Nearest"), ImVec2(150, 30));
  ImGui::EndDisabled();
  ImGui::PopID();
  tooltip(T("Antialiasing is off, so video is presented with hard pixels."), true, true);
}

void perspective_row(LauncherModel* m, const LauncherTheme& t) {
  if (!m->perspective_offered) return;
  if (check_row("Perspective textures", "##persptex", m->settings.perspective_texturing != 0, t))
    launcher_model_toggle_perspective_texturing(m);
  tooltip(T("Interpolates textures with perspective, which stops large floors and walls from warping as the camera "
            "moves.\n\nApplied only to polygons the runtime can prove came from the 3D pipeline, so 2D art and "
            "menus are left alone."),
          false, true);
}

void rewind_rows(LauncherModel* m, const LauncherTheme& t) {
  bool on = m->settings.rewind_enabled != 0;
  if (check_row("Rewind", "##rewind_enabled", on, t)) launcher_model_toggle_rewind_enabled(m);
  tooltip(T("Rewind the last few seconds of play (F8, or Select+R3).\nOff by default: it keeps whole-machine "
            "snapshots in memory,\nwhich costs hundreds of MB and a capture every few frames.\nTurning it off frees "
            "that immediately."));
  // The buttons show the stored values as they are, also ones the cycles
  // do not list; only a press moves them onto the list.
  if (!on) ImGui::BeginDisabled();
  if (button_row("Rewind buffer", launcher_model_rewind_depth_label(m), t, 150, "rewind_depth"))
    launcher_model_cycle_rewind_depth(m);
  tooltip(T("How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nEach one is a few MB of machine "
            "state.\nTakes effect on the next launch."), true);
  if (button_row("Rewind interval", launcher_model_rewind_interval_label(m), t, 150, "rewind_interval"))
    launcher_model_cycle_rewind_interval(m);
  tooltip(T("Frames between rewind snapshots (1 / 4 / 8 / 12 / 15).\nFMV still densifies toward 4 when this is "
            "sparser.\nTakes effect on the next launch."), true);
  if (!on) ImGui::EndDisabled();
}

void scanline_rows(LauncherModel* m, const LauncherTheme& t) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(col(t, kThDimText), "%s", T("Scanlines"));
  ImGui::SameLine(0, 16);
  bool on = m->settings.scanlines != 0;
  if (ImGui::Checkbox("##scanlines", &on)) launcher_model_toggle_scanlines(m);
  tooltip(T("Darkens the gaps between display lines for a CRT look.\nApplied at the console's own scanline pitch; "
            "cleanest when the\nwindow is at least twice the console's line count tall."));
  if (!m->settings.scanlines) return;
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(col(t, kThDimText), "%s", T("Scanline strength"));
  ImGui::SameLine(0, 16);
  ImGui::PushID("scanline_strength");
  int v = launcher_model_scanline_strength_pct(m);
  ImGui::SetNextItemWidth(150);
  if (ImGui::SliderInt("##scanline_strength", &v, 1, 100, "%d%%", ImGuiSliderFlags_AlwaysClamp))
    launcher_model_set_scanline_strength_pct(m, v);
  ImGui::PopID();
}

void draw_full(LauncherModel* m, const LauncherTheme& t) {
  if (m->window_size_offered) {
    if (button_row("Window size", launcher_model_window_size_label(m), t, 150, "window_size"))
      launcher_model_cycle_window_size(m);
  } else {
    row_window_scale(m, t);
  }
  if (m->integer_scale_offered && check_row("Integer scaling", "##intscale", m->settings.integer_scale != 0, t))
    launcher_model_toggle_integer_scale(m);
  if (launcher_model_renderer_offered(m)) renderer_row(m, t);
  if (launcher_model_internal_resolution_offered(m))
    internal_resolution_row(m, t);
  else if (supersampling_offered(m))
    supersampling_row(m, t);
  dynamic_resolution_rows(m, t);
  row_fullscreen(m, t);
  screen_layout_row(m, t);
  draw_aspect_row(m, t);
  scaling_filter_rows(m, t, true);
  frame_blend_row(m, t);
  antialiasing_row(m, t);
  fmv_filter_row(m, t);
  affine_row(m, t);
  if (m->shader_offered) draw_shader_row(m, t);
  perspective_row(m, t);
  if (m->screen_kind_offered &&
      button_row("Screen model", launcher_model_screen_kind_label(m), t, 220, "screen_kind"))
    launcher_model_cycle_screen_kind(m);
  if (m->scanlines_offered) scanline_rows(m, t);
  if (m->frame_interp_offered && m->settings.renderer_index != 0) {
    if (check_row("Frame interpolation", "##fi", m->settings.frame_interp != 0, t))
      launcher_model_toggle_frame_interp(m);
    if (m->settings.frame_interp &&
        button_row("Presentation target", launcher_model_interp_fps_label(m), t, 150, "interp_fps"))
      launcher_model_cycle_interp_fps(m);
  }
  if (m->vsync_offered) vsync_full(m, t);
  if (m->skip_fmv_offered && check_row("Skip FMVs", "##skipfmv", m->settings.skip_fmv != 0, t))
    launcher_model_toggle_skip_fmv(m);
  if (m->rewind_offered) rewind_rows(m, t);
  if (m->run_ahead_offered) row_run_ahead(m, t);
  if (m->hdpack_offered) hdpack_full(m, t);
}

bool any_display_offer(const LauncherModel* m) {
  return !short_layout(m) || m->integer_scale_offered || m->scaling_filter_offered || m->affine_filter_offered ||
         m->frame_blend_offered || m->run_ahead_offered || m->vsync_offered || m->shader_offered ||
         m->hdpack_offered || m->layout_count > 0 || m->dynamic_res_offered ||
         launcher_model_render_pipeline_offered(m) ||
         launcher_model_quality_offered(m);
}

}  // namespace

void settings_row_label(const char* label, const LauncherTheme& t) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(col(t, kThDimText), "%s", label);
  ImGui::SameLine(0, 0);
}

void settings_row_widget(float w, const LauncherTheme& t) {
  float dx = ImGui::GetContentRegionAvail().x - w;
  float min_gap = t.metrics[kThSpacingX];
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (dx > min_gap ? dx : min_gap));
}

bool capture_button(const char* label, const ImVec2& size, bool armed, const LauncherTheme& t) {
  if (armed) {
    ImVec4 a = col(t, kThAccent);
    ImGui::PushStyleColor(ImGuiCol_Button, a);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, a);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, a);
    ImGui::PushStyleColor(ImGuiCol_Text, col(t, kThOnAccent));
  }
  bool pressed = ImGui::Button(label, size);
  if (armed) ImGui::PopStyleColor(4);
  return pressed;
}

bool settings_folder_row(LauncherModel* m, const LauncherTheme& t, const char* caption, bool on, const char* dir,
                         const char* pick_title, void (*store)(LauncherModel*, const char*)) {
  bool toggled = ImGui::Checkbox(caption, &on);
  ImGui::SameLine(0, 14);
  float w = ImGui::GetContentRegionAvail().x - 78 - t.metrics[kThSpacingY];
  char shown[192];
  if (dir[0])
    elide_left(dir, w > 50 ? w : 50, shown, sizeof shown);
  else
    std::snprintf(shown, sizeof shown, "%s", T("(not set)"));
  ImGui::AlignTextToFramePadding();
  dim_note(t, shown, false);
  ImGui::SameLine(0, 0);
  settings_row_widget(78, t);
  if (ImGui::Button(T("Browse"), ImVec2(78, 30)))
    ui_pick_folder(m, pick_title, [m, store](const char* path) {
      if (path) store(m, path);
    });
  return toggled;
}

const char* display_scale_preview(int scale) { return choice_label(kScaleChoices, scale < 0 ? 0 : scale); }

void row_window_scale(LauncherModel* m, const LauncherTheme& t) {
  settings_row_label(T("Window scale"), t);
  settings_row_widget(150, t);
  int s = m->settings.window_scale;
  int picked = choice_combo("##window_scale", T(display_scale_preview(s)), kScaleChoices, s < 0 ? 0 : s);
  if (picked >= 0) launcher_model_set_scale(m, picked);
}

void row_fullscreen(LauncherModel* m, const LauncherTheme& t) {
  settings_row_label(T("Fullscreen"), t);
  settings_row_widget(150, t);
  int f = m->settings.fullscreen;
  int picked = choice_combo("##fullscreen", T(choice_label(kFullscreenChoices, f)), kFullscreenChoices, f);
  if (picked >= 0) launcher_model_set_fullscreen(m, picked);
}

void row_run_ahead(LauncherModel* m, const LauncherTheme& t) {
  settings_row_label(T("Run-ahead"), t);
  settings_row_widget(150, t);
  int r = m->settings.run_ahead;
  int picked = choice_combo("##run_ahead", T(choice_label(kRunAheadChoices, r)), kRunAheadChoices, r);
  tooltip(T(kRunAheadTip));
  if (picked >= 0) launcher_model_set_run_ahead(m, picked);
}

void draw_aspect_row(LauncherModel* m, const LauncherTheme& t) {
  const TrovikLauncherCConfig* c = m->config;
  bool list = m->aspect_labels && m->aspect_count > 0;
  bool lone = c && c->display_aspect_offered;
  if (!list && !lone) return;
  if (button_row("Aspect ratio", launcher_model_aspect_label(m), t, 180, "aspect_ratio")) launcher_model_cycle_aspect(m);
}

void draw_display_controls(LauncherModel* m, const LauncherTheme& t) {
  eyebrow_tracked(T("DISPLAY"));
  if (launcher_model_quality_offered(m)) quality_block(m, t);
  if (short_layout(m))
    draw_short(m, t);
  else
    draw_full(m, t);
}

void panel_video_draw(LauncherModel* m, const LauncherTheme* theme) {
  const LauncherTheme& t = *theme;
  bool grow = any_display_offer(m) || !g_settings_two_col;
  if (grow)
    ImGui::BeginChild("disp", ImVec2(0, 0),
                      ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  else
    ImGui::BeginChild("disp", ImVec2(0, 0), ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  draw_display_controls(m, t);
  ImGui::EndChild();
}
