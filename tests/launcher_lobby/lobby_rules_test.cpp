// The lobby room's decisions without drawing: seat drops, PLAY's gates, the
// automatic delay, the match start and the launch hand-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fake_room.h"
#include "launcher/online/np_room.h"

namespace {

// Two player seats (P1 host, P2 guest, P3 free) and two spectator rows at base 8.
struct Tables {
  LobbyMember players[4];
  bool players_taken[4] = {true, true, false, false};
  LobbyMember watchers[2];
  bool watchers_taken[2] = {true, false};
  LobbySeatView views[2];
  Tables(bool local_is_host) {
    players[0] = room_member(0, "Hosty");
    players[0].is_host = 1;
    players[1] = room_member(1, "Guesty");
    players[2] = room_member(2, "");
    players[3] = room_member(3, "");
    watchers[0] = room_member(8, "Watchy");
    watchers[0].is_spectator = 1;
    watchers[1] = room_member(9, "");
    (local_is_host ? players[0] : players[1]).is_local = 1;
    views[0] = {players, players_taken, 4, 0, false, "P"};
    views[1] = {watchers, watchers_taken, 2, 8, true, "S"};
  }
};

struct DropCase {
  const char* name;
  bool host;                   // the local player hosts
  bool local_watches;          // the local player sits in S1 instead of their seat
  int from;                    // dragged seat
  int target_view, target_row;
  std::vector<std::string> absent;
  bool can_spectate;
  int result;  // of every table call
  std::string call;  // the logged call, empty for none
  std::string message;
};

TEST(LobbySeatDrop, DecisionTree) {
  const char* kHostSpectate = "This room cannot run the match with the host in the spectator table.";
  std::vector<DropCase> cases = {
      {"host moves a guest", true, false, 1, 0, 2, {}, false, 0, "move_member(1,2)", ""},
      {"host moves a guest, refused", true, false, 1, 0, 3, {}, false, 1, "move_member(1,3)",
       "Could not move Guesty to P4."},
      {"host moves a guest onto an occupied seat", true, false, 1, 0, 0, {}, false, 0, "move_member(1,0)", ""},
      {"guest cannot move others", false, false, 0, 0, 2, {}, false, 0, "", ""},
      {"drop on itself", false, false, 1, 0, 1, {}, false, 0, "", ""},
      {"guest asks for a free seat", false, false, 1, 0, 2, {}, false, 0, "request_seat(2)", ""},
      {"guest asks, no request_seat", false, false, 1, 0, 2, {"request_seat"}, false, 0, "",
       "Could not move to P3 (seat refused by the host)."},
      {"guest asks, refused", false, false, 1, 0, 2, {}, false, 1, "request_seat(2)",
       "Could not move to P3 (seat refused by the host)."},
      {"guest swaps quietly without request_swap", false, false, 1, 0, 0, {"request_swap"}, false, 0, "", ""},
      {"guest swap refused", false, false, 1, 0, 0, {}, false, 1, "request_swap(0)", "Could not ask Hosty to swap seats."},
      {"guest to an occupied spectator row, no swap", false, false, 1, 1, 0, {"request_swap"}, false, 0, "",
       "S1 is taken."},
      {"guest to a free spectator row", false, false, 1, 1, 1, {}, false, 0, "request_seat(9)", ""},
      {"watching guest onto the host's seat", false, true, 8, 0, 0, {}, false, 0, "", kHostSpectate},
      {"watching guest onto the host's seat, allowed", false, true, 8, 0, 0, {}, true, 0, "request_swap(0)", ""},
      {"watching guest to a free seat", false, true, 8, 0, 2, {}, false, 0, "request_seat(2)", ""},
      {"host into the spectator table", true, false, 0, 1, 1, {}, false, 0, "", kHostSpectate},
      {"host into the spectator table, allowed", true, false, 0, 1, 1, {}, true, 0, "move_member(0,9)", ""},
      {"host to a free seat", true, false, 0, 0, 2, {}, false, 0, "request_seat(2)", ""},
      {"host swap quietly, no request_swap", true, false, 0, 0, 1, {"request_swap"}, false, 0, "", ""},
      {"unknown source seat", true, false, 20, 0, 2, {}, false, 0, "", ""},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tables tables(c.host);
    if (c.local_watches) {
      tables.players[1].is_local = 0;
      tables.watchers[0].is_local = 1;
    }
    FakeRoom room;
    room.host = c.host;
    room.can_spectate = c.can_spectate;
    room.move_result = room.request_result = room.swap_result = c.result;
    for (const auto& a : c.absent) room.absent.insert(a);
    RoomModel rm(room);
    LobbyDropResult r = lobby_seat_drop(&rm.m, &rm.t, c.host, c.from, tables.views[c.target_view], c.target_row,
                                        tables.views, 2);
    EXPECT_EQ(room.log.empty() ? std::string() : room.log.back(), c.call);
    EXPECT_LE(room.log.size(), 1u);
    EXPECT_EQ(r.message, c.message);
  }
}

TEST(LobbySeatDrop, WhoMayDrag) {
  FakeRoom room;
  room.absent = {"request_seat", "request_swap"};
  RoomModel rm(room);
  LobbyMember own = room_member(1, "Me");
  own.is_local = 1;
  EXPECT_FALSE(lobby_row_draggable(&rm.t, own, true, false));  // guest without either request
  EXPECT_TRUE(lobby_row_draggable(&rm.t, own, true, true));
  LobbyMember other = room_member(0, "Them");
  EXPECT_FALSE(lobby_row_draggable(&rm.t, other, true, false));
  EXPECT_TRUE(lobby_row_draggable(&rm.t, other, true, true));
  EXPECT_FALSE(lobby_row_draggable(&rm.t, other, false, true));
}

TEST(LobbyPlay, GatesInOrder) {
  LobbySnapshot s;
  std::memset(&s, 0, sizeof s);
  s.seated_count = 1;
  s.launch_blocked = true;
  s.missing_file_count = 2;
  s.not_ready_count = 1;
  s.files_wait_count = 1;
  const char* expect[] = {
      "Waiting for another player to join",
      "Select your copy of the game first",
      "Select the files this lobby's mods need first",
      "Waiting for every player to be ready (their copy of the game, or this lobby's mods)",
      "Waiting for every player to select the files this lobby's mods need",
  };
  // Each step clears the gate that failed first; the next one shows.
  for (int step = 0; step < 5; ++step) {
    ASSERT_NE(lobby_play_blocker(s), nullptr);
    EXPECT_STREQ(lobby_play_blocker(s), expect[step]);
    if (step == 0) s.seated_count = 2;
    if (step == 1) s.launch_blocked = false;
    if (step == 2) s.missing_file_count = 0;
    if (step == 3) s.not_ready_count = 0;
    if (step == 4) s.files_wait_count = 0;
  }
  EXPECT_EQ(lobby_play_blocker(s), nullptr);
}

TEST(LobbyPlay, AutomaticDelayAndPrediction) {
  struct Row {
    int latency;
    int rollback_delay, rollback_prediction, sync_delay;
  };
  const Row rows[] = {{0, 4, 8, 4}, {1, 4, 8, 4}, {34, 4, 8, 5}, {50, 5, 9, 5}, {200, 10, 14, 10}, {700, 10, 14, 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.latency);
    EXPECT_EQ(lobby_auto_delay(r.latency, true), r.rollback_delay);
    EXPECT_EQ(lobby_auto_prediction(lobby_auto_delay(r.latency, true)), r.rollback_prediction);
    EXPECT_EQ(lobby_auto_delay(r.latency, false), r.sync_delay);
  }
  EXPECT_EQ(lobby_auto_delay(133, false), 8);  // ceil(133 / 33) + 3
  EXPECT_EQ(lobby_auto_prediction(2), 6);
  EXPECT_EQ(lobby_auto_prediction(20), 16);
  // The help text states what the footer computes.
  EXPECT_NE(std::string(kLobbyDelayHelp).find("ceil(RTT_ms / 33) + 3  (4 at 0 ms, at most 20)"), std::string::npos);
  EXPECT_NE(std::string(kLobbyDelayHelp).find("0–49 ms → 4, 50–79 → 5"), std::string::npos);
  EXPECT_EQ(std::string(kLobbyDelayHelp).find("TURN"), std::string::npos);
}

TEST(LobbyPlay, MatchStartUsesPeersOnly) {
  for (bool rollback : {true, false}) {
    SCOPED_TRACE(rollback);
    FakeRoom room;
    room.host = true;
    LobbyMember me = room_member(0, "Me");
    me.is_local = 1;
    me.latency_ms = 900;  // never raises the delay
    LobbyMember far = room_member(1, "Far");
    far.latency_ms = 50;
    LobbyMember unknown = room_member(2, "Unknown");
    unknown.latency_ms = -1;
    room.members = {me, far, unknown};
    room.missing = 1;
    RoomModel rm(room);
    rm.m.match_rollback = rollback;
    lobby_start_match(&rm.m);
    std::vector<std::string> want = {"set_rollback_enabled(" + std::to_string(rollback) + ")", "set_input_delay(5)"};
    if (rollback) want.push_back("set_input_prediction(9)");
    want.push_back("set_ready(0)");
    want.push_back("start_match");
    EXPECT_EQ(room.log, want);
    EXPECT_STREQ(rm.m.netplay_status, "Starting match…");
  }
  FakeRoom room;
  room.host = true;
  room.start_result = 3;
  RoomModel rm(room);
  rm.m.match_rollback = 1;
  rm.m.match_manual_delay = 1;
  rm.m.match_input_delay = 2;
  lobby_start_match(&rm.m);
  EXPECT_EQ(rm.m.match_input_prediction, 6);  // a manual delay feeds the automatic prediction
  EXPECT_EQ(room.count("set_input_delay(2)"), 0);
  EXPECT_STREQ(rm.m.netplay_status,
               "Could not start lobby (need at least two players, or server rejected start).");
}

TEST(LobbyLaunch, RefusedWithoutAVerifiedGame) {
  FakeRoom room;
  room.launch_waiting = true;
  RoomModel rm(room);
  np_try_launch(&rm.m);
  EXPECT_STREQ(rm.m.netplay_status, "Cannot start: select your ROM first.");
  EXPECT_EQ(room.count("launch_taken"), 1);
  EXPECT_EQ(rm.m.exit_action, 0);
}

TEST(LobbyLaunch, FailedModStepKeepsTheRecordWaiting) {
  FakeRoom room;
  room.launch_waiting = true;
  FakeMods mods;
  mods.apply_ok = false;
  mods.error_text = "mods disagree";
  RoomModel rm(room);
  rm.with_mods(mods);
  rm.m.rom_selected = 1;
  std::snprintf(rm.m.rom_size_label, sizeof rm.m.rom_size_label, "1 MB");
  np_try_launch(&rm.m);
  EXPECT_STREQ(rm.m.mod_status, "mods disagree");
  EXPECT_STREQ(rm.m.netplay_status, "Cannot start: mods disagree");
  EXPECT_EQ(room.count("launch_taken"), 0);
  EXPECT_TRUE(room.launch_waiting);
  EXPECT_EQ(rm.m.exit_action, 0);
  mods.apply_ok = true;
  np_try_launch(&rm.m);  // the next frame's attempt
  EXPECT_EQ(room.count("launch_taken"), 1);
  EXPECT_EQ(rm.m.exit_action, 1);
  EXPECT_EQ(rm.m.netplay_launch[0], 1);
  EXPECT_EQ(rm.m.netplay_launch[247], 0x5A);
  room.launch_waiting = true;
  room.launch_word = 0;  // an empty record is not a launch
  rm.m.exit_action = 0;
  np_try_launch(&rm.m);
  EXPECT_EQ(rm.m.exit_action, 0);
}

TEST(LobbyDownloads, AskOncePerHostAndHoldWhatArrives) {
  lobby_downloads_reset();
  FakeRoom room;
  room.plan = {plan_entry("fast", "1.0", "Fast", false, "turbo"), plan_entry("skin", "2.0", "Skin", true, "look")};
  FakeMods mods;
  mods.add_feature("turbo", "Turbo", "", "fast").enabled = 1;
  RoomModel rm(room);
  rm.with_mods(mods);
  std::string title, text;
  EXPECT_FALSE(lobby_download_question(&title, &text));
  // The first download from a host waits for a yes.
  EXPECT_EQ(lobby_download_request(&rm.m, &rm.t, "host-1", 0), kLobbyDownloadAsked);
  EXPECT_EQ(room.count("download_plan_entry(0)"), 0);
  ASSERT_TRUE(lobby_download_question(&title, &text));
  EXPECT_NE(text.find("runs on your machine"), std::string::npos);
  lobby_download_answer(&rm.m, &rm.t, false);
  EXPECT_EQ(room.count("download_plan_entry(0)"), 0);
  EXPECT_EQ(lobby_download_request(&rm.m, &rm.t, "host-1", 0), kLobbyDownloadAsked);
  lobby_download_answer(&rm.m, &rm.t, true);
  EXPECT_EQ(room.count("download_plan_entry(0)"), 1);
  // Trusted now: Download All starts at once.
  EXPECT_EQ(lobby_download_request(&rm.m, &rm.t, "host-1", -1), kLobbyDownloadStarted);
  EXPECT_EQ(room.count("download_all"), 1);
  // Another host asks again.
  EXPECT_EQ(lobby_download_request(&rm.m, &rm.t, "host-2", -1), kLobbyDownloadAsked);
  lobby_download_answer(&rm.m, &rm.t, false);
  // "Get again" of an installed copy always asks, even from a trusted host.
  EXPECT_EQ(lobby_download_request(&rm.m, &rm.t, "host-1", 1), kLobbyDownloadAsked);
  ASSERT_TRUE(lobby_download_question(&title, &text));
  EXPECT_NE(text.find("replaces the one you have installed"), std::string::npos);
  lobby_download_answer(&rm.m, &rm.t, false);
  EXPECT_EQ(room.count("download_plan_entry(1)"), 0);
  EXPECT_FALSE(lobby_download_held("skin", "2.0"));

  // The download lands: its features go off and the launch waits.
  room.plan[0].installed = 1;
  lobby_downloads_track(&rm.m, &rm.t);
  EXPECT_EQ(mods.features[0].enabled, 0);
  EXPECT_TRUE(lobby_download_held("fast", "1.0"));
  EXPECT_TRUE(lobby_downloads_held_any(&rm.t));
  room.launch_waiting = true;
  rm.m.rom_selected = 1;
  std::snprintf(rm.m.rom_size_label, sizeof rm.m.rom_size_label, "1 MB");
  np_try_launch(&rm.m);
  EXPECT_EQ(rm.m.exit_action, 0);
  EXPECT_EQ(room.count("launch_taken"), 0);
  EXPECT_EQ(std::count(mods.log.begin(), mods.log.end(), "apply_lobby_mods"), 0);
  lobby_download_release(&rm.m, &rm.t, "fast", "1.0");
  EXPECT_EQ(mods.features[0].enabled, 1);
  np_try_launch(&rm.m);
  EXPECT_EQ(rm.m.exit_action, 1);
  lobby_downloads_reset();
}

TEST(LobbyFilesPopup, ReopensOnlyWhenTheSetGrows) {
  lobby_downloads_reset();
  lobby_files_seen_update("p/f/a;p/f/b;");
  EXPECT_TRUE(lobby_files_popup_wanted());
  lobby_files_popup_dismiss();  // "Later"
  lobby_files_seen_update("p/f/a;p/f/b;");
  EXPECT_FALSE(lobby_files_popup_wanted());
  lobby_files_seen_update("p/f/b;");  // one of two chosen
  EXPECT_FALSE(lobby_files_popup_wanted());
  lobby_files_seen_update("p/f/b;p/g/c;");  // a newly enabled feature adds one
  EXPECT_TRUE(lobby_files_popup_wanted());
  lobby_files_seen_update("");
  EXPECT_FALSE(lobby_files_popup_wanted());
  lobby_downloads_reset();
}

}  // namespace
