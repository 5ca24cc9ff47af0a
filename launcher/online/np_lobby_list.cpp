// The lobby list (view 3): the lobby table, the players online beside it and
// the server chat under both.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/widgets/emoji_display.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/online/np_actions.h"
#include "launcher/online/np_common.h"
#include "launcher/online/np_room.h"
#include "launcher/online/np_views.h"
#include "launcher/widgets/view_text.h"
#include "launcher/online/np_widgets.h"
#include "launcher/online/trovik_moderation.h"

using namespace np_ui;

namespace {

bool network_settings_loaded = false;

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

void status(LauncherModel* m, const char* text) { lm_copy_text(m->netplay_status, sizeof m->netplay_status, tr(text)); }

void first_open(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t) {
  np_read_network_settings(m);
  void* u = t->user_data;
  if (t->set_lobby_server_url && m->lobby_url[0]) t->set_lobby_server_url(u, m->lobby_url);
  if (t->list_open_hook_b) t->list_open_hook_b(u, 1);
  if (t->list_open_hook_a) t->list_open_hook_a(u, 1);
  np_refresh_host_ip(m);
  network_settings_loaded = true;
}

}  // namespace

void np_lobby_list_reset() { network_settings_loaded = false; }

void np_action_refresh(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t) return;
  if (m->netplay_mode == 1) {
    if (t->set_lobby_source) t->set_lobby_source(t->user_data, 1);
    if (t->refresh_lobbies) t->refresh_lobbies(t->user_data);
    m->lobby_list_requested = 1;
    m->netplay_status[0] = 0;
  } else {
    np_connect_and_list(m);
  }
  m->selected_lobby = -1;
}

bool np_lobby_list_frame(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t) return false;
  void* u = t->user_data;
  if (!network_settings_loaded) first_open(m, t);
  if (!np_effective_name(m)[0] && !m->name_modal_open && !m->name_prompted) {
    m->name_prompted = 1;
    m->name_edit[0] = 0;
    m->name_error[0] = 0;
    m->name_modal_open = 1;
  }
  if (!m->lobby_list_requested) np_action_refresh(m);
  if (t->poll) t->poll(u);
  np_ingest_last_error(m, t);
  if (t->launch_ready && t->launch_ready(u)) np_try_launch(m);
  if (t->connected && t->connected(u)) {
    if (t->connecting) (void)t->connecting(u);
    if (starts_with(m->netplay_status, "Connecting")) m->netplay_status[0] = 0;
  } else if ((!t->connecting || !t->connecting(u)) && m->lobby_list_requested &&
             starts_with(m->netplay_status, "Connecting")) {
    status(m, "Could not reach lobby server.");
  }
  return true;
}

void np_join_row(LauncherModel* m, int row) {
  m->selected_lobby = row;
  m->netplay_status[0] = 0;
  if (!launcher_model_netplay_disc_ok(m)) {
    lm_copy_text(m->netplay_status, sizeof m->netplay_status,
                 m->disc_status_text[0] ? m->disc_status_text : tr("Mount the supported .cue dump before joining."));
    return;
  }
  np_join_selected(m);
}

void np_lobby_title(const NetplayLobbyInfo& lobby, char* out, size_t size) {
  const char* name = lobby.name[0] ? lobby.name : tr("Unnamed lobby");
  const char* marks = "";
  if (lobby.kind == 1) marks = lobby.locked ? "  [PSX-Link] [locked]" : "  [PSX-Link]";
  else if (lobby.locked) marks = "  [locked]";
  // A long name is cut to fit the row (the title is joined first so that the
  // compiler does not flag that cut as a fault).
  std::string title = name;
  title += marks;
  std::snprintf(out, size, "%s", title.c_str());
}

namespace {

// Text drawn vertically centred in a row of the given height.
void centred_text(float row_top, float row_h, const ImVec4& colour, const char* text) {
  ImGui::SetCursorScreenPos(
      ImVec2(ImGui::GetCursorScreenPos().x, row_top + (row_h - ImGui::GetTextLineHeight()) * 0.5f));
  ImGui::TextColored(colour, "%s", text);
}

void lobby_pane(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t) {
  void* u = t->user_data;
  coloured(theme, kAccent, tr("LOBBIES"));
  if (m->netplay_status[0]) coloured(theme, kWarning, m->netplay_status);
  ImGui::Spacing();
  np_push_blocks(m);
  if (t->set_lobby_source) t->set_lobby_source(u, m->netplay_mode == 1 ? 1 : 2);
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 3));
  const ImGuiTableFlags flags = ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg |
                                ImGuiTableFlags_BordersInnerH;
  if (ImGui::BeginTable("netplay_lobby_table", 5, flags)) {
    ImGui::TableSetupColumn(tr("Lobby"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(tr("Players"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(tr("Spectators"), ImGuiTableColumnFlags_WidthFixed, 82);
    ImGui::TableSetupColumn(tr("Latency"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(tr("Join"), ImGuiTableColumnFlags_WidthFixed, 80);
    ImGui::TableHeadersRow();
    int count = t->lobby_count ? t->lobby_count(u) : 0;
    const float row_h = 32;
    if (count < 1) {
      ImGui::TableNextRow(0, row_h);
      ImGui::TableSetColumnIndex(0);
      centred_text(ImGui::GetCursorScreenPos().y, row_h, col(theme, kText), tr("No lobbies yet - host one."));
    }
    bool media_ok = launcher_model_netplay_disc_ok(m);
    for (int i = 0; i < count; ++i) {
      NetplayLobbyInfo lobby = {};
      if (!t->lobby_get || !t->lobby_get(u, i, &lobby)) continue;
      np_terminate(&lobby);
      ImGui::PushID(i);
      ImGui::TableNextRow(0, row_h);
      ImGui::TableSetColumnIndex(0);
      float top = ImGui::GetCursorScreenPos().y;
      ImVec2 start = ImGui::GetCursorScreenPos();
      if (ImGui::Selectable("##lobby_row", m->selected_lobby == i,
                            ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap |
                                ImGuiSelectableFlags_AllowDoubleClick,
                            ImVec2(0, row_h))) {
        m->selected_lobby = i;
        m->netplay_status[0] = 0;
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) np_join_selected(m);
      }
      ImGui::SetCursorScreenPos(ImVec2(start.x, top + (row_h - ImGui::GetTextLineHeight()) * 0.5f));
      np_draw_country_flag(theme, lobby.country);
      char title[96];
      np_lobby_title(lobby, title, sizeof title);
      ImGui::TextUnformatted(title);

      char cell[32];
      ImGui::TableSetColumnIndex(1);
      std::snprintf(cell, sizeof cell, "%d/%d", lobby.players, lobby.max_players);
      centred_text(top, row_h, col(theme, kText), cell);
      ImGui::TableSetColumnIndex(2);
      if (lobby.spectators_allowed && lobby.max_spectators > 0) {
        std::snprintf(cell, sizeof cell, "%d/%d", lobby.spectators, lobby.max_spectators);
        centred_text(top, row_h, col(theme, kText), cell);
      } else {
        centred_text(top, row_h, col(theme, kMuted), tr("No"));
      }
      ImGui::TableSetColumnIndex(3);
      if (lobby.latency_ms < 0) {
        centred_text(top, row_h, col(theme, kMuted), "—");
      } else if (lobby.latency_estimated) {
        std::snprintf(cell, sizeof cell, "~%d ms", lobby.latency_ms);
        centred_text(top, row_h, col(theme, kMuted), cell);
      } else {
        std::snprintf(cell, sizeof cell, "%d ms", lobby.latency_ms);
        centred_text(top, row_h, col(theme, kText), cell);
      }
      ImGui::TableSetColumnIndex(4);
      float x = ImGui::GetCursorScreenPos().x + (ImGui::GetContentRegionAvail().x - 64) * 0.5f;
      ImGui::SetCursorScreenPos(ImVec2(x, top + 4));
      ImGui::BeginDisabled(!media_ok);
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, (24 - ImGui::GetTextLineHeight()) * 0.5f));
      if (ImGui::Button(tr("Join"), ImVec2(64, 24))) np_join_row(m, i);
      ImGui::PopStyleVar();
      ImGui::EndDisabled();
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

void online_pane(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t) {
  void* u = t->user_data;
  int count = t->online_count(u);
  coloured(theme, kAccent, tr("PLAYERS ONLINE"));
  ImGui::SameLine();
  ImGui::TextColored(col(theme, kMuted), "%d", count);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Players on the lobby server for this game."));
  if (count < 1) {
    coloured(theme, kMuted, tr("Nobody else is online for this game."));
    return;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 3));
  if (ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(tr("Player"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(tr("Where"), ImGuiTableColumnFlags_WidthFixed, 72);
    for (int i = 0; i < count; ++i) {
      NetplayOnlinePlayer p = {};
      if (!t->online_player_get(u, i, &p)) continue;
      np_terminate(&p);
      int level = np_moderation_level_of(p.account_id);
      if (!p.is_self && level == kModerationBlocked) continue;
      ImGui::PushID(i);
      ImGui::TableNextRow(0, 26);
      ImGui::TableSetColumnIndex(0);
      np_draw_country_flag(theme, p.country);
      char name[96];
      emoji_display(p.name[0] ? p.name : tr("Player"), name, sizeof name);
      if (p.is_self) {
        coloured(theme, kAccent, name);
        ImGui::SameLine(0, 4);
        coloured(theme, kMuted, tr("(you)"));
      } else {
        ImGui::TextUnformatted(name);
        np_player_menu(m, theme, p.account_id, p.name, nullptr);
        if (level != 0) {
          ImGui::SameLine();
          coloured(theme, kMuted, tr("(ignored)"));
        }
      }
      ImGui::TableSetColumnIndex(1);
      if (p.in_lobby) {
        coloured(theme, p.hosting ? kSuccess : kText, tr(p.hosting ? "Hosting" : "In lobby"));
        if (p.lobby_name[0] && ImGui::IsItemHovered()) {
          char lobby[96];
          emoji_display(p.lobby_name, lobby, sizeof lobby);
          ImGui::SetTooltip("%s", lobby);
        }
      } else {
        coloured(theme, kMuted, tr("Browsing"));
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

}  // namespace

void draw_netplay(LauncherModel* m, const LauncherTheme& theme) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t || m->view != 3) return;
  np_display_size_choice(m);
  np_lobby_list_frame(m);
  void* u = t->user_data;
  ImVec2 avail = ImGui::GetContentRegionAvail();
  bool lobby_server = m->netplay_mode != 1;
  bool players = lobby_server && t->online_count && t->online_player_get && avail.x >= 880;
  bool chat = lobby_server && t->server_chat_send && t->server_chat_count && t->server_chat_get && t->connected &&
              t->connected(u);
  float gap = ImGui::GetStyle().ItemSpacing.y * 2;
  if (gap < 10) gap = 10;
  float top_h = 0;  // fill what is left
  if (chat && avail.y > 430) top_h = avail.y - 230 - gap - 2;
  float lobby_w = players ? avail.x - 320 : 0;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  ImGui::BeginChild("netplay_lobbies", ImVec2(lobby_w, top_h));
  lobby_pane(m, theme, t);
  ImGui::EndChild();
  if (players) {
    ImGui::SameLine(0, 20);
    ImGui::BeginChild("netplay_online", ImVec2(300, top_h));
    online_pane(m, theme, t);
    ImGui::EndChild();
  }
  if (chat) {
    ImGui::Dummy(ImVec2(0, gap - ImGui::GetStyle().ItemSpacing.y));
    ImGui::BeginChild("netplay_server_chat", ImVec2(0, 230));
    ChatPanelIo io = {u, t->server_chat_send, t->server_chat_count, t->server_chat_get};
    bool focus = m->server_chat_focus != 0;
    draw_chat_panel(m, theme, io, "server_chat", tr("SERVER CHAT"),
                    tr("Everyone online for this game sees this — no history, only what is said while you are here."),
                    tr("Message everyone playing this game…"), tr("Server chat is not available right now."),
                    m->server_chat_input, &m->server_chat_serial, &focus);
    m->server_chat_focus = focus;
    ImGui::EndChild();
  }
  ImGui::PopStyleColor();
}
