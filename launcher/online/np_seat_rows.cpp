// One seat of the lobby room: drag handle, label, member, status, latency
// and kick; and what dropping a row on another one asks of the table.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/widgets/emoji_display.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/online/np_lobby.h"
#include "launcher/online/np_room.h"
#include "launcher/widgets/view_text.h"
#include "launcher/online/np_widgets.h"

using namespace np_ui;

namespace {

constexpr float kRowH = 42.0f;
const char* const kPayload = "NETPLAY_MEMBER_SLOT";
std::string shown(const char* text) {
  char out[256];
  emoji_display(text, out, sizeof out);
  return out;
}

const char* const kHostCannotSpectate = "This room cannot run the match with the host in the spectator table.";

std::string fmt_seat(const char* format, const char* prefix, int row) {
  char text[160];
  std::snprintf(text, sizeof text, format, prefix, row + 1);
  return text;
}

enum Step { kAsk, kRequest, kSwap, kSwapQuiet };

LobbyDropResult run_step(const TrovikLauncherCNetplayCallbacks* t, Step step, int32_t seat, bool occupied,
                         const LobbySeatView& target, int row) {
  LobbyDropResult r;
  if (step == kAsk) step = occupied ? kSwap : kRequest;
  if (step == kRequest) {
    r.call = LobbyDropResult::kRequest;
    if (!t->request_seat || t->request_seat(t->user_data, seat) != 0)
      r.message = fmt_seat("Could not move to %s%d (seat refused by the host).", target.prefix, row);
    if (!t->request_seat) r.call = LobbyDropResult::kNone;
    return r;
  }
  if (!t->request_swap) {
    if (step == kSwap) r.message = fmt_seat("%s%d is taken.", target.prefix, row);
    return r;
  }
  r.call = LobbyDropResult::kSwap;
  if (t->request_swap(t->user_data, seat) != 0) {
    char text[160];
    std::snprintf(text, sizeof text, "Could not ask %s to swap seats.", target.members[row].name);
    r.message = text;
  }
  return r;
}

LobbyDropResult run_move(const TrovikLauncherCNetplayCallbacks* t, int32_t from, int32_t to, const LobbyMember& who,
                         const LobbySeatView& target, int row) {
  LobbyDropResult r;
  r.call = LobbyDropResult::kMove;
  if (t->move_member(t->user_data, from, to) != 0) {
    char text[160];
    std::snprintf(text, sizeof text, "Could not move %s to %s%d.", who.name, target.prefix, row + 1);
    r.message = text;
  }
  return r;
}

void centred_text(const char* text, NpRole role, const LauncherTheme& theme, float line_height) {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (kRowH - line_height) * 0.5f);
  coloured(theme, role, text);
}

void draw_grip(ImVec2 min, ImU32 colour) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float cx = min.x + 14, cy = min.y + kRowH * 0.5f;
  for (int i = -1; i <= 1; ++i) dl->AddLine(ImVec2(cx - 7, cy + i * 4.0f), ImVec2(cx + 7, cy + i * 4.0f), colour, 1.5f);
}

void memcard_control(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                     const LobbyMember& who, bool is_host, float line_height) {
  bool allowed = !t->guest_memcards_allowed || t->guest_memcards_allowed(t->user_data) != 0;
  bool has_card = who.memcard_capable && who.has_memcard;
  bool card_in = has_card && allowed && who.brings_memcard;
  bool own = who.is_local != 0;
  bool clickable = has_card ? (own || (is_host && (!allowed || who.brings_memcard))) : (is_host && !allowed);
  ImGui::SameLine(0, 10);
  ImVec2 at = ImGui::GetCursorScreenPos();
  at.y += (line_height - 18) * 0.5f;
  ImGui::SetCursorScreenPos(at);
  bool pressed = ImGui::InvisibleButton("##p2_memcard", ImVec2(26, 18));
  bool hovered = ImGui::IsItemHovered();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 a(at.x + 6, at.y + 1), b(at.x + 20, at.y + 17);
  float rounding = 0.18f * 16;
  ImVec4 line;
  if (card_in) {
    ImVec4 fill = col(theme, kHeading);
    fill.w *= hovered ? 0.55f : 0.35f;
    dl->AddRectFilled(a, b, ImGui::GetColorU32(fill), rounding);
    line = col(theme, kHeading);
  } else if (who.has_memcard || (who.memcard_capable && !allowed)) {
    line = col(theme, clickable && hovered ? kText : kMuted);
  } else {
    line = col(theme, kOutline);
  }
  dl->AddRect(a, b, ImGui::GetColorU32(line), rounding, 0, 1.5f);
  if (hovered && clickable) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (pressed && clickable) {
    if (own && has_card && t->report_memcard)
      t->report_memcard(t->user_data, lobby_local_card_state(m), who.brings_memcard ? 0 : 1);
    else if (is_host && t->set_guest_memcard)
      t->set_guest_memcard(t->user_data, card_in ? 0 : 1);
  }
  if (!hovered) return;
  std::string name = shown(who.name);
  char tip[512];
  if (card_in)
    std::snprintf(tip, sizeof tip,
                  "P2's memory card is in: %s brings their slot-1 card and it becomes\nslot 2 for everyone this "
                  "match. The host's slot-2 card is not used.%s",
                  name.c_str(), clickable ? "\nClick to turn it off." : "");
  else if (!who.memcard_capable)
    std::snprintf(tip, sizeof tip, "%s's launcher cannot bring a memory card (older build).", name.c_str());
  else if (allowed && has_card && own)
    std::snprintf(tip, sizeof tip, "%s",
                  "Your slot-1 memory card can become slot 2 for everyone this match.\nCard-battle games need "
                  "this: each player duels from their own card.\nClick to turn it on.");
  else if (allowed && has_card)
    std::snprintf(tip, sizeof tip, "%s has a memory card but has not offered it. Only %s can turn\nthat on.",
                  name.c_str(), name.c_str());
  else if (allowed && own)
    std::snprintf(tip, sizeof tip, "%s",
                  "No memory card enabled in your slot 1. Enable one on the\ndashboard to bring it to the match.");
  else if (allowed)
    std::snprintf(tip, sizeof tip, "%s has no slot-1 memory card to bring.", name.c_str());
  else
    std::snprintf(tip, sizeof tip,
                  "Guest memory cards are turned off by the host — the match uses the\nhost's slot choices only.%s",
                  is_host ? "\nClick to allow P2's card." : "");
  ImGui::SetTooltip("%s", tip);
}

struct StatusWord {
  const char* text;
  NpRole role;
};

StatusWord status_word(const LobbySeatView& v, const LobbyMember& who) {
  if (who.is_host) return {"Host", kSuccess};
  if (v.spectator_table) return {"Watching", kMuted};
  if (who.mods_reported && who.mods_missing > 0) return {"Needs mods", kWarning};
  if (who.mods_reported && who.files_missing > 0) return {"Needs files", kWarning};
  if (who.game_ready) return {"Connected", kSuccess};
  return {"Not ready", kWarning};
}

}  // namespace

int lobby_local_card_state(const LauncherModel* m) {
  if (!m->settings.memcard_enabled[0]) return 0;
  if (m->settings.memcard_path[0][0] && m->memcard_inspected[0]) return m->memcard_formatted[0] ? 1 : 0;
  return 1;
}

bool lobby_row_draggable(const TrovikLauncherCNetplayCallbacks* t, const LobbyMember& who, bool occupied,
                         bool is_host) {
  if (!occupied) return false;
  if (who.is_local) return (is_host && t->move_member) || t->request_seat || t->request_swap;
  return is_host && t->move_member;
}

LobbyDropResult lobby_seat_drop(LauncherModel*, const TrovikLauncherCNetplayCallbacks* t, bool is_host, int32_t from,
                                const LobbySeatView& target, int row, const LobbySeatView* views, int view_count) {
  LobbyDropResult none;
  const LobbySeatView* source = nullptr;
  for (int i = 0; i < view_count && !source; ++i)
    if (from >= views[i].base && from < views[i].base + views[i].count) source = &views[i];
  if (!source || !t) return none;
  const LobbyMember& dragged = source->members[from - source->base];
  int32_t to = target.base + row;
  bool occupied = target.taken[row];
  if (!dragged.is_local) {
    if (!is_host || from == to || !t->move_member) return none;
    return run_move(t, from, to, dragged, target, row);
  }
  if (from == to) return none;
  bool spectator_move = source->spectator_table || target.spectator_table;
  bool host_can_spectate = t->host_can_spectate && t->host_can_spectate(t->user_data) != 0;
  auto refused = [] {
    LobbyDropResult r;
    r.message = kHostCannotSpectate;
    return r;
  };
  Step step;
  if (is_host && spectator_move) {
    if (host_can_spectate) {
      if (t->move_member) return run_move(t, from, to, dragged, target, row);
      step = kAsk;
    } else {
      if (target.spectator_table) return refused();
      step = kAsk;
    }
  } else if (is_host) {
    step = occupied ? kSwapQuiet : kRequest;
  } else if (source->spectator_table) {
    if (!occupied) {
      step = kRequest;
    } else {
      if (target.members[row].is_host && !host_can_spectate) return refused();
      step = kSwap;
    }
  } else if (target.spectator_table) {
    step = kAsk;
  } else {
    step = occupied ? kSwapQuiet : kRequest;
  }
  return run_step(t, step, to, occupied, target, row);
}

void draw_lobby_seat_row(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                         const LobbySeatView& v, int row, const LobbySeatView* views, int view_count, bool is_host,
                         float line_height) {
  int32_t seat = v.base + row;
  char label[16];
  std::snprintf(label, sizeof label, "%s%d", v.prefix, row + 1);
  const LobbyMember& who = v.members[row];
  bool occupied = v.taken[row];
  std::string name = occupied ? shown(who.name) : std::string();
  ImGui::TableNextRow(0, kRowH);
  ImGui::PushID(seat);

  ImGui::TableSetColumnIndex(0);
  ImVec2 row_min = ImGui::GetCursorScreenPos();
  ImVec2 cell = ImGui::GetCursorPos();
  ImGui::Selectable("##member_row_drop", false,
                    ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap, ImVec2(0, kRowH));
  if (ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kPayload)) {
      int32_t from = 0;
      if (p->DataSize == sizeof from) {
        std::memcpy(&from, p->Data, sizeof from);
        LobbyDropResult r = lobby_seat_drop(m, t, is_host, from, v, row, views, view_count);
        if (!r.message.empty()) lm_copy_text(m->netplay_status, sizeof m->netplay_status, tr(r.message.c_str()));
      }
    }
    ImGui::EndDragDropTarget();
  }
  ImGui::SetCursorPos(cell);
  bool draggable = lobby_row_draggable(t, who, occupied, is_host);
  ImGui::InvisibleButton("##member_drag_handle", ImVec2(28, kRowH));
  draw_grip(row_min, ImGui::GetColorU32(col(theme, draggable ? kMuted : kOutline)));
  if (draggable) {
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAllowNullID)) {
      ImGui::SetDragDropPayload(kPayload, &seat, sizeof seat);
      const char* word = who.is_host ? "Host" : v.spectator_table ? "Watching" : "Connected";
      ImGui::TextColored(col(theme, kSuccess), "%s", label);
      ImGui::SameLine(0, 28);
      ImGui::TextColored(col(theme, kSuccess), "%s", name.c_str());
      ImGui::SameLine(0, 28);
      ImGui::TextColored(col(theme, kSuccess), "%s", tr(word));
      ImGui::EndDragDropSource();
    }
  }

  ImGui::TableSetColumnIndex(1);
  centred_text(label, kText, theme, line_height);

  ImGui::TableSetColumnIndex(2);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (kRowH - line_height) * 0.5f);
  if (occupied) {
    np_draw_country_flag(theme, who.country);
    ImGui::TextUnformatted(name.c_str());
    if (!who.is_local) np_player_menu(m, theme, who.account_id, who.name, nullptr);
    const char* profile = m->profile ? m->profile->id : nullptr;
    if (!v.spectator_table && row == 1 && t->report_memcard && profile && std::strcmp(profile, "psx") == 0)
      memcard_control(m, theme, t, who, is_host, line_height);
  } else {
    coloured(theme, kMuted, tr(v.spectator_table ? "Open seat" : "Open slot"));
  }

  ImGui::TableSetColumnIndex(3);
  if (!occupied) {
    centred_text(tr("Waiting"), kMuted, theme, line_height);
  } else {
    StatusWord w = status_word(v, who);
    centred_text(tr(w.text), w.role, theme, line_height);
    if (ImGui::IsItemHovered()) {
      bool needs = who.mods_reported && (who.mods_missing > 0 || who.files_missing > 0);
      if (v.spectator_table) {
        ImGui::SetTooltip("%s", tr("Runs the match in sync. Its controllers do not reach the game."));
      } else if (!who.is_host && !who.game_ready && !needs) {
        ImGui::SetTooltip("%s", tr("Has not selected their copy of the game yet."));
      } else if (!who.is_host && who.mods_reported && who.mods_missing == 0 && who.files_missing > 0) {
        ImGui::SetTooltip("Has to select: %s", lobby_files_labels(m, who.files_needed).c_str());
      } else if (who.bios_reported) {
        ImGui::SetTooltip("BIOS: %s%s", who.uses_openbios ? "OpenBIOS" : "SCPH-1001",
                          who.has_scph_bios ? "" : " (no SCPH dump)");
      }
    }
  }

  ImGui::TableSetColumnIndex(4);
  if (!occupied || who.is_local || who.latency_ms < 0)
    centred_text("—", kMuted, theme, line_height);
  else {
    char ms[24];
    std::snprintf(ms, sizeof ms, "%d ms", who.latency_ms);
    centred_text(ms, kText, theme, line_height);
  }

  ImGui::TableSetColumnIndex(5);
  float colw = ImGui::GetContentRegionAvail().x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (colw - 34) * 0.5f);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4);
  const char* boot = "🥾";
  if (occupied && is_host && !who.is_host && t->kick) {
    if (ImGui::Button(boot, ImVec2(34, 34))) t->kick(t->user_data, seat);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Kick player"));
  } else {
    ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(34, 34));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRect(a, ImVec2(a.x + 34, a.y + 34), ImGui::GetColorU32(ImGuiCol_Border), ImGui::GetStyle().FrameRounding,
                0, 1.0f);
    ImVec2 size = ImGui::CalcTextSize(boot);
    dl->AddText(ImVec2(a.x + (34 - size.x) * 0.5f, a.y + (34 - size.y) * 0.5f), ImGui::GetColorU32(ImGuiCol_TextDisabled),
                boot);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      const char* why = !is_host      ? "Only the host can kick"
                        : !occupied   ? (v.spectator_table ? "Open seat" : "Open slot")
                        : who.is_host ? "Cannot kick the host"
                                      : "Kick unavailable";
      ImGui::SetTooltip("%s", tr(why));
    }
  }
  ImGui::PopID();
}
