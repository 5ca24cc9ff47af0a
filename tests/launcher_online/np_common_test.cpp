#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fake_netplay.h"
#include "launcher/online/np_common.h"
#include "launcher/online/trovik_moderation.h"
#include "tests/common/test_dir.h"

namespace {

struct ErrorCase {
  const char* code;
  const char* detail;
  bool reachable;
  const char* status;  // expected netplay_status; null: a dialog line instead
};

TEST(NpIngestError, EveryCodeReachesItsLineInOrder) {
  const ErrorCase cases[] = {
      {"password_invalid", "", false, "That password can't be used. Use a shorter one without control characters."},
      {"need_players", "", false, "Need two players before starting."},
      {"missing_endpoints", "", false, "Peer connection info missing — have guests rejoin, then retry Play."},
      {"relay_unavailable", "", true,
       "Couldn't start through the host. A guest has no connection to you yet. Wait for each seat to show connected "
       "and remove any spectators."},
      {"relay_unavailable", "", false,
       "Couldn't start through the host. A guest can't reach your port, or no public endpoint was found. Check port "
       "forwarding/UPnP and remove any spectators."},
      {"host_relay_spectators", "", false,
       "A match carried by the host can't include spectators. Remove them and press Play again."},
      {"host_slot_fixed", "", false, "Host stays in seat 1. Rearrange guests among the other seats."},
      {"not_host", "", false, "Only the host can start the match."},
      {"peer_disconnected", "", false, "The other player stopped responding. Rejoin to retry."},
      {"game_mismatch", "", false, "This lobby is for a different game."},
      {"mod_offer_too_large", "", false,
       "Too many mods installed to announce to the lobby. Remove some and try again."},
      {"cooldown", "", false, "Matchmaking: Cooldown For Declining"},
      {"cooldown", "wait 30 s", false, "Matchmaking: wait 30 s"},
      {"no_such_thing", "", false, "Lobby error: no_such_thing"},
  };
  for (const ErrorCase& c : cases) {
    FakeNetplay fake;
    fake.error_code = c.code;
    fake.error_detail = c.detail;
    fake.reachable = c.reachable;
    NetplayModel nm(fake);
    np_ingest_last_error(&nm.m, &nm.t);
    EXPECT_STREQ(nm.m.netplay_status, c.status) << c.code;
    EXPECT_EQ(fake.count("clear_last_error"), 1) << c.code;
  }
}

TEST(NpIngestError, NameCodesOpenTheirDialogsAndEmptyCodesDoNothing) {
  FakeNetplay fake;
  NetplayModel nm(fake);
  std::snprintf(nm.m.display_name, sizeof nm.m.display_name, "Ann");
  fake.error_code = "name_rejected";
  np_ingest_last_error(&nm.m, &nm.t);
  EXPECT_STREQ(nm.m.name_error, "That name can't be used. Please pick another one.");
  EXPECT_STREQ(nm.m.display_name, "");
  EXPECT_TRUE(nm.m.name_modal_open && nm.m.name_prompted);
  EXPECT_STREQ(nm.m.netplay_status, "");

  fake.error_code = "lobby_name_rejected";
  np_ingest_last_error(&nm.m, &nm.t);
  EXPECT_STREQ(nm.m.lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
  EXPECT_TRUE(nm.m.host_modal_open);

  fake.log.clear();
  fake.error_code = "";
  np_ingest_last_error(&nm.m, &nm.t);
  EXPECT_EQ(fake.count("clear_last_error"), 0);
}

TEST(NpHostIp, DedupesFallsBackAndKeepsThePreferredAddress) {
  auto addr = [](const char* a, const char* l) {
    NetplayHostAddress h = {};
    std::snprintf(h.address, sizeof h.address, "%s", a);
    std::snprintf(h.label, sizeof h.label, "%s", l);
    return h;
  };
  {
    FakeNetplay fake;
    fake.addresses = {addr("10.0.0.2", "Wi-Fi"), addr("10.0.0.2", "again"), addr("192.168.1.5", "Ethernet")};
    NetplayModel nm(fake);
    std::snprintf(nm.m.preferred_ip, sizeof nm.m.preferred_ip, "192.168.1.5");
    np_refresh_host_ip(&nm.m);
    ASSERT_EQ(nm.m.host_ip_count, 2);
    EXPECT_STREQ(nm.m.host_ips[0].label, "Wi-Fi");
    EXPECT_STREQ(nm.m.host_ip, "192.168.1.5");
    // A saved address no longer present: the first one wins in both fields.
    std::snprintf(nm.m.preferred_ip, sizeof nm.m.preferred_ip, "172.16.0.1");
    np_refresh_host_ip(&nm.m);
    EXPECT_STREQ(nm.m.host_ip, "10.0.0.2");
    EXPECT_STREQ(nm.m.preferred_ip, "10.0.0.2");
  }
  {
    FakeNetplay fake;
    fake.local_ip = "10.1.1.1";
    NetplayModel nm(fake);
    np_refresh_host_ip(&nm.m);
    ASSERT_EQ(nm.m.host_ip_count, 1);
    EXPECT_STREQ(nm.m.host_ips[0].label, "Local network");
  }
  {
    FakeNetplay fake;
    fake.absent = {"local_ip"};
    NetplayModel nm(fake);
    std::snprintf(nm.m.preferred_ip, sizeof nm.m.preferred_ip, "kept");
    np_refresh_host_ip(&nm.m);
    EXPECT_STREQ(nm.m.host_ip, "Unavailable");
    EXPECT_STREQ(nm.m.preferred_ip, "kept");
  }
}

TEST(NpConnect, ConnectsOnceAndSaysSo) {
  FakeNetplay fake;
  NetplayModel nm(fake);
  std::snprintf(nm.m.display_name, sizeof nm.m.display_name, "Ann");
  np_connect_and_list(&nm.m);
  EXPECT_EQ(fake.count("connect"), 1);
  EXPECT_EQ(fake.count("set_player_name(Ann)"), 1);
  EXPECT_EQ(fake.count("refresh_lobbies"), 1);
  EXPECT_STREQ(nm.m.netplay_status, "Connecting to lobby server…");
  fake.connecting = true;
  np_connect_and_list(&nm.m);
  EXPECT_EQ(fake.count("connect"), 1);  // an attempt under way is not repeated
  fake.connected = true;
  nm.m.netplay_status[0] = 0;
  np_connect_and_list(&nm.m);
  EXPECT_STREQ(nm.m.netplay_status, "");
  EXPECT_TRUE(nm.m.lobby_list_requested);
}

TEST(NpPushBlocks, OncePerConnectionAgainAfterReconnect) {
  testdir::TempDir dir;
  trovik_moderation_load(dir.path.c_str());
  trovik_moderation_set("acct-1", "Mallory", 2);
  np_push_blocks_reset();
  FakeNetplay fake;
  NetplayModel nm(fake);
  np_push_blocks(&nm.m);  // not connected: nothing
  fake.connected = true;
  np_push_blocks(&nm.m);
  np_push_blocks(&nm.m);
  EXPECT_EQ(fake.count("set_blocked_list(acct-1)"), 1);
  fake.connected = false;
  np_push_blocks(&nm.m);
  fake.connected = true;
  np_push_blocks(&nm.m);
  EXPECT_EQ(fake.count("set_blocked_list(acct-1)"), 2);
  trovik_moderation_set("acct-1", nullptr, 0);
  np_push_blocks_reset();
}

TEST(NpJoin, LockedLobbyAsksForThePasswordAndLanIdsMarkADirectRoom) {
  FakeNetplay fake;
  NetplayLobbyInfo locked = {}, lan = {};
  std::snprintf(locked.id, sizeof locked.id, "abc");
  locked.locked = 1;
  std::snprintf(lan.id, sizeof lan.id, "lan:10.0.0.9:7777");
  lan.max_players = 1;
  fake.lobbies = {locked, lan};
  NetplayModel nm(fake);
  np_join_selected(&nm.m);
  EXPECT_STREQ(nm.m.netplay_status, "Select a lobby from the server list.");
  nm.m.selected_lobby = 0;
  np_join_selected(&nm.m);
  EXPECT_TRUE(nm.m.join_password_open);
  for (const auto& l : fake.log) EXPECT_EQ(l.rfind("join_lobby", 0), std::string::npos);
  nm.m.selected_lobby = 1;
  fake.room_for = 4;
  np_join_selected(&nm.m);
  EXPECT_EQ(fake.count("join_lobby(lan:10.0.0.9:7777,,bind)"), 1);
  EXPECT_TRUE(nm.m.direct_lobby);
  EXPECT_STREQ(nm.m.direct_endpoint, "10.0.0.9:7777");
  EXPECT_EQ(nm.m.room_max_players, 4);
  fake.join_result = -3;
  np_join_selected(&nm.m);
  EXPECT_STREQ(nm.m.netplay_status,
               "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
  fake.join_result = 5;
  np_join_selected(&nm.m);
  EXPECT_STREQ(nm.m.netplay_status, "Could not join lobby.");
  nm.m.selected_lobby = 7;
  np_join_selected(&nm.m);
  EXPECT_STREQ(nm.m.netplay_status, "Selected lobby is no longer available.");
}

TEST(NpSettingsFile, ReadsWithItsRulesAndSavesAtomically) {
  testdir::TempDir dir;
  testdir::ScopedCwd cwd(dir.path);
  LauncherModel m;
  std::memset(&m, 0, sizeof m);
  EXPECT_EQ(np_read_network_settings(&m), 0);  // a missing file changes nothing
  std::string long_value(400, 'x');
  dir.write("saves/netplay/network settings",
            "lobby_url=wss://lobby.example\r\npreferred_ip=\npreferred_port=7790\nunknown=1\nlobby_url=" + long_value +
                "\npreferred_ip=10.0.0.4\r\n");
  ASSERT_EQ(np_read_network_settings(&m), 1);
  // The 400-character line is cut at the reader's line size, not run as two lines.
  EXPECT_EQ(std::string(m.lobby_url), std::string(255, 'x'));
  EXPECT_STREQ(m.host_ip, "10.0.0.4");
  EXPECT_STREQ(m.preferred_ip, "10.0.0.4");
  EXPECT_STREQ(m.host_port, "7790");

  std::snprintf(m.lobby_url, sizeof m.lobby_url, "wss://a");
  m.preferred_ip[0] = 0;
  ASSERT_EQ(np_save_network_settings(&m), 0);
  EXPECT_EQ(dir.read("saves/netplay/network settings").value(),
            "lobby_url=wss://a\npreferred_ip=10.0.0.4\npreferred_port=7790\n");
  // A folder where a fixed temporary name would be stops nothing: the
  // file goes through a temporary file of this process's own.
  std::filesystem::create_directories(dir.path + "/saves/netplay/network settings.tmp");
  std::snprintf(m.lobby_url, sizeof m.lobby_url, "wss://b");
  ASSERT_EQ(np_save_network_settings(&m), 0);
  EXPECT_EQ(dir.read("saves/netplay/network settings").value(),
            "lobby_url=wss://b\npreferred_ip=10.0.0.4\npreferred_port=7790\n");
  std::snprintf(m.lobby_url, sizeof m.lobby_url, "wss://a\nlobby_url=evil");
  EXPECT_EQ(np_save_network_settings(&m), -1);
  EXPECT_EQ(dir.read("saves/netplay/network settings").value(),
            "lobby_url=wss://b\npreferred_ip=10.0.0.4\npreferred_port=7790\n");
}

TEST(NpAvailability, NothingTouchesATableWhileOnlinePlayIsOff) {
  FakeNetplay fake;
  fake.error_code = "need_players";
  NetplayModel nm(fake);
  nm.m.online_active = 0;
  nm.m.selected_lobby = 0;
  np_refresh_host_ip(&nm.m);
  np_connect_and_list(&nm.m);
  np_automatch_queue(&nm.m, "q");
  np_push_blocks(&nm.m);
  np_join_selected(&nm.m);
  np_open_name_modal(&nm.m);
  EXPECT_STREQ(np_effective_name(&nm.m), "");
  EXPECT_TRUE(fake.log.empty());
  EXPECT_TRUE(nm.m.name_modal_open);
}

TEST(NpAutomatch, FailureShowsTheDetailOrTheFallback) {
  FakeNetplay fake;
  NetplayModel nm(fake);
  fake.join_result = 1;
  np_automatch_queue(&nm.m, "ranked");
  EXPECT_STREQ(nm.m.netplay_status, "Could not join the automatch queue.");
  fake.error_detail = "Queue closed";
  np_automatch_queue(&nm.m, "ranked");
  EXPECT_STREQ(nm.m.netplay_status, "Queue closed");
  fake.join_result = 0;
  np_automatch_queue(&nm.m, "ranked");
  EXPECT_STREQ(nm.m.netplay_status, "");
}

}  // namespace
