// The panel registry and the dashboard and settings layouts that compose a
// profile's panels in one or two columns.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "launcher/jobs/launcher_device_options.h"
#include "launcher/widgets/imgui_compat.h"
#include <imgui_internal.h>
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_theme.h"
#include "launcher/model/launcher_model.h"

float g_game_visible_h = 0.0f;
bool g_game_fill_h = false;
bool g_save_fill_h = false;
bool g_settings_two_col = true;

namespace {

bool avail_identity(const LauncherModel* m) { return m && m->identity_offered; }
bool avail_save(const LauncherModel* m) {
  int mode = m && m->profile ? m->profile->save_kind[0] : 0;
  if (mode == 2) return true;
  return mode == 1 && m->config && m->config->sram_path && m->config->sram_path[0];
}
// Only the ports the dashboard shows count.
bool avail_tpak(const LauncherModel* m) {
  if (!m || !m->tpak_offered) return false;
  for (int port = 0; port < launcher_model_pak_ports(m); ++port)
    if (launcher_model_tpak_enabled(m, port)) return true;
  return false;
}
bool avail_input(const LauncherModel* m) {
  return launcher_model_multitap_available(m) || launcher_model_multitap_analog_available(m) ||
         launcher_model_virtual_stylus_available(m);
}
bool avail_system(const LauncherModel* m) { return m && m->config && m->config->bios_offered; }
bool avail_solar(const LauncherModel* m) { return m && m->solar_offered; }

const ImVec4 kClear(0, 0, 0, 0);

void child_begin(const char* id, const ImVec2& size) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, kClear);
  // Flattened, as every region and panel of the launcher: the arrows go
  // from item to item across them, with no Enter to step inside.
  ImGui::BeginChild(
      id, size,
      ImGuiChildFlags_NavFlattened | (size.y == 0.0f ? ImGuiChildFlags_AutoResizeY : ImGuiChildFlags_None),
      ImGuiWindowFlags_NoBackground);
}

void child_end() {
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

void draw_row(const LauncherPanel* p, LauncherModel* m, const LauncherTheme& t) {
  if (p && p->draw) p->draw(m, &t);
}

constexpr float kLevelMin = 240.0f;

// Draws a panel of the settings' top row, held at `height` when that is not
// 0, and answers the height its content asks for (with its padding).
float draw_level(const LauncherPanel* p, LauncherModel* m, const LauncherTheme& t, float height) {
  if (height > 0.0f) ImGui::SetNextWindowSizeConstraints(ImVec2(0, height), ImVec2(FLT_MAX, height));
  ImGuiWindow* region = ImGui::GetCurrentWindow();
  const int before = region->DC.ChildWindows.Size;
  draw_row(p, m, t);
  if (region->DC.ChildWindows.Size == before) return 0.0f;
  const ImGuiWindow* panel = region->DC.ChildWindows.back();
  return panel->DC.CursorMaxPos.y - panel->DC.CursorStartPos.y + panel->WindowPadding.y * 2.0f;
}

}  // namespace

const LauncherPanel kPanelRegistry[] = {
    {"game", 0, 0, nullptr, panel_game_draw},
    {"controller", 0, 1, nullptr, panel_controller_draw},
    {"identity", 0, 1, avail_identity, panel_identity_draw},
    {"save", 0, 2, avail_save, panel_save_draw},
    {"tpak", 0, 1, avail_tpak, panel_tpak_draw},
    {"video", 1, 0, nullptr, panel_video_draw},
    {"audio", 1, 1, nullptr, panel_audio_draw},
    {"input", 1, 1, avail_input, panel_input_draw},
    {"system", 1, 1, avail_system, panel_system_draw},
    {"solar", 1, 1, avail_solar, panel_solar_draw},
    {"hotkeys", 1, 2, nullptr, panel_hotkeys_draw},
    {"controller_config", 2, 2, nullptr, panel_controller_config_draw},
    {nullptr, 0, 0, nullptr, nullptr},
};

const char* launcher_backend_name() { return "Dear ImGui"; }
const LauncherPanel* launcher_panels_all() { return kPanelRegistry; }

const LauncherPanel* launcher_panel_find(const char* id) {
  if (!id) return nullptr;
  for (const LauncherPanel* p = kPanelRegistry; p->id; ++p)
    if (!std::strcmp(p->id, id)) return p;
  return nullptr;
}

bool launcher_panel_available(const LauncherPanel* row, const LauncherModel* m) {
  if (!row) return false;
  return !row->available || row->available(m);
}

const LauncherPanel* find_composed(const char* const* list, const char* id, const LauncherModel* m) {
  if (!list || !id) return nullptr;
  bool listed = false;
  for (const char* const* s = list; *s && !listed; ++s) listed = !std::strcmp(*s, id);
  if (!listed) return nullptr;
  const LauncherPanel* p = launcher_panel_find(id);
  return p && launcher_panel_available(p, m) ? p : nullptr;
}

int launcher_dashboard_columns(int w) { return w <= 819 ? 1 : 2; }

void draw_dashboard(LauncherModel* m, const LauncherTheme& t, int logical_width) {
  g_game_visible_h = ImGui::GetWindowHeight();
  const char* const* list = m->profile ? m->profile->dashboard_panels : nullptr;
  if (!list) return;
  const LauncherPanel* game = find_composed(list, "game", m);
  const LauncherPanel* ctrl = find_composed(list, "controller", m);
  const LauncherPanel* save = find_composed(list, "save", m);
  const LauncherPanel* tpak = find_composed(list, "tpak", m);
  const LauncherPanel* ident = find_composed(list, "identity", m);
  float gap = t.metrics[kThSpacingX];

  if (launcher_dashboard_columns(logical_width) == 1) {
    g_game_fill_h = false;
    const LauncherPanel* order[] = {game, ctrl, tpak, ident, save};
    bool first = true;
    for (const LauncherPanel* p : order) {
      if (!p) continue;
      if (!first) ImGui::Spacing();
      first = false;
      draw_row(p, m, t);
    }
    return;
  }

  auto right_tail = [&]() {
    for (const LauncherPanel* p : {tpak, ident}) {
      if (!p) continue;
      ImGui::Dummy(ImVec2(gap, gap));
      draw_row(p, m, t);
    }
  };
  if (save) {
    if (game) {
      g_game_fill_h = false;
      child_begin("dash_l", ImVec2(400, 0));
      draw_row(game, m, t);
      child_end();
      ImGui::SameLine(0, gap);
    }
    if (!ctrl && game) return;
    if (m->player_count <= 2) {
      child_begin("dash_r", ImVec2(0, 0));
      draw_row(ctrl, m, t);
      right_tail();
      ImGui::Spacing();
      draw_row(save, m, t);
      child_end();
    } else {
      float h = ImGui::GetContentRegionAvail().y;
      ImGui::PushStyleColor(ImGuiCol_ChildBg, kClear);
      ImGui::BeginChild("dash_r", ImVec2(0, h > 80 ? h : 80), ImGuiChildFlags_NavFlattened,
                        ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
      float ch = ImGui::GetContentRegionAvail().y - 300 - gap;
      child_begin("dash_ctrl", ImVec2(0, ch > 100 ? ch : 100));
      draw_row(ctrl, m, t);
      child_end();
      right_tail();
      ImGui::Spacing();
      g_save_fill_h = true;
      draw_row(save, m, t);
      g_save_fill_h = false;
      child_end();
    }
    return;
  }
  if (game) {
    g_game_fill_h = true;
    child_begin("dash_l", ImVec2(400, -1));
    draw_row(game, m, t);
    child_end();
    if (!ctrl) return;
    ImGui::SameLine(0, gap);
  }
  child_begin("dash_r", ImVec2(-1, -1));
  draw_row(ctrl, m, t);
  right_tail();
  child_end();
}

void draw_settings(LauncherModel* m, const LauncherTheme& t) {
  const char* const* list = m->profile ? m->profile->settings_panels : nullptr;
  float gap = t.metrics[kThSpacingX];
  float half = (ImGui::GetContentRegionAvail().x - gap) / 2.0f;
  g_settings_two_col = half >= ImGui::CalcTextSize("Affine background smoothing").x + 150 + 3 * gap;
  float colw = g_settings_two_col ? half : ImGui::GetContentRegionAvail().x;
  if (!list) return;
  const LauncherPanel* video = find_composed(list, "video", m);
  const LauncherPanel* audio = find_composed(list, "audio", m);
  const LauncherPanel* hotkeys = find_composed(list, "hotkeys", m);
  bool psx = m->profile && m->profile->id && !std::strcmp(m->profile->id, "psx");
  // Side by side, the display and audio panels stand level at the height the
  // taller one needed last frame, 240 at least, so neither cuts a row.
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID level_id = ImGui::GetID("##set_level");
  const float level_h = g_settings_two_col ? store->GetFloat(level_id, kLevelMin) : 0.0f;
  float left_bottom = ImGui::GetCursorPosY(), right_bottom = left_bottom, right_x = 0;
  float need_l = 0, need_r = 0;

  if (video) {
    child_begin("set_l", ImVec2(colw, level_h));
    need_l = draw_level(video, m, t, level_h);
    child_end();
    left_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
  }
  bool right_added = false;
  if (audio) {
    if (g_settings_two_col && video) ImGui::SameLine(0, gap);
    right_x = ImGui::GetCursorPosX();
    child_begin("set_r", ImVec2(colw, level_h));
    need_r = draw_level(audio, m, t, level_h);
    child_end();
    right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
  }
  if (g_settings_two_col) store->SetFloat(level_id, std::max({kLevelMin, need_l, need_r}));
  bool hotkeys_done = false;
  for (const char* const* s = list; *s; ++s) {
    const char* id = *s;
    if (!id[0] || !std::strcmp(id, "video") || !std::strcmp(id, "audio")) continue;
    if (!std::strcmp(id, "hotkeys") && !psx) continue;
    const LauncherPanel* p = find_composed(list, id, m);
    if (!p || (p->column != 1 && !(psx && p == hotkeys))) continue;
    char name[64];
    std::snprintf(name, sizeof name, "set_r_%s", id);
    if (audio) {
      ImGui::SetCursorPos(ImVec2(right_x, right_bottom + gap));
      child_begin(name, ImVec2(colw, 0));
      draw_row(p, m, t);
      child_end();
      right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
      right_added = true;
    } else {
      draw_row(p, m, t);
    }
    if (p == hotkeys) hotkeys_done = true;
  }
  if (right_added) {
    // Below the longer column; the empty item makes the window reach there.
    float y = (left_bottom > right_bottom ? left_bottom : right_bottom) + gap;
    ImGui::SetCursorPos(ImVec2(ImGui::GetStyle().WindowPadding.x, y));
    ImGui::Dummy(ImVec2(0, 0));
  }
  if (hotkeys && !hotkeys_done) draw_row(hotkeys, m, t);
}
