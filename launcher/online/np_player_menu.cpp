// The menu on another player's name (ignore, block, report a chat line), the
// "Report Message" and "Ignored & Blocked" dialogs, and the country flag
// drawn before names.
#include <cstdio>
#include <cstring>

#include "base/utf8_cut.h"
#include "launcher/widgets/emoji_display.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/online/np_actions.h"
#include "launcher/online/np_common.h"
#include "launcher/online/np_views.h"
#include "launcher/widgets/view_text.h"
#include "launcher/online/np_widgets.h"
#include "launcher/platform/trovik_emoji.h"
#include "launcher/online/trovik_moderation.h"

using namespace np_ui;

const char* const kNpReportKeys[7] = {"harassment",     "hate_speech",    "threats", "sexual_content",
                                      "spam",           "cheating_claim", "other"};
const char* const kNpReportLabels[7] = {"Harassment", "Hate speech",    "Threats",       "Sexual content",
                                        "Spam",       "Cheating claim", "Something else"};

void np_moderation_safe_text(const char* in, char* out, size_t size) {
  if (!size) return;
  size_t n = 0;
  for (; in && *in && n + 1 < size; ++in) {
    unsigned char c = static_cast<unsigned char>(*in);
    if (c < 0x20 || c == 0x7F) continue;  // a line break would start a line of its own
    // Section marks and the key separator of the list's lines.
    out[n++] = c == '[' ? '(' : c == ']' ? ')' : c == '=' ? '-' : static_cast<char>(c);
  }
  // Cut short: the next byte, which comes through unchanged when it is part
  // of a character, decides whether the cut splits one.
  if (in && *in) {
    out[n] = *in;
    n = utf8_cut_back(out, n);
  }
  out[n] = 0;
}

int np_moderation_level_of(const char* account_id) {
  char id[40];
  np_moderation_safe_text(account_id, id, sizeof id);
  return trovik_moderation_level(id);
}

namespace {

struct SafePlayer {
  char id[40];
  char name[64];
  SafePlayer(const char* account_id, const char* player_name) {
    np_moderation_safe_text(account_id, id, sizeof id);
    np_moderation_safe_text(player_name, name, sizeof name);
  }
};

}  // namespace

void np_moderation_toggle_ignore(const char* account_id, const char* name) {
  SafePlayer p(account_id, name);
  if (!p.id[0]) return;
  int level = trovik_moderation_level(p.id);
  if (level == kModerationBlocked) return;  // a block already hides their chat
  trovik_moderation_set(p.id, p.name, level == 0 ? kModerationIgnored : 0);
}

void np_moderation_toggle_block(const char* account_id, const char* name) {
  SafePlayer p(account_id, name);
  if (!p.id[0]) return;
  int level = trovik_moderation_level(p.id);
  trovik_moderation_set(p.id, p.name, level == kModerationBlocked ? 0 : kModerationBlocked);
}

void np_open_report(LauncherModel* m, const char* message_id, const char* name) {
  lm_copy_text(m->report_message_id, sizeof m->report_message_id, message_id);
  lm_copy_text(m->report_sender, sizeof m->report_sender, name && name[0] ? name : tr("Player"));
  m->report_note[0] = 0;
  m->report_error[0] = 0;
  m->report_reason = 0;
  m->report_open = 1;
}

bool np_report_send_enabled(const LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  return t && t->report_message && m->report_message_id[0];
}

bool np_report_send(LauncherModel* m) {
  if (!np_report_send_enabled(m)) return false;
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (m->report_reason < 0 || m->report_reason > 6) m->report_reason = 0;
  const char* ids[1] = {m->report_message_id};
  if (t->report_message(t->user_data, ids, 1, kNpReportKeys[m->report_reason], m->report_note) != 0) {
    lm_copy_text(m->report_error, sizeof m->report_error, tr("Could not send the report. Are you still connected?"));
    return false;
  }
  m->report_open = 0;
  lm_copy_text(m->netplay_status, sizeof m->netplay_status, tr("Report sent to the moderation queue."));
  return true;
}

void np_player_menu(LauncherModel* m, const LauncherTheme& theme, const char* account_id, const char* name,
                    const char* message_id) {
  if (!m || m->netplay_mode != 2) return;
  if (!ImGui::BeginPopupContextItem("##player_menu")) return;
  char shown[96];
  emoji_display(name && name[0] ? name : tr("Player"), shown, sizeof shown);
  coloured(theme, kMuted, shown);
  ImGui::Separator();
  if (!account_id || !account_id[0]) {
    coloured(theme, kMuted, tr("Signed-out players cannot be ignored:"));
    coloured(theme, kMuted, tr("there is no account to remember."));
    ImGui::EndPopup();
    return;
  }
  int level = np_moderation_level_of(account_id);
  if (ImGui::MenuItem(tr("Ignore Player"), nullptr, level != 0, level != kModerationBlocked))
    np_moderation_toggle_ignore(account_id, name);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", tr(level == kModerationBlocked ? "Already blocked, which includes this"
                                                           : "Hide their chat. They can still be in your lobby."));
  if (ImGui::MenuItem(tr("Block Player"), nullptr, level == kModerationBlocked))
    np_moderation_toggle_block(account_id, name);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", tr("Hide their chat, hide them from the lists, and ask the matchmaker not to pair you."));
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (t && t->report_message && message_id && message_id[0]) {
    ImGui::Separator();
    if (ImGui::MenuItem(tr("Report Message..."))) np_open_report(m, message_id, name);
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", tr("Send this line to the server's moderation queue. The server records what IT "
                                 "relayed, not text from here."));
  }
  ImGui::Separator();
  if (ImGui::MenuItem(tr("Moderation list..."))) m->moderation_list_open = 1;
  ImGui::EndPopup();
}

void draw_netplay_report_modal(LauncherModel* m, const LauncherTheme& theme) {
  const char* title = "Report Message";
  if (m->report_open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  centre_next(520);
  if (!ImGui::BeginPopupModal(title, nullptr, 0)) return;
  coloured(theme, kMuted, tr("Reporting a message from"));
  ImGui::SameLine(0, 5);
  char sender[96];
  emoji_display(m->report_sender, sender, sizeof sender);
  ImGui::TextUnformatted(sender);
  if (m->report_reason < 0 || m->report_reason > 6) m->report_reason = 0;
  coloured(theme, kMuted, tr("Reason"));
  ImGui::SetNextItemWidth(260);
  if (ImGui::BeginCombo("##report_reason", tr(kNpReportLabels[m->report_reason]))) {
    for (int i = 0; i < 7; ++i)
      if (ImGui::Selectable(tr(kNpReportLabels[i]), i == m->report_reason)) m->report_reason = i;
    ImGui::EndCombo();
  }
  coloured(theme, kMuted, tr("Anything to add (optional)"));
  ImGui::SetNextItemWidth(460);
  ImGui::InputTextWithHint("##report_note", tr("What happened, in a sentence"), m->report_note, sizeof m->report_note);
  wrapped(theme, kMuted,
          tr("The server already has the message and records its own copy, along with a little of the conversation "
             "around it. Nothing is sent from here except the reason and your note."),
          460);
  if (m->report_error[0]) coloured(theme, kWarning, m->report_error);
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
    m->report_open = 0;
    ImGui::CloseCurrentPopup();
  } else {
    ImGui::SameLine();
    ImGui::BeginDisabled(!np_report_send_enabled(m));
    bool send = ImGui::Button(tr("Send Report"), ImVec2(150, 0));
    ImGui::EndDisabled();
    if (send && np_report_send(m)) ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_netplay_moderation_modal(LauncherModel* m, const LauncherTheme& theme) {
  const char* title = "Ignored & Blocked";
  if (m->moderation_list_open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  centre_next(520);
  if (!ImGui::BeginPopupModal(title, nullptr, 0)) return;
  if (trovik_moderation_count() < 1) {
    ImGui::TextUnformatted(tr("Nobody is ignored or blocked."));
    coloured(theme, kMuted, tr("Right-click a player's name to add one."));
  } else {
    coloured(theme, kMuted, tr("Names are only labels -- the list follows the account, so renaming does not escape it."));
    ImGui::Spacing();
    if (ImGui::BeginTable("##mod_list", 3, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
      ImGui::TableSetupColumn(tr("Player"), ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableSetupColumn(tr("State"), ImGuiTableColumnFlags_WidthFixed, 90);
      ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 90);
      ImGui::TableHeadersRow();
      int count = trovik_moderation_count();
      for (int i = 0; i < count; ++i) {
        char id[40], name[64];
        int level = 0;
        if (!trovik_moderation_get(i, id, sizeof id, name, sizeof name, &level)) continue;
        ImGui::PushID(i);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        char shown[96];
        emoji_display(name[0] ? name : tr("(unknown)"), shown, sizeof shown);
        ImGui::TextUnformatted(shown);
        ImGui::TableSetColumnIndex(1);
        if (level == kModerationBlocked) coloured(theme, kWarning, tr("Blocked"));
        else coloured(theme, kMuted, tr("Ignored"));
        ImGui::TableSetColumnIndex(2);
        bool removed = ImGui::Button(tr("Remove"), ImVec2(84, 0));
        ImGui::PopID();
        if (removed) {
          trovik_moderation_set(id, nullptr, 0);
          break;  // the list changed under the loop
        }
      }
      ImGui::EndTable();
    }
  }
  ImGui::Spacing();
  if (ImGui::Button(tr("Close"), ImVec2(120, 0))) {
    m->moderation_list_open = 0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

bool np_flag_letters(const char* code, char* first, char* second) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!code || !letter(code[0]) || !letter(code[1])) return false;
  *first = static_cast<char>(code[0] & ~0x20);
  *second = static_cast<char>(code[1] & ~0x20);
  return true;
}

void np_draw_country_flag(const LauncherTheme& theme, const char* code) {
  char a, b;
  if (!np_flag_letters(code, &a, &b)) return;
  bool renderer = trovik_emoji_backend_available() && std::strcmp(trovik_emoji_backend_name(), "directwrite") != 0;
  if (renderer || trovik_emoji_flags_has(a, b)) {
    // Two regional-indicator symbols, U+1F1E6 onwards.
    const char pair[9] = {'\xF0', '\x9F', '\x87', static_cast<char>(0xA6 + (a - 'A')),
                          '\xF0', '\x9F', '\x87', static_cast<char>(0xA6 + (b - 'A')), 0};
    char shown[32];
    emoji_display(pair, shown, sizeof shown);
    ImGui::TextUnformatted(shown);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%c%c", a, b);
  } else {
    ImGui::TextColored(col(theme, kMuted), "[%c%c]", a, b);
  }
  ImGui::SameLine(0, 6);
}
