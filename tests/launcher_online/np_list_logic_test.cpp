// The lobby list's decisions without drawing: the frame steps, the action
// bar, the join dialogs and hosting.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "fake_netplay_list.h"
#include "launcher/online/np_actions.h"
#include "launcher/online/np_common.h"
#include "tests/common/test_dir.h"

namespace {

using Calls = std::vector<std::string>;

// Holds a UDP port on all local addresses for the test's lifetime.
struct HeldPort {
  int fd = -1;
  int port = 0;
  HeldPort() {
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      socklen_t n = sizeof a;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
      port = ntohs(a.sin_port);
    }
  }
  ~HeldPort() {
    if (fd >= 0) ::close(fd);
  }
};

struct ListFixture : ::testing::Test {
  testdir::TempDir dir;
  testdir::ScopedCwd cwd{dir.path};
  void SetUp() override { np_lobby_list_reset(); }
  void TearDown() override { np_lobby_list_reset(); }
};

using NpListFrame = ListFixture;

TEST_F(NpListFrame, FirstFrameReadsTheSettingsThenHooksThenAddressesOnce) {
  dir.write("saves/netplay/network settings", "lobby_url=wss://saved\r\npreferred_port=7790\n");
  FakeLobbyList fake;
  fake.local_ip = "10.0.0.3";
  ListModel lm(fake);
  std::snprintf(lm.m.display_name, sizeof lm.m.display_name, "Ann");
  ASSERT_TRUE(np_lobby_list_frame(&lm.m));
  Calls order;
  for (const auto& c : fake.log)
    if (c.rfind("set_lobby_server_url", 0) == 0 || c.rfind("hook_", 0) == 0 || c == "local_ip") order.push_back(c);
  EXPECT_EQ(order, (Calls{"set_lobby_server_url(wss://saved)", "hook_b(1)", "hook_a(1)", "local_ip"}));
  EXPECT_STREQ(lm.m.host_port, "7790");
  EXPECT_STREQ(lm.m.host_ip, "10.0.0.3");
  EXPECT_EQ(fake.count("poll"), 1);
  fake.log.clear();
  np_lobby_list_frame(&lm.m);
  EXPECT_TRUE(fake.calls("hook_").empty());
  EXPECT_TRUE(fake.calls("set_lobby_server_url").empty());
  EXPECT_EQ(fake.count("poll"), 1);
}

TEST_F(NpListFrame, NamePromptOpensOnceAndTheListIsRequestedPerMode) {
  FakeLobbyList fake;
  ListModel lm(fake);
  lm.m.selected_lobby = 3;
  np_lobby_list_frame(&lm.m);
  EXPECT_TRUE(lm.m.name_modal_open && lm.m.name_prompted);
  EXPECT_EQ(lm.m.selected_lobby, -1);
  EXPECT_EQ(fake.count("connect"), 1);  // lobby-server mode connects
  lm.m.name_modal_open = 0;             // the player closed it without a name
  np_lobby_list_frame(&lm.m);
  EXPECT_FALSE(lm.m.name_modal_open);

  FakeLobbyList lan;
  ListModel ll(lan);
  ll.m.netplay_mode = 1;
  std::snprintf(ll.m.display_name, sizeof ll.m.display_name, "Bo");
  std::snprintf(ll.m.netplay_status, sizeof ll.m.netplay_status, "old");
  np_lobby_list_frame(&ll.m);
  EXPECT_EQ(lan.count("connect"), 0);
  EXPECT_EQ(lan.count("set_lobby_source(1)"), 1);
  EXPECT_EQ(lan.count("refresh_lobbies"), 1);
  EXPECT_STREQ(ll.m.netplay_status, "");
  EXPECT_TRUE(ll.m.lobby_list_requested);
}

TEST_F(NpListFrame, ConnectionLineFollowsTheTable) {
  struct Case {
    bool connected, connecting;
    const char* before;
    const char* after;
  } cases[] = {
      {true, false, "Connecting to lobby server…", ""},
      {true, false, "Lobby error: x", "Lobby error: x"},
      {false, false, "Connecting to lobby server…", "Could not reach lobby server."},
      {false, true, "Connecting to lobby server…", "Connecting to lobby server…"},
      {false, false, "Lobby error: x", "Lobby error: x"},
  };
  for (const Case& c : cases) {
    FakeLobbyList fake;
    ListModel lm(fake);
    std::snprintf(lm.m.display_name, sizeof lm.m.display_name, "Ann");
    lm.m.lobby_list_requested = 1;
    fake.connected = c.connected;
    fake.connecting = c.connecting;
    std::snprintf(lm.m.netplay_status, sizeof lm.m.netplay_status, "%s", c.before);
    np_lobby_list_frame(&lm.m);
    EXPECT_STREQ(lm.m.netplay_status, c.after) << c.before << " " << c.connected << c.connecting;
  }
}

TEST_F(NpListFrame, OffWithoutOnlinePlay) {
  FakeLobbyList fake;
  ListModel lm(fake);
  lm.m.online_active = 0;
  EXPECT_FALSE(np_lobby_list_frame(&lm.m));
  EXPECT_TRUE(fake.log.empty());
}

TEST(NpLobbyRow, TitleMarksAndTheJoinButtonsMediaCheck) {
  struct Case {
    int kind, locked;
    const char* name;
    const char* title;
  } cases[] = {
      {0, 0, "Friday", "Friday"},
      {0, 1, "Friday", "Friday  [locked]"},
      {1, 0, "", "Unnamed lobby  [PSX-Link]"},
      {1, 1, "Link", "Link  [PSX-Link] [locked]"},
  };
  for (const Case& c : cases) {
    NetplayLobbyInfo l = lobby_row("x", c.name, c.locked);
    l.kind = c.kind;
    char out[96];
    np_lobby_title(l, out, sizeof out);
    EXPECT_STREQ(out, c.title);
  }
  FakeLobbyList fake;
  fake.lobbies = {lobby_row("a", "A")};
  ListModel lm(fake);
  lm.m.online_active = 0;  // the media check fails without online play
  np_join_row(&lm.m, 0);
  EXPECT_EQ(lm.m.selected_lobby, 0);
  EXPECT_STREQ(lm.m.netplay_status, "Mount the supported .cue dump before joining.");
  EXPECT_TRUE(fake.calls("join_lobby").empty());
}

TEST(NpActionBar, AutomatchEntryLabelEnableAndTooltip) {
  struct Case {
    int offered;  // -1 absent
    int state, seconds, waiting;
    bool enabled;
    const char* label;
    const char* tooltip;
  } cases[] = {
      {-1, 0, 0, 0, false, "⚡ Automatch", "This build has no automatch support yet"},
      {0, 0, 0, 0, false, "⚡ Automatch", "This lobby server does not offer automatch"},
      {1, 0, 0, 0, true, "⚡ Automatch", "Queue for a match against anyone else waiting"},
      {1, 1, 75, 0, true, "⚡ Queued 1:15", "Nobody else is waiting yet - click to leave"},
      {1, 1, 5, 2, true, "⚡ Queued 0:05", "Others are waiting in this queue - click to leave"},
      {1, 2, 0, 0, false, "⚡ Automatch", "Answer the match offer to continue"},
      {1, 3, 0, 0, false, "⚡ Automatch", "Answer the match offer to continue"},
  };
  for (const Case& c : cases) {
    FakeLobbyList fake;
    fake.automatch = c.offered;
    fake.am_state = c.state;
    fake.am_seconds = c.seconds;
    fake.am_waiting = c.waiting;
    ListModel lm(fake);
    NpAutomatchEntry e;
    np_automatch_entry(&lm.m, &e);
    EXPECT_EQ(e.enabled, c.enabled) << c.tooltip;
    EXPECT_STREQ(e.label, c.label);
    EXPECT_STREQ(e.tooltip, c.tooltip);
  }
}

TEST(NpActionBar, AutomatchActivationLeavesPicksOrJoins) {
  FakeLobbyList fake;
  fake.automatch = 1;
  fake.am_state = 1;
  ListModel lm(fake);
  np_action_automatch(&lm.m);
  EXPECT_EQ(fake.count("automatch_leave"), 1);
  fake.am_state = 0;
  fake.queues.resize(2);
  np_action_automatch(&lm.m);
  EXPECT_TRUE(lm.m.automatch_open);
  EXPECT_TRUE(fake.calls("automatch_join").empty());
  fake.queues.resize(1);  // one queue: joined directly, with an empty id
  lm.m.automatch_open = 0;
  np_action_automatch(&lm.m);
  EXPECT_FALSE(lm.m.automatch_open);
  EXPECT_EQ(fake.count("automatch_join()"), 1);
}

TEST(NpActionBar, HostAsksForANameFirstThenOpensTheDialog) {
  FakeLobbyList fake;
  fake.local_ip = "192.168.0.2";
  ListModel lm(fake);
  lm.m.netplay_mode = 1;
  lm.m.host_lan_only = 0;
  np_action_host(&lm.m);
  EXPECT_TRUE(lm.m.name_modal_open);
  EXPECT_FALSE(lm.m.host_modal_open);
  std::snprintf(lm.m.display_name, sizeof lm.m.display_name, "Ann");
  std::snprintf(lm.m.host_password, sizeof lm.m.host_password, "old");
  np_action_host(&lm.m);
  EXPECT_TRUE(lm.m.host_modal_open && lm.m.host_lan_only);
  EXPECT_STREQ(lm.m.host_lobby_name, "Ann's Lobby");
  EXPECT_STREQ(lm.m.host_password, "");
  EXPECT_STREQ(lm.m.host_ip, "192.168.0.2");
  EXPECT_EQ(fake.count("connect"), 0);  // LAN hosting needs no lobby server
  lm.m.netplay_mode = 2;
  std::snprintf(lm.m.host_lobby_name, sizeof lm.m.host_lobby_name, "Mine");
  np_action_host(&lm.m);
  EXPECT_FALSE(lm.m.host_lan_only);
  EXPECT_STREQ(lm.m.host_lobby_name, "Mine");
  EXPECT_EQ(fake.count("connect"), 1);
}

TEST(NpPortText, OneTo65535Digits) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},   {"0", false},    {"1", true},          {"7777", true}, {"65535", true},
      {"65536", false}, {"99999999999", false}, {"77a7", false}, {"-1", false}, {" 80", false},
      {"00080", true},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(np_port_text_valid(text), ok) << '"' << text << '"';
}

using NpNetworkSettings = ListFixture;

TEST_F(NpNetworkSettings, SaveSendsWritesConnectsAndRefusesLineBreaks) {
  FakeLobbyList fake;
  fake.server_url = "wss://current";
  ListModel lm(fake);
  np_action_network_settings(&lm.m);
  EXPECT_TRUE(lm.m.network_settings_open);
  EXPECT_STREQ(lm.m.lobby_url, "wss://current");
  char error[128] = "";
  std::snprintf(lm.m.lobby_url, sizeof lm.m.lobby_url, "wss://a\nlobby_url=b");
  EXPECT_FALSE(np_network_settings_save(&lm.m, error, sizeof error));
  EXPECT_STREQ(error, "The lobby server address can't contain a line break.");
  EXPECT_TRUE(fake.calls("set_lobby_server_url").empty());
  EXPECT_FALSE(dir.read("saves/netplay/network settings"));
  EXPECT_TRUE(lm.m.network_settings_open);

  std::snprintf(lm.m.lobby_url, sizeof lm.m.lobby_url, "wss://new");
  std::snprintf(lm.m.host_ip, sizeof lm.m.host_ip, "10.0.0.7");
  EXPECT_TRUE(np_network_settings_save(&lm.m, error, sizeof error));
  EXPECT_STREQ(error, "");
  EXPECT_EQ(fake.count("set_lobby_server_url(wss://new)"), 1);
  EXPECT_EQ(fake.count("connect"), 1);
  EXPECT_FALSE(lm.m.network_settings_open);
  EXPECT_EQ(dir.read("saves/netplay/network settings").value(),
            "lobby_url=wss://new\npreferred_ip=10.0.0.7\npreferred_port=7777\n");

  lm.m.network_settings_open = 1;
  np_network_settings_cancel(&lm.m);
  EXPECT_STREQ(lm.m.lobby_url, "wss://current");
  EXPECT_FALSE(lm.m.network_settings_open);
  lm.m.lobby_url[0] = 0;
  EXPECT_FALSE(np_network_settings_save(&lm.m, error, sizeof error));  // Save is off while empty
}

TEST(NpJoinDialogs, PasswordJoinResults) {
  struct Case {
    int result;
    const char* status;
    bool closed;
  } cases[] = {
      {0, "", true},
      {-2, "Incorrect password.", false},
      {-3, "No LAN/Direct IP lobby at that address.", false},
      {7, "Could not join lobby.", false},
  };
  for (const Case& c : cases) {
    FakeLobbyList fake;
    fake.lobbies = {lobby_row("srv-1", "Locked", 1, 4)};
    fake.join_result = c.result;
    ListModel lm(fake);
    lm.m.selected_lobby = 0;
    lm.m.join_password_open = 1;
    std::snprintf(lm.m.join_password, sizeof lm.m.join_password, "pw");
    EXPECT_EQ(np_join_password(&lm.m), c.closed);
    EXPECT_EQ(fake.count("join_lobby(srv-1,pw,bind)"), 1);
    EXPECT_STREQ(lm.m.netplay_status, c.status);
    EXPECT_EQ(lm.m.join_password_open, c.closed ? 0 : 1);
    if (c.closed) {
      EXPECT_EQ(lm.m.room_max_players, 4);
      EXPECT_FALSE(lm.m.direct_lobby);
    }
  }
}

TEST(NpJoinDialogs, DirectJoinEnableAndResults) {
  FakeLobbyList fake;
  ListModel lm(fake);
  const std::pair<const char*, const char*> off[] = {{"", "7777"}, {"10.0.0.2", "0"}, {"10.0.0.2", "65536"},
                                                    {"10.0.0.2", "7a"}, {"10.0.0.2", ""}};
  for (const auto& [host, port] : off) {
    std::snprintf(lm.m.direct_host_ip, sizeof lm.m.direct_host_ip, "%s", host);
    std::snprintf(lm.m.direct_port, sizeof lm.m.direct_port, "%s", port);
    EXPECT_FALSE(np_join_direct_enabled(&lm.m)) << host << ":" << port;
    EXPECT_FALSE(np_join_direct(&lm.m));
  }
  EXPECT_TRUE(fake.calls("join_lobby").empty());

  struct Case {
    int result;
    const char* status;
  } cases[] = {
      {-2, "Incorrect password."},
      {-3, "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the "
           "firewall allows the game port."},
      {9, "Could not join (lobby full, already started, or game/version mismatch)."},
      {0, ""},
  };
  // A long host name still reaches the table whole.
  std::string host = "host-" + std::string(50, 'h') + ".lan";
  std::snprintf(lm.m.direct_host_ip, sizeof lm.m.direct_host_ip, "%s", host.c_str());
  std::snprintf(lm.m.direct_port, sizeof lm.m.direct_port, "65535");
  fake.room_for = 3;
  for (const Case& c : cases) {
    fake.join_result = c.result;
    lm.m.join_direct_open = 1;
    EXPECT_EQ(np_join_direct(&lm.m), c.result == 0);
    EXPECT_STREQ(lm.m.netplay_status, c.status);
  }
  EXPECT_EQ(fake.count("join_lobby(lan:" + host + ":65535,,bind)"), 4);
  EXPECT_FALSE(lm.m.join_direct_open);
  EXPECT_TRUE(lm.m.direct_lobby);
  EXPECT_EQ(std::string(lm.m.direct_endpoint), host + ":65535");
  EXPECT_EQ(lm.m.room_max_players, 3);
}

using NpHost = ListFixture;

TEST_F(NpHost, CreateEnablePredicate) {
  FakeLobbyList fake;
  ListModel lm(fake);
  struct Case {
    const char* ip;
    const char* port;
    bool online;
    bool enabled;
  } cases[] = {
      {"10.0.0.2", "7777", true, true},      {"10.0.0.2", "0", true, false},
      {"10.0.0.2", "65536", true, false},    {"10.0.0.2", "77x", true, false},
      {"Detecting...", "7777", true, false}, {"Unavailable", "7777", true, false},
      {"", "7777", true, false},             {"10.0.0.2", "7777", false, false},
  };
  for (const Case& c : cases) {
    std::snprintf(lm.m.host_ip, sizeof lm.m.host_ip, "%s", c.ip);
    std::snprintf(lm.m.host_port, sizeof lm.m.host_port, "%s", c.port);
    lm.m.online_active = c.online;
    EXPECT_EQ(np_host_create_enabled(&lm.m), c.enabled) << c.ip << ":" << c.port;
  }
}

TEST_F(NpHost, LanLobbyOnATakenPortIsRefused) {
  HeldPort held;
  ASSERT_GT(held.port, 0);
  FakeLobbyList fake;
  ListModel lm(fake);
  lm.m.host_lan_only = 1;
  std::snprintf(lm.m.host_ip, sizeof lm.m.host_ip, "192.168.1.4");
  std::snprintf(lm.m.host_port, sizeof lm.m.host_port, "%d", held.port);
  char status[160] = "";
  EXPECT_FALSE(np_host_create(&lm.m, status, sizeof status));
  EXPECT_EQ(std::string(status),
            "Port " + std::to_string(held.port) + " is already in use. Choose a different port for this LAN lobby.");
  EXPECT_TRUE(fake.calls("create_lobby").empty());
}

TEST_F(NpHost, OnlineLobbyMovesToTheNextFreePortAndRemembersIt) {
  HeldPort held;
  ASSERT_GT(held.port, 0);
  FakeLobbyList fake;
  fake.connected = true;
  ListModel lm(fake);
  std::snprintf(lm.m.display_name, sizeof lm.m.display_name, "Ann");
  std::snprintf(lm.m.host_ip, sizeof lm.m.host_ip, "203.0.113.5");
  std::snprintf(lm.m.host_port, sizeof lm.m.host_port, "%d", held.port);
  std::snprintf(lm.m.host_password, sizeof lm.m.host_password, "pw");
  lm.m.host_max_players = 9;
  lm.m.match_rollback = 1;
  lm.m.match_input_prediction = 3;
  lm.m.match_input_delay = 5;
  char status[160] = "old";
  ASSERT_TRUE(np_host_create(&lm.m, status, sizeof status));
  int used = std::atoi(lm.m.host_port);
  EXPECT_NE(used, held.port);
  EXPECT_GT(used, held.port);
  EXPECT_LE(used, held.port + 32);
  Calls expected = {"set_rollback_enabled(1)", "set_input_prediction(3)", "set_input_delay(5)",
                    "create_lobby(Netplay Lobby,203.0.113.5:" + std::to_string(used) + ",pw,2,0)"};
  Calls got;
  for (const auto& c : fake.log)
    if (c.rfind("set_", 0) == 0 && c.rfind("set_player_name", 0) != 0) got.push_back(c);
    else if (c.rfind("create_lobby", 0) == 0) got.push_back(c);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(std::string(lm.m.direct_endpoint), "203.0.113.5:" + std::to_string(used));
  EXPECT_STREQ(lm.m.preferred_ip, "203.0.113.5");
  EXPECT_EQ(lm.m.room_max_players, 2);
  EXPECT_EQ(lm.m.host_max_players, 2);
  EXPECT_FALSE(lm.m.direct_lobby);  // the lobby server carries it
  EXPECT_FALSE(lm.m.host_modal_open);
  EXPECT_STREQ(status, "");
  EXPECT_EQ(dir.read("saves/netplay/network settings").value(),
            "lobby_url=\npreferred_ip=203.0.113.5\npreferred_port=" + std::to_string(used) + "\n");
}

TEST_F(NpHost, CreateFailuresKeepTheDialogOpen) {
  struct Case {
    bool lan;
    int result;
    bool rejected;
    const char* status;  // %s: the typed port
  } cases[] = {
      {false, -4, false, "No free UDP port near %s. Try again."},
      {true, -4, false, "Port %s is already in use. Choose a different port for this LAN lobby."},
      {false, 3, false, "Could not create lobby."},
      {false, 0, true, ""},
  };
  for (const Case& c : cases) {
    FakeLobbyList fake;
    fake.create_result = c.result;
    fake.rejected = c.rejected;
    ListModel lm(fake);
    lm.m.host_modal_open = 1;
    lm.m.host_lan_only = c.lan;
    std::snprintf(lm.m.host_lobby_name, sizeof lm.m.host_lobby_name, "Room");
    std::snprintf(lm.m.host_ip, sizeof lm.m.host_ip, "10.0.0.2");
    HeldPort probe;  // an ephemeral port nobody holds once this closes
    int port = probe.port;
    ::close(probe.fd);
    probe.fd = -1;
    std::snprintf(lm.m.host_port, sizeof lm.m.host_port, "%d", port);
    char status[160] = "";
    EXPECT_FALSE(np_host_create(&lm.m, status, sizeof status));
    char want[160];
    std::snprintf(want, sizeof want, c.status, lm.m.host_port);
    EXPECT_STREQ(status, want);
    EXPECT_TRUE(lm.m.host_modal_open);
    if (c.rejected) {
      EXPECT_STREQ(lm.m.lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
      EXPECT_TRUE(fake.calls("create_lobby").empty());
    }
  }
}

TEST_F(NpHost, LanLobbyCreatedIsADirectRoomAndTakesTheTablesEndpoint) {
  FakeLobbyList fake;
  fake.create_rewrite = "192.168.1.4:7801";
  fake.room_for = 4;
  ListModel lm(fake);
  lm.m.host_lan_only = 1;
  lm.m.host_max_players = 3;
  std::snprintf(lm.m.host_ip, sizeof lm.m.host_ip, "192.168.1.4");
  HeldPort probe;
  int port = probe.port;
  ::close(probe.fd);
  probe.fd = -1;
  std::snprintf(lm.m.host_port, sizeof lm.m.host_port, "%d", port);
  char status[160] = "";
  ASSERT_TRUE(np_host_create(&lm.m, status, sizeof status));
  EXPECT_EQ(fake.calls("create_lobby").size(), 1u);
  EXPECT_NE(fake.calls("create_lobby")[0].find(",3,1)"), std::string::npos);
  EXPECT_STREQ(lm.m.host_port, "7801");
  EXPECT_STREQ(lm.m.direct_endpoint, "192.168.1.4:7801");
  EXPECT_TRUE(lm.m.direct_lobby);
  EXPECT_EQ(lm.m.room_max_players, 3);
  EXPECT_EQ(fake.count("connect"), 0);
}

}  // namespace
