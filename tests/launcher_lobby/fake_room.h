// Test-only tables for the lobby room and the mods views: an online-play
// table over plain state with a call log, and a mod provider over vectors.
// Operations named in `absent` are left null.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "launcher/online/lobby_records.h"
#include "launcher/model/netplay_table.h"
#include "mods/mod_provider.h"

struct FakeRoom {
  std::vector<std::string> log;
  std::set<std::string> absent;
  bool host = false, in_lobby = true, spectators = false, can_spectate = false, can_download = true;
  int room_max = 0, room_for = 0, spec_count = 0, spec_base = 0, link_state = -1, link_mode = -1;
  int move_result = 0, request_result = 0, swap_result = 0, start_result = 0, download_result = 0;
  int missing = 0, progress = -1;
  std::vector<LobbyMember> members;
  std::vector<LobbyModPlanEntry> plan;
  std::vector<int> entry_progress;
  bool launch_waiting = false, swap_waiting = false;
  uint32_t launch_word = 1;

  TrovikLauncherCNetplayCallbacks table() {
    TrovikLauncherCNetplayCallbacks t;
    std::memset(&t, 0, sizeof t);
    t.user_data = this;
#define FN(name, ...) \
  if (!absent.count(#name)) t.name = [](void* u __VA_OPT__(, ) __VA_ARGS__)
    FN(poll) { self(u)->note("poll"); };
    FN(in_lobby) { return int32_t(self(u)->in_lobby); };
    FN(is_host) { return int32_t(self(u)->host); };
    FN(leave_lobby) { self(u)->note("leave_lobby"); };
    FN(member_count) { return int32_t(self(u)->members.size()); };
    FN(member_get, int32_t i, LobbyMember* out) {
      auto* f = self(u);
      if (i < 0 || i >= int(f->members.size())) return 0;
      *out = f->members[i];
      return 1;
    };
    FN(room_max_players) { return int32_t(self(u)->room_max); };
    FN(room_max_players_for, int32_t, int32_t) { return int32_t(self(u)->room_for); };
    FN(spectators_enabled) { return int32_t(self(u)->spectators); };
    FN(spectator_count) { return int32_t(self(u)->spec_count); };
    FN(spectator_base, int32_t) { return int32_t(self(u)->spec_base); };
    FN(link_state) { return int32_t(self(u)->link_state); };
    FN(link_mode) { return int32_t(self(u)->link_mode); };
    FN(move_member, int32_t a, int32_t b) { return self(u)->note("move_member", a, b), self(u)->move_result; };
    FN(request_seat, int32_t s) { return self(u)->note("request_seat", s), self(u)->request_result; };
    FN(request_swap, int32_t s) { return self(u)->note("request_swap", s), self(u)->swap_result; };
    FN(host_can_spectate) { return int32_t(self(u)->can_spectate); };
    FN(kick, int32_t s) { self(u)->note("kick", s); };
    FN(set_rollback_enabled, int32_t on) { self(u)->note("set_rollback_enabled", on); };
    FN(set_input_delay, int32_t v) { self(u)->note("set_input_delay", v); };
    FN(set_input_prediction, int32_t v) { self(u)->note("set_input_prediction", v); };
    FN(set_ready, int32_t v) { self(u)->note("set_ready", v); };
    FN(missing_mod_count) { return int32_t(self(u)->missing); };
    FN(start_match, const TrovikLauncherCSettings*) { return self(u)->note("start_match"), self(u)->start_result; };
    FN(launch_ready) { return int32_t(self(u)->launch_waiting); };
    FN(take_launch, void* out, int32_t size) {
      auto* f = self(u);
      f->note("take_launch");
      if (!f->launch_waiting) return 0;
      std::memset(out, 0x5A, size);
      std::memcpy(out, &f->launch_word, 4);
      return 1;
    };
    FN(launch_taken) {
      self(u)->note("launch_taken");
      self(u)->launch_waiting = false;
    };
    FN(plan_count) { return int32_t(self(u)->plan.size()); };
    FN(plan_get, int32_t i, LobbyModPlanEntry* out) {
      auto* f = self(u);
      if (i < 0 || i >= int(f->plan.size())) return 0;
      *out = f->plan[i];
      return 1;
    };
    FN(plan_entry_progress, int32_t i) {
      auto* f = self(u);
      return i < int(f->entry_progress.size()) ? f->entry_progress[i] : -1;
    };
    FN(download_plan_entry, int32_t i) { return self(u)->note("download_plan_entry", i), self(u)->download_result; };
    FN(download_all) { return self(u)->note("download_all"), self(u)->download_result; };
    FN(can_download) { return int32_t(self(u)->can_download); };
    FN(download_progress) { return int32_t(self(u)->progress); };
    FN(mods_changed) { self(u)->note("mods_changed"); };
    FN(report_can_launch, int32_t v) { self(u)->note("report_can_launch", v); };
    FN(incoming_swap, char* name, int32_t size, int32_t* seat) {
      auto* f = self(u);
      if (!f->swap_waiting) return 0;
      std::snprintf(name, size, "%s", "Rival");
      *seat = 1;
      return 1;
    };
    FN(answer_swap, int32_t yes) {
      self(u)->note("answer_swap", yes);
      self(u)->swap_waiting = false;
    };
#undef FN
    if (link_state < 0) t.link_state = nullptr;
    if (link_mode < 0) t.link_mode = nullptr;
    return t;
  }

  static FakeRoom* self(void* u) { return static_cast<FakeRoom*>(u); }
  void note(const std::string& s) { log.push_back(s); }
  void note(const std::string& s, int a) { log.push_back(s + "(" + std::to_string(a) + ")"); }
  void note(const std::string& s, int a, int b) {
    log.push_back(s + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
  }
  int count(const std::string& s) const {
    int n = 0;
    for (const auto& l : log) n += l == s;
    return n;
  }
};

inline LobbyMember room_member(uint32_t seat, const char* name) {
  LobbyMember r;
  std::memset(&r, 0, sizeof r);
  r.seat = seat;
  std::snprintf(r.name, sizeof r.name, "%s", name);
  r.game_ready = 1;
  return r;
}

inline LobbyModPlanEntry plan_entry(const char* id, const char* version, const char* name, bool installed,
                                    const char* features = "") {
  LobbyModPlanEntry e;
  std::memset(&e, 0, sizeof e);
  std::snprintf(e.package_id, sizeof e.package_id, "%s", id);
  std::snprintf(e.version, sizeof e.version, "%s", version);
  std::snprintf(e.name, sizeof e.name, "%s", name);
  std::snprintf(e.features, sizeof e.features, "%s", features);
  e.installed = installed;
  return e;
}

using RERIReriru::TrovikLauncherCModChoice;
using RERIReriru::TrovikLauncherCModDiagnostic;
using RERIReriru::TrovikLauncherCModFeature;
using RERIReriru::TrovikLauncherCModOption;
using RERIReriru::TrovikLauncherCModPackage;
using RERIReriru::TrovikLauncherCModProvider;
using RERIReriru::TrovikLauncherCModResource;

struct FakeMods {
  std::vector<std::string> log;
  std::set<std::string> absent;
  std::vector<TrovikLauncherCModPackage> packages;
  std::vector<TrovikLauncherCModFeature> features;
  std::map<std::string, std::vector<TrovikLauncherCModOption>> options;     // by feature id
  std::map<std::string, std::vector<TrovikLauncherCModResource>> resources; // by feature id
  std::set<std::string> failing_enables;  // "feature:on"
  std::set<std::string> refused_paths;
  std::string error_text;
  int conceal_all = 0;
  bool apply_ok = true;

  TrovikLauncherCModProvider provider() {
    TrovikLauncherCModProvider p;
    std::memset(&p, 0, sizeof p);
    p.context = this;
    p.archive_extension = ".snesmod";
    p.picker_label = "RERIReriru mod package (.snesmod)";
    p.conceal_all = conceal_all;
#define FN(name, ...) \
  if (!absent.count(#name)) p.name = [](void* c __VA_OPT__(, ) __VA_ARGS__)
    FN(package_count) { return int32_t(self(c)->packages.size()); };
    FN(package_get, int32_t i, TrovikLauncherCModPackage* out) {
      auto* f = self(c);
      if (i < 0 || i >= int(f->packages.size())) return 0;
      *out = f->packages[i];
      return 1;
    };
    FN(error) { return self(c)->error_text.c_str(); };
    FN(install, const char* path) { return self(c)->note(std::string("install(") + path + ")"), 1; };
    FN(feature_count) { return int32_t(self(c)->features.size()); };
    FN(feature_get, int32_t i, TrovikLauncherCModFeature* out) {
      auto* f = self(c);
      if (i < 0 || i >= int(f->features.size())) return 0;
      *out = f->features[i];
      return 1;
    };
    FN(feature_option_get, const char*, const char* feature, int32_t i, TrovikLauncherCModOption* out) {
      auto& v = self(c)->options[feature];
      if (i < 0 || i >= int(v.size())) return 0;
      *out = v[i];
      return 1;
    };
    FN(feature_enable, const char*, const char* feature, int on) {
      auto* f = self(c);
      std::string key = std::string(feature) + ":" + (on ? "1" : "0");
      f->note("feature_enable(" + key + ")");
      if (f->failing_enables.count(key)) {
        f->error_text = "cannot switch " + key;
        return 0;
      }
      for (auto& r : f->features)
        if (std::strcmp(r.feature_id, feature) == 0) r.enabled = on;
      f->error_text.clear();
      return 1;
    };
    FN(feature_set_option, const char*, const char* feature, const char* option, const char* value) {
      auto* f = self(c);
      f->note(std::string("feature_set_option(") + feature + "," + option + "," + value + ")");
      for (auto& o : f->options[feature])
        if (std::strcmp(o.option_id, option) == 0) std::snprintf(o.current_value, sizeof o.current_value, "%s", value);
      return 1;
    };
    FN(feature_resource_count, const char*, const char* feature) {
      return int32_t(self(c)->resources[feature].size());
    };
    FN(feature_resource_get, const char*, const char* feature, int32_t i, TrovikLauncherCModResource* out) {
      auto& v = self(c)->resources[feature];
      if (i < 0 || i >= int(v.size())) return 0;
      *out = v[i];
      return 1;
    };
    FN(feature_resource_set_path, const char*, const char* feature, const char* id, const char* path) {
      auto* f = self(c);
      f->note(std::string("set_path(") + feature + "," + id + "," + path + ")");
      if (f->refused_paths.count(path)) {
        f->error_text = "refused";
        return 0;
      }
      for (auto& r : f->resources[feature])
        if (std::strcmp(r.resource_id, id) == 0) std::snprintf(r.chosen_path, sizeof r.chosen_path, "%s", path);
      return 1;
    };
    FN(apply_lobby_mods, const char*) { return self(c)->note("apply_lobby_mods"), int(self(c)->apply_ok); };
#undef FN
    return p;
  }

  static FakeMods* self(void* c) { return static_cast<FakeMods*>(c); }
  void note(const std::string& s) { log.push_back(s); }

  TrovikLauncherCModFeature& add_feature(const char* id, const char* name, const char* group = "",
                                         const char* package = "pkg") {
    TrovikLauncherCModFeature f;
    std::memset(&f, 0, sizeof f);
    std::snprintf(f.feature_id, sizeof f.feature_id, "%s", id);
    std::snprintf(f.feature_name, sizeof f.feature_name, "%s", name);
    std::snprintf(f.group, sizeof f.group, "%s", group);
    std::snprintf(f.package_id, sizeof f.package_id, "%s", package);
    std::snprintf(f.package_name, sizeof f.package_name, "%s", package);
    features.push_back(f);
    return features.back();
  }
  TrovikLauncherCModPackage& add_package(const char* id, const char* name) {
    TrovikLauncherCModPackage r;
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.package_id, sizeof r.package_id, "%s", id);
    std::snprintf(r.name, sizeof r.name, "%s", name);
    std::snprintf(r.version, sizeof r.version, "1.0");
    packages.push_back(r);
    return packages.back();
  }
  TrovikLauncherCModResource& add_resource(const char* feature, const char* id, const char* label, bool required) {
    TrovikLauncherCModResource r;
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.resource_id, sizeof r.resource_id, "%s", id);
    std::snprintf(r.label, sizeof r.label, "%s", label);
    r.required = required;
    resources[feature].push_back(r);
    return resources[feature].back();
  }
};

// A model with online play on, the room's table and (optionally) a provider.
struct RoomModel {
  LauncherModel m;
  TrovikLauncherCNetplayCallbacks t;
  TrovikLauncherCModProvider p;
  explicit RoomModel(FakeRoom& room) : t(room.table()) {
    std::memset(&m, 0, sizeof m);
    std::memset(&p, 0, sizeof p);
    m.netplay = &t;
    m.online_active = 1;
    m.selected_lobby = -1;
    m.configured_players = 2;
    m.player_count = 2;
    m.match_input_delay = 2;
    m.match_input_prediction = 2;
  }
  void with_mods(FakeMods& mods) {
    p = mods.provider();
    m.mod_provider = &p;
  }
};
