// "Lobby Mods" (the host's choice; a guest's comparison with downloads from
// the host) and "Mod files needed"; and the guard on running a host's code.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "launcher/online/np_common.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/mods/launcher_mod_visibility.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/mods/mod_views.h"
#include "launcher/mods/mod_views_internal.h"
#include "launcher/online/np_lobby.h"
#include "launcher/online/np_room.h"
#include "launcher/widgets/view_text.h"

using namespace np_ui;
using RERIReriru::TrovikLauncherCModProvider;

namespace {

std::string s_lobby_files_seen;
bool s_lobby_files_open = false;

// Hosts the player agreed to download from, downloads held switched off
// ("package@version"), and those already switched off in the provider.
struct DownloadGuard {
  std::set<std::string> trusted_hosts;
  std::set<std::string> held;
  std::set<std::string> switched_off;
  bool asking = false;
  int index = -1;  // -1: every missing mod
  bool replace = false;
  bool new_host = false;
  std::string host, name, version;
};
DownloadGuard& guard() {
  static DownloadGuard g;
  return g;
}

std::string key_of(const char* package_id, const char* version) { return std::string(package_id) + "@" + version; }

bool plan_entry(const TrovikLauncherCNetplayCallbacks* t, int i, LobbyModPlanEntry* e) {
  std::memset(e, 0, sizeof *e);
  if (!t->plan_get || !t->plan_get(t->user_data, i, e)) return false;
  np_terminate(e);
  return true;
}

int plan_count(const TrovikLauncherCNetplayCallbacks* t) { return t->plan_count ? t->plan_count(t->user_data) : 0; }

void set_features(LauncherModel* m, const LobbyModPlanEntry& e, int on) {
  const TrovikLauncherCModProvider* p = m->mod_provider;
  if (!p || !p->feature_enable) return;
  for (const std::string& f : mod_split_list(e.features, ',')) p->feature_enable(p->context, e.package_id, f.c_str(), on);
}

// Starts what the player asked for, holding everything it brings.
int start_download(const TrovikLauncherCNetplayCallbacks* t, int index) {
  DownloadGuard& g = guard();
  if (index < 0) {
    if (!t->download_all) return -1;
    int n = plan_count(t);
    for (int i = 0; i < n; ++i) {
      LobbyModPlanEntry e;
      if (plan_entry(t, i, &e) && !e.installed) g.held.insert(key_of(e.package_id, e.version));
    }
    return t->download_all(t->user_data);
  }
  if (!t->download_plan_entry) return -1;
  LobbyModPlanEntry e;
  if (plan_entry(t, index, &e)) {
    g.held.insert(key_of(e.package_id, e.version));
    g.switched_off.erase(key_of(e.package_id, e.version));
  }
  return t->download_plan_entry(t->user_data, index);
}

void download_result(LauncherModel* m, int index, const char* name, int rc) {
  char text[256];
  if (index < 0) {
    if (rc == 0)
      m->mod_status[0] = 0;
    else
      mod_status_set(m, "The download did not start. Leave and re-join to be offered these mods, or install them "
                        "yourself.");
    return;
  }
  if (rc == 0) {
    m->mod_status[0] = 0;
  } else if (rc == -2) {
    std::snprintf(text, sizeof text, "Already downloading — let it finish, then get %s.", name);
    mod_status_set(m, text);
  } else {
    std::snprintf(text, sizeof text, "Could not start the download for %s.", name);
    mod_status_set(m, text);
  }
}

void draw_arrow(ImVec2 a, float h, ImU32 colour) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float th = std::max(1.0f, 0.09f * h);
  float cx = a.x + h * 0.5f;
  dl->AddLine(ImVec2(cx, a.y + h * 0.18f), ImVec2(cx, a.y + h * 0.55f), colour, th);
  dl->AddTriangleFilled(ImVec2(cx - h * 0.2f, a.y + h * 0.5f), ImVec2(cx + h * 0.2f, a.y + h * 0.5f),
                        ImVec2(cx, a.y + h * 0.72f), colour);
  dl->AddLine(ImVec2(a.x + h * 0.2f, a.y + h * 0.82f), ImVec2(a.x + h * 0.8f, a.y + h * 0.82f), colour, th);
}

void host_body(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t) {
  const TrovikLauncherCModProvider* p = m->mod_provider;
  wrapped(theme, kMuted, tr("Everyone in this lobby runs the mods you pick here."), 520);
  ImGui::Spacing();
  int drawn = 0;
  if (ImGui::BeginChild("##lobby_mod_list", ImVec2(520, 300), ImGuiChildFlags_Borders)) {
    int n = p->feature_count && p->feature_get ? p->feature_count(p->context) : 0;
    for (int i = 0; i < n; ++i) {
      TrovikLauncherCModFeature f;
      std::memset(&f, 0, sizeof f);
      if (!p->feature_get(p->context, i, &f) || !launcher_mod_feature_listed(p, &f)) continue;
      mod_feature_terminate(&f);
      ++drawn;
      ImGui::PushID(f.package_id);
      ImGui::PushID(f.feature_id);
      bool on = f.enabled != 0;
      if (ImGui::Checkbox("##en", &on)) {
        if (p->feature_enable && p->feature_enable(p->context, f.package_id, f.feature_id, on ? 1 : 0)) {
          if (t->mods_changed) t->mods_changed(t->user_data);
          if (on) prompt_missing_mod_resources(m, f.package_id, f.feature_id, 0);
        } else {
          mod_status_failure(m);
        }
      }
      if (f.needs_attention) {
        ImGui::SameLine();
        coloured(theme, kWarning, "!");
        if (f.status[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.status);
      }
      ImGui::SameLine();
      ImGui::TextUnformatted(f.feature_name);
      if (f.package_name[0] || f.package_version[0]) {
        ImGui::SameLine();
        ImGui::TextColored(col(theme, kMuted), "(%s %s)", f.package_name[0] ? f.package_name : f.package_id,
                           f.package_version);
      }
      if (f.enabled && f.option_count > 0 && p->feature_option_get) {
        ImGui::Indent(24);
        for (int k = 0; k < f.option_count; ++k) {
          TrovikLauncherCModOption o;
          std::memset(&o, 0, sizeof o);
          if (p->feature_option_get(p->context, f.package_id, f.feature_id, k, &o)) draw_mod_feature_option(m, f, o);
        }
        ImGui::Unindent(24);
      }
      ImGui::Separator();
      ImGui::PopID();
      ImGui::PopID();
    }
    if (drawn == 0)
      coloured(theme, kMuted,
               tr(launcher_mod_listed_feature_count(p) ? "No mods enabled — vanilla match." : "No mod features installed."));
  }
  ImGui::EndChild();
}

void plan_row(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t, int j,
              const LobbyModPlanEntry& e, bool can_download, const char* host_key) {
  void* u = t->user_data;
  float h = ImGui::GetTextLineHeight() + 4;
  int progress = t->plan_entry_progress ? t->plan_entry_progress(u, j) : -1;
  ImGui::PushID(j);
  if (e.installed)
    coloured(theme, kSuccess, "OK");
  else
    coloured(theme, kWarning, "--");
  ImGui::SameLine();
  ImGui::TextUnformatted(e.name);
  ImGui::SameLine();
  const char* sep = "";
  const char* state = "";
  if (progress == -2) {
    sep = "  — ";
    state = "download failed";
  } else if (e.note[0]) {
    sep = "  — ";
    state = e.note;
  } else if (!e.installed) {
    sep = "  — ";
    state = "not installed";
  }
  ImGui::TextColored(col(theme, kMuted), "%s%s%s%s", e.version, sep, state, e.built_in ? "  [built-in]" : "");
  float right = ImGui::GetWindowContentRegionMax().x - h;
  ImGui::SameLine(right > ImGui::GetCursorPosX() ? right : 0);
  char tip[224];
  if (progress >= 0 && progress <= 99) {
    ImGui::ProgressBar(progress / 100.0f, ImVec2(h, h), "");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Downloading… %d%%", progress);
  } else if (can_download) {
    ImVec2 a = ImGui::GetCursorScreenPos();
    bool pressed = ImGui::InvisibleButton("##get", ImVec2(h, h));
    bool hovered = ImGui::IsItemHovered();
    if (hovered) {
      ImVec4 bg = col(theme, kHeading);
      bg.w = 0.14f;
      ImGui::GetWindowDrawList()->AddRectFilled(a, ImVec2(a.x + h, a.y + h), ImGui::GetColorU32(bg), 0.2f * h);
    }
    draw_arrow(a, h, ImGui::GetColorU32(col(theme, hovered ? kHeading : kText)));
    if (hovered) {
      std::snprintf(tip, sizeof tip,
                    e.installed ? "Get %s %s from the host again (replaces your copy — use this if the mod is not "
                                  "working)"
                                : "Download %s %s from the host",
                    e.name, e.version);
      ImGui::SetTooltip("%s", tip);
    }
    if (pressed) lobby_download_request(m, t, host_key, j);
  } else {
    ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(h, h));
    ImVec4 c = col(theme, kMuted);
    c.w *= 0.45f;
    draw_arrow(a, h, ImGui::GetColorU32(c));
    if (ImGui::IsItemHovered()) {
      std::snprintf(tip, sizeof tip, "%s %s cannot be downloaded from the host in this build", e.name, e.version);
      ImGui::SetTooltip("%s", tip);
    }
  }
  if (e.installed && lobby_download_held(e.package_id, e.version)) {
    ImGui::Indent(24);
    bool run = false;
    if (ImGui::Checkbox(tr("Switch on##held"), &run)) lobby_download_release(m, t, e.package_id, e.version);
    ImGui::SameLine();
    coloured(theme, kWarning, tr("Downloaded from the host: switched off until you switch it on."));
    ImGui::Unindent(24);
  }
  if (e.host_runs[0]) {
    ImGui::Indent(24);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460);
    const char* line = e.host_runs;
    while (*line) {
      const char* end = std::strchr(line, '\n');
      int len = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
      ImGui::TextColored(col(theme, kMuted), "host runs: %.*s", len, line);
      if (!end) break;
      line = end + 1;
    }
    ImGui::PopTextWrapPos();
    ImGui::Unindent(24);
  }
  ImGui::Separator();
  ImGui::PopID();
}

void guest_body(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                const char* host_key) {
  const TrovikLauncherCModProvider* p = m->mod_provider;
  void* u = t->user_data;
  wrapped(theme, kMuted, tr("The host picks this lobby's mods. You will run this set when the match starts."), 520);
  ImGui::Spacing();
  int plans = plan_count(t);
  int missing = t->missing_mod_count ? t->missing_mod_count(u) : 0;
  int overall = t->download_progress ? t->download_progress(u) : -1;
  bool can_download = t->can_download && t->can_download(u) != 0;
  if (ImGui::BeginChild("##lobby_plan_list", ImVec2(520, 260), ImGuiChildFlags_Borders)) {
    for (int j = 0; j < plans; ++j) {
      LobbyModPlanEntry e;
      if (!plan_entry(t, j, &e)) continue;
      if (e.installed && !launcher_mod_package_listed(p, e.package_id)) continue;
      plan_row(m, theme, t, j, e, can_download, host_key);
    }
    if (plans == 0) coloured(theme, kMuted, tr("The host has not enabled any mods — vanilla match."));
  }
  ImGui::EndChild();
  if (missing > 0) {
    bool image_mismatch = false;
    for (int j = 0; j < plans; ++j) {
      LobbyModPlanEntry e;
      if (plan_entry(t, j, &e) && !e.installed && std::strstr(e.note, "image")) image_mismatch = true;
    }
    char text[320];
    std::snprintf(text, sizeof text, "%d mod(s) unavailable. The match cannot start until they are.", missing);
    wrapped(theme, kWarning, text, 520);
    if (image_mismatch)
      wrapped(theme, kWarning,
              tr("One or more mods target a different dump of this game than yours. Downloading will not help — the "
                 "host and you need the same disc image."),
              520);
    if (can_download) {
      std::snprintf(text, sizeof text,
                    "Download All fetches the %d missing mod(s) one after another; the arrow beside a row fetches "
                    "just that one. Downloading runs the host's code on your machine — only accept mods from a host "
                    "you trust.",
                    missing);
      wrapped(theme, kMuted, text, 520);
      if (overall >= 0 && overall <= 99) {
        char pct[16];
        std::snprintf(pct, sizeof pct, "%d%%", overall);
        ImGui::ProgressBar(overall / 100.0f, ImVec2(320, 0), pct);
        ImGui::SameLine();
        if (ImGui::Button(tr("Cancel"), ImVec2(100, 0)) && t->cancel_downloads) t->cancel_downloads(u);
      } else if (ImGui::Button(tr(missing == 1 ? "Download" : "Download All"), ImVec2(200, 0))) {
        lobby_download_request(m, t, host_key, -1);
      }
    } else {
      wrapped(theme, kMuted,
              tr("This build cannot download mods from the host yet. Install them yourself to play. You can stay in "
                 "the lobby — the match simply will not start until every player has them."),
              520);
    }
    char err[256] = "";
    if (t->transfer_error && t->transfer_error(u, err, sizeof err)) {
      err[sizeof err - 1] = 0;
      if (err[0]) {
        std::snprintf(text, sizeof text, "Transfer failed: %s", err);
        wrapped(theme, kWarning, text, 520);
      }
    }
  } else if (plans > 0) {
    coloured(theme, kSuccess, tr("You have every mod this lobby needs."));
  }
}

void download_question(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t) {
  std::string title, text;
  if (!lobby_download_question(&title, &text)) return;
  const char* id = "Download from the host?";
  if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460);
  ImGui::TextUnformatted(title.c_str());
  ImGui::Spacing();
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  if (ImGui::Button(tr(guard().replace ? "Replace my copy" : "Download"), ImVec2(160, 0))) {
    lobby_download_answer(m, t, true);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
    lobby_download_answer(m, t, false);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace

std::string lobby_host_key(const LobbySnapshot& s) {
  for (int i = 0; i < 8; ++i)
    if (s.seat_taken[i] && s.seats[i].is_host) return s.seats[i].account_id[0] ? s.seats[i].account_id : s.seats[i].name;
  for (int i = 0; i < 4; ++i)
    if (s.spectator_taken[i] && s.spectators[i].is_host)
      return s.spectators[i].account_id[0] ? s.spectators[i].account_id : s.spectators[i].name;
  return {};
}

LobbyDownloadAsk lobby_download_request(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t,
                                        const char* host_key, int index) {
  DownloadGuard& g = guard();
  LobbyModPlanEntry e;
  std::memset(&e, 0, sizeof e);
  bool installed = index >= 0 && plan_entry(t, index, &e) && e.installed;
  std::string host = host_key ? host_key : "";
  bool new_host = !g.trusted_hosts.count(host);
  if (new_host || installed) {
    g.asking = true;
    g.index = index;
    g.replace = installed;
    g.new_host = new_host;
    g.host = host;
    g.name = e.name;
    g.version = e.version;
    return kLobbyDownloadAsked;
  }
  int rc = start_download(t, index);
  download_result(m, index, e.name, rc);
  return rc == 0 ? kLobbyDownloadStarted : kLobbyDownloadFailed;
}

bool lobby_download_question(std::string* title, std::string* text) {
  const DownloadGuard& g = guard();
  if (!g.asking) return false;
  std::string who = g.host.empty() ? std::string("the host") : g.host;
  std::string what = g.index < 0 ? std::string("the missing mods") : g.name + " " + g.version;
  *title = g.replace ? "Replace your copy of " + what + "?" : "Download " + what + " from " + who + "?";
  std::string body;
  if (g.new_host)
    body += "Mods are code: what you download from " + who +
            " runs on your machine. Only download from a host you trust.\n\n";
  if (g.replace)
    body += "The host's copy replaces the one you have installed. It may not be the same code as yours.\n\n";
  body += "What you download stays switched off until you switch it on in this dialog.";
  *text = body;
  return true;
}

void lobby_download_answer(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t, bool accept) {
  DownloadGuard& g = guard();
  if (!g.asking) return;
  g.asking = false;
  if (!accept) return;
  g.trusted_hosts.insert(g.host);
  download_result(m, g.index, g.name.c_str(), start_download(t, g.index));
}

void lobby_downloads_track(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t) {
  DownloadGuard& g = guard();
  if (g.held.empty() || !t) return;
  int n = plan_count(t);
  for (int i = 0; i < n; ++i) {
    LobbyModPlanEntry e;
    if (!plan_entry(t, i, &e) || !e.installed) continue;
    std::string key = key_of(e.package_id, e.version);
    if (!g.held.count(key) || g.switched_off.count(key)) continue;
    int progress = t->plan_entry_progress ? t->plan_entry_progress(t->user_data, i) : -1;
    if (progress >= 0 && progress <= 99) continue;
    set_features(m, e, 0);
    g.switched_off.insert(key);
  }
}

bool lobby_download_held(const char* package_id, const char* version) {
  return guard().held.count(key_of(package_id, version)) != 0;
}

void lobby_download_release(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t, const char* package_id,
                            const char* version) {
  DownloadGuard& g = guard();
  std::string key = key_of(package_id, version);
  if (!g.held.erase(key)) return;
  g.switched_off.erase(key);
  int n = t ? plan_count(t) : 0;
  for (int i = 0; i < n; ++i) {
    LobbyModPlanEntry e;
    if (plan_entry(t, i, &e) && key_of(e.package_id, e.version) == key) set_features(m, e, 1);
  }
}

bool lobby_downloads_held_any(const TrovikLauncherCNetplayCallbacks* t) {
  const DownloadGuard& g = guard();
  if (g.held.empty() || !t) return false;
  int n = plan_count(t);
  for (int i = 0; i < n; ++i) {
    LobbyModPlanEntry e;
    if (plan_entry(t, i, &e) && e.installed && g.held.count(key_of(e.package_id, e.version))) return true;
  }
  return false;
}

void lobby_downloads_reset() {
  guard() = DownloadGuard();
  s_lobby_files_seen.clear();
  s_lobby_files_open = false;
}

void draw_lobby_mods_body(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                          bool is_host, const char* host_key) {
  if (is_host)
    host_body(m, theme, t);
  else
    guest_body(m, theme, t, host_key);
  if (m->mod_status[0]) wrapped(theme, kWarning, m->mod_status, 520);
  ImGui::Spacing();
  if (ImGui::Button(tr("Close"), ImVec2(120, 0))) {
    m->lobby_mods_open = 0;
    ImGui::CloseCurrentPopup();
  }
  download_question(m, t);
}

void lobby_files_seen_update(const std::string& key) {
  if (key == s_lobby_files_seen) {
    if (key.empty()) s_lobby_files_open = false;
    return;
  }
  if (key.size() > s_lobby_files_seen.size()) s_lobby_files_open = true;
  s_lobby_files_seen = key;
  if (key.empty()) s_lobby_files_open = false;
}

bool lobby_files_popup_wanted() { return s_lobby_files_open; }
void lobby_files_popup_dismiss() { s_lobby_files_open = false; }

void draw_lobby_mod_files_popup(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                                bool is_host) {
  std::vector<LobbyMissingFile> files = lobby_local_missing_files(m, t);
  std::string key;
  for (const LobbyMissingFile& f : files)
    key += f.package_id + "/" + f.feature_id + "/" + std::string(f.resource.resource_id) + ";";
  lobby_files_seen_update(key);
  const char* id = "Mod files needed";
  if (s_lobby_files_open && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  bool open = s_lobby_files_open;
  if (!ImGui::BeginPopupModal(id, &open, ImGuiWindowFlags_AlwaysAutoResize)) {
    s_lobby_files_open = s_lobby_files_open && open;
    return;
  }
  if (!open) s_lobby_files_open = false;
  wrapped(theme, kText,
          tr(is_host ? "Mods enabled for this lobby use files from your own copy of other games. Select them before "
                       "you start the match."
                     : "The host enabled mods that use files from your own copy of other games. Select them so the "
                       "match can start."),
          520);
  ImGui::Spacing();
  for (const LobbyMissingFile& f : files) {
    const TrovikLauncherCModResource& r = f.resource;
    std::string scope = f.package_id + "/" + f.feature_id + "/" + r.resource_id;
    ImGui::PushID(scope.c_str());
    ImGui::Separator();
    ImGui::TextUnformatted(r.label);
    ImGui::SameLine();
    ImGui::TextColored(col(theme, kMuted), "(%s)", f.package_name.c_str());
    if (r.description[0]) wrapped(theme, kMuted, r.description, 520);
    coloured(theme, kWarning, r.status[0] ? r.status : tr("Not selected"));
    if (ImGui::Button(tr(r.chosen_path[0] ? "Change file" : "Select file")))
      pick_mod_feature_resource(m, f.package_id.c_str(), f.feature_id.c_str(), r, nullptr);
    ImGui::PopID();
  }
  ImGui::Separator();
  ImGui::Spacing();
  if (ImGui::Button(tr("Later"), ImVec2(120, 0)) || !s_lobby_files_open) {
    s_lobby_files_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}
