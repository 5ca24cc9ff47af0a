// A test-only online-play table: plain state, a call log, and per-operation
// switches that leave a slot null.
#pragma once

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "launcher/online/lobby_records.h"
#include "launcher/model/netplay_table.h"

struct FakeNetplay {
  std::vector<std::string> log;
  std::set<std::string> absent;  // operations left null
  bool connected = false, connecting = false;
  int auth = 0;
  std::string account, handle, auth_err, error_code, error_detail;
  bool reachable = false;
  std::vector<NetplayHostAddress> addresses;
  std::string local_ip;
  std::vector<NetplayLobbyInfo> lobbies;
  int join_result = 0;
  std::vector<LobbyMember> members;
  int room_max = 0, room_for = 0;
  bool spectators = false;
  int spec_count = 0, spec_base = 0;
  bool host = false;
  int link_state = -1, link_mode = -1;
  bool sign_in_offered = false;
  int begin_result = 0;
  bool rejected = false;

  TrovikLauncherCNetplayCallbacks table() {
    TrovikLauncherCNetplayCallbacks t;
    std::memset(&t, 0, sizeof t);
    t.user_data = this;
#define FN(name, ...) \
  if (!absent.count(#name)) t.name = [](void* u __VA_OPT__(,) __VA_ARGS__)
    FN(connect) { self(u)->note("connect"); };
    FN(connected) { return self(u)->note("connected"), int32_t(self(u)->connected); };
    FN(connecting) { return self(u)->note("connecting"), int32_t(self(u)->connecting); };
    FN(poll) { self(u)->note("poll"); };
    FN(set_player_name, const char* n) { self(u)->note(std::string("set_player_name(") + n + ")"); };
    FN(refresh_lobbies) { self(u)->note("refresh_lobbies"); };
    FN(lobby_get, int32_t i, NetplayLobbyInfo* out) {
      auto* f = self(u);
      f->note("lobby_get");
      if (i < 0 || i >= int(f->lobbies.size())) return 0;
      *out = f->lobbies[i];
      return 1;
    };
    FN(local_ip, char* out, int32_t size) {
      auto* f = self(u);
      f->note("local_ip");
      if (f->local_ip.empty()) return 0;
      std::snprintf(out, size, "%s", f->local_ip.c_str());
      return 1;
    };
    FN(join_lobby, const char* id, const char* pw, const char* bind) {
      self(u)->note(std::string("join_lobby(") + id + "," + pw + "," + (bind[0] ? "bind" : "") + ")");
      return self(u)->join_result;
    };
    FN(host_address_get, int32_t i, char out[128]) {
      auto* f = self(u);
      f->note("host_address_get");
      if (i >= int(f->addresses.size())) return 0;
      std::memcpy(out, &f->addresses[i], 128);
      return 1;
    };
    FN(last_error_code) { return self(u)->note("last_error_code"), self(u)->error_code.c_str(); };
    FN(clear_last_error) { self(u)->note("clear_last_error"); };
    FN(last_error_detail) { return self(u)->error_detail.c_str(); };
    FN(host_reachable) { return int32_t(self(u)->reachable); };
    FN(set_blocked_list, const char* l) { self(u)->note(std::string("set_blocked_list(") + l + ")"); };
    FN(auth_state) { return int32_t(self(u)->auth); };
    FN(account_name) { return self(u)->account.c_str(); };
    FN(account_handle) { return self(u)->handle.c_str(); };
    FN(auth_error) { return self(u)->auth_err.c_str(); };
    FN(sign_in_offered) { return int32_t(self(u)->sign_in_offered); };
    FN(begin_sign_in) { return self(u)->note("begin_sign_in"), int32_t(self(u)->begin_result); };
    FN(name_rejected, const char*) { return int32_t(self(u)->rejected); };
    FN(automatch_join, const char* q) {
      self(u)->note(std::string("automatch_join(") + q + ")");
      return self(u)->join_result;
    };
    FN(is_host) { return int32_t(self(u)->host); };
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
#undef FN
    if (link_state < 0) t.link_state = nullptr;
    if (link_mode < 0) t.link_mode = nullptr;
    return t;
  }

  static FakeNetplay* self(void* u) { return static_cast<FakeNetplay*>(u); }
  void note(const std::string& s) { log.push_back(s); }
  int count(const std::string& s) const {
    int n = 0;
    for (const auto& l : log) n += l == s;
    return n;
  }
};

// A model with online play on and the fake's table.
struct NetplayModel {
  LauncherModel m;
  TrovikLauncherCNetplayCallbacks t;
  explicit NetplayModel(FakeNetplay& fake) : t(fake.table()) {
    std::memset(&m, 0, sizeof m);
    m.netplay = &t;
    m.online_active = 1;
    m.selected_lobby = -1;
    m.configured_players = 2;
    m.player_count = 2;
  }
};
