// The room, its footer and both mods views drawn with a headless Dear ImGui
// context and the fake tables: no renderer, no settings file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_room.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/widgets/launcher_theme.h"
#include "launcher/mods/mod_views.h"
#include "launcher/online/np_room.h"
#include "launcher/online/np_views.h"
#include "tests/common/imgui_headless.h"

#include <imgui_internal.h>

namespace {

class LobbyViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = testdir::imgui_context(1100, 880);
    launcher_theme_by_name(&theme_, nullptr);
    lobby_downloads_reset();
    lobby_room_reset();
  }
  void TearDown() override {
    ImGui::DestroyContext(ctx_);
    lobby_downloads_reset();
    lobby_room_reset();
    g_lobby_settings_synced = false;
  }

  template <typename F>
  std::string frame(F&& draw) {
    return testdir::imgui_frame(draw, 1100, 880);
  }

  // Hovers a coarse grid until the item with the id is hovered, then clicks.
  template <typename F, typename Id>
  bool click(F&& draw, Id&& id_of) {
    ImGuiIO& io = ImGui::GetIO();
    for (float y = 6; y < 878; y += 10)
      for (float x = 10; x < 1090; x += 40) {
        io.AddMousePosEvent(x, y);
        ImGuiID want = 0;
        frame([&] {
          draw();
          want = id_of();
        });
        if (want && ImGui::GetCurrentContext()->HoveredId == want) {
          io.AddMouseButtonEvent(0, true);
          frame([&] { draw(); });
          io.AddMouseButtonEvent(0, false);
          frame([&] { draw(); });
          io.AddMousePosEvent(-1, -1);
          return true;
        }
      }
    return false;
  }

  ImGuiContext* ctx_ = nullptr;
  LauncherTheme theme_;
};

// An integer option 0..100 in steps of 5.
TrovikLauncherCModOption rate_option(const char* value) {
  TrovikLauncherCModOption o;
  std::memset(&o, 0, sizeof o);
  std::snprintf(o.option_id, sizeof o.option_id, "rate");
  std::snprintf(o.label, sizeof o.label, "Rate");
  std::snprintf(o.current_value, sizeof o.current_value, "%s", value);
  o.type = 2;
  o.maximum = 100;
  o.step = 5;
  return o;
}

void seat_room(FakeRoom& room) {
  room.room_max = 4;
  LobbyMember host = room_member(0, "Hosty");
  host.is_host = 1;
  host.is_local = 1;
  LobbyMember guest = room_member(1, "Guesty");
  guest.latency_ms = 42;
  room.members = {host, guest};
}

TEST_F(LobbyViews, RoomDrawsSeatsAndPollsOncePerFrame) {
  FakeRoom room;
  seat_room(room);
  room.host = true;
  RoomModel rm(room);
  std::string text;
  for (int i = 0; i < 5; ++i) text = frame([&] { draw_lobby(&rm.m, theme_); });
  EXPECT_EQ(room.count("poll"), 5);
  EXPECT_EQ(room.count("report_can_launch(0)"), 5);
  for (const char* want : {"PLAYERS", "2 / 4 seated", "Hosty", "Guesty", "42 ms", "Open slot", "Waiting", "CHAT",
                           "This build does not have lobby chat.", "Drag a row to move a player to another seat."})
    EXPECT_NE(text.find(want), std::string::npos) << want;
  room.in_lobby = false;
  text = frame([&] { draw_lobby(&rm.m, theme_); });
  EXPECT_NE(text.find("Leaving lobby…"), std::string::npos);
  EXPECT_EQ(text.find("PLAYERS"), std::string::npos);
}

TEST_F(LobbyViews, RoomRunsItsDialogsAndNarrowLayout) {
  FakeRoom room;
  seat_room(room);
  room.spectators = true;
  room.spec_count = 2;
  room.spec_base = 8;
  LobbyMember watcher = room_member(8, "Watchy");
  watcher.is_spectator = 1;
  room.members.push_back(watcher);
  room.plan = {plan_entry("fast", "1.0", "Fast", false)};
  room.missing = 1;
  FakeMods mods;
  RoomModel rm(room);
  rm.with_mods(mods);
  rm.m.lobby_settings_open = 1;
  std::string text;
  ImGui::GetIO().DisplaySize = ImVec2(900, 880);
  for (int i = 0; i < 3; ++i) text = frame([&] { draw_lobby(&rm.m, theme_); });
  for (const char* want : {"Spectators", "Watchy", "MATCH SETTINGS", " (set by the host)", "ROOM", "Game ROM needed"})
    EXPECT_NE(text.find(want), std::string::npos) << want;
  rm.m.lobby_settings_open = 0;
  rm.m.lobby_mods_open = 1;
  for (int i = 0; i < 3; ++i) text = frame([&] { draw_lobby(&rm.m, theme_); });
  for (const char* want : {"1 mod(s) unavailable. The match cannot start until they are.", "Download", "Fast"})
    EXPECT_NE(text.find(want), std::string::npos) << want;
  size_t all = text.find("Download All");  // only in the explanation, not as the button
  ASSERT_NE(all, std::string::npos);
  EXPECT_EQ(text.find("Download All", all + 1), std::string::npos);
}

TEST_F(LobbyViews, FooterGatesPlayAndLeaves) {
  FakeRoom room;
  seat_room(room);
  room.host = true;
  room.members.pop_back();  // the host alone
  RoomModel rm(room);
  auto footer = [&] { draw_lobby_footer(&rm.m, theme_, 0, 820, 1100); };
  std::string text = frame(footer);
  EXPECT_NE(text.find("Leave Lobby"), std::string::npos);
  EXPECT_NE(text.find("Settings"), std::string::npos);
  EXPECT_EQ(text.find("Mods"), std::string::npos);  // no provider
  rm.m.view = 7;
  rm.m.lobby_list_requested = 1;
  rm.m.room_max_players = 4;
  ASSERT_TRUE(click(footer, [] { return ImGui::GetID("Leave Lobby"); }));
  EXPECT_EQ(room.count("leave_lobby"), 1);
  EXPECT_EQ(rm.m.view, 3);
  EXPECT_EQ(rm.m.lobby_list_requested, 0);
  EXPECT_EQ(rm.m.room_max_players, 0);
  EXPECT_EQ(room.count("start_match"), 0);

  FakeRoom guest_room;
  seat_room(guest_room);
  RoomModel guest(guest_room);
  text = frame([&] { draw_lobby_footer(&guest.m, theme_, 0, 820, 1100); });
  EXPECT_NE(text.find("Room Info"), std::string::npos);
}

TEST_F(LobbyViews, ModsViewsDrawFromTheProvider) {
  FakeMods mods;
  TrovikLauncherCModPackage& pk = mods.add_package("speed", "Turbo Speed");
  pk.removable = 1;
  std::snprintf(pk.description, sizeof pk.description, "Runs faster.");
  TrovikLauncherCModFeature& f = mods.add_feature("turbo", "Turbo Mode", "Speed", "speed");
  f.enabled = 1;
  f.option_count = 1;
  f.maturity = 1;
  mods.options["turbo"] = {rate_option("40")};
  mods.add_resource("turbo", "rom", "Other game image", true);
  LauncherModel m;
  std::memset(&m, 0, sizeof m);
  TrovikLauncherCModProvider p = mods.provider();
  m.mod_provider = &p;
  std::string text;
  for (int i = 0; i < 3; ++i) text = frame([&] { draw_mod_packages(&m, theme_); });
  for (const char* want : {"Install .snesmod", "Turbo Speed", "Runs faster.", "Remove"})
    EXPECT_NE(text.find(want), std::string::npos) << want;
  EXPECT_EQ(text.find("[enabled]"), std::string::npos);  // feature operations: packages hold features only
  for (int i = 0; i < 3; ++i) text = frame([&] { draw_mod_features(&m, theme_); });
  for (const char* want : {"Disable all", "Speed", "Turbo Mode", "EXP", "EXPERIMENTAL", "Files", "Other game image",
                           "Not selected", "Select file", "Rate"})
    EXPECT_NE(text.find(want), std::string::npos) << want;
  EXPECT_TRUE(mods.log.empty());  // drawing alone calls no mutator
  std::snprintf(m.mod_search, sizeof m.mod_search, "no such thing");
  text = frame([&] { draw_mod_features(&m, theme_); });
  EXPECT_NE(text.find("No matching features."), std::string::npos);
}

TEST_F(LobbyViews, IntegerOptionCommitsAStepClickAtOnce) {
  FakeMods mods;
  TrovikLauncherCModFeature& f = mods.add_feature("turbo", "Turbo Mode");
  mods.options["turbo"] = {rate_option("47")};
  LauncherModel m;
  std::memset(&m, 0, sizeof m);
  TrovikLauncherCModProvider p = mods.provider();
  m.mod_provider = &p;
  TrovikLauncherCModFeature feature = f;
  auto row = [&] { draw_mod_feature_option(&m, feature, mods.options["turbo"][0]); };
  auto plus = [] {
    ImGui::PushID("rate");
    ImGui::PushID("##integer");
    ImGuiID id = ImGui::GetID("+");
    ImGui::PopID();
    ImGui::PopID();
    return id;
  };
  ASSERT_TRUE(click(row, plus));
  for (int i = 0; i < 3; ++i) frame(row);
  // 47 + 5 = 52, snapped onto the grid from 0 in steps of 5.
  EXPECT_EQ(mods.log, (std::vector<std::string>{"feature_set_option(turbo,rate,50)"}));
  EXPECT_STREQ(mods.options["turbo"][0].current_value, "50");
  mods.options["turbo"][0].read_only = 1;  // a locked option never writes
  mods.log.clear();
  click(row, plus);
  EXPECT_TRUE(mods.log.empty());
}

TEST_F(LobbyViews, KeepMySeatDeclinesRequestsForThirtySeconds) {
  FakeRoom room;
  seat_room(room);
  room.swap_waiting = true;
  RoomModel rm(room);
  rm.m.rom_selected = 1;  // no "Game ROM needed" over the swap question
  std::snprintf(rm.m.rom_size_label, sizeof rm.m.rom_size_label, "1 MB");
  auto view = [&] { draw_lobby(&rm.m, theme_); };
  std::string text = frame(view);
  text = frame(view);
  EXPECT_NE(text.find("Rival wants to swap seats with you."), std::string::npos);
  EXPECT_NE(text.find("They are in P2; you would move there."), std::string::npos);
  ASSERT_TRUE(click(view, [] {
    ImGuiWindow* w = ImGui::FindWindowByName("Swap seats?");
    return w ? w->GetID("Keep my seat") : 0;
  }));
  EXPECT_EQ(room.count("answer_swap(0)"), 1);
  text = frame(view);
  EXPECT_NE(text.find("Declining seat requests for another 30 s."), std::string::npos);
  room.swap_waiting = true;  // a new request inside the window is declined unseen
  text = frame(view);
  EXPECT_EQ(room.count("answer_swap(0)"), 2);
  EXPECT_EQ(text.find("wants to swap seats"), std::string::npos);
}

}  // namespace

namespace {

// How often `part` occurs in `text`.
int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// One seat row per case, in a six-column table as the room lays it out: the
// status word it shows, and every tooltip that hovering the row brings up
// (the status column's and the kick square's).
TEST_F(LobbyViews, SeatRowStatusWordsAndTooltips) {
  const char* const kTips[] = {"Runs the match in sync. Its controllers do not reach the game.",
                               "Has not selected their copy of the game yet.",
                               "Has to select: Texture pack",
                               "BIOS: OpenBIOS (no SCPH dump)",
                               "BIOS: SCPH-1001",
                               "Kick player",
                               "Only the host can kick",
                               "Open seat",
                               "Open slot",
                               "Cannot kick the host",
                               "Kick unavailable"};
  struct Case {
    const char* what;
    bool occupied, spectators, viewer_hosts, kick;
    void (*member)(LobbyMember&);
    const char* status;
    std::set<std::string> tips;
  };
  auto plain = [](LobbyMember&) {};
  const Case cases[] = {
      {"the host's own row", true, false, true, true,
       [](LobbyMember& w) { w.is_host = w.is_local = 1; }, "Host", {"Cannot kick the host"}},
      {"a guest missing mods, BIOS reported", true, false, true, true,
       [](LobbyMember& w) {
         w.mods_reported = 1;
         w.mods_missing = 2;
         w.bios_reported = w.uses_openbios = 1;
       },
       "Needs mods", {"BIOS: OpenBIOS (no SCPH dump)", "Kick player"}},
      {"a guest missing files, seen by a guest", true, false, false, true,
       [](LobbyMember& w) {
         w.mods_reported = 1;
         w.files_missing = 1;
         std::snprintf(w.files_needed, sizeof w.files_needed, "%s", "pkg/Texture pack");
       },
       "Needs files", {"Has to select: Texture pack", "Only the host can kick"}},
      {"a guest without the game, no kick operation", true, false, true, false,
       [](LobbyMember& w) { w.game_ready = 0; }, "Not ready",
       {"Has not selected their copy of the game yet.", "Kick unavailable"}},
      {"a ready guest with the console's BIOS", true, false, true, true,
       [](LobbyMember& w) { w.bios_reported = w.has_scph_bios = 1; }, "Connected", {"BIOS: SCPH-1001", "Kick player"}},
      {"a spectator", true, true, true, true, plain, "Watching",
       {"Runs the match in sync. Its controllers do not reach the game.", "Kick player"}},
      {"an open player slot", false, false, true, true, plain, "Waiting", {"Open slot"}},
      {"an open spectator seat", false, true, true, true, plain, "Waiting", {"Open seat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRoom room;
    if (!c.kick) room.absent.insert("kick");
    RoomModel rm(room);
    LobbyMember who = room_member(c.spectators ? 8 : 1, "Guesty");
    c.member(who);
    bool taken = c.occupied;
    LobbySeatView view{&who, &taken, 1, c.spectators ? 8 : 1, c.spectators, c.spectators ? "S" : "P"};
    auto draw = [&] {
      if (!ImGui::BeginTable("seats", 6)) return;
      ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32);
      ImGui::TableSetupColumn("Slot", ImGuiTableColumnFlags_WidthFixed, 40);
      ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableSetupColumn("Status", ImGuiTableColumnFlags_WidthFixed, 100);
      ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 72);
      ImGui::TableSetupColumn("Kick", ImGuiTableColumnFlags_WidthFixed, 56);
      draw_lobby_seat_row(&rm.m, theme_, &rm.t, view, 0, &view, 1, c.viewer_hosts, ImGui::GetTextLineHeight());
      ImGui::EndTable();
    };
    ImGui::GetIO().AddMousePosEvent(-1, -1);
    frame(draw);
    const std::string still = frame(draw);
    EXPECT_NE(still.find(c.status), std::string::npos) << still;
    std::set<std::string> seen;
    for (float y = 2; y < 60; y += 5)
      for (float x = 4; x < 1096; x += 8) {
        ImGui::GetIO().AddMousePosEvent(x, y);
        const std::string text = frame(draw);
        for (const char* tip : kTips)
          if (occurrences(text, tip) > occurrences(still, tip)) seen.insert(tip);
      }
    ImGui::GetIO().AddMousePosEvent(-1, -1);
    frame(draw);
    EXPECT_EQ(seen, c.tips);
  }
}

}  // namespace
