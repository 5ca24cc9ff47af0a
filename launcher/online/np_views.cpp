#include "launcher/online/np_views.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/widgets/emoji_display.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/widgets/launcher_theme.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/online/np_common.h"
#include "launcher/widgets/view_text.h"

bool g_lobby_settings_synced = false;

using namespace np_ui;

namespace {

void go_online(LauncherModel* m) {
  m->netplay_mode = 2;
  m->lobby_list_requested = 0;
  lm_copy_text(m->netplay_status, sizeof m->netplay_status, tr("Connecting to lobby server…"));
  launcher_model_set_view(m, 3);
}

bool sign_in_offered(const TrovikLauncherCNetplayCallbacks* t) {
  return t && t->begin_sign_in && t->sign_in_offered && t->sign_in_offered(t->user_data);
}

int auth_state(const TrovikLauncherCNetplayCallbacks* t) {
  return t && t->auth_state ? t->auth_state(t->user_data) : 0;
}

const char* table_text(const TrovikLauncherCNetplayCallbacks* t, const char* (*fn)(void*)) {
  if (!t || !fn) return "";
  const char* s = fn(t->user_data);
  return s ? s : "";
}

double quiet_signin_since = 0;
double s_signin_waiting_since = 0;

}  // namespace

void np_signin_timers_reset() {
  quiet_signin_since = 0;
  s_signin_waiting_since = 0;
}

void np_shell_frame_switch(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t) return;
  bool in_lobby = t->in_lobby ? t->in_lobby(t->user_data) != 0 : m->direct_lobby != 0;
  if (in_lobby && m->view != 7) {
    launcher_model_set_view(m, 7);
    g_lobby_settings_synced = false;
  } else if (!in_lobby && m->view == 7) {
    m->direct_lobby = 0;
    m->lobby_settings_open = 0;
    m->lobby_mods_open = 0;
    g_lobby_settings_synced = false;
    m->lobby_list_requested = 0;
    launcher_model_set_view(m, 3);
  }
}

void np_copyable_readonly_input(const char* label, char* buffer, size_t size, const LauncherTheme& theme) {
  ImVec4 frame = col(theme, kControl);
  frame.x *= 0.65f;
  frame.y *= 0.65f;
  frame.z *= 0.65f;
  ImGui::PushStyleColor(ImGuiCol_Text, col(theme, kMuted));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, frame);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, frame);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, frame);
  ImGui::InputText(label, buffer, size, ImGuiInputTextFlags_ReadOnly);
  ImGui::PopStyleColor(4);
}

bool np_mode_card(const LauncherTheme& theme, const char* id, const char* title, const char* body, float width,
                  bool highlighted) {
  ImGui::PushID(id);
  ImVec2 top = ImGui::GetCursorScreenPos();
  ImVec2 cursor = ImGui::GetCursorPos();
  bool clicked = ImGui::InvisibleButton("##card", ImVec2(width, 150));
  bool hot = ImGui::IsItemHovered() || ImGui::IsItemFocused();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 bottom(top.x + width, top.y + 150);
  dl->AddRectFilled(top, bottom, ImGui::GetColorU32(col(theme, hot ? kPanelHover : kPanel)), 10.0f);
  if (hot)
    dl->AddRect(top, bottom, ImGui::GetColorU32(col(theme, highlighted ? kHeading : kHighlight)), 10.0f, 0, 2.0f);
  else
    dl->AddRect(top, bottom, ImGui::GetColorU32(col(theme, kOutline)), 10.0f, 0, 1.0f);
  dl->AddText(ImVec2(top.x + 20, top.y + 18), ImGui::GetColorU32(col(theme, highlighted ? kAccent : kText)), title);
  dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(top.x + 20, top.y + 50),
              ImGui::GetColorU32(col(theme, kMuted)), body, nullptr, width - 20 - 48);
  ImGui::SetCursorPos(ImVec2(cursor.x, cursor.y + 164));
  ImGui::PopID();
  return clicked;
}

void np_display_size_choice(LauncherModel* m) {
  if (m->netplay_view_count <= 1 || !m->netplay_view_labels) return;
  int index = m->netplay_view_index;
  if (index < 0 || index >= m->netplay_view_count) index = 0;
  ImGui::SetNextItemWidth(200);
  if (ImGui::BeginCombo(tr("Your display##netplay_view"), m->netplay_view_labels[index])) {
    for (int i = 0; i < m->netplay_view_count; ++i)
      if (ImGui::Selectable(m->netplay_view_labels[i], i == index)) {
        m->netplay_view_index = i;
        m->settings.online_view = i;
      }
    ImGui::EndCombo();
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Only changes your view. Other players can use a different size."));
  ImGui::Spacing();
}

void draw_netplay_mode_page(LauncherModel* m, const LauncherTheme& theme) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  np_display_size_choice(m);
  if (t && t->poll) t->poll(t->user_data);
  coloured(theme, kAccent, tr("NETPLAY"));
  wrapped(theme, kMuted, tr("How do you want to play? You can change this any time by coming back here."), 760);
  ImGui::Dummy(ImVec2(0, 18));
  float avail = ImGui::GetContentRegionAvail().x;
  float width = avail > 900 ? 420 : (avail - 30) * 0.5f;
  ImVec2 row = ImGui::GetCursorPos();
  if (np_mode_card(theme, "lan", tr("LAN / Direct IP"),
                   tr("Play with someone on your network, or connect straight to an address they give you. No "
                      "account, no lobby server."),
                   width, false)) {
    m->lobby_list_requested = 0;
    m->netplay_status[0] = 0;
    m->netplay_mode = 1;
    launcher_model_set_view(m, 3);
  }
  const char* account_body =
      tr("Find players on the lobby server. Sign in with Discord so your name is yours across sessions.");
  bool offered = sign_in_offered(t);
  int state = offered ? auth_state(t) : 0;
  const char* body;
  bool enabled = true;
  bool quiet = false;
  double now = ImGui::GetTime();
  if (!t || !t->auth_state || !offered) {
    body = tr("Find players on the lobby server. This server does not offer sign-in, so you will play as a guest.");
    quiet_signin_since = 0;
  } else if (state == 1) {
    if (quiet_signin_since == 0) quiet_signin_since = now;
    quiet = true;
    if (now - quiet_signin_since < 5.0) {
      enabled = false;
      body = tr("Checking your saved sign-in…");
    } else {
      body = account_body;
    }
  } else {
    quiet_signin_since = 0;
    body = account_body;
  }
  ImGui::SetCursorPos(ImVec2(row.x + width + 24, row.y));
  ImGui::BeginDisabled(!enabled);
  bool online = np_mode_card(theme, "online", tr("Online Netplay"), body, width, true);
  ImGui::EndDisabled();
  if (online && enabled) {
    if (!offered || auth_state(t) == 2) go_online(m);
    else launcher_model_set_view(m, 9);
  }
  ImGui::SetCursorPos(ImVec2(row.x, row.y + 190));
  if (state == 2) {
    coloured(theme, kMuted, tr("Signed in as"));
    char shown[128];
    emoji_display(table_text(t, t->account_name), shown, sizeof shown);
    ImGui::Dummy(ImVec2(0, 6));
    coloured(theme, kSuccess, shown);
  } else if (quiet) {
    coloured(theme, kMuted,
             now - quiet_signin_since < 5.0 ? tr("Checking your saved sign-in…")
                                            : tr("Still checking your saved sign-in — you can continue as a guest."));
  } else if (state == 3) {
    const char* err = table_text(t, t ? t->auth_error : nullptr);
    char line[512];
    std::snprintf(line, sizeof line, tr("Not signed in%s%s"), err[0] ? " — " : "", err);
    wrapped(theme, kWarning, line, 760);
  } else {
    // Nothing to say: an empty item still has to follow the cursor move
    // below the cards, or the page would end past its content.
    ImGui::Dummy(ImVec2(0, 0));
  }
}

void draw_netplay_signin(LauncherModel* m, const LauncherTheme& theme) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  int state = 0;
  if (t) {
    if (t->poll) t->poll(t->user_data);
    state = auth_state(t);
    if (state == 2) {
      go_online(m);
      return;
    }
  }
  coloured(theme, kAccent, tr("SIGN IN"));
  ImGui::Spacing();
  wrapped(theme, kText,
          tr("Signing in with Discord gives you a name that is yours across sessions and devices, on this server and "
             "any other that uses it."),
          640);
  ImGui::Spacing();
  wrapped(theme, kMuted,
          tr("Online play on this server needs an account. LAN and Direct IP do not — go back and pick those to play "
             "without signing in."),
          640);
  ImGui::Dummy(ImVec2(0, 16));
  double now = ImGui::GetTime();
  if (state == 1) {
    if (s_signin_waiting_since <= 0) s_signin_waiting_since = now;
    coloured(theme, kAccent, tr("Waiting for Discord…"));
    wrapped(theme, kMuted,
            tr("Finish signing in on the page that opened in your browser. This screen will move on by itself."), 640);
    if (now - s_signin_waiting_since > 10.0) {
      coloured(theme, kMuted, tr("Still waiting. If the browser never opened, or you closed the page, start again:"));
      if (ImGui::Button(tr("Retry Discord Sign In"), ImVec2(240, 36))) {
        s_signin_waiting_since = now;
        if (t && t->begin_sign_in) t->begin_sign_in(t->user_data);
      }
    }
  } else {
    s_signin_waiting_since = 0;
    if (ImGui::Button(tr("Sign in with Discord"), ImVec2(240, 40)) && t && t->begin_sign_in)
      t->begin_sign_in(t->user_data);
    if (state == 3) {
      const char* err = table_text(t, t ? t->auth_error : nullptr);
      if (err[0]) wrapped(theme, kWarning, err, 640);
    }
  }
  ImGui::Dummy(ImVec2(0, 20));
  if (ImGui::Button(tr("Back"), ImVec2(120, 34))) launcher_model_set_view(m, 8);
}

void draw_netplay_name_button(LauncherModel* m, const LauncherTheme& theme, float back_x, float y) {
  (void)theme;
  if (!np_table(m) || (m->view != 3 && m->view != 8)) return;
  const char* name = np_effective_name(m);
  char shown[96];
  emoji_display(name[0] ? name : tr("Set player name"), shown, sizeof shown);
  char label[128];
  std::snprintf(label, sizeof label, "%s##np_name", shown);
  ImGui::SetCursorScreenPos(ImVec2(back_x - 6 - 170, y));
  if (ImGui::Button(label, ImVec2(170, 34))) np_open_name_modal(m);
}

bool np_name_save(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!m->name_edit[0]) return false;
  bool signed_in = sign_in_offered(t) && t->auth_state && auth_state(t) == 2;
  const char* rejected = tr("That name can't be used. Please pick another one.");
  if (t && t->name_rejected && t->name_rejected(t->user_data, m->name_edit)) {
    lm_copy_text(m->name_error, sizeof m->name_error, rejected);
    return false;
  }
  if (signed_in) {
    if (t->set_account_name && t->set_account_name(t->user_data, m->name_edit) != 0) {
      lm_copy_text(m->name_error, sizeof m->name_error, rejected);
      return false;
    }
    if (t->set_player_name) t->set_player_name(t->user_data, m->name_edit);
  } else {
    char old_default[96];
    std::snprintf(old_default, sizeof old_default, "%s's Lobby", m->display_name);
    bool follow = !m->host_lobby_name[0] || std::strcmp(m->host_lobby_name, old_default) == 0;
    lm_copy_text(m->display_name, sizeof m->display_name, m->name_edit);
    if (follow) std::snprintf(m->host_lobby_name, sizeof m->host_lobby_name, "%s's Lobby", np_effective_name(m));
    if (t && t->set_player_name) t->set_player_name(t->user_data, m->display_name);
  }
  m->name_modal_open = 0;
  m->name_error[0] = 0;
  return true;
}

void np_name_cancel(LauncherModel* m) {
  const char* name = np_effective_name(m);
  if (name[0]) {
    lm_copy_text(m->name_edit, sizeof m->name_edit, name);
    m->name_modal_open = 0;
    m->name_error[0] = 0;
  } else {
    m->name_edit[0] = 0;
    m->name_error[0] = 0;
    m->name_modal_open = 0;
    m->name_prompted = 0;
    launcher_model_set_view(m, 0);
  }
}

void draw_netplay_player_modal(LauncherModel* m, const LauncherTheme& theme) {
  const char* title = "Player Name";
  if (m->name_modal_open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
  ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  bool block = t && t->auth_state && t->sign_in_offered && t->sign_in_offered(t->user_data);
  int state = block ? auth_state(t) : 0;
  const char* field_label = tr("Player name");
  if (block) {
    if (state == 2) {
      coloured(theme, kMuted, tr("Signed in as"));
      const char* name = table_text(t, t->account_name);
      char shown[128];
      emoji_display(name[0] ? name : tr("Signed in"), shown, sizeof shown);
      ImGui::Dummy(ImVec2(0, 6));
      coloured(theme, kSuccess, shown);
      const char* handle = table_text(t, t->account_handle);
      if (handle[0]) ImGui::TextColored(col(theme, kMuted), "@%s", handle);
      if (ImGui::Button(tr("Sign out"), ImVec2(120, 0))) {
        if (t->sign_out) t->sign_out(t->user_data);
        m->name_error[0] = 0;
      }
      ImGui::Separator();
      field_label = tr("Display name (other players see this)");
    } else if (state == 1) {
      coloured(theme, kAccent, tr("Waiting for Discord…"));
      wrapped(theme, kMuted, tr("Finish signing in on the page that opened in your browser, then come back here."), 360);
      ImGui::Separator();
    } else {
      wrapped(theme, kMuted,
              tr("Sign in with Discord so your name is yours across sessions. Optional — you can play as a guest."),
              360);
      if (ImGui::Button(tr("Sign in with Discord"), ImVec2(200, 0))) {
        int r = t->begin_sign_in ? t->begin_sign_in(t->user_data) : 1;
        if (r != 0) {
          const char* err = table_text(t, t->auth_error);
          lm_copy_text(m->name_error, sizeof m->name_error, err[0] ? err : tr("Could not start the sign-in."));
        } else {
          m->name_error[0] = 0;
        }
      }
      if (state == 3) {
        const char* err = table_text(t, t->auth_error);
        if (err[0]) wrapped(theme, kWarning, err, 360);
      }
      ImGui::Separator();
    }
  }
  coloured(theme, kMuted, field_label);
  ImGui::SetNextItemWidth(320);
  bool enter = ImGui::InputText("##player_name", m->name_edit, sizeof m->name_edit,
                                ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::IsItemEdited()) m->name_error[0] = 0;
  else if (m->name_error[0]) wrapped(theme, kWarning, m->name_error, 320);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
    np_name_cancel(m);
    ImGui::CloseCurrentPopup();
  } else {
    ImGui::SameLine();
    ImGui::BeginDisabled(!m->name_edit[0]);
    bool save = ImGui::Button(tr("Save"), ImVec2(120, 0));
    ImGui::EndDisabled();
    if ((save || enter) && np_name_save(m)) ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_netplay_dialogs(LauncherModel* m, const LauncherTheme& theme) {
  draw_netplay_player_modal(m, theme);
  draw_netplay_network_settings_modal(m, theme);
  draw_netplay_host_modal(m, theme);
  draw_netplay_join_modals(m, theme);
  draw_netplay_automatch_modal(m, theme);
  draw_netplay_moderation_modal(m, theme);
  draw_netplay_report_modal(m, theme);
}
