// Chat sending, the match-found popup's state steps, the moderation toggles
// and what reaches moderation.ini from a remote player, reports and flags.
#include <gtest/gtest.h>

#include <string>

#include "fake_netplay_list.h"
#include "launcher/online/np_actions.h"
#include "launcher/online/trovik_moderation.h"
#include "tests/common/test_dir.h"

namespace {

ChatPanelIo server_chat(const TrovikLauncherCNetplayCallbacks& t) {
  return ChatPanelIo{t.user_data, t.server_chat_send, t.server_chat_count, t.server_chat_get};
}

TEST(NpChatSend, TrimsSendsAndKeepsTheLineOnFailure) {
  struct Case {
    const char* typed;
    int table_result;
    int result;
    const char* sent;   // null: nothing sent
    const char* input;  // the line afterwards
  } cases[] = {
      {"  hello there  ", 0, 1, "hello there", ""},
      {"hi", 0, 1, "hi", ""},
      {"     ", 0, 0, nullptr, ""},
      {"", 0, 0, nullptr, ""},
      {" keep me ", 1, -1, "keep me", " keep me"},
  };
  for (const Case& c : cases) {
    FakeLobbyList fake;
    fake.chat_result = c.table_result;
    ListModel lm(fake);
    char input[256];
    std::snprintf(input, sizeof input, "%s", c.typed);
    EXPECT_EQ(np_chat_send(&lm.m, server_chat(lm.t), input, "Server chat is not available right now."), c.result);
    auto sent = fake.calls("server_chat_send");
    if (c.sent) {
      ASSERT_EQ(sent.size(), 1u) << c.typed;
      EXPECT_EQ(sent[0], std::string("server_chat_send(") + c.sent + ")");
    } else {
      EXPECT_TRUE(sent.empty()) << c.typed;
    }
    EXPECT_STREQ(input, c.input);
    EXPECT_STREQ(lm.m.netplay_status, c.result < 0 ? "Server chat is not available right now." : "");
  }
}

TEST(NpChatSend, AMissingSendOperationIsAFailure) {
  FakeLobbyList fake;
  ListModel lm(fake);
  ChatPanelIo io = server_chat(lm.t);
  io.send = nullptr;
  char input[256] = "hello";
  EXPECT_EQ(np_chat_send(&lm.m, io, input, "Chat is not available."), -1);
  EXPECT_STREQ(input, "hello");
}

TEST(NpMatchFound, OpensOncePerOfferAndClosesByItself) {
  FakeLobbyList fake;
  ListModel lm(fake);
  // state per frame -> what the popup does
  const std::pair<int, int> frames[] = {{0, -1}, {1, -1}, {2, 1}, {2, 0}, {3, 0}, {3, 0},
                                        {1, -1}, {1, -1}, {2, 1}, {0, -1}, {3, 1}};
  for (const auto& [state, step] : frames) {
    fake.am_state = state;
    EXPECT_EQ(np_match_found_step(&lm.m), step) << "state " << state;
    EXPECT_EQ(lm.m.match_found_shown, state == 2 || state == 3);
  }
  fake.absent = {"automatch_state"};
  ListModel none(fake);
  none.m.match_found_shown = 1;
  EXPECT_EQ(np_match_found_step(&none.m), -1);
}

struct ModerationFixture : ::testing::Test {
  testdir::TempDir dir;
  void SetUp() override { trovik_moderation_load(dir.path.c_str()); }
  void TearDown() override {
    while (trovik_moderation_count() > 0) {
      char id[40];
      trovik_moderation_get(0, id, sizeof id, nullptr, 0, nullptr);
      trovik_moderation_set(id, nullptr, 0);
    }
  }
};

using NpModeration = ModerationFixture;

TEST_F(NpModeration, IgnoreAndBlockToggle) {
  struct Step {
    bool block;  // else ignore
    int level;   // afterwards
  } steps[] = {
      {false, 1},  // ignore
      {false, 0},  // un-ignore
      {false, 1},
      {true, 2},   // blocking an ignored player turns it into a block
      {false, 2},  // ignoring a blocked player does nothing
      {true, 0},   // unblock removes the entry
      {true, 2},
  };
  for (const Step& s : steps) {
    if (s.block) np_moderation_toggle_block("acct-7", "Mallory");
    else np_moderation_toggle_ignore("acct-7", "Mallory");
    EXPECT_EQ(trovik_moderation_level("acct-7"), s.level);
    EXPECT_EQ(np_moderation_level_of("acct-7"), s.level);
  }
  np_moderation_toggle_block("", "Nobody");
  np_moderation_toggle_ignore(nullptr, "Nobody");
  EXPECT_EQ(trovik_moderation_count(), 1);
}

TEST_F(NpModeration, RemoteTextsCannotShapeTheListFile) {
  char out[64];
  np_moderation_safe_text("Eve\r\n[blocked]\nx=1\x7f", out, sizeof out);
  EXPECT_STREQ(out, "Eve(blocked)x-1");
  np_moderation_safe_text("ab\xc3\xa9", out, 4);  // a cut never splits a character
  EXPECT_STREQ(out, "ab");

  np_moderation_toggle_block("id=[x]\n", "Eve\n[ignored]\nvictim = Joe");
  EXPECT_EQ(np_moderation_level_of("id=[x]\n"), 2);
  ASSERT_EQ(trovik_moderation_count(), 1);
  char id[40], name[64];
  int level = 0;
  ASSERT_TRUE(trovik_moderation_get(0, id, sizeof id, name, sizeof name, &level));
  EXPECT_STREQ(id, "id-(x)");
  EXPECT_STREQ(name, "Eve(ignored)victim - Joe");
  // Read back, the file still holds exactly one entry.
  trovik_moderation_load(dir.path.c_str());
  EXPECT_EQ(trovik_moderation_count(), 1);
  EXPECT_EQ(trovik_moderation_level("id-(x)"), 2);
  EXPECT_EQ(trovik_moderation_level("victim"), 0);
}

TEST(NpReport, OpenSendAndFailure) {
  FakeLobbyList fake;
  ListModel lm(fake);
  lm.m.report_reason = 4;
  std::snprintf(lm.m.report_note, sizeof lm.m.report_note, "old");
  np_open_report(&lm.m, "msg-9", "");
  EXPECT_TRUE(lm.m.report_open);
  EXPECT_STREQ(lm.m.report_sender, "Player");
  EXPECT_STREQ(lm.m.report_message_id, "msg-9");
  EXPECT_EQ(lm.m.report_reason, 0);
  EXPECT_STREQ(lm.m.report_note, "");
  lm.m.report_reason = 6;
  std::snprintf(lm.m.report_note, sizeof lm.m.report_note, "spam links");
  fake.report_result = 1;
  EXPECT_FALSE(np_report_send(&lm.m));
  EXPECT_STREQ(lm.m.report_error, "Could not send the report. Are you still connected?");
  EXPECT_TRUE(lm.m.report_open);
  fake.report_result = 0;
  lm.m.report_reason = 42;  // out of range: the first reason
  EXPECT_TRUE(np_report_send(&lm.m));
  EXPECT_EQ(fake.calls("report_message"),
            (std::vector<std::string>{"report_message(msg-9,1,other,spam links)",
                                      "report_message(msg-9,1,harassment,spam links)"}));
  EXPECT_FALSE(lm.m.report_open);
  EXPECT_STREQ(lm.m.netplay_status, "Report sent to the moderation queue.");

  lm.m.report_message_id[0] = 0;
  EXPECT_FALSE(np_report_send_enabled(&lm.m));
  fake.absent = {"report_message"};
  ListModel none(fake);
  np_open_report(&none.m, "msg-1", "Eve");
  EXPECT_FALSE(np_report_send_enabled(&none.m));
}

TEST(NpFlag, TwoLettersEitherCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"de", "DE"}, {"US", "US"}, {"gB1", "GB"}, {"a", nullptr}, {"1A", nullptr}, {"", nullptr}, {nullptr, nullptr},
      {"9", nullptr},
  };
  for (const auto& [code, want] : cases) {
    char a = 0, b = 0;
    bool ok = np_flag_letters(code, &a, &b);
    EXPECT_EQ(ok, want != nullptr) << (code ? code : "(null)");
    if (ok && want) {
      EXPECT_EQ((std::string{a, b}), want);
    }
  }
}

}  // namespace
