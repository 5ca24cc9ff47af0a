// The controller configuration view: where one player's input comes from,
// the pad's saved profile, the stick deadzone and the binding grid with its
// auto map. Captures started here are finished by the run loop.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_binds_family.h"
#include "launcher/binds/launcher_keybinds_store.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/binds/launcher_pad_map.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/launcher_sibling_ui.h"
#include "launcher/ui/launcher_screens.h"
#include "launcher/model/system_profile.h"
#include "launcher/widgets/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

ImVec4 col(const LauncherTheme& t, int i) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3]);
}

int s_automap_i = -1;
int s_automap_player = -1;

struct RenameDialog {
  bool open;
  char buf[64];
};
RenameDialog s_snes_rename, s_n64_rename, s_psx_rename;
double s_n64_saved_until = 0;

bool is_profile(const LauncherModel* m, const char* id) {
  return m->profile && m->profile->id && !std::strcmp(m->profile->id, id);
}

// The profile's unified-bindings word: one grid shows keys or pad inputs as
// the player's source decides.
bool unified(const LauncherModel* m) { return m->profile && m->profile->pad_mode_word != 0; }

bool has_pad(const LauncherModel* m, int p) { return m->settings.source[p] == 2 && m->settings.pad_guid[p][0]; }

const char* button_name(const LauncherModel* m, int b) {
  if (m->profile && b >= 0 && b < m->profile->button_count) return m->profile->buttons[b].name;
  return launcher_button_name(b);
}

void disabled_tooltip(const char* text) {
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

// The rename modal of one profile store; answers the confirmed name.
bool rename_modal(RenameDialog& d, const char* title, const char* prompt, const char* field) {
  if (!d.open) return false;
  ImGui::OpenPopup(title);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  bool done = false;
  if (ImGui::BeginPopupModal(title, &d.open, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::TextUnformatted(prompt);
    ImGui::SetNextItemWidth(320);
    bool enter = ImGui::InputText(field, d.buf, sizeof d.buf, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::Spacing();
    if (ImGui::Button(T("Cancel"), ImVec2(120, 0))) {
      d.open = false;
      ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    bool empty = !d.buf[0];
    if (empty) ImGui::BeginDisabled();
    bool ok = ImGui::Button(T("OK"), ImVec2(120, 0));
    if (empty) ImGui::EndDisabled();
    if ((ok || enter) && !empty) {
      done = true;
      d.open = false;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  return done;
}

// The last button of the row: 130 units wide (wider when its caption needs
// it, so the caption is never clipped), flush with the right edge, or right
// after the one before when the cursor is already past that point.
float place_right(const char* caption) {
  float w = ImGui::CalcTextSize(caption).x + 2 * ImGui::GetStyle().FramePadding.x;
  if (w < 130) w = 130;
  ImGui::SameLine();
  float x = ImGui::GetWindowContentRegionMax().x - w;
  if (x > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(x);
  return w;
}

void snes_profile_buttons(LauncherModel* m, int p) {
  bool on = has_pad(m, p);
  if (!on) ImGui::BeginDisabled();
  ImGui::SameLine();
  if (ImGui::Button(T("Save Profile"))) launcher_binds_save_snes_gamepad(m, p + 1);
  disabled_tooltip(T("Store this controller's mapping, name and deadzone so it comes back next time it is selected"));
  ImGui::SameLine();
  if (ImGui::Button(T("Rename"))) {
    std::snprintf(s_snes_rename.buf, sizeof s_snes_rename.buf, "%s", m->pad_name[p]);
    s_snes_rename.open = true;
  }
  if (ImGui::Button(T("Delete Profile"), ImVec2(place_right(T("Delete Profile")), 0))) launcher_binds_delete_snes_gamepad(m, p + 1);
  disabled_tooltip(T("Forget this controller's saved profile. The mapping in use is not changed."));
  if (!on) ImGui::EndDisabled();
  if (rename_modal(s_snes_rename, T("Rename Controller"), T("Display name for this controller:"),
                   "##snes_rename_pad"))
    launcher_binds_rename_snes_gamepad(m, p + 1, s_snes_rename.buf);
}

void n64_profile_buttons(LauncherModel* m, int p, const LauncherTheme& t) {
  bool on = has_pad(m, p);
  if (!on) ImGui::BeginDisabled();
  ImGui::SameLine();
  if (ImGui::Button(T("Save Profile"))) {
    launcher_binds_save_n64_gamepad(m, p + 1);
    s_n64_saved_until = ImGui::GetTime() + 2.5;
  }
  disabled_tooltip(T("Store this controller's mapping, name and deadzone so it comes back next time it is selected"));
  ImGui::SameLine();
  if (ImGui::Button(T("Rename Gamepad"))) {
    std::snprintf(s_n64_rename.buf, sizeof s_n64_rename.buf, "%s", m->pad_name[p]);
    s_n64_rename.open = true;
  }
  if (ImGui::Button(T("Delete Gamepad"), ImVec2(place_right(T("Delete Gamepad")), 0))) launcher_binds_delete_n64_gamepad(m, p + 1);
  disabled_tooltip(T("Forget this controller's saved mapping, name and deadzone."));
  if (!on) ImGui::EndDisabled();
  if (ImGui::GetTime() < s_n64_saved_until) ImGui::TextColored(col(t, kThLink), "%s", T("Input Profile Saved!"));
  if (rename_modal(s_n64_rename, T("Rename Gamepad"), T("Display name for this gamepad:"), "##n64_rename_pad"))
    launcher_binds_rename_n64_gamepad(m, p + 1, s_n64_rename.buf);
}

void psx_profile_buttons(LauncherModel* m, int p) {
  if (has_pad(m, p) && !m->pad_name[p][0]) launcher_binds_hydrate_psx_pad_names(m);
  bool on = has_pad(m, p);
  if (!on) ImGui::BeginDisabled();
  ImGui::SameLine();
  if (ImGui::Button(T("Rename Gamepad"))) {
    std::snprintf(s_psx_rename.buf, sizeof s_psx_rename.buf, "%s", m->pad_name[p]);
    s_psx_rename.open = true;
  }
  if (ImGui::Button(T("Delete Gamepad"), ImVec2(place_right(T("Delete Gamepad")), 0))) launcher_binds_delete_psx_gamepad(m, p + 1);
  if (!on) ImGui::EndDisabled();
  if (rename_modal(s_psx_rename, T("Rename Gamepad"), T("Display name for this gamepad:"), "##rename_pad"))
    launcher_binds_rename_psx_gamepad(m, p + 1, s_psx_rename.buf);
}

void source_card(LauncherModel* m, const LauncherTheme& t, int p) {
  ImGui::BeginChild("cfg_src", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  ImGui::TextColored(col(t, kThLink), "%s %d", T("CONTROLLER - PLAYER"), p + 1);
  ImGui::Spacing();
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(col(t, kThDimText), "%s", T("Input source"));
  ImGui::SameLine(0, t.metrics[kThSpacingX]);
  ImGui::SetNextItemWidth(200);
  if (launcher_begin_list("##csrc", T(launcher_model_player_src_label(m, p)))) {
    draw_source_selectables(m, p);
    ImGui::EndCombo();
  }
  if (is_profile(m, "snes"))
    snes_profile_buttons(m, p);
  else if (is_profile(m, "n64"))
    n64_profile_buttons(m, p, t);
  else if (is_profile(m, "psx"))
    psx_profile_buttons(m, p);
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(col(t, kThDimText), "%s", T("Deadzone"));
  ImGui::SameLine(0, t.metrics[kThSpacingX]);
  int dz = m->settings.deadzone[p];
  ImGui::SetNextItemWidth(240);
  if (ImGui::SliderInt("##dz", &dz, 0, dz > 50 ? 100 : 50, "%d%%", ImGuiSliderFlags_AlwaysClamp))
    launcher_model_set_deadzone(m, p, dz);
  ImGui::EndChild();
}

int grid_total(const LauncherModel* m, int count) {
  int cols = controller_grid_columns(m->profile, count);
  return cols > 0 ? cols * m->profile->layout_words[1] : count;
}

// The auto map walks the layout's own list (the order the buttons are
// named in), not the grid's cells.
int layout_button(const LauncherModel* m, int count, int step) {
  return controller_grid_columns(m->profile, count) > 0 ? m->profile->gamepad_bind_order[step] : step;
}

int automap_button(const LauncherModel* m, int count, int step) {
  int total = grid_total(m, count);
  return step >= 0 && step < total ? layout_button(m, count, step) : 0;
}

// One auto-map step per frame while its player is shown.
void automap_step(LauncherModel* m, int p, bool pad_grid, int count) {
  if (ImGui::IsKeyPressed(ImGuiKey_Escape, true)) {
    controller_automap_stop();
    return;
  }
  if (m->capture_active) return;
  uint32_t id = (uint32_t)m->pad_device_index[p];
  if (pad_grid && id && !launcher_input_gamepad_at_rest(id)) return;  // one held input never binds two buttons
  int total = grid_total(m, count);
  if (s_automap_i >= total) {
    controller_automap_stop();
    return;
  }
  int b = layout_button(m, count, s_automap_i);
  ++s_automap_i;
  if (pad_grid)
    launcher_model_begin_pad_capture(m, b);
  else
    launcher_model_begin_capture(m, b);
}

void reset_defaults_button(LauncherModel* m, int p, bool held) {
  ImGui::SameLine();
  if (ImGui::Button(T("Reset to Defaults"))) {
    if (held)
      launcher_model_reset_player_bindings(m, p);
    else
      launcher_binds_reset_player(m, p + 1);
  }
}

void bind_cell(LauncherModel* m, const LauncherTheme& t, int p, int b, int slots, bool pad_grid, bool held,
               float label_w) {
  ImGui::PushID(b);
  float x = ImGui::GetCursorPosX();
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(col(t, kThDimText), "%s", T(button_name(m, b)));
  ImGui::SameLine(0, 0);
  ImGui::SetCursorPosX(x + label_w);
  bool capturing = m->capture_active && !m->capture_assist && m->capture_index == b;
  if (slots == 1 && pad_grid) {
    ImGui::PushID("pad");
    bool armed = capturing && m->capture_pad;
    char text[96];
    if (armed) {
      std::snprintf(text, sizeof text, "%s", T("[ press a button... ]"));
    } else if (held) {
      char l[96];
      settings_pad_label(m->settings.pad_binds[p][b], l, sizeof l);
      std::snprintf(text, sizeof text, "%.47s", l);
    } else {
      std::snprintf(text, sizeof text, "%s", m->pad_labels[p][b][0] ? m->pad_labels[p][b] : T("(unbound)"));
    }
    if (capture_button(text, ImVec2(160, 0), armed, t)) launcher_model_begin_pad_capture(m, b);
    ImGui::PopID();
  } else if (slots == 1) {
    bool armed = capturing && !m->capture_pad;
    char text[64];
    if (armed) {
      std::snprintf(text, sizeof text, "%s", T("[ press a key... ]"));
    } else if (held) {
      int sc = m->settings.key_binds[p][b];
      const char* n = sc > 0 ? SDL_GetScancodeName((SDL_Scancode)sc) : "";
      std::snprintf(text, sizeof text, "%s", n && n[0] ? n : T("(unbound)"));
    } else {
      std::snprintf(text, sizeof text, "%s", m->key_labels[p][b]);
    }
    if (capture_button(text, ImVec2(160, 0), armed, t)) launcher_model_begin_capture(m, b);
  } else {
    for (int s = 0; s < slots && s < 2; ++s) {
      if (s) ImGui::SameLine(0, 6);
      ImGui::PushID(s);
      bool armed = capturing && m->capture_alt_slot == s;
      const char* label = s == 0 ? m->key_labels[p][b] : m->alt_key_labels[p][b];
      if (capture_button(armed ? T("[ press a key... ]") : label, ImVec2(118, 0), armed, t))
        launcher_model_begin_capture_slot(m, b, s);
      ImGui::PopID();
    }
  }
  ImGui::PopID();
}

void binds_card(LauncherModel* m, const LauncherTheme& t, int p) {
  ImGui::BeginChild("cfg_binds", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  bool held = m->binds_in_settings != 0;
  launcher_binds_refresh(m);
  bool by_source = held || unified(m);
  // The grid shows what drives the seat: the keys while they stand in for
  // a pad that is not there.
  bool pad_grid = by_source && m->settings.source[p] == 2 && !launcher_seat_keys_drive(m, p);
  ImGui::TextColored(col(t, kThLink), "%s - %s %d", T(by_source ? "INPUT BINDINGS" : "KEYBOARD BINDINGS"),
                     T("PLAYER"), p + 1);
  int slots = held ? 1 : (m->profile && m->profile->key_slots > 1 ? m->profile->key_slots : 1);
  ImGui::Spacing();
  int count = launcher_model_active_button_count(m, p);
  float widest = 0;
  for (int b = 0; b < count; ++b) {
    float w = ImGui::CalcTextSize(T(button_name(m, b))).x;
    if (w > widest) widest = w;
  }
  float label_w = widest + 20 > 70 ? widest + 20 : 70;
  float colw = slots == 1 ? label_w + 160 + 16 : label_w + 118 + 6 + 118 + 16;
  int cols = controller_grid_columns(m->profile, count);
  if (cols <= 0) {
    cols = (int)(ImGui::GetContentRegionAvail().x / colw);
    cols = cols < 1 ? 1 : (cols > 4 ? 4 : cols);
  }
  if (ImGui::BeginTable("binds", cols, ImGuiTableFlags_SizingFixedFit)) {
    for (int c = 0; c < cols; ++c) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, colw);
    for (int k = 0; k < count; ++k) {
      ImGui::TableNextColumn();
      bind_cell(m, t, p, controller_grid_button(m->profile, count, k), slots, pad_grid, held, label_w);
    }
    ImGui::EndTable();
  }
  // A key keybinds.ini names that the game cannot read leaves its button
  // unbound: the grid says why beside the "(unbound)" it shows.
  if (!held && !pad_grid && !launcher_binds_family(m)) {
    const char* notes = zazoviru_keybinds_player_notes(p + 1);
    if (notes[0]) {
      ImGui::PushStyleColor(ImGuiCol_Text, col(t, kThWarning));
      ImGui::TextWrapped("%s", notes);
      ImGui::PopStyleColor();
    }
  }
  ImGui::Spacing();
  if (s_automap_i >= 0 && s_automap_player == p) {
    automap_step(m, p, pad_grid, count);
    if (ImGui::Button(T("Cancel Auto Map"))) controller_automap_stop();
    reset_defaults_button(m, p, held);
    bool warn = false;
    std::string line = controller_automap_status(m, p, pad_grid, &warn);
    if (s_automap_i >= 0) ImGui::TextColored(col(t, warn ? kThWarning : kThAccent), "%s", line.c_str());
  } else {
    if (ImGui::Button(T("Auto Map All"))) controller_automap_start(p);
    reset_defaults_button(m, p, held);
    if (m->capture_active)
      ImGui::TextColored(col(t, kThWarning), "%s", T("Listening... (Esc cancels, Backspace unbinds)"));
  }
  ImGui::EndChild();
}

}  // namespace

const char* settings_pad_button_label(int button) {
  const char* n = SDL_GetGamepadStringForButton((SDL_GamepadButton)button);
  if (!n) return "button";
  struct Alias {
    const char* from;
    const char* to;
  } const kAliases[] = {{"back", "select"}, {"leftstick", "l3"}, {"rightstick", "r3"},
                        {"leftshoulder", "l1"}, {"rightshoulder", "r1"}};
  for (const Alias& a : kAliases)
    if (!std::strcmp(n, a.from)) return a.to;
  return n;
}

int settings_pad_label(int code, char* buf, size_t size) {
  char tmp[96];
  if (code <= 0) {
    std::snprintf(tmp, sizeof tmp, "(unbound)");
  } else if (code < 100) {
    std::snprintf(tmp, sizeof tmp, "%s", settings_pad_button_label(code - 1));
  } else if (code < 1000) {
    const char* n = SDL_GetGamepadStringForAxis((SDL_GamepadAxis)(code / 2 - 50));
    std::snprintf(tmp, sizeof tmp, "%s%c", n ? n : "axis", (code & 1) ? '+' : '-');
  } else {
    unsigned bits = (unsigned)(code - 1000);
    tmp[0] = 0;
    size_t len = 0;
    for (int i = 0; i < 32; ++i) {
      if (!(bits & (1u << i))) continue;
      int w = std::snprintf(tmp + len, sizeof tmp - len, "%s%s", len ? " + " : "", settings_pad_button_label(i));
      if (w < 0) break;
      len += (size_t)w;
      if (len >= sizeof tmp) {
        len = sizeof tmp - 1;
        break;
      }
    }
    if (!tmp[0]) std::snprintf(tmp, sizeof tmp, "(unbound)");
  }
  if (buf && size) std::snprintf(buf, size, "%s", tmp);
  return (int)std::strlen(tmp);
}

int controller_grid_columns(const SystemProfile* p, int count) {
  if (!p || !p->gamepad_bind_order) return 0;
  int cols = p->layout_words[0], rows = p->layout_words[1];
  return cols > 0 && rows > 0 && count == cols * rows ? cols : 0;
}

int controller_grid_button(const SystemProfile* p, int count, int k) {
  int cols = controller_grid_columns(p, count);
  if (cols <= 0) return k;
  int rows = p->layout_words[1];
  return p->gamepad_bind_order[k / cols + (k % cols) * rows];
}

void controller_automap_start(int player) {
  s_automap_i = 0;
  s_automap_player = player;
}

void controller_automap_stop() {
  s_automap_i = -1;
  s_automap_player = -1;
}

int controller_automap_step() { return s_automap_i; }

std::string controller_automap_status(const LauncherModel* m, int p, bool pad_grid, bool* warning) {
  int count = launcher_model_active_button_count(m, p);
  int total = grid_total(m, count);
  uint32_t id = (uint32_t)m->pad_device_index[p];
  bool wait = pad_grid && id && !m->capture_active && !launcher_input_gamepad_at_rest(id);
  if (warning) *warning = wait;
  if (wait) return T("Auto Map - release the controller to continue");
  char line[160];
  std::snprintf(line, sizeof line, "Auto Map %d/%d - press %s%s", s_automap_i, total,
                T(button_name(m, automap_button(m, count, s_automap_i - 1))), pad_grid ? T(" on the controller") : "");
  return line;
}

void draw_controller_config_view(LauncherModel* m, const LauncherTheme& t) {
  int p = m->current_player < 0 ? 0 : (m->current_player > 7 ? 7 : m->current_player);
  source_card(m, t, p);
  controller_config_cards_before_binds(m, &t);
  if (!controller_config_psx_binds(m, &t)) binds_card(m, t, p);
  controller_config_cards_after_binds(m, &t);
}

void panel_controller_config_draw(LauncherModel* m, const LauncherTheme* theme) {
  draw_controller_config_view(m, *theme);
}
