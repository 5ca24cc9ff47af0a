// The lobby room's footer: leaving, the settings and mods dialogs, PLAY with
// its gates and the automatic delay, and taking the launch record.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/platform/launcher_pick.h"
#include "launcher/online/np_common.h"
#include "launcher/online/np_lobby.h"
#include "launcher/online/np_room.h"
#include "launcher/online/np_views.h"
#include "launcher/widgets/view_text.h"

using namespace np_ui;

bool s_lobby_rom_dismissed = false;

namespace {

void status(LauncherModel* m, const char* text) {
  lm_copy_text(m->netplay_status, sizeof m->netplay_status, tr(text));
}

const char* noun(const LauncherModel* m) { return m->media_noun && m->media_noun[0] ? m->media_noun : "ROM"; }

bool button_with_tip(const char* label, ImVec2 at, ImVec2 size, const char* tip) {
  ImGui::SetCursorScreenPos(at);
  bool clicked = ImGui::Button(label, size);
  if (tip && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) ImGui::SetTooltip("%s", tip);
  return clicked;
}

void leave_lobby(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t) {
  s_lobby_rom_dismissed = false;
  m->direct_lobby = 0;
  m->lobby_settings_open = 0;
  m->lobby_mods_open = 0;
  m->room_max_players = 0;
  if (t->leave_lobby) t->leave_lobby(t->user_data);
  launcher_model_set_view(m, 3);
  m->lobby_list_requested = 0;
}

}  // namespace

const char* lobby_play_blocker(const LobbySnapshot& s) {
  if (s.seated_count <= 1) return "Waiting for another player to join";
  if (s.launch_blocked) return "Select your copy of the game first";
  if (s.missing_file_count > 0) return "Select the files this lobby's mods need first";
  if (s.not_ready_count > 0)
    return "Waiting for every player to be ready (their copy of the game, or this lobby's mods)";
  if (s.files_wait_count > 0) return "Waiting for every player to select the files this lobby's mods need";
  return nullptr;
}

int lobby_auto_delay(int latency, bool rollback) {
  if (latency < 0) latency = 0;
  if (rollback) {
    if (latency <= 49) return 4;
    if (latency <= 79) return 5;
    if (latency <= 119) return 7;
    if (latency <= 159) return 8;
    if (latency <= 199) return 9;
    return 10;
  }
  if (latency == 0) return 4;
  return std::min((latency + 32) / 33 + 3, 20);
}

int lobby_auto_prediction(int delay) { return std::min(std::max(delay, 2) + 4, 16); }

void lobby_start_match(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t) return;
  void* u = t->user_data;
  if (t->set_rollback_enabled) t->set_rollback_enabled(u, m->match_rollback ? 1 : 0);
  int highest = 0;
  if (t->member_count && t->member_get) {
    int n = t->member_count(u);
    for (int i = 0; i < n; ++i) {
      LobbyMember r;
      std::memset(&r, 0, sizeof r);
      if (!t->member_get(u, i, &r) || r.is_local) continue;
      highest = std::max(highest, static_cast<int>(r.latency_ms));
    }
  }
  if (!m->match_manual_delay && t->set_input_delay) {
    m->match_input_delay = lobby_auto_delay(highest, m->match_rollback != 0);
    t->set_input_delay(u, m->match_input_delay);
  }
  if (m->match_rollback && !m->match_manual_prediction && t->set_input_prediction) {
    m->match_input_prediction = lobby_auto_prediction(m->match_input_delay);
    t->set_input_prediction(u, m->match_input_prediction);
  }
  if (t->set_ready) t->set_ready(u, !t->missing_mod_count || t->missing_mod_count(u) == 0 ? 1 : 0);
  if (!t->start_match || t->start_match(u, &m->settings) != 0) {
    status(m, "Could not start lobby (need at least two players, or server rejected start).");
    return;
  }
  m->netplay_status[0] = 0;
  if (t->launch_ready && t->launch_ready(u))
    np_try_launch(m);
  else
    status(m, "Starting match…");
}

void np_try_launch(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t || !t->take_launch) return;
  void* u = t->user_data;
  uint8_t record[kNetplayLaunchBytes];
  std::memset(record, 0, sizeof record);
  if (!t->take_launch(u, record, sizeof record)) return;
  uint32_t first = 0;
  std::memcpy(&first, record, sizeof first);
  if (first == 0) return;
  char text[160];
  if (!launcher_model_can_launch(m)) {
    std::fprintf(stderr, "netplay: launch refused: no verified %s selected\n", noun(m));
    std::snprintf(text, sizeof text, "Cannot start: select your %s first.", noun(m));
    status(m, text);
    if (t->launch_taken) t->launch_taken(u);
    return;
  }
  // Mods downloaded from the host run only once the player switched them on;
  // the record waits like it does for a failed mod step.
  if (lobby_downloads_held_any(t)) {
    status(m, "Cannot start: switch on the mods you downloaded from the host first (Mods).");
    return;
  }
  const RERIReriru::TrovikLauncherCModProvider* p = m->mod_provider;
  if (p && p->apply_lobby_mods && !p->apply_lobby_mods(p->context, launcher_model_rom_path(m))) {
    const char* e = p->error ? p->error(p->context) : nullptr;
    lm_copy_text(m->mod_status, sizeof m->mod_status, e && e[0] ? e : tr("The mod operation failed."));
    status(m, (std::string("Cannot start: ") + m->mod_status).c_str());
    return;
  }
  std::memcpy(m->netplay_launch, record, sizeof m->netplay_launch);
  if (t->launch_taken) t->launch_taken(u);
  m->exit_action = 1;
}

void lobby_pick_game_rom(LauncherModel* m) {
  if (!m) return;
  char title[64];
  std::snprintf(title, sizeof title, "Select %s", noun(m));
  // The title's own pattern list wins over the console profile's.
  if (m->game_patterns && m->game_pattern_count > 0)
    request_rom_picker(m, title, m->game_patterns, m->game_pattern_count, m->game_filter_desc, false);
  else if (m->profile && m->profile->file_patterns && m->profile->pattern_count > 0)
    request_rom_picker(m, title, m->profile->file_patterns, m->profile->pattern_count, m->profile->filter_description,
                       false);
  else
    request_rom_picker(m, title, nullptr, 0, nullptr, false);
}

void draw_lobby_footer(LauncherModel* m, const LauncherTheme& theme, float x, float y, float width) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t) return;
  LobbySnapshot s;
  np_lobby_snapshot(m, t, &s);
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.20f, 0.24f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
  bool leave = button_with_tip(tr("Leave Lobby"), ImVec2(x, y), ImVec2(150, 46), nullptr);
  ImGui::PopStyleColor(4);
  if (leave) {
    leave_lobby(m, t);
    return;
  }
  if (button_with_tip(tr(s.is_host ? "Settings" : "Room Info"), ImVec2(x + 160, y), ImVec2(130, 46),
                      tr(s.is_host ? "Room address, match settings, and the mod plan"
                                   : "Room address and the settings the host chose"))) {
    g_lobby_settings_synced = false;
    m->lobby_settings_open = 1;
  }
  if (m->mod_provider &&
      button_with_tip(tr(s.is_host ? "Mods" : "View Mods"), ImVec2(x + 300, y), ImVec2(130, 46),
                      tr(s.is_host ? "Pick the mods everyone in this lobby will run"
                                   : "See the mods the host has enabled for this lobby")))
    m->lobby_mods_open = 1;
  ImVec2 right(x + width - 210, y);
  ImGui::SetCursorScreenPos(right);
  if (s.is_host) {
    const char* blocker = lobby_play_blocker(s);
    if (neon_cta("##lobby_play", tr("PLAY"), ImVec2(210, 46), blocker == nullptr, true)) lobby_start_match(m);
    if (blocker && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", tr(blocker));
  } else if (s.launch_blocked) {
    char label[64];
    std::snprintf(label, sizeof label, "Select %s…", noun(m));
    if (neon_cta("##lobby_select_rom", label, ImVec2(210, 46), true, true)) lobby_pick_game_rom(m);
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", tr("The match cannot start until you select your copy of the game."));
  } else {
    const char* wait = tr("Waiting for the host to start…");
    ImVec2 size = ImGui::CalcTextSize(wait);
    ImGui::SetCursorScreenPos(ImVec2(right.x, y + (46 - size.y) * 0.5f));
    coloured(theme, kMuted, wait);
  }
}
