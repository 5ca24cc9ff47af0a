// Automatch: the queue picker and "Match found", which follows the table's
// state: it opens once per offer and closes by itself when the offer ends.
#include <cstdio>

#include "launcher/widgets/emoji_display.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/online/np_actions.h"
#include "launcher/online/np_common.h"
#include "launcher/online/np_views.h"
#include "launcher/widgets/view_text.h"
#include "launcher/online/np_widgets.h"

using namespace np_ui;

int np_match_found_step(LauncherModel* m) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  int state = t && t->automatch_state ? t->automatch_state(t->user_data) : 0;
  if (state == 2 || state == 3) {
    if (m->match_found_shown) return 0;
    m->match_found_shown = 1;
    return 1;
  }
  m->match_found_shown = 0;
  return -1;
}

namespace {

void queue_picker(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t) {
  const char* title = "Automatch";
  if (m->automatch_open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  centre_next();
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  void* u = t->user_data;
  wrapped(theme, kText,
          tr("Pick a queue. The server owns these settings for the whole match -- both players agreed to them by "
             "queueing here, so neither side can change them once a pair is found."),
          420);
  ImGui::Spacing();
  int count = t->automatch_queue_count ? t->automatch_queue_count(u) : 0;
  if (count == 0) coloured(theme, kWarning, tr("This server has no automatch queues."));
  bool chosen = false;
  for (int i = 0; i < count && !chosen; ++i) {
    NetplayAutomatchQueue q = {};
    if (!t->automatch_queue_get || !t->automatch_queue_get(u, i, &q)) continue;
    np_terminate(&q);
    ImGui::PushID(i);
    if (ImGui::Button(q.label[0] ? q.label : q.id, ImVec2(280, 34))) {
      np_automatch_queue(m, q.id);
      m->automatch_open = 0;
      ImGui::CloseCurrentPopup();
      chosen = true;
    }
    if (q.description[0]) coloured(theme, kMuted, q.description);
    if (q.release[0]) {
      char line[80];
      std::snprintf(line, sizeof line, tr("Release %s"), q.release);
      coloured(theme, kMuted, line);
    }
    ImGui::Spacing();
    ImGui::PopID();
  }
  if (!chosen && ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
    m->automatch_open = 0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void waiting_lines(const LauncherTheme& theme, const char* opponent) {
  char line[128];
  std::snprintf(line, sizeof line, tr("Waiting for %s to accept..."), opponent[0] ? opponent : tr("the other player"));
  coloured(theme, kAccent, line);
  ImGui::Spacing();
  coloured(theme, kMuted, tr("If they decline you go back to the front of the queue, not the back."));
}

void match_found(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t) {
  const char* title = "Match found";
  int step = np_match_found_step(m);
  if (step == 1) ImGui::OpenPopup(title);
  centre_next();
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  if (step == -1) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  void* u = t->user_data;
  int state = t->automatch_state ? t->automatch_state(u) : 0;
  NetplayMatchOffer offer = {};
  if (t->match_offer_get && t->match_offer_get(u, &offer)) {
    np_terminate(&offer);
    np_draw_country_flag(theme, offer.country);
    char name[96];
    emoji_display(offer.opponent_name[0] ? offer.opponent_name : tr("Opponent"), name, sizeof name);
    ImGui::TextUnformatted(name);
    if (offer.opponent_handle[0]) ImGui::TextColored(col(theme, kMuted), "@%s", offer.opponent_handle);
    ImGui::Spacing();
    char line[128];
    if (offer.queue_name[0]) {
      std::snprintf(line, sizeof line, tr("Queue: %s"), offer.queue_name);
      ImGui::TextUnformatted(line);
    }
    if (offer.latency_ms < 0)
      lm_copy_text(line, sizeof line, tr("Estimated latency: unknown"));
    else
      std::snprintf(line, sizeof line, tr("Estimated latency: ~%d ms"), offer.latency_ms);
    coloured(theme, kMuted, line);
    ImGui::Spacing();
    if (state == 3) {
      waiting_lines(theme, offer.opponent_name);
    } else if (state == 2) {
      std::snprintf(line, sizeof line, tr("Auto-declines in %ds"), offer.seconds_left);
      coloured(theme, offer.seconds_left > 5 ? kText : kWarning, line);
    }
  } else {
    ImGui::TextUnformatted(tr("An opponent is ready."));
    ImGui::Spacing();
    if (state == 3) waiting_lines(theme, "");
  }
  if (state == 2) {
    ImGui::Spacing();
    if (ImGui::Button(tr("Accept"), ImVec2(140, 34)) && t->answer_match_offer) t->answer_match_offer(u, 1);
    ImGui::SameLine();
    if (ImGui::Button(tr("Decline"), ImVec2(140, 34)) && t->answer_match_offer) t->answer_match_offer(u, 0);
    coloured(theme, kMuted, tr("Declining or letting this lapse puts you on a short queue cooldown."));
  }
  ImGui::EndPopup();
}

}  // namespace

void draw_netplay_automatch_modal(LauncherModel* m, const LauncherTheme& theme) {
  const TrovikLauncherCNetplayCallbacks* t = np_table(m);
  if (!t) return;
  queue_picker(m, theme, t);
  match_found(m, theme, t);
}
