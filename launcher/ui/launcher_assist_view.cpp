// The ASSIST TOOLS view (view 5) and the controller configuration view's
// shortcuts card: the title's assist mode, the fast-forward speed and the
// shortcut actions bound to a key and to a pad button or chord.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/launcher_i18n.h"
#include "launcher/jobs/launcher_media_internal.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/ui/launcher_screens.h"
#include "launcher/ui/launcher_sibling_ui.h"
#include "launcher/widgets/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

bool is_psx(const LauncherModel* m) { return m->profile && m->profile->id && !std::strcmp(m->profile->id, "psx"); }

int shortcut_count(const LauncherModel* m) { return lm_cfg(m).assist_action_names ? m->assist_bind_count : 0; }

const char* shortcut_name(const LauncherModel* m, int i) {
  const char* n = lm_cfg(m).assist_action_names[i];
  return n ? n : "";
}

bool key_capture_of(const LauncherModel* m, int i) {
  return m->capture_active && m->capture_assist && !m->capture_pad && m->capture_index == i;
}

bool pad_capture_of(const LauncherModel* m, int i) {
  return m->capture_active && m->capture_assist && m->capture_pad && m->capture_index == i;
}

void key_text(int code, char* out, size_t size) {
  const char* n = code > 0 && code < SDL_SCANCODE_COUNT ? SDL_GetScancodeName((SDL_Scancode)code) : nullptr;
  std::snprintf(out, size, "%s", n && n[0] ? n : "(unbound)");
}

void shown_pad_text(const LauncherModel* m, int code, char* out, size_t size) {
  char label[96];
  settings_pad_label(code, label, sizeof label);
  if (is_psx(m) && code >= 1 && code <= 999)
    std::snprintf(out, size, "select + %s", label);
  else
    std::snprintf(out, size, "%s", label);
}

void hidden_column_note(const LauncherModel* m, const LauncherTheme& t) {
  ImGui::TextColored(sib_col(t, kThDimText), "%s",
                     T(m->settings.source[0] == 2 ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                                                  : "Controller shortcuts hidden: set Player 1's input source to a "
                                                    "gamepad."));
}

// One shortcut row's key and pad buttons; width -1 fills the column.
void shortcut_buttons(LauncherModel* m, const LauncherTheme& t, int i, bool pad_column, float width,
                      const char* key_wait, const char* pad_wait) {
  char text[128], id[160];
  ImGui::TableSetColumnIndex(1);
  ImGui::PushID("key");
  bool cap = key_capture_of(m, i);
  if (cap)
    std::snprintf(text, sizeof text, "%s", key_wait);
  else
    key_text(m->settings.assist_keys[i], text, sizeof text);
  std::snprintf(id, sizeof id, "%s##k", text);
  if (cap) ImGui::PushStyleColor(ImGuiCol_Button, sib_col(t, kThAccent));
  if (ImGui::Button(id, ImVec2(width, 0))) launcher_model_begin_assist_capture(m, i, 0);
  if (cap) ImGui::PopStyleColor();
  ImGui::PopID();
  if (!pad_column) return;
  ImGui::TableSetColumnIndex(2);
  ImGui::PushID("pad");
  cap = pad_capture_of(m, i);
  if (cap)
    std::snprintf(text, sizeof text, "%s", pad_wait);
  else
    shown_pad_text(m, m->settings.assist_pads[i], text, sizeof text);
  std::snprintf(id, sizeof id, "%s##p", text);
  if (cap) ImGui::PushStyleColor(ImGuiCol_Button, sib_col(t, kThAccent));
  if (ImGui::Button(id, ImVec2(width, 0))) launcher_model_begin_assist_capture(m, i, 1);
  if (cap) ImGui::PopStyleColor();
  ImGui::PopID();
}

// One row per shortcut action: its name, then its key and pad buttons.
void shortcut_rows(LauncherModel* m, const LauncherTheme& t, int n, bool pad_column, float width, const char* key_wait,
                   const char* pad_wait) {
  for (int i = 0; i < n; ++i) {
    ImGui::PushID(i);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextUnformatted(shortcut_name(m, i));
    shortcut_buttons(m, t, i, pad_column, width, key_wait, pad_wait);
    ImGui::PopID();
  }
}

void after_table(LauncherModel* m, const LauncherTheme* t, bool pad_column) {
  if (pad_column)
    draw_assist_pad_chord_hint(m, t);
  else
    hidden_column_note(m, *t);
}

void listening(const LauncherModel* m, const LauncherTheme& t) {
  if (m->capture_active && m->capture_assist)
    ImGui::TextColored(sib_col(t, kThWarning), "%s", T("Listening... (Esc cancels, Backspace unbinds)"));
}

}  // namespace

bool assist_pad_column_available(const LauncherModel* m) {
  if (!m || !m->profile || !is_psx(m)) return true;
  if (m->settings.source[0] != 2) return false;
  uint32_t id = (uint32_t)m->pad_device_index[0];
  const char* guid = m->settings.pad_guid[0];
  for (int k = 0; k < g_pad_count && k < 8; ++k)
    if ((id && g_pads[k].id == id) || (guid[0] && !std::strcmp(g_pads[k].guid, guid))) return true;
  return false;
}

void draw_assist_pad_chord_hint(LauncherModel* m, const LauncherTheme* theme) {
  int n = shortcut_count(m);
  if (n <= 0 || !is_psx(m)) return;
  for (int i = 0; i < n; ++i) {
    int code = m->settings.assist_pads[i];
    if (code >= 1 && code <= 999) {
      ImGui::TextColored(sib_col(*theme, kThDimText), "%s",
                         T("Single-button shortcuts fire with Select held; capture two buttons together for a chord "
                           "without Select."));
      return;
    }
  }
}

void draw_assist_tools(LauncherModel* m, const LauncherTheme* theme) {
  const LauncherTheme& t = *theme;
  const TrovikLauncherCConfig& c = lm_cfg(m);
  ImGui::BeginChild("assist_tools_page", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked(T("ASSIST TOOLS / CHEATS"));
  bool on = m->settings.assist_enabled != 0;
  if (ImGui::Checkbox(T("Enable Assist Tools / Cheats"), &on)) m->settings.assist_enabled = on ? 1 : 0;
  ImGui::Dummy(ImVec2(1, 6));
  ImGui::PushStyleColor(ImGuiCol_Text, sib_col(t, kThDimText));
  ImGui::TextWrapped("%s", c.assist_description && c.assist_description[0]
                               ? c.assist_description
                               : T("This optional host mode enables game-specific convenience features. The game "
                                   "window should disclose when it is active."));
  ImGui::PopStyleColor();
  int lo = c.fast_forward_min < 1 ? 2 : c.fast_forward_min;
  int hi = std::max(lo, (int)c.fast_forward_max);
  if (lo < hi) {
    ImGui::Dummy(ImVec2(1, 8));
    ImGui::TextColored(sib_col(t, kThLink), "%s", T("FAST-FORWARD SPEED"));
    ImGui::TextColored(sib_col(t, kThDimText), "%s", T("Target emulation speed while Fast-forward is held or latched."));
    int speed = std::clamp((int)m->settings.fast_forward_speed, lo, hi);
    ImGui::SetNextItemWidth(360);
    if (ImGui::SliderInt("##assist_fast_forward_speed", &speed, lo, hi, "%dx")) m->settings.fast_forward_speed = speed;
  }
  int n = shortcut_count(m);
  if (m->binds_in_settings) {
    ImGui::Dummy(ImVec2(1, 8));
    if (n > 0) {
      bool offered = m->assist_tools_offered != 0;
      ImGui::TextColored(sib_col(t, kThLink), "%s", T(offered ? "ASSIST CONTROLS" : "HOST SHORTCUTS"));
      ImGui::TextColored(sib_col(t, kThDimText), "%s",
                         T(offered ? "Global controls; they only operate while Assist Tools is enabled."
                                   : "Press a controller button or chord."));
      bool pad_column = assist_pad_column_available(m);
      if (ImGui::BeginTable("assist_binds", pad_column ? 3 : 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn(T("Action"), ImGuiTableColumnFlags_WidthFixed, 150);
        ImGui::TableSetupColumn(T("Keyboard"), ImGuiTableColumnFlags_WidthFixed, 180);
        if (pad_column) ImGui::TableSetupColumn(T("Controller"), ImGuiTableColumnFlags_WidthFixed, 180);
        ImGui::TableHeadersRow();
        shortcut_rows(m, t, n, pad_column, 170, "[ press a key... ]", "[ press a button... ]");
        ImGui::EndTable();
        after_table(m, theme, pad_column);
      } else {
        hidden_column_note(m, t);
      }
      if (ImGui::Button(T(offered ? "Reset Assist Controls" : "Reset Host Shortcuts")))
        launcher_model_reset_assist_bindings(m);
      listening(m, t);
    }
  }
  ImGui::EndChild();
}

void draw_assist_shortcuts_card(LauncherModel* m, const LauncherTheme* theme) {
  int n = shortcut_count(m);
  if (n <= 0) return;
  const LauncherTheme& t = *theme;
  bool offered = m->assist_tools_offered != 0;
  ImGui::BeginChild("cfg_assist_binds", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  ImGui::TextColored(sib_col(t, kThLink), "%s", T(offered ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS"));
  ImGui::SameLine();
  ImGui::TextColored(sib_col(t, kThDimText), "%s",
                     T(offered ? "(global; requires Assist Tools)" : "(keyboard and controller)"));
  bool pad_column = assist_pad_column_available(m);
  if (ImGui::BeginTable("controller_assist_binds", pad_column ? 3 : 2, ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(T("Action"), ImGuiTableColumnFlags_WidthStretch, 1.1f);
    ImGui::TableSetupColumn(T("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    if (pad_column) ImGui::TableSetupColumn(T("Controller"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    shortcut_rows(m, t, n, pad_column, -1, "[ key... ]", "[ button... ]");
    ImGui::EndTable();
  }
  after_table(m, theme, pad_column);
  listening(m, t);
  ImGui::EndChild();
}
