// The lobby room (view 7): seats and spectators, console agreements, seat
// swaps, the room chat and the room's dialogs.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/widgets/emoji_display.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/online/np_common.h"
#include "launcher/online/np_lobby.h"
#include "launcher/platform/launcher_pick.h"
#include "launcher/online/np_room.h"
#include "launcher/online/np_views.h"
#include "launcher/widgets/view_text.h"
#include "launcher/online/np_widgets.h"

using namespace np_ui;

namespace {

double s_swap_decline_until = 0;

// The built-in file browser holds back the room's own modals while it is open.
bool file_browser_open() { return g_picker.open; }

bool is_psx(const LauncherModel* m) { return m->profile && m->profile->id && std::strcmp(m->profile->id, "psx") == 0; }

void seat_table(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                const char* id, const LobbySeatView& view, int from, int to, const LobbySeatView* views, int count,
                bool is_host) {
  ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH;
  if (!ImGui::BeginTable(id, 6, flags)) return;
  ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32);
  ImGui::TableSetupColumn(tr("Slot"), ImGuiTableColumnFlags_WidthFixed, 40);
  ImGui::TableSetupColumn(tr(view.spectator_table ? "Spectator" : "Player"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(tr("Status"), ImGuiTableColumnFlags_WidthFixed, 100);
  ImGui::TableSetupColumn(tr("Latency"), ImGuiTableColumnFlags_WidthFixed, 72);
  ImGui::TableSetupColumn(tr("Kick"), ImGuiTableColumnFlags_WidthFixed, 56);
  ImGui::TableHeadersRow();
  float line = ImGui::GetTextLineHeight();
  for (int row = from; row < to; ++row) draw_lobby_seat_row(m, theme, t, view, row, views, count, is_host, line);
  ImGui::EndTable();
}

void bios_line(const LauncherModel* m, const LauncherTheme& theme, const LobbySnapshot& s) {
  if (!is_psx(m) || s.seat_count == 0) return;
  bool all_scph = true, host_seen = false, host_openbios = false, any = false;
  for (uint32_t i = 0; i < s.seat_count; ++i) {
    if (!s.seat_taken[i]) continue;
    any = true;
    const LobbyMember& r = s.seats[i];
    if (!r.bios_reported || !r.has_scph_bios) all_scph = false;
    if (r.is_host) {
      host_seen = true;
      host_openbios = !r.bios_reported || r.uses_openbios;
    }
  }
  if (!any || !host_seen) return;
  const char* note = "\nNote: Save states are not cross compatible with SCPH1001 and OpenBIOS sessions";
  ImGui::Spacing();
  std::string text;
  NpRole role = kSuccess;
  if (host_openbios) {
    text = "Host has selected OpenBIOS for this session.";
  } else if (all_scph) {
    text = "All users agree on proprietary BIOS SCPH1001.bin for this session.";
  } else {
    text = "1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead.";
    role = kWarning;
  }
  wrapped(theme, role, (text + note).c_str(), 100000);
}

void seats_area(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                const LobbySnapshot& s) {
  void* u = t->user_data;
  coloured(theme, kAccent, tr("PLAYERS"));
  ImGui::SameLine();
  ImGui::TextColored(col(theme, kMuted), "  %d / %d seated", s.seated_count, static_cast<int>(s.seat_count));
  if (m->netplay_status[0]) wrapped(theme, kWarning, m->netplay_status, 100000);
  LobbySeatView views[2] = {{s.seats, s.seat_taken, static_cast<int32_t>(s.seat_count), 0, false, "P"},
                            {s.spectators, s.spectator_taken, s.spectator_count, s.spectator_base, true, "S"}};
  int count = s.spectator_count > 0 ? 2 : 1;
  int seats = static_cast<int>(s.seat_count);
  if (s.link_room) {
    coloured(theme, kHeading, tr("PSX-Link lobby"));
    ImGui::SameLine(0, 0);
    coloured(theme, kMuted, tr(" — two linked consoles, 2 players each"));
    coloured(theme, kMuted, tr("Console A — Players 1 & 2"));
    seat_table(m, theme, t, "lobby_players_a", views[0], 0, seats < 2 ? seats : 2, views, count, s.is_host);
    ImGui::Spacing();
    coloured(theme, kMuted, tr("Console B — Players 3 & 4"));
    seat_table(m, theme, t, "lobby_players_b", views[0], 2, seats < 4 ? seats : 4, views, count, s.is_host);
    if (seats <= 2 || (!s.seat_taken[2] && (seats == 3 || !s.seat_taken[3])))
      coloured(theme, kMuted, tr("Console B is empty — the match will start as a standard 2-player race."));
  } else {
    if (s.spectator_count > 0) coloured(theme, kMuted, tr("Players"));
    seat_table(m, theme, t, "lobby_players", views[0], 0, seats, views, count, s.is_host);
  }
  const LobbyMember& p2 = s.seats[1];
  if (seats > 1 && s.seat_taken[1] && t->report_memcard && is_psx(m) && p2.memcard_capable && p2.has_memcard &&
      p2.brings_memcard && (!t->guest_memcards_allowed || t->guest_memcards_allowed(u))) {
    char name[256];
    emoji_display(p2.name, name, sizeof name);
    char text[400];
    std::snprintf(text, sizeof text, "P2 (%s) brings their memory card — it is slot 2 for everyone this match.", name);
    coloured(theme, kMuted, text);
  }
  if (s.spectator_count > 0) {
    ImGui::Spacing();
    coloured(theme, kMuted, tr("Spectators"));
    seat_table(m, theme, t, "lobby_spectators", views[1], 0, s.spectator_count, views, count, s.is_host);
    bool host_watches = false;
    for (int i = 0; i < s.spectator_count; ++i) host_watches |= s.spectator_taken[i] && s.spectators[i].is_host;
    if (host_watches)
      wrapped(theme, kMuted,
              tr(s.is_host ? "You are hosting from the spectator table: you keep save states and the host controls; "
                             "your controller is not in the game."
                           : "The host is spectating and still runs the match."),
              100000);
  }
  bios_line(m, theme, s);
  if (t->outgoing_swap_state) {
    int state = t->outgoing_swap_state(u);
    if (state == 1) {
      coloured(theme, kMuted, tr("Waiting for the other player to accept the seat swap…"));
    } else if (state == -1) {
      coloured(theme, kWarning, tr("That player kept their seat."));
      ImGui::SameLine();
      if (ImGui::SmallButton("OK##swapres") && t->clear_swap_state) t->clear_swap_state(u);
    } else if (state == 2 && t->clear_swap_state) {
      t->clear_swap_state(u);
    }
  }
  double now = ImGui::GetTime();
  if (now < s_swap_decline_until)
    ImGui::TextColored(col(theme, kMuted), "Declining seat requests for another %d s.",
                       static_cast<int>(s_swap_decline_until - now) + 1);
  if (s.is_host && (t->move_member || t->kick)) {
    ImGui::Spacing();
    coloured(theme, kMuted,
             tr(s.spectator_count > 0
                    ? "Drag a row to move a player; drag between the tables to move somebody in or out of play."
                    : "Drag a row to move a player to another seat."));
  }
}

void side_area(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t) {
  if (t->lobby_chat_send && t->lobby_chat_count && t->lobby_chat_get) {
    ChatPanelIo io{t->user_data, t->lobby_chat_send, t->lobby_chat_count, t->lobby_chat_get};
    bool focus = m->lobby_chat_focus != 0;
    draw_chat_panel(m, theme, io, "lobby_chat", tr("CHAT"), tr("Say hello — everyone in the room sees this."),
                    tr("Message the lobby…"), tr("Chat is not available in this room."), m->lobby_chat_input,
                    &m->lobby_chat_serial, &focus);
    m->lobby_chat_focus = focus;
    return;
  }
  coloured(theme, kAccent, tr("CHAT"));
  ImGui::Spacing();
  wrapped(theme, kMuted, tr("This build does not have lobby chat."), 100000);
}

void swap_request(const TrovikLauncherCNetplayCallbacks* t, const LauncherTheme& theme, const LobbySnapshot& s) {
  if (!t->incoming_swap) return;
  void* u = t->user_data;
  char name[64] = "";
  int32_t seat = -1;
  if (!t->incoming_swap(u, name, sizeof name, &seat)) return;
  name[sizeof name - 1] = 0;
  double now = ImGui::GetTime();
  if (now < s_swap_decline_until) {
    if (t->answer_swap) t->answer_swap(u, 0);
    return;
  }
  const char* id = "Swap seats?";
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  char shown[256];
  emoji_display(name[0] ? name : "Another player", shown, sizeof shown);
  ImGui::Text("%s wants to swap seats with you.", shown);
  if (seat >= 0) {
    if (s.spectator_base >= 1 && seat >= s.spectator_base)
      ImGui::TextColored(col(theme, kMuted), "They are watching from S%d; you would move there and they would take "
                                             "your seat.",
                         seat - s.spectator_base + 1);
    else
      ImGui::TextColored(col(theme, kMuted), "They are in P%d; you would move there.", seat + 1);
  }
  ImGui::Spacing();
  if (ImGui::Button(tr("Swap"), ImVec2(120, 0))) {
    if (t->answer_swap) t->answer_swap(u, 1);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Keep my seat"), ImVec2(140, 0))) {
    if (t->answer_swap) t->answer_swap(u, 0);
    s_swap_decline_until = now + 30.0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void rom_needed(LauncherModel* m, const LauncherTheme& theme, const LobbySnapshot& s) {
  const char* id = "Game ROM needed";
  if (!s.launch_blocked) {
    s_lobby_rom_dismissed = false;
    if (ImGui::IsPopupOpen(id) && ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    return;
  }
  if (!s_lobby_rom_dismissed && !file_browser_open() && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  const char* title = m->title && m->title[0] ? m->title : "this game";
  const char* noun = m->media_noun && m->media_noun[0] ? m->media_noun : "ROM";
  char text[400];
  std::snprintf(text, sizeof text,
                "Every player runs the match from their own copy of %s. Select your %s so the match can start.", title,
                noun);
  wrapped(theme, kText, text, 520);
  if (m->rom_selected && m->rom_display_name[0]) {
    std::snprintf(text, sizeof text, "%s is not a recognized copy of %s.", m->rom_display_name, title);
    wrapped(theme, kWarning, text, 520);
  }
  char label[64];
  std::snprintf(label, sizeof label, "Select %s…", noun);
  if (ImGui::Button(label, ImVec2(180, 0))) lobby_pick_game_rom(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Later"), ImVec2(120, 0))) {
    s_lobby_rom_dismissed = true;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void settings_dialog(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                     bool is_host) {
  const char* id = "Lobby Settings";
  if (!m->lobby_settings_open) return;
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  ImGui::SetNextWindowSize(ImVec2(520, 0));
  bool open = true;
  if (ImGui::BeginPopupModal(id, &open)) {
    draw_lobby_settings_body(m, theme, t, is_host);
    ImGui::EndPopup();
  }
  if (!open) m->lobby_settings_open = 0;
}

void mods_dialog(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                 const LobbySnapshot& s) {
  const char* id = "Lobby Mods";
  if (m->lobby_mods_open && !file_browser_open() && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  bool open = true;
  if (ImGui::BeginPopupModal(id, &open, ImGuiWindowFlags_AlwaysAutoResize)) {
    draw_lobby_mods_body(m, theme, t, s.is_host, lobby_host_key(s).c_str());
    ImGui::EndPopup();
  }
  if (!open) m->lobby_mods_open = 0;
}

}  // namespace

void lobby_room_reset() {
  s_swap_decline_until = 0;
  s_lobby_rom_dismissed = false;
}

void draw_lobby(LauncherModel* m, const LauncherTheme& theme) {
  if (!m || !m->online_active || !m->netplay) return;
  const TrovikLauncherCNetplayCallbacks* t = m->netplay;
  void* u = t->user_data;
  np_display_size_choice(m);
  if (t->poll) t->poll(u);
  np_ingest_last_error(m, t);
  if (t->report_memcard && is_psx(m)) t->report_memcard(u, lobby_local_card_state(m), -1);
  if (t->report_can_launch) t->report_can_launch(u, launcher_model_can_launch(m) ? 1 : 0);
  lobby_downloads_track(m, t);
  if (t->launch_ready && t->launch_ready(u)) np_try_launch(m);
  bool active = t->in_lobby ? t->in_lobby(u) != 0 : m->direct_lobby != 0;
  if (!active) {
    coloured(theme, kMuted, tr("Leaving lobby…"));
    return;
  }
  LobbySnapshot s;
  np_lobby_snapshot(m, t, &s);
  float w = ImGui::GetContentRegionAvail().x;
  bool wide = w >= 920;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  if (ImGui::BeginChild("lobby_seats", ImVec2(wide ? w - 400 : w, 0),
                        wide ? ImGuiChildFlags_None : ImGuiChildFlags_AutoResizeY))
    seats_area(m, theme, t, s);
  ImGui::EndChild();
  if (wide)
    ImGui::SameLine(0, 20);
  else
    ImGui::Dummy(ImVec2(0, 12));
  if (ImGui::BeginChild("lobby_side", wide ? ImVec2(380, 0) : ImVec2(w, 320))) side_area(m, theme, t);
  ImGui::EndChild();
  ImGui::PopStyleColor();
  settings_dialog(m, theme, t, s.is_host);
  swap_request(t, theme, s);
  rom_needed(m, theme, s);
  if (m->lobby_mods_open && !m->mod_provider) return;
  if (m->mod_provider) mods_dialog(m, theme, t, s);
  if (!m->lobby_mods_open && !s.launch_blocked) draw_lobby_mod_files_popup(m, theme, t, s.is_host);
}
