#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_room.h"
#include "launcher/online/np_lobby.h"

namespace {


TEST(LobbySnapshot, SeatCountFallbacks) {
  {
    FakeRoom fake;
    fake.room_max = 1;
    RoomModel nm(fake);
    nm.m.player_count = 1;
    LobbySnapshot s;
    np_lobby_snapshot(&nm.m, &nm.t, &s);
    EXPECT_EQ(s.seat_count, 2u);
  }
  {
    FakeRoom fake;
    fake.room_max = 12;
    RoomModel nm(fake);
    LobbySnapshot s;
    np_lobby_snapshot(&nm.m, &nm.t, &s);
    EXPECT_EQ(s.seat_count, 8u);
    EXPECT_EQ(nm.m.room_max_players, 12);
  }
  {
    FakeRoom fake;
    fake.room_max = 0;
    fake.room_for = 5;
    RoomModel nm(fake);
    LobbySnapshot s;
    np_lobby_snapshot(&nm.m, &nm.t, &s);
    EXPECT_EQ(s.seat_count, 5u);
    EXPECT_EQ(nm.m.room_max_players, 0);  // the descriptor's answer is not stored
  }
}

TEST(LobbySnapshot, SpectatorRules) {
  FakeRoom fake;
  fake.spectators = true;
  fake.spec_count = 6;
  fake.spec_base = 0;
  LobbyMember watcher = room_member(0, "Watcher");
  watcher.is_spectator = 1;
  fake.members = {watcher};
  {
    RoomModel nm(fake);
    LobbySnapshot s;
    np_lobby_snapshot(&nm.m, &nm.t, &s);
    EXPECT_EQ(s.spectator_count, 0);  // a base of 0 switches spectators off
    EXPECT_FALSE(s.spectator_taken[0]);
  }
  fake.spec_base = 8;
  fake.members[0].seat = 9;
  RoomModel nm(fake);
  LobbySnapshot s;
  np_lobby_snapshot(&nm.m, &nm.t, &s);
  EXPECT_EQ(s.spectator_count, 4);
  EXPECT_TRUE(s.spectator_taken[1]);
  EXPECT_STREQ(s.spectators[1].name, "Watcher");
}

TEST(LobbySnapshot, CountsNotReadyAndWaitingForFiles) {
  FakeRoom fake;
  fake.room_max = 4;
  LobbyMember host = room_member(0, "Host");
  host.is_host = 1;
  host.game_ready = 0;  // the host never counts as not ready
  LobbyMember guest = room_member(1, "Guest");
  guest.mods_reported = 1;
  guest.files_missing = 2;
  LobbyMember unready = guest;
  unready.seat = 2;
  unready.game_ready = 0;
  LobbyMember local = guest;
  local.seat = 3;
  local.is_local = 1;
  LobbyMember beyond = room_member(5, "Outside");  // kept, never counted
  beyond.game_ready = 0;
  LobbyMember dropped = room_member(9, "Nowhere");
  fake.members = {host, guest, unready, local, beyond, dropped};
  RoomModel nm(fake);
  LobbySnapshot s;
  np_lobby_snapshot(&nm.m, &nm.t, &s);
  EXPECT_EQ(s.seated_count, 4);
  EXPECT_EQ(s.files_wait_count, 2);  // guest and unready; never the local player
  EXPECT_EQ(s.not_ready_count, 1);
  EXPECT_TRUE(s.seat_taken[5]);
  EXPECT_TRUE(s.launch_blocked);
}

TEST(LobbySnapshot, LinkRoomNeedsFourSeats) {
  FakeRoom fake;
  fake.room_max = 4;
  fake.link_state = 0;
  fake.link_mode = 1;
  RoomModel nm(fake);
  LobbySnapshot s;
  np_lobby_snapshot(&nm.m, &nm.t, &s);
  EXPECT_TRUE(s.link_room);  // link_state not 1: link_mode decides
  fake.link_mode = 0;
  RoomModel nm0(fake);
  np_lobby_snapshot(&nm0.m, &nm0.t, &s);
  EXPECT_FALSE(s.link_room);
  FakeRoom mode_only;
  mode_only.room_max = 4;
  mode_only.link_mode = 1;
  RoomModel nm2(mode_only);
  np_lobby_snapshot(&nm2.m, &nm2.t, &s);
  EXPECT_TRUE(s.link_room);
  mode_only.room_max = 3;
  np_lobby_snapshot(&nm2.m, &nm2.t, &s);
  EXPECT_FALSE(s.link_room);
}

TEST(LobbySnapshot, EmptyTableAndNullTable) {
  FakeRoom fake;
  for (const char* op : {"is_host", "member_count", "member_get", "room_max_players", "spectators_enabled",
                         "room_max_players_for"})
    fake.absent.insert(op);
  RoomModel nm(fake);
  LobbySnapshot s;
  np_lobby_snapshot(&nm.m, &nm.t, &s);
  EXPECT_EQ(s.seat_count, 2u);
  EXPECT_EQ(s.seated_count, 0);
  np_lobby_snapshot(&nm.m, nullptr, &s);
  EXPECT_EQ(s.seat_count, 2u);
}

// A provider with two features whose required files share a label.
struct FakeProvider {
  static int32_t count(void*, const char*, const char* feature) { return std::string(feature) == "b" ? 2 : 1; }
  static int get(void*, const char*, const char* feature, int32_t i, RERIReriru::TrovikLauncherCModResource* out) {
    std::snprintf(out->label, sizeof out->label, "%s", i == 0 ? "Other game ROM" : "Optional");
    out->required = i == 0;
    out->valid = std::string(feature) == "d";
    return 1;
  }
};

TEST(LobbyFiles, MissingFilesDedupeByLabelAndLabelsJoin) {
  RERIReriru::TrovikLauncherCModProvider p;
  std::memset(&p, 0, sizeof p);
  p.feature_resource_count = FakeProvider::count;
  p.feature_resource_get = FakeProvider::get;
  struct Plan {
    static int32_t count(void*) { return 2; }
    static int32_t get(void*, int32_t i, LobbyModPlanEntry* e) {
      std::snprintf(e->package_id, sizeof e->package_id, "pkg%d", i);
      std::snprintf(e->name, sizeof e->name, "Package %d", i);
      std::snprintf(e->features, sizeof e->features, "%s", i == 0 ? "b,,c" : "d");
      e->installed = 1;
      return 1;
    }
  };
  FakeRoom fake;
  RoomModel nm(fake);
  nm.t.plan_count = Plan::count;
  nm.t.plan_get = Plan::get;
  nm.m.mod_provider = &p;
  auto missing = lobby_local_missing_files(&nm.m, &nm.t);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].feature_id, "b");
  EXPECT_EQ(missing[0].package_name, "Package 0");
  EXPECT_EQ(lobby_files_labels(&nm.m, "pkg0/b;;pkg0/c"), "Other game ROM");
  nm.m.mod_provider = nullptr;
  EXPECT_TRUE(lobby_local_missing_files(&nm.m, &nm.t).empty());
  EXPECT_EQ(lobby_files_labels(&nm.m, "pkg/b;;pkg/c"), "b, c");
  EXPECT_EQ(lobby_files_labels(&nm.m, "noslash"), "");
  EXPECT_EQ(lobby_files_labels(&nm.m, ""), "");
}

}  // namespace
