// Headless runs of the lobby list, its footer and the dialogs with the fake
// table.
#include <gtest/gtest.h>

#include <string>

#include "fake_netplay_list.h"
#include "imgui_view_test.h"
#include "launcher/online/np_actions.h"
#include "launcher/online/np_common.h"
#include "launcher/online/np_views.h"
#include "launcher/online/trovik_moderation.h"
#include "launcher/ui/launcher_imgui.h"
#include "tests/common/test_dir.h"

namespace {

bool has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

NetplayOnlinePlayer player(const char* name, const char* id, int self = 0) {
  NetplayOnlinePlayer p = {};
  std::snprintf(p.name, sizeof p.name, "%s", name);
  std::snprintf(p.account_id, sizeof p.account_id, "%s", id);
  std::snprintf(p.country, sizeof p.country, "de");
  p.is_self = self;
  return p;
}

class NpListViews : public ImGuiViewTest {
 protected:
  void SetUp() override {
    ImGuiViewTest::SetUp();
    np_lobby_list_reset();
    np_push_blocks_reset();
    trovik_moderation_load(dir_.path.c_str());
  }
  void TearDown() override {
    while (trovik_moderation_count() > 0) {
      char id[40];
      trovik_moderation_get(0, id, sizeof id, nullptr, 0, nullptr);
      trovik_moderation_set(id, nullptr, 0);
    }
    np_lobby_list_reset();
    np_push_blocks_reset();
    ImGuiViewTest::TearDown();
  }

  // The shell's part of a lobby-list frame: the view, its footer, the dialogs.
  auto shell(LauncherModel* m) {
    return [this, m] {
      draw_netplay(m, theme_);
      ImGui::SetCursorScreenPos(ImVec2(0, 820));
      draw_netplay_action_bar(m, theme_);
      draw_netplay_dialogs(m, theme_);
    };
  }

  testdir::TempDir dir_;
  testdir::ScopedCwd cwd_{dir_.path};
};

TEST_F(NpListViews, ListPollsOncePerFrameAndHidesBlockedPlayers) {
  trovik_moderation_set("acct-block", "Blocky", 2);
  trovik_moderation_set("acct-ign", "Iggy", 1);
  FakeLobbyList fake;
  fake.connected = true;
  NetplayLobbyInfo open = lobby_row("srv-1", "Friday games");
  open.latency_ms = 42;
  fake.lobbies = {open, lobby_row("srv-2", "Secret", 1)};
  fake.online = {player("Me", "acct-me", 1), player("Blocky", "acct-block"), player("Iggy", "acct-ign"),
                 player("Pat", "acct-pat")};
  fake.chat = {chat_line("Pat", "acct-pat", "hello all", 1), chat_line("Iggy", "acct-ign", "spam spam", 2)};
  ListModel lm(fake);
  lm.m.view = 3;
  std::snprintf(lm.m.display_name, sizeof lm.m.display_name, "Me");
  std::string text;
  for (int i = 0; i < 5; ++i) text = frame(shell(&lm.m));
  EXPECT_EQ(fake.count("poll"), 5);
  EXPECT_EQ(fake.count("set_lobby_source(2)"), 5);
  for (const char* shown : {"LOBBIES", "Friday games", "42 ms", "Secret  [locked]", "PLAYERS ONLINE", "(you)", "Iggy",
                            "(ignored)", "Pat", "SERVER CHAT", "hello all", "Network Settings", "Refresh"})
    EXPECT_TRUE(has(text, shown)) << shown;
  EXPECT_FALSE(has(text, "Blocky"));
  EXPECT_FALSE(has(text, "spam spam"));  // an ignored sender's line
  EXPECT_EQ(fake.count("set_blocked_list(acct-block)"), 1);
  EXPECT_EQ(lm.m.server_chat_serial, 2);  // scrolled to the last line, hidden or not
}

TEST_F(NpListViews, EmptyTableAndNarrowWindowDrawTheirFallbacks) {
  FakeLobbyList fake;
  fake.absent = {"lobby_count", "online_count", "server_chat_send"};
  ListModel lm(fake);
  lm.m.view = 3;
  std::snprintf(lm.m.display_name, sizeof lm.m.display_name, "Me");
  std::string text = frame(shell(&lm.m));
  EXPECT_TRUE(has(text, "No lobbies yet - host one."));
  EXPECT_FALSE(has(text, "PLAYERS ONLINE"));
  EXPECT_FALSE(has(text, "SERVER CHAT"));
  text = frame([&] {
    ImGui::BeginChild("narrow", ImVec2(600, 60));
    draw_netplay_action_bar(&lm.m, theme_);
    ImGui::EndChild();
  });
  EXPECT_TRUE(has(text, "Actions"));
  EXPECT_FALSE(has(text, "Network Settings"));
  lm.m.netplay_mode = 1;  // LAN: the lobby table alone, and Join Direct in the footer
  fake.online = {player("Pat", "acct-pat")};
  text = frame(shell(&lm.m));
  EXPECT_TRUE(has(text, "Join Direct"));
  EXPECT_FALSE(has(text, "PLAYERS ONLINE"));
}

// The launcher's footer carries the list's actions on view 3.
TEST_F(NpListViews, RefreshSaysWhatItReloads) {
  FakeLobbyList fake;
  fake.connected = true;
  ListModel lm(fake);
  lm.m.view = 3;
  std::snprintf(lm.m.display_name, sizeof lm.m.display_name, "Me");
  auto draw = [&] {  // as the view switch lays them out
    ImGui::BeginChild("body", ImVec2(0, 760));
    draw_netplay(&lm.m, theme_);
    ImGui::EndChild();
    draw_footer(&lm.m, theme_);
  };
  auto one = [&] { return frame(draw); };
  one();
  std::string tip = testdir::hover_item(one, "t", testdir::item_id("t", {"Refresh"}), nullptr, 30, 15);
  EXPECT_TRUE(has(tip, "Reload server lobbies and rescan LAN/Direct IP")) << tip;
}

TEST_F(NpListViews, DoubleClickingALockedLobbyAsksForThePasswordAndNeverJoins) {
  FakeLobbyList fake;
  fake.connected = true;
  fake.lobbies = {lobby_row("srv-9", "Locked room", 1)};
  ListModel lm(fake);
  lm.m.view = 3;
  std::snprintf(lm.m.display_name, sizeof lm.m.display_name, "Me");
  auto draw = shell(&lm.m);
  ASSERT_TRUE(click_until(draw, [&] { return lm.m.join_password_open != 0; }, true, 10, 300));
  EXPECT_EQ(lm.m.selected_lobby, 0);
  std::string text = frame(draw);
  EXPECT_TRUE(has(text, "Password"));
  EXPECT_TRUE(fake.calls("join_lobby").empty());
  EXPECT_EQ(fake.count("poll"), fake.count("launch_ready"));  // one of each per frame
}

TEST_F(NpListViews, EachDialogDrawsWhileItsFlagIsSet) {
  FakeLobbyList fake;
  fake.automatch = 1;
  NetplayAutomatchQueue q = {};
  std::snprintf(q.id, sizeof q.id, "ranked");
  std::snprintf(q.release, sizeof q.release, "1.2");
  fake.queues = {q, q};
  fake.local_ip = "10.0.0.2";
  ListModel lm(fake);
  lm.m.view = 3;
  std::snprintf(lm.m.display_name, sizeof lm.m.display_name, "Me");
  struct Case {
    uint8_t* flag;
    const char* shown;
  } cases[] = {
      {&lm.m.network_settings_open, "Lobby server URL"},
      {&lm.m.join_direct_open, "Password (optional)"},
      {&lm.m.host_modal_open, "Advertised IP Address"},
      {&lm.m.automatch_open, "Release 1.2"},
      {&lm.m.moderation_list_open, "Nobody is ignored or blocked."},
      {&lm.m.report_open, "Reporting a message from"},
      {&lm.m.name_modal_open, "Player name"},
  };
  for (const Case& c : cases) {
    auto draw = [&] { draw_netplay_dialogs(&lm.m, theme_); };
    EXPECT_FALSE(has(frame(draw), c.shown)) << c.shown;
    *c.flag = 1;
    frame(draw);
    EXPECT_TRUE(has(frame(draw), c.shown)) << c.shown;
    *c.flag = 0;
    ImGui::GetCurrentContext()->OpenPopupStack.resize(0);
    frame(draw);
  }
}

TEST_F(NpListViews, MatchFoundFollowsTheOfferState) {
  FakeLobbyList fake;
  fake.has_offer = true;
  std::snprintf(fake.offer.opponent_name, sizeof fake.offer.opponent_name, "Rival");
  fake.offer.latency_ms = -1;
  fake.offer.seconds_left = 6;
  ListModel lm(fake);
  auto draw = [&] { draw_netplay_automatch_modal(&lm.m, theme_); };
  fake.am_state = 2;
  frame(draw);
  std::string text = frame(draw);
  EXPECT_TRUE(has(text, "Rival"));
  EXPECT_TRUE(has(text, "Estimated latency: unknown"));
  EXPECT_TRUE(has(text, "Auto-declines in 6s"));
  EXPECT_TRUE(has(text, "Accept"));
  fake.am_state = 3;
  text = frame(draw);
  EXPECT_TRUE(has(text, "Waiting for Rival to accept..."));
  EXPECT_FALSE(has(text, "Accept\n"));
  fake.am_state = 1;  // the other player declined
  frame(draw);
  text = frame(draw);
  EXPECT_FALSE(has(text, "Rival"));
  EXPECT_FALSE(lm.m.match_found_shown);
}

TEST_F(NpListViews, RemovingTheLastModerationEntryEmptiesTheList) {
  trovik_moderation_set("acct-1", "Mallory", 2);
  FakeLobbyList fake;
  ListModel lm(fake);
  lm.m.moderation_list_open = 1;
  auto draw = [&] { draw_netplay_moderation_modal(&lm.m, theme_); };
  frame(draw);
  std::string text = frame(draw);
  EXPECT_TRUE(has(text, "Mallory"));
  EXPECT_TRUE(has(text, "Blocked"));
  ASSERT_TRUE(click_until(draw, [] { return trovik_moderation_count() == 0; }));
  EXPECT_TRUE(lm.m.moderation_list_open);
  text = frame(draw);
  EXPECT_TRUE(has(text, "Nobody is ignored or blocked."));
}

TEST_F(NpListViews, HostDialogExplainsAFixedSeatCount) {
  struct Case {
    int link_mode, link_state, room_for;
    int seats;
    const char* note;
  } cases[] = {
      {1, 1, 4, 4, "(set by lobby type)"},
      {1, 0, 4, 2, "(one console seats 2)"},
      {-1, -1, 0, 2, "(this game is 2-player)"},
  };
  for (const Case& c : cases) {
    FakeLobbyList fake;
    fake.link_mode = c.link_mode;
    fake.link_state = c.link_state;
    fake.room_for = c.room_for;
    ListModel lm(fake);
    lm.m.host_modal_open = 1;
    lm.m.host_max_players = 3;
    std::snprintf(lm.m.host_ip, sizeof lm.m.host_ip, "10.0.0.2");
    auto draw = [&] { draw_netplay_host_modal(&lm.m, theme_); };
    frame(draw);
    std::string text = frame(draw);
    EXPECT_TRUE(has(text, c.note)) << c.note;
    EXPECT_EQ(lm.m.host_max_players, c.seats) << c.note;
    EXPECT_EQ(has(text, "Lobby Type"), c.link_mode == 1);
    EXPECT_TRUE(has(text, "Allow Spectators"));
  }
}

}  // namespace
