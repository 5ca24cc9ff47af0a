// The dashboard's player cards: the pad picture, where the player's input
// comes from, whether they are connected and the way into the controller
// configuration. The input-source list is shared with that view.
#include <cstdio>
#include <cstring>

#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/jobs/launcher_device_options.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/binds/launcher_pad_map.h"
#include "launcher/ui/launcher_screens.h"
#include "launcher/model/system_profile.h"
#include "launcher/widgets/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

ImVec4 col(const LauncherTheme& t, int i) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3]);
}

int s_player_tab = 0;

bool is_profile(const LauncherModel* m, const char* id) {
  return m->profile && m->profile->id && !std::strcmp(m->profile->id, id);
}

void copy(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src ? src : ""); }

const char* shown_name(const char* name) { return !name[0] || !std::strcmp(name, "Gamepad") ? "Controller" : name; }

// Adds a pad once per GUID; answers the new count.
int add_candidate(SourceCandidate* out, int n, int capacity, const char* guid, const char* name, unsigned id,
                  bool connected) {
  if (!guid || !guid[0] || n >= capacity) return n;
  for (int i = 0; i < n; ++i)
    if (!std::strcmp(out[i].guid, guid)) return n;
  SourceCandidate& c = out[n];
  copy(c.guid, sizeof c.guid, guid);
  copy(c.name, sizeof c.name, shown_name(name ? name : ""));
  c.id = id;
  c.connected = connected;
  return n + 1;
}

const LauncherPadInfo* polled(const char* guid) {
  for (int i = 0; i < g_pad_count; ++i)
    if (guid && guid[0] && !std::strcmp(g_pads[i].guid, guid)) return &g_pads[i];
  return nullptr;
}

void after_pad_choice(LauncherModel* m, int player) {
  if (is_profile(m, "psx")) {
    launcher_binds_apply_psx_pad_profile(m, player);
    launcher_binds_refresh(m);
  } else if (is_profile(m, "n64")) {
    launcher_binds_refresh(m);
  } else if (is_profile(m, "snes")) {
    launcher_binds_apply_snes_pad_profile(m, player + 1);
    launcher_binds_refresh(m);
  }
}

void nes_pads(LauncherModel* m, int player) {
  for (int i = 0; i < g_pad_count; ++i) {
    const LauncherPadInfo& pad = g_pads[i];
    int chosen = m->settings.pad_device_slot[player];
    bool sel = m->settings.source[player] == 2 &&
               (chosen ? chosen == (int)pad.id + 1
                       : (m->settings.pad_guid[player][0] && pad.guid[0] &&
                          !std::strcmp(m->settings.pad_guid[player], pad.guid)));
    ImGui::PushID(i);
    if (ImGui::Selectable(pad.name, sel)) launcher_model_set_source(m, player, 2, (int)pad.id, pad.name, pad.guid);
    ImGui::PopID();
  }
  if (g_pad_count == 0) {
    ImGui::BeginDisabled();
    ImGui::Selectable(T("(no gamepad connected)"), false);
    ImGui::EndDisabled();
  }
}

// What the host finds in the player's seat. Pads fill the gamepad seats in
// order, so a gamepad player has one while more pads are connected than
// gamepad players come before it.
enum SeatDrive { kSeatNone, kSeatKeyboard, kSeatPad, kSeatKeysStandIn, kSeatNoPad };

SeatDrive seat_drive(const LauncherModel* m, int player) {
  const int src = m->settings.source[player];
  if (src == 1) return kSeatKeyboard;
  const bool stand_in = player == 0 && m->config && m->config->keys_stand_in_for_pad1;
  if (src == 2) {
    int before = 0;
    for (int q = 0; q < player; ++q) before += m->settings.source[q] == 2;
    if (g_pad_count > before) return kSeatPad;
    return stand_in ? kSeatKeysStandIn : kSeatNoPad;
  }
  return stand_in ? kSeatKeysStandIn : kSeatNone;
}

}  // namespace

bool launcher_seat_keys_drive(const LauncherModel* m, int player) {
  const SeatDrive d = seat_drive(m, player);
  return d == kSeatKeyboard || d == kSeatKeysStandIn;
}

namespace {

void connection_status(const LauncherModel* m, const LauncherTheme& t, int player, float row_h) {
  static const char* const kText[] = {"not assigned", "connected", "connected", "keyboard (no pad)",
                                      "no pad connected"};
  const SeatDrive drive = seat_drive(m, player);
  const bool on = drive == kSeatKeyboard || drive == kSeatPad || drive == kSeatKeysStandIn;
  const char* text = T(kText[drive]);
  ImVec2 start = ImGui::GetCursorScreenPos();
  float room = ImGui::GetContentRegionAvail().x, tw = ImGui::CalcTextSize(text).x;
  float lh = ImGui::GetTextLineHeight();
  float x = start.x + (room - (10 + 8 + tw)) / 2, y = start.y + (row_h - lh) / 2;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImU32 c = ImGui::GetColorU32(col(t, on ? kThSuccess : kThDimText));
  ImVec2 dot(x + 5, y + lh / 2);
  if (on)
    dl->AddCircleFilled(dot, 5, c);
  else
    dl->AddCircle(dot, 5, c, 0, 1.5f);
  // Drawn straight: text placed after the button on its line would take the
  // button's baseline offset and sit low beside the dot.
  dl->AddText(ImVec2(x + 18, y), c, text);
  ImGui::LogText("%s", text);
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(room > 0 ? room : 1, row_h));
}

void pad_picture(const LauncherModel* m, int player) {
  const LauncherTexture* tex = &g_pad;
  if (m->profile && m->profile->analog_pad_picture) {
    bool table = m->profile->pad_modes && m->profile->pad_mode_count > 0;
    bool analog = (m->settings.source[player] != 1 || table) && m->settings.pad_mode[player] != 2;
    tex = analog ? &g_pad_analog : &g_pad_digital;
  }
  float avail = ImGui::GetContentRegionAvail().x;
  float w = 120, h = 78;
  if (tex->id && tex->width > 0 && tex->height > 0) {
    float s = 120.0f / tex->width < 78.0f / tex->height ? 120.0f / tex->width : 78.0f / tex->height;
    w = tex->width * s;
    h = tex->height * s;
  }
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - w) / 2);
  if (tex->id && tex->width > 0)
    ImGui::Image(ImTextureRef((ImTextureID)(intptr_t)tex->id), ImVec2(w, h));
  else
    ImGui::Dummy(ImVec2(w, h));
  ImGui::Dummy(ImVec2(1, 6));
}

void pad_mode_row(LauncherModel* m, const LauncherTheme& t, int player) {
  static const SystemProfilePadMode kBuiltIn[] = {{1, "Analog", 0, 0}, {2, "D-Pad", 0, 0}};
  bool table = m->profile && m->profile->pad_modes && m->profile->pad_mode_count > 0;
  const SystemProfilePadMode* modes = table ? m->profile->pad_modes : kBuiltIn;
  int n = table ? (m->profile->pad_mode_count > 8 ? 8 : m->profile->pad_mode_count) : 2;
  float w = (ImGui::GetContentRegionAvail().x - (n - 1) * 4) / n;
  for (int i = 0; i < n; ++i) {
    if (i) ImGui::SameLine(0, 4);
    bool cur = m->settings.pad_mode[player] == modes[i].mode_id;
    bool off = !table && m->settings.source[player] == 1 && modes[i].mode_id == 1;
    int normal = cur ? kThAccent : kThControl;
    ImGui::PushStyleColor(ImGuiCol_Button, col(t, normal));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, col(t, off ? kThControl : (cur ? kThAccent : kThControlHovered)));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, col(t, off ? kThControl : kThAccent));
    ImGui::PushStyleColor(ImGuiCol_Text, col(t, off ? kThDimText : (cur ? kThOnAccent : kThText)));
    ImGui::PushID(i);
    if (off) ImGui::BeginDisabled();
    if (ImGui::Button(T(modes[i].label), ImVec2(w, 28))) launcher_model_set_pad_mode(m, player, modes[i].mode_id);
    if (off) ImGui::EndDisabled();
    ImGui::PopID();
    ImGui::PopStyleColor(4);
  }
  ImGui::Dummy(ImVec2(1, 6));
}

void player_tabs(LauncherModel* m, const LauncherTheme& t, int n) {
  float w = (ImGui::GetContentRegionAvail().x - (n - 1) * 4) / n;
  if (w > 120) w = 120;
  for (int i = 0; i < n; ++i) {
    if (i) ImGui::SameLine(0, 4);
    bool cur = i == s_player_tab;
    bool src = m->settings.source[i] != 0;
    ImGui::PushStyleColor(ImGuiCol_Button, col(t, cur ? kThAccent : kThControl));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, col(t, cur ? kThAccent : kThControlHovered));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, col(t, kThAccent));
    ImGui::PushStyleColor(ImGuiCol_Text, col(t, cur ? kThOnAccent : (src ? kThText : kThDimText)));
    char label[64];
    std::snprintf(label, sizeof label, "%s %d###ptab%d", T("PLAYER"), i + 1, i);
    if (ImGui::Button(label, ImVec2(w, 30))) s_player_tab = i;
    ImGui::PopStyleColor(4);
  }
  ImGui::Dummy(ImVec2(1, t.metrics[kThSpacingY]));
}

}  // namespace

int player_tab() { return s_player_tab; }

bool source_taken_by_other(const LauncherModel* m, int player, const char* guid) {
  int n = launcher_model_visible_player_count(m);
  for (int q = 0; q < n; ++q)
    if (q != player && m->settings.source[q] == 2 && guid && guid[0] && !std::strcmp(m->settings.pad_guid[q], guid))
      return true;
  return false;
}

int source_candidates(const LauncherModel* m, int player, SourceCandidate* out, int capacity) {
  int n = 0;
  if (is_profile(m, "psx")) {
    int known = launcher_binds_psx_known_count();
    for (int i = 0; i < known; ++i) {
      char guid[40] = "", name[64] = "";
      if (!launcher_binds_psx_known_at(i, guid, sizeof guid, name, sizeof name) || !guid[0]) continue;
      const LauncherPadInfo* pad = polled(guid);
      if (pad && !launcher_binds_psx_name_is_custom(guid) && pad->name[0] && std::strcmp(pad->name, "Gamepad"))
        copy(name, sizeof name, pad->name);
      n = add_candidate(out, n, capacity, guid, name, pad ? pad->id : 0, pad != nullptr);
    }
    const char* own = m->settings.pad_guid[player];
    if (m->settings.source[player] == 2 && own[0]) {
      const LauncherPadInfo* pad = polled(own);
      n = add_candidate(out, n, capacity, own, m->pad_name[player],
                        pad ? pad->id : (unsigned)m->pad_device_index[player], pad != nullptr);
    }
  }
  for (int i = 0; i < g_pad_count; ++i)
    n = add_candidate(out, n, capacity, g_pads[i].guid, g_pads[i].name, g_pads[i].id, true);
  return n;
}

void draw_source_selectables(LauncherModel* m, int player) {
  bool psx = is_profile(m, "psx");
  if (ImGui::Selectable(T("None"), m->settings.source[player] == 0)) {
    launcher_model_set_source(m, player, 0, 0, nullptr, nullptr);
    if (psx) launcher_binds_refresh(m);
  }
  bool keyboard = m->settings.source[player] == 1;
  if (m->mouse_source_offered && player == 0) {
    bool mouse = m->settings.mouse_source != 0;
    if (ImGui::Selectable(T("Keyboard + Mouse"), keyboard && mouse)) launcher_model_set_mouse_source(m, 1);
    if (ImGui::Selectable(T("Keyboard"), keyboard && !mouse)) launcher_model_set_mouse_source(m, 0);
  } else if (ImGui::Selectable(T("Keyboard"), keyboard)) {
    launcher_model_set_source(m, player, 1, 0, nullptr, nullptr);
    if (psx) launcher_binds_refresh(m);
  }
  if (is_profile(m, "nes")) {
    nes_pads(m, player);
    return;
  }
  SourceCandidate list[32];
  int n = source_candidates(m, player, list, 32);
  if (n == 0) {
    ImGui::BeginDisabled();
    ImGui::Selectable(T("(no gamepad connected)"), false);
    ImGui::EndDisabled();
    return;
  }
  for (int i = 0; i < n; ++i) {
    const SourceCandidate& c = list[i];
    char label[128];
    std::snprintf(label, sizeof label, "%s%s%s##pad%d", c.name, c.connected ? "" : " ",
                  c.connected ? "" : T("(disconnected)"), i);
    bool sel = m->settings.source[player] == 2 && !std::strcmp(m->settings.pad_guid[player], c.guid);
    bool taken = source_taken_by_other(m, player, c.guid);
    if (taken) ImGui::BeginDisabled();
    if (ImGui::Selectable(label, sel) && !taken) {
      launcher_model_set_source(m, player, 2, (int)c.id, c.name, c.guid);
      after_pad_choice(m, player);
    }
    if (taken) ImGui::EndDisabled();
  }
}

void draw_player_panel(LauncherModel* m, const LauncherTheme& t, int player, float width) {
  char title[64];
  std::snprintf(title, sizeof title, "%s %d", T("PLAYER"), player + 1);
  char id[16];
  std::snprintf(id, sizeof id, "player%d", player);
  ImGui::BeginChild(id, ImVec2(width, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  ImGui::PushID(player);
  eyebrow_tracked(title);
  pad_picture(m, player);
  if (m->pad_modes_switchable && m->pad_modes_per_player) pad_mode_row(m, t, player);
  ImGui::SetNextItemWidth(-1);
  if (launcher_begin_list("##src", T(launcher_model_player_src_label(m, player)))) {
    draw_source_selectables(m, player);
    ImGui::EndCombo();
  }
  ImGui::Dummy(ImVec2(1, 4));
  float g = t.metrics[kThSpacingY];
  if (ImGui::Button(T("Configure"), ImVec2((ImGui::GetContentRegionAvail().x - g) / 2, 32)))
    launcher_model_open_config(m, player);
  ImGui::SameLine(0, g);
  connection_status(m, t, player, 32);
  ImGui::PopID();
  ImGui::EndChild();
}

void panel_controller_draw(LauncherModel* m, const LauncherTheme* theme) {
  const LauncherTheme& t = *theme;
  int n = launcher_model_visible_player_count(m);
  n = n < 1 ? 1 : (n > 8 ? 8 : n);
  if (s_player_tab >= n) s_player_tab = 0;
  if (n > 1) player_tabs(m, t, n);
  float w = ImGui::GetContentRegionAvail().x;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  ImGui::BeginChild("pc", ImVec2(w, 0), ImGuiChildFlags_NavFlattened | ImGuiChildFlags_AutoResizeY);
  ImGui::PopStyleColor();
  draw_player_panel(m, t, s_player_tab, w);
  ImGui::EndChild();
}
