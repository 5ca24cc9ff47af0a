// The controller configuration view's cards for the other consoles: the
// PlayStation binding grids (two keys per button, and the pad grid), the
// controller pak, mouse, motion, 3D camera and Zapper cards.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/binds/launcher_binds.h"
#include "launcher/jobs/launcher_device_options.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/jobs/launcher_media_internal.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/ui/launcher_sibling_ui.h"
#include "launcher/model/system_profile.h"
#include "launcher/widgets/launcher_widgets.h"
#include "mods/mod_provider.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

const char* const kMouseRows[3] = {"Left click", "Right click", "Middle click"};
const char* const kActionLabels[12] = {"Look up",   "Look down",  "Look left",       "Look right",
                                       "Roll left", "Roll right", "Zoom in",         "Zoom out",
                                       "Sprites smaller", "Sprites larger", "Reset view", "Toggle Voxel 3D"};
const char* const kPadDefaults[12] = {"Right stick up", "Right stick down", "Right stick left", "Right stick right",
                                      "-", "-", "-", "-", "-", "-", "-", "-"};

double s_profile_saved_until = 0;
double s_kb_profile_saved_until = 0;

bool is_psx(const LauncherModel* m) { return m->profile && m->profile->id && !std::strcmp(m->profile->id, "psx"); }

int player_of(const LauncherModel* m) { return std::clamp((int)m->current_player, 0, 7); }

const char* button_name(const LauncherModel* m, int b) {
  if (!m->profile || b < 0 || b >= m->profile->button_count || b > 23) return "?";
  return m->profile->buttons[b].name;
}

void card_begin(const char* id) {
  ImGui::BeginChild(id, ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
}

void card_end() { ImGui::EndChild(); }

void row_label(const LauncherTheme& t, const char* text) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(sib_col(t, kThDimText), "%s", text);
  ImGui::SameLine(0, t.metrics[kThSpacingX]);
}

bool key_capture_of(const LauncherModel* m, int button, int slot) {
  return m->capture_active && !m->capture_pad && !m->capture_assist && m->capture_index == button &&
         m->capture_alt_slot == slot;
}

bool pad_capture_of(const LauncherModel* m, int button) {
  return m->capture_active && m->capture_pad && !m->capture_assist && m->capture_index == button;
}

float label_width(const LauncherModel* m) {
  float widest = 0;
  for (int b = 0; b < 24; ++b) widest = std::max(widest, ImGui::CalcTextSize(button_name(m, b)).x);
  return std::max(90.0f, widest + 20);
}

bool bound(const char* label) { return label[0] && std::strcmp(label, "(unbound)") != 0; }

// How often a label occurs among the player's 24 primary and 24 alternate keys.
int label_uses(const LauncherModel* m, int p, const char* label) {
  int n = 0;
  for (int b = 0; b < 24; ++b) n += !std::strcmp(m->key_labels[p][b], label) + !std::strcmp(m->alt_key_labels[p][b], label);
  return n;
}

}  // namespace

// The other buttons holding the same key as (button, slot), in button order.
void psx_also_bound(const LauncherModel* m, int p, int button, int slot, const char* label, char* out, size_t size) {
  std::string list;
  for (int b = 0; b < 24; ++b) {
    bool primary = !std::strcmp(m->key_labels[p][b], label) && !(slot == 0 && b == button);
    bool alternate = !std::strcmp(m->alt_key_labels[p][b], label) && !(slot == 1 && b == button);
    if (!primary && !alternate) continue;
    std::string next = list.empty() ? button_name(m, b) : list + ", " + button_name(m, b);
    if (next.size() > 159) break;
    list = next;
  }
  std::snprintf(out, size, "%s", list.c_str());
}

namespace {

void psx_key_slot(LauncherModel* m, const LauncherTheme& t, int p, int button, int slot) {
  const char* label = slot ? m->alt_key_labels[p][button] : m->key_labels[p][button];
  bool capturing = key_capture_of(m, button, slot);
  bool dup = bound(label) && label_uses(m, p, label) > 1;
  const char* text = label;
  if (!slot && !label[0]) text = "(unbound)";
  bool dash = slot && !bound(label);
  if (dash) text = "-";
  char id[64];
  std::snprintf(id, sizeof id, "%s##k%d_%d", capturing ? "[ press... ]" : text, button, slot);
  int colours = 0;
  if (capturing) {
    ImGui::PushStyleColor(ImGuiCol_Button, sib_col(t, kThAccent));
    ++colours;
  }
  if (!capturing && (dup || dash)) {
    ImGui::PushStyleColor(ImGuiCol_Text, sib_col(t, dup ? kThWarning : kThDimText));
    ++colours;
  }
  if (ImGui::Button(id, ImVec2(112, 0))) {
    m->map_all_active = 0;
    launcher_model_begin_capture_slot(m, button, slot);
  }
  ImGui::PopStyleColor(colours);
  if (!capturing && bound(label) && !m->capture_active && ImGui::IsItemHovered() &&
      ImGui::IsMouseReleased(ImGuiMouseButton_Right))
    launcher_binds_set_button_slot(m, p + 1, button, slot, 0);
  if (!capturing && ImGui::IsItemHovered()) {
    const char* which = slot ? "Alternate" : "Primary";
    if (dup) {
      char others[160];
      psx_also_bound(m, p, button, slot, label, others, sizeof others);
      ImGui::SetTooltip("%s bind: %s\nAlso bound to: %s\nClick to rebind (key or mouse button), right-click to clear",
                        which, label, others);
    } else {
      ImGui::SetTooltip("%s bind: %s\nClick to rebind (key or mouse button), right-click to clear", which, text);
    }
  }
}

void saved_note(const LauncherTheme& t, double until) {
  if (ImGui::GetTime() < until) ImGui::TextColored(sib_col(t, kThLink), "%s", T("Input Profile Saved!"));
}

void release_wait_check(LauncherModel* m, int p) {
  if (m->capture_active && m->pad_device_index[p] && !launcher_input_gamepad_at_rest((uint32_t)m->pad_device_index[p]))
    m->map_all_pad = 1;
}

// The PlayStation grids: 8 rows of 3 columns in the pad's bind order, each
// cell the button's name and then what draw_cell puts after it.
template <typename Cell>
void psx_grid(const LauncherModel* m, const LauncherTheme& t, const char* id, float control_w, Cell&& draw_cell) {
  float L = label_width(m);
  if (!ImGui::BeginTable(id, 3, ImGuiTableFlags_SizingFixedFit)) return;
  for (int j = 0; j < 3; ++j) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, control_w + L + 16);
  for (int r = 0; r < 8; ++r) {
    ImGui::TableNextRow();
    for (int j = 0; j < 3; ++j) {
      ImGui::TableSetColumnIndex(j);
      int b = kPsxGamepadBindOrder[r + 8 * j];
      ImGui::AlignTextToFramePadding();
      ImGui::TextColored(sib_col(t, kThDimText), "%s", button_name(m, b));
      ImGui::SameLine(L);
      draw_cell(b);
    }
  }
  ImGui::EndTable();
}

void psx_key_grid(LauncherModel* m, const LauncherTheme& t, int p) {
  char head[64];
  std::snprintf(head, sizeof head, "KEYBOARD BINDINGS - PLAYER %d", p + 1);
  ImGui::TextColored(sib_col(t, kThLink), "%s", head);
  ImGui::SameLine();
  ImGui::TextColored(sib_col(t, kThDimText), "%s",
                     T("  (click to rebind, right-click to clear; yellow = bound more than once)"));
  ImGui::Spacing();
  psx_grid(m, t, "psx_key_binds", 224 + 6, [&](int b) {
    psx_key_slot(m, t, p, b, 0);
    ImGui::SameLine(0, 6);
    psx_key_slot(m, t, p, b, 1);
  });
  if (ImGui::Button(T("Map All Bindings"))) launcher_model_begin_map_all(m);
  ImGui::SameLine();
  if (ImGui::Button(T("Reset to Defaults"))) launcher_binds_reset_player(m, p + 1);
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 120);
  if (ImGui::Button(T("Save Profile"), ImVec2(120, 0))) {
    launcher_binds_save_psx_keyboard(m, p + 1);
    s_kb_profile_saved_until = ImGui::GetTime() + 2.5;
  }
  if (m->capture_active && !m->capture_pad && !m->capture_assist) {
    char line[200];
    std::snprintf(line, sizeof line, "Map %s to %s (Esc cancels, Backspace unbinds)%s",
                  button_name(m, m->capture_index), m->capture_alt_slot ? "an alternate key / mouse button" : "a key",
                  m->map_all_active ? " \xE2\x80\x94 Map All" : "");
    ImGui::TextColored(sib_col(t, kThWarning), "%s", line);
  }
  saved_note(t, s_kb_profile_saved_until);
}

void psx_pad_grid(LauncherModel* m, const LauncherTheme& t, int p) {
  char head[64];
  std::snprintf(head, sizeof head, "GAMEPAD BINDINGS - PLAYER %d", p + 1);
  ImGui::TextColored(sib_col(t, kThLink), "%s", head);
  ImGui::Spacing();
  psx_grid(m, t, "psx_pad_binds", 140, [&](int b) {
    bool capturing = pad_capture_of(m, b);
    const char* text = capturing ? (m->map_all_pad ? "[ release button... ]" : "[ press a button... ]")
                                 : (m->pad_labels[p][b][0] ? m->pad_labels[p][b] : "(unbound)");
    char id[64];
    std::snprintf(id, sizeof id, "%s##p%d", text, b);
    if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, sib_col(t, kThAccent));
    bool clicked = ImGui::Button(id, ImVec2(140, 0));
    if (capturing) ImGui::PopStyleColor();
    if (clicked) {
      m->map_all_active = 0;
      m->map_all_pad = 0;
      launcher_model_begin_pad_capture(m, b);
      release_wait_check(m, p);
    }
  });
  if (ImGui::Button(T("Map All Bindings"))) {
    launcher_model_begin_map_all(m);
    release_wait_check(m, p);
  }
  ImGui::SameLine();
  if (ImGui::Button(T("Reset to Defaults"))) launcher_binds_reset_player(m, p + 1);
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 120);
  if (ImGui::Button(T("Save Profile"), ImVec2(120, 0))) {
    launcher_binds_save_psx_gamepad(m, p + 1);
    s_profile_saved_until = ImGui::GetTime() + 2.5;
  }
  if (m->capture_active && m->capture_pad && !m->capture_assist) {
    char line[200];
    const char* suffix = m->map_all_active ? " \xE2\x80\x94 Map All" : "";
    if (m->map_all_pad)
      std::snprintf(line, sizeof line, "Release Button (Esc cancels, Backspace unbinds)%s", suffix);
    else
      std::snprintf(line, sizeof line, "Map an input to %s (Esc cancels, Backspace unbinds)%s",
                    button_name(m, m->capture_index), suffix);
    ImGui::TextColored(sib_col(t, kThWarning), "%s", line);
  }
  saved_note(t, s_profile_saved_until);
}

void pak_card(LauncherModel* m, const LauncherTheme* t) {
  int p = player_of(m);
  card_begin("cfg_pak");
  eyebrow_tracked(T("CONTROLLER PAK"));
  pak_kind_picker(m, p, ImGui::GetContentRegionAvail().x);
  if (launcher_model_tpak_enabled(m, p)) {
    ImGui::Dummy(ImVec2(1, 8));
    pak_body_transfer(m, t, p);
  }
  card_end();
}

void mouse_card(LauncherModel* m, const LauncherTheme& t) {
  card_begin("cfg_mouse");
  eyebrow_tracked(T("MOUSE"));
  row_label(t, T("Sensitivity"));
  float sens = m->settings.mouse_sensitivity;
  ImGui::SetNextItemWidth(200);
  if (ImGui::SliderFloat("##msens", &sens, 0.01f, 0.5f, "%.2f")) launcher_model_set_mouse_sensitivity(m, sens);
  bool ix = m->settings.mouse_invert_x != 0, iy = m->settings.mouse_invert_y != 0;
  if (ImGui::Checkbox(T("Invert X"), &ix)) launcher_model_toggle_mouse_invert_x(m);
  if (ImGui::Checkbox(T("Invert Y"), &iy)) launcher_model_toggle_mouse_invert_y(m);
  int count = m->profile ? m->profile->button_count : 0;
  for (int r = 0; r < 3; ++r) {
    ImGui::PushID(r);
    row_label(t, T(kMouseRows[r]));
    int bound_to = m->settings.mouse_bind[r];
    const char* preview = bound_to >= 0 && bound_to < count ? m->profile->buttons[bound_to].name : "None";
    ImGui::SetNextItemWidth(200);
    if (launcher_begin_list("##mbtn", preview)) {
      if (ImGui::Selectable("None", bound_to < 0)) launcher_model_set_mouse_bind(m, r, -1);
      for (int b = 0; b < count; ++b)
        if (ImGui::Selectable(m->profile->buttons[b].name, b == bound_to)) launcher_model_set_mouse_bind(m, r, b);
      ImGui::EndCombo();
    }
    ImGui::PopID();
  }
  card_end();
}

const LauncherPadInfo* motion_pad(const LauncherModel* m) {
  if (m->settings.source[0] != 2 || g_pad_count <= 0) return nullptr;
  uint32_t id = (uint32_t)m->pad_device_index[0];
  const char* guid = m->settings.pad_guid[0];
  for (int k = 0; k < g_pad_count && k < 8; ++k) {
    const LauncherPadInfo& p = g_pads[k];
    if (id ? (p.id == id || (guid[0] && p.guid[0] && !std::strcmp(p.guid, guid))) : (guid[0] && !std::strcmp(p.guid, guid)))
      return &p;
  }
  return nullptr;
}

void motion_card(LauncherModel* m, const LauncherTheme& t) {
  card_begin("cfg_motion");
  eyebrow_tracked(T("MOTION"));
  row_label(t, T("Gyro sensitivity"));
  float sens = m->settings.gyro_sensitivity;
  ImGui::SetNextItemWidth(200);
  if (ImGui::SliderFloat("##gyrosens", &sens, 0.25f, 4.0f, "%.2fx")) launcher_model_set_gyro_sensitivity(m, sens);
  const LauncherPadInfo* pad = motion_pad(m);
  float sensor = 0, output = 0;
  bool gyro = pad && pad->gyro_valid;
  if (!pad) {
    ImGui::TextUnformatted(T("No gyro controller detected"));
  } else if (!gyro) {
    ImGui::TextUnformatted(T("Selected controller has no gyro sensor"));
  } else {
    ImGui::TextUnformatted(pad->name);
    sensor = pad->gyro_rate;
    output = std::clamp(-128.0f * sensor * m->settings.gyro_sensitivity, -1536.0f, 1536.0f);
  }
  float w = std::min(ImGui::GetContentRegionAvail().x, 360.0f), h = 26;
  ImVec2 a = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("##gyro_meter", ImVec2(std::max(w, 1.0f), h));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImU32 border = ImGui::GetColorU32(sib_col(t, kThBorder));
  dl->AddRectFilled(a, ImVec2(a.x + w, a.y + h), ImGui::GetColorU32(sib_col(t, kThControl)), t.metrics[kThControlRounding]);
  dl->AddRect(a, ImVec2(a.x + w, a.y + h), border, t.metrics[kThControlRounding]);
  float cx = a.x + w / 2;
  for (int i = -2; i <= 2; ++i) {
    float x = cx + i * 0.2f * w;
    dl->AddLine(ImVec2(x, a.y + 7), ImVec2(x, a.y + h - 7), i ? border : ImGui::GetColorU32(sib_col(t, kThDimText)),
                i ? 1.0f : 2.0f);
  }
  float x = cx + w * (output / 1536.0f) * 0.5f;
  if (output != 0)
    dl->AddRectFilled(ImVec2(std::min(cx, x), a.y + 9), ImVec2(std::max(cx, x), a.y + h - 9),
                      ImGui::GetColorU32(sib_col(t, kThAccent)), 3);
  dl->AddLine(ImVec2(x, a.y + 3), ImVec2(x, a.y + h - 3), ImGui::GetColorU32(sib_col(t, gyro ? kThSuccess : kThWarning)),
              3);
  ImGui::Text("Output %+.0f / 1536   Sensor %+.2f rad/s", output, sensor);
  ImGui::PushStyleColor(ImGuiCol_Text, sib_col(t, kThDimText));
  ImGui::TextWrapped("%s", T("A compatible controller motion sensor is used automatically. Mouse drag remains "
                             "available as a fallback."));
  ImGui::PopStyleColor();
  card_end();
}

bool camera_feature_on(const LauncherModel* m) {
  const RERIReriru::TrovikLauncherCModProvider* p = m->mod_provider;
  if (!p || !p->feature_count || !p->feature_get) return false;
  int n = p->feature_count(p->context);
  auto f = std::make_unique<RERIReriru::TrovikLauncherCModFeature>();
  for (int i = 0; i < n; ++i) {
    *f = {};
    if (p->feature_get(p->context, i, f.get()) && f->enabled && f->camera_controls) return true;
  }
  return false;
}

void camera_card(LauncherModel* m, const LauncherTheme& t) {
  launcher_binds_refresh_camera(m);
  card_begin("cfg_camera");
  eyebrow_tracked(T("3D CAMERA"));
  ImGui::TextColored(sib_col(t, kThDimText), "%s",
                     T("Active while the enabled Voxel mod is running. Right-stick look is the gamepad default; "
                       "keyboard actions use the numpad."));
  ImGui::Spacing();
  if (ImGui::BeginTable("camera_binds", 3, ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(T("Action"), ImGuiTableColumnFlags_WidthStretch, 1.2f);
    ImGui::TableSetupColumn(T("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn(T("Gamepad default"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (int i = 0; i < 12; ++i) {
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      ImGui::TextUnformatted(T(kActionLabels[i]));
      ImGui::TableSetColumnIndex(1);
      bool capturing = m->camera_capture_active && m->camera_capture_index == i;
      char id[64];
      std::snprintf(id, sizeof id, "%s##cam%d", capturing ? "[ press a key... ]" : m->camera_labels[i], i);
      if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, sib_col(t, kThAccent));
      if (ImGui::Button(id, ImVec2(-1, 0))) launcher_model_begin_camera_capture(m, i);
      if (capturing) ImGui::PopStyleColor();
      ImGui::TableSetColumnIndex(2);
      ImGui::TextColored(sib_col(t, kThDimText), "%s", T(kPadDefaults[i]));
    }
    ImGui::EndTable();
  }
  ImGui::Spacing();
  if (ImGui::Button(T("Reset Camera Bindings"))) launcher_binds_reset_camera(m);
  if (m->camera_capture_active)
    ImGui::TextColored(sib_col(t, kThWarning), "%s", T("Listening... (Esc cancels, Backspace unbinds)"));
  card_end();
}

void zapper_card(LauncherModel* m, const LauncherTheme& t) {
  card_begin("cfg_zapper");
  ImGui::TextColored(sib_col(t, kThAccent), "%s", T("ZAPPER (LIGHT GUN)"));
  ImGui::Spacing();
  ImGui::TextColored(sib_col(t, kThDimText), "%s", T("The mouse is the Zapper: move to aim, left-click to fire."));
  ImGui::Dummy(ImVec2(1, 4));
  bool mouse = m->zapper_mouse != 0, cross = m->zapper_crosshair != 0;
  if (ImGui::Checkbox(T("Mouse acts as the Zapper"), &mouse)) launcher_model_toggle_zapper_mouse(m);
  if (ImGui::Checkbox(T("Show crosshair (hides the OS cursor)"), &cross)) launcher_model_toggle_zapper_crosshair(m);
  card_end();
}

}  // namespace

void controller_config_cards_before_binds(LauncherModel* m, const LauncherTheme* theme) {
  int p = player_of(m);
  if (p < launcher_model_pak_ports(m)) pak_card(m, theme);
  if (m->mouse_source_offered && m->settings.source[p] == 1) mouse_card(m, *theme);
  if (p == 0 && m->gyro_offered) motion_card(m, *theme);
  if (p == 0 && camera_feature_on(m)) camera_card(m, *theme);
}

bool controller_config_psx_binds(LauncherModel* m, const LauncherTheme* theme) {
  if (!is_psx(m)) return false;
  int p = player_of(m);
  card_begin("cfg_binds");
  launcher_binds_refresh(m);
  if (m->settings.source[p] == 2 && m->settings.pad_guid[p][0])
    psx_pad_grid(m, *theme, p);
  else
    psx_key_grid(m, *theme, p);
  card_end();
  return true;
}

void controller_config_cards_after_binds(LauncherModel* m, const LauncherTheme* theme) {
  if (m->zapper_offered) zapper_card(m, *theme);
  draw_assist_shortcuts_card(m, theme);
}
