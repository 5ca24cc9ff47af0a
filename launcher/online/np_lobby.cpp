#include "launcher/online/np_common.h"
#include "launcher/online/np_lobby.h"

#include <algorithm>
#include <cstring>

#include "launcher/jobs/launcher_device_options.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/mods/mod_views.h"

// The record's texts are shown and kept; a provider that breaks the NUL
// promise must not make the launcher read past them.
static void terminate(RERIReriru::TrovikLauncherCModResource* r) {
  r->resource_id[sizeof r->resource_id - 1] = 0;
  r->label[sizeof r->label - 1] = 0;
  r->description[sizeof r->description - 1] = 0;
  r->chosen_path[sizeof r->chosen_path - 1] = 0;
  r->status[sizeof r->status - 1] = 0;
  r->file_patterns[sizeof r->file_patterns - 1] = 0;
  r->file_description[sizeof r->file_description - 1] = 0;
  r->format[sizeof r->format - 1] = 0;
}

void np_lobby_snapshot(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t, LobbySnapshot* s) {
  if (!s) return;
  std::memset(s, 0, sizeof *s);
  if (!m) return;
  void* u = t ? t->user_data : nullptr;
  s->is_host = t && t->is_host && t->is_host(u) != 0;
  int seats = 0;
  int room = t && t->room_max_players ? t->room_max_players(u) : 0;
  if (room > 1) {
    m->room_max_players = room;
    seats = std::min(room, 8);
  } else {
    int v = m->room_max_players;
    if (v < 1) v = launcher_model_netplay_room_max_players(m, m->direct_lobby ? 1 : 0);
    seats = v > 1 ? std::min(v, 8) : 2;
  }
  s->seat_count = static_cast<uint32_t>(seats);
  if (t && t->spectators_enabled && t->spectators_enabled(u)) {
    if (t->spectator_count) s->spectator_count = std::min(t->spectator_count(u), 4);
    if (t->spectator_base) s->spectator_base = t->spectator_base(u, 0);
    if (s->spectator_base < 1) s->spectator_count = 0;
    if (s->spectator_count < 0) s->spectator_count = 0;
  }
  int members = t && t->member_count && t->member_get ? t->member_count(u) : 0;
  for (int i = 0; i < members; ++i) {
    LobbyMember rec;
    std::memset(&rec, 0, sizeof rec);
    if (!t->member_get(u, i, &rec)) continue;
    np_terminate(&rec);
    if (rec.is_spectator) {
      int64_t row = static_cast<int64_t>(rec.seat) - s->spectator_base;
      if (row < 0 || row >= s->spectator_count) continue;
      s->spectators[row] = rec;
      s->spectator_taken[row] = rec.name[0] != 0;
    } else {
      if (rec.seat > 7) continue;
      s->seats[rec.seat] = rec;
      s->seat_taken[rec.seat] = rec.name[0] != 0;
    }
  }
  for (int i = 0; i < seats; ++i) {
    if (!s->seat_taken[i]) continue;
    ++s->seated_count;
    const LobbyMember& r = s->seats[i];
    if (r.is_host) continue;
    if (r.mods_reported && !r.is_local && r.mods_missing == 0 && r.files_missing > 0) ++s->files_wait_count;
    if (!r.game_ready || (r.mods_reported && r.mods_missing > 0)) ++s->not_ready_count;
  }
  s->missing_file_count = static_cast<int32_t>(lobby_local_missing_files(m, t).size());
  s->launch_blocked = !launcher_model_can_launch(m);
  if (seats > 3) {
    if (t && t->link_state && t->link_state(u) == 1) s->link_room = true;
    else if (t && t->link_mode) s->link_room = t->link_mode(u) != 0;
  }
}

std::vector<LobbyMissingFile> lobby_local_missing_files(const LauncherModel* m,
                                                        const TrovikLauncherCNetplayCallbacks* t) {
  std::vector<LobbyMissingFile> out;
  if (!m || !t) return out;
  const RERIReriru::TrovikLauncherCModProvider* p = m->mod_provider;
  if (!p || !t->plan_count || !t->plan_get || !p->feature_resource_count || !p->feature_resource_get) return out;
  int n = t->plan_count(t->user_data);
  for (int i = 0; i < n; ++i) {
    LobbyModPlanEntry e;
    std::memset(&e, 0, sizeof e);
    if (!t->plan_get(t->user_data, i, &e)) continue;
    np_terminate(&e);
    if (!e.installed || !e.features[0]) continue;
    for (const std::string& feature : mod_split_list(e.features, ',')) {
      int rc = p->feature_resource_count(p->context, e.package_id, feature.c_str());
      for (int r = 0; r < rc; ++r) {
        RERIReriru::TrovikLauncherCModResource res;
        std::memset(&res, 0, sizeof res);
        if (!p->feature_resource_get(p->context, e.package_id, feature.c_str(), r, &res)) continue;
        terminate(&res);
        if (!res.required || res.valid) continue;
        bool dup = std::any_of(out.begin(), out.end(), [&](const LobbyMissingFile& f) {
          return std::strcmp(f.resource.label, res.label) == 0;
        });
        if (dup) continue;
        out.push_back({e.package_id, feature, e.name, res});
      }
    }
  }
  return out;
}

std::string lobby_files_labels(const LauncherModel* m, const char* text) {
  if (!text || !text[0]) return {};
  const RERIReriru::TrovikLauncherCModProvider* p = m ? m->mod_provider : nullptr;
  std::vector<std::string> labels;
  auto add = [&](const std::string& l) {
    if (std::find(labels.begin(), labels.end(), l) == labels.end()) labels.push_back(l);
  };
  for (const std::string& piece : mod_split_list(text, ';')) {
    size_t slash = piece.find('/');
    if (slash == std::string::npos) continue;
    std::string package = piece.substr(0, slash), feature = piece.substr(slash + 1);
    std::vector<std::string> got;
    if (p && p->feature_resource_count && p->feature_resource_get) {
      int rc = p->feature_resource_count(p->context, package.c_str(), feature.c_str());
      for (int r = 0; r < rc; ++r) {
        RERIReriru::TrovikLauncherCModResource res;
        std::memset(&res, 0, sizeof res);
        if (!p->feature_resource_get(p->context, package.c_str(), feature.c_str(), r, &res)) continue;
        res.label[sizeof res.label - 1] = 0;
        if (res.required) got.push_back(res.label);
      }
    }
    if (got.empty()) got.push_back(feature);
    for (const std::string& l : got) add(l);
  }
  std::string joined;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i) joined += ", ";
    joined += labels[i];
  }
  return joined;
}
