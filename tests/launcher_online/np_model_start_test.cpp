// The online part of the model's start: the panel callback, the display-view
// index, the lobby defaults and opening the lobby list when the title asks.
#include <gtest/gtest.h>

#include <vector>

#include "fake_netplay_list.h"
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/model/launcher_model.h"
#include "tests/common/test_dir.h"

namespace {

struct PanelLog {
  std::vector<int> calls;
  static void cb(void* user, int32_t open) { static_cast<PanelLog*>(user)->calls.push_back(open); }
};

struct Start : ::testing::Test {
  testdir::TempDir dir;
  testdir::ScopedCwd cwd{dir.path};
  FakeLobbyList fake;
  TrovikLauncherCNetplayCallbacks table = {};
  PanelLog panel;
  TrovikLauncherCConfig config = {};
  TrovikLauncherCSettings settings = {};
  const char* views[40] = {"Small", "Medium", "Large"};
  int view_count = 3;
  LauncherModel m;

  void init(bool online = true) {
    table = fake.table();
    config.netplay_offered = online;
    config.netplay = &table;
    config.online_panel = PanelLog::cb;
    config.online_panel_user = &panel;
    config.netplay_view_labels = views;
    config.netplay_view_count = view_count;
    launcher_model_init(&m, &settings, &config, nullptr);
  }
};

TEST_F(Start, PanelCallbackFollowsTheOnlineViews) {
  init();
  EXPECT_TRUE(panel.calls.empty());
  launcher_model_set_view(&m, 8);
  launcher_model_set_view(&m, 3);  // already open: no second call
  launcher_model_set_view(&m, 7);
  launcher_model_set_view(&m, 0);
  launcher_model_set_view(&m, 0);
  launcher_model_set_view(&m, 9);
  EXPECT_EQ(panel.calls, (std::vector<int>{1, 0, 1}));
}

TEST_F(Start, WithoutOnlinePlayThePanelIsNeverTold) {
  init(false);
  launcher_model_set_view(&m, 3);
  launcher_model_set_view(&m, 0);
  EXPECT_TRUE(panel.calls.empty());
  EXPECT_EQ(m.netplay_view_count, 0);
}

TEST_F(Start, DisplayViewIndexIsKeptInsideTheList) {
  const std::pair<int, int> cases[] = {{0, 0}, {2, 2}, {3, 0}, {-1, 0}};
  for (const auto& [stored, kept] : cases) {
    settings.online_view = stored;
    init();
    EXPECT_EQ(m.netplay_view_count, 3);
    EXPECT_EQ(m.settings.online_view, kept) << stored;
    EXPECT_EQ(m.netplay_view_index, kept) << stored;
  }
  view_count = 40;  // clamped to 16
  init();
  EXPECT_EQ(m.netplay_view_count, 16);
}

TEST_F(Start, LobbyDefaultsAndTheReadyByte) {
  struct Case {
    int answer;  // set_max_players; -2: absent
    int ready;
  } cases[] = {{-2, 1}, {-1, 1}, {0, 0}, {3, 1}};
  for (const Case& c : cases) {
    fake.absent.clear();
    if (c.answer == -2) fake.absent.insert("set_max_players");
    fake.max_players_answer = c.answer;
    fake.log.clear();
    init();
    EXPECT_EQ(m.lobby_room_size, 6);
    EXPECT_EQ(m.lobby_second_limit, 10);
    EXPECT_EQ(m.lobby_ready, c.ready) << c.answer;
    if (c.answer != -2) {
      EXPECT_EQ(fake.calls("set_max_players"), (std::vector<std::string>{"set_max_players(2)"}));
    }
  }
  init(false);
  EXPECT_EQ(m.lobby_ready, 1);
}

TEST_F(Start, OpensTheLobbyListWhenTheTitleAsks) {
  config.netplay_open_on_start = 1;
  config.netplay_lobby_name = "Arranged room";
  fake.in_lobby = 0;
  init();
  EXPECT_EQ(m.view, 3);
  EXPECT_TRUE(m.online_panel_open && m.lobby_entry);
  EXPECT_EQ(panel.calls, (std::vector<int>{1}));
  EXPECT_STREQ(m.lobby_name, "");  // not in a room yet: nothing taken

  panel.calls.clear();
  fake.in_lobby = 1;
  fake.allow_spec = 1;
  fake.room_max = 1;  // below 2: 6
  init();
  EXPECT_STREQ(m.lobby_name, "Arranged room");
  EXPECT_TRUE(m.lobby_spectators);
  EXPECT_EQ(m.lobby_room_size, 6);
  fake.room_max = 4;
  init();
  EXPECT_EQ(m.lobby_room_size, 4);

  init(false);  // no online play: the dashboard
  EXPECT_EQ(m.view, 0);
}

}  // namespace
