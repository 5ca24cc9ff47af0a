// The fake table's lobby-list side: lobbies, players online, the server chat,
// automatch, hosting and reports, on top of FakeNetplay.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fake_netplay.h"

struct FakeLobbyList : FakeNetplay {
  std::string server_url;
  std::vector<NetplayOnlinePlayer> online;
  std::vector<NetplayChatMessage> chat;
  int chat_result = 0;
  int automatch = -1;  // automatch_offered: -1 absent
  int am_state = 0, am_seconds = 0, am_waiting = 0;
  std::vector<NetplayAutomatchQueue> queues;
  bool has_offer = false;
  NetplayMatchOffer offer = {};
  int report_result = 0;
  int create_result = 0;
  std::string create_rewrite;  // endpoint the table writes back, if any
  int launch = 0;
  int in_lobby = -1;  // -1 absent
  int allow_spec = 0;
  int max_players_answer = -1;
  int lobbies_shown = -1;  // lobby_count; -1: the size of lobbies

  static FakeLobbyList* me(void* u) { return static_cast<FakeLobbyList*>(static_cast<FakeNetplay*>(u)); }

  TrovikLauncherCNetplayCallbacks table() {
    TrovikLauncherCNetplayCallbacks t = FakeNetplay::table();
#define FN(name, ...) \
  if (!absent.count(#name)) t.name = [](void* u __VA_OPT__(,) __VA_ARGS__)
    FN(lobby_server_url) { return me(u)->server_url.c_str(); };
    FN(set_lobby_server_url, const char* url) { me(u)->note(std::string("set_lobby_server_url(") + url + ")"); };
    FN(set_lobby_source, int32_t s) { me(u)->note("set_lobby_source(" + std::to_string(s) + ")"); };
    FN(list_open_hook_a, int32_t one) { me(u)->note("hook_a(" + std::to_string(one) + ")"); };
    FN(list_open_hook_b, int32_t one) { me(u)->note("hook_b(" + std::to_string(one) + ")"); };
    FN(lobby_count) {
      auto* f = me(u);
      return int32_t(f->lobbies_shown >= 0 ? f->lobbies_shown : int(f->lobbies.size()));
    };
    FN(launch_ready) { return me(u)->note("launch_ready"), int32_t(me(u)->launch); };
    FN(online_count) { return int32_t(me(u)->online.size()); };
    FN(online_player_get, int32_t i, NetplayOnlinePlayer* out) {
      auto* f = me(u);
      if (i < 0 || i >= int(f->online.size())) return 0;
      *out = f->online[i];
      return 1;
    };
    FN(server_chat_send, const char* text) {
      me(u)->note(std::string("server_chat_send(") + text + ")");
      return int32_t(me(u)->chat_result);
    };
    FN(server_chat_count) { return int32_t(me(u)->chat.size()); };
    FN(server_chat_get, int32_t i, NetplayChatMessage* out) {
      auto* f = me(u);
      if (i < 0 || i >= int(f->chat.size())) return 0;
      *out = f->chat[i];
      return 1;
    };
    FN(automatch_offered) { return int32_t(me(u)->automatch > 0); };
    FN(automatch_state) { return int32_t(me(u)->am_state); };
    FN(automatch_queue_seconds) { return int32_t(me(u)->am_seconds); };
    FN(automatch_waiting) { return int32_t(me(u)->am_waiting); };
    FN(automatch_queue_count) { return int32_t(me(u)->queues.size()); };
    FN(automatch_queue_get, int32_t i, NetplayAutomatchQueue* out) {
      auto* f = me(u);
      if (i < 0 || i >= int(f->queues.size())) return 0;
      *out = f->queues[i];
      return 1;
    };
    FN(automatch_leave) { me(u)->note("automatch_leave"); };
    FN(match_offer_get, NetplayMatchOffer* out) {
      if (!me(u)->has_offer) return 0;
      *out = me(u)->offer;
      return 1;
    };
    FN(answer_match_offer, int32_t a) { me(u)->note("answer_match_offer(" + std::to_string(a) + ")"); };
    FN(report_message, const char* const* ids, int32_t n, const char* reason, const char* note) {
      me(u)->note(std::string("report_message(") + ids[0] + "," + std::to_string(n) + "," + reason + "," + note +
                  ")");
      return int32_t(me(u)->report_result);
    };
    FN(create_lobby, const char* name, char* endpoint, const char* pw, const TrovikLauncherCSettings*, int32_t seats,
       int32_t lan) {
      auto* f = me(u);
      f->note(std::string("create_lobby(") + name + "," + endpoint + "," + pw + "," + std::to_string(seats) + "," +
              std::to_string(lan) + ")");
      if (!f->create_rewrite.empty()) std::snprintf(endpoint, 96, "%s", f->create_rewrite.c_str());
      return int32_t(f->create_result);
    };
    FN(set_rollback_enabled, int32_t on) { me(u)->note("set_rollback_enabled(" + std::to_string(on) + ")"); };
    FN(set_input_prediction, int32_t n) { me(u)->note("set_input_prediction(" + std::to_string(n) + ")"); };
    FN(set_input_delay, int32_t n) { me(u)->note("set_input_delay(" + std::to_string(n) + ")"); };
    FN(allow_spectators) { return int32_t(me(u)->allow_spec); };
    FN(set_allow_spectators, int32_t on) { me(u)->allow_spec = on; };
    FN(set_max_players, int32_t n) {
      me(u)->note("set_max_players(" + std::to_string(n) + ")");
      return int32_t(me(u)->max_players_answer);
    };
    FN(in_lobby) { return int32_t(me(u)->in_lobby > 0); };
#undef FN
    if (automatch < 0) t.automatch_offered = nullptr;
    if (in_lobby < 0) t.in_lobby = nullptr;
    return t;
  }

  // The calls whose name starts with the prefix, in order.
  std::vector<std::string> calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

// A model in lobby-server mode with the fake's table.
struct ListModel : NetplayModel {
  explicit ListModel(FakeLobbyList& fake) : NetplayModel(fake) {
    t = fake.table();
    m.netplay_mode = 2;
    std::snprintf(m.host_port, sizeof m.host_port, "7777");
  }
};

inline NetplayLobbyInfo lobby_row(const char* id, const char* name, int locked = 0, int max_players = 2) {
  NetplayLobbyInfo l = {};
  std::snprintf(l.id, sizeof l.id, "%s", id);
  std::snprintf(l.name, sizeof l.name, "%s", name);
  l.locked = locked;
  l.max_players = max_players;
  l.latency_ms = -1;
  return l;
}

inline NetplayChatMessage chat_line(const char* sender, const char* account, const char* text, int serial,
                                    int is_self = 0) {
  NetplayChatMessage c = {};
  std::snprintf(c.sender_name, sizeof c.sender_name, "%s", sender);
  std::snprintf(c.sender_account_id, sizeof c.sender_account_id, "%s", account);
  std::snprintf(c.message_id, sizeof c.message_id, "msg-%d", serial);
  std::snprintf(c.text, sizeof c.text, "%s", text);
  c.serial = serial;
  c.is_self = is_self;
  return c;
}
