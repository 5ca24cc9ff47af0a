// Netplay hooks: the configuration defaults and environment overrides, and
// the fixed "no netplay" answers the save-state browser relies on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "services/play/netplay.h"
#include "services_fixture.h"

namespace {

const char* const kVars[] = {"SNES_NETPLAY",         "SNES_NET_SLOT",  "SNES_NET_SLOTS",     "SNES_NET_INPUT_PLAYER",
                             "SNES_NET_DELAY",       "SNES_NET_SESSION_ID", "SNES_NET_BIND", "SNES_NET_PEER",
                             "SNES_RB_PREDICTION",   "SNES_NET_MODE",  "SNES_NET_TRANSPORT"};

// Clears every netplay variable for the test and restores them after.
class Netplay : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVars) guards_.emplace_back(std::make_unique<EnvGuard>(v, nullptr));
  }
  void TearDown() override { guards_.clear(); }
  static SnesNetplayConfig with(const char* name, const char* value) {
    EnvGuard g(name, value);
    SnesNetplayConfig c;
    snes_netplay_config_defaults(&c);
    snes_netplay_apply_env(&c);
    return c;
  }
  std::vector<std::unique_ptr<EnvGuard>> guards_;
};

TEST_F(Netplay, DefaultsAndOverrides) {
  SnesNetplayConfig c;
  std::memset(&c, 0x5A, sizeof c);
  snes_netplay_config_defaults(&c);
  EXPECT_EQ(c.enabled, 0);
  EXPECT_EQ(c.local_slot, 0);
  EXPECT_EQ(c.slot_count, 2);
  EXPECT_EQ(c.input_player, -1);
  EXPECT_EQ(c.input_delay, 2);
  EXPECT_EQ(c.rb_prediction, 0);
  EXPECT_EQ(c.rollback_mode, 1);
  EXPECT_EQ(c.session_id, 1u);
  EXPECT_STREQ(c.bind_addr, "0.0.0.0:7777");
  EXPECT_STREQ(c.peer_addr, "127.0.0.1:7778");
  EXPECT_EQ(c.transport, 0);
  EXPECT_EQ(c.reserved2[7], 0);
  snes_netplay_config_defaults(nullptr);
  snes_netplay_apply_env(nullptr);

  EXPECT_EQ(with("SNES_NETPLAY", "1").enabled, 1);
  EXPECT_EQ(with("SNES_NETPLAY", "yes").enabled, 1);
  EXPECT_EQ(with("SNES_NETPLAY", "0").enabled, 0);
  EXPECT_EQ(with("SNES_NETPLAY", "00x").enabled, 0);
  EXPECT_EQ(with("SNES_NETPLAY", "").enabled, 0);
  EXPECT_EQ(with("SNES_NET_SLOT", "-3").local_slot, -3);
  EXPECT_EQ(with("SNES_NET_SLOTS", "4").slot_count, 4);
  EXPECT_EQ(with("SNES_NET_INPUT_PLAYER", "1").input_player, 1);
  EXPECT_EQ(with("SNES_NET_DELAY", "").input_delay, 2);
  EXPECT_EQ(with("SNES_NET_DELAY", "5").input_delay, 5);
  EXPECT_EQ(with("SNES_NET_SESSION_ID", "4000000000").session_id, 4000000000u);
  EXPECT_EQ(with("SNES_RB_PREDICTION", "8").rb_prediction, 8);
  EXPECT_EQ(with("SNES_NET_MODE", "rb").rollback_mode, 1);
  EXPECT_EQ(with("SNES_NET_MODE", "rollback").rollback_mode, 1);
  EXPECT_EQ(with("SNES_NET_MODE", "rbx").rollback_mode, 0);
  EXPECT_EQ(with("SNES_NET_MODE", "delay").rollback_mode, 0);
  EXPECT_EQ(with("SNES_NET_TRANSPORT", "ice").transport, 1);
  EXPECT_EQ(with("SNES_NET_TRANSPORT", "ICE").transport, 1);
  EXPECT_EQ(with("SNES_NET_TRANSPORT", "LAN").transport, 2);
  EXPECT_EQ(with("SNES_NET_TRANSPORT", "Lan").transport, 0) << "mixed case leaves the field";
  EXPECT_STREQ(with("SNES_NET_PEER", "10.0.0.2:9000").peer_addr, "10.0.0.2:9000");
  std::string longer(100, 'b');
  EXPECT_EQ(std::string(with("SNES_NET_BIND", longer.c_str()).bind_addr), longer.substr(0, 63));
}

TEST_F(Netplay, FixedAnswersSayNoNetplayIsRunning) {
  EXPECT_EQ(snes_netplay_active(), 0);
  EXPECT_EQ(snes_netplay_is_host(), 0);
  EXPECT_EQ(snes_netplay_menu_open(), 0);
  EXPECT_EQ(snes_netplay_menu_ready(), 0);
  EXPECT_EQ(snes_netplay_menu_save(3), 0);
  EXPECT_EQ(snes_netplay_local_slot(), -1);
  EXPECT_EQ(snes_netplay_start(), -1);
  EXPECT_EQ(snes_netplay_slot_count(), 2);
  EXPECT_EQ(snes_netplay_input_delay(), 2);
  EXPECT_EQ(snes_netplay_poll_admit(), 1);
  EXPECT_STREQ(snes_netplay_transport_name(), "none");
  EXPECT_EQ(snes_netplay_return_to_lobby_requested(), 0);
  snes_netplay_request_return_to_lobby();
  EXPECT_EQ(snes_netplay_return_to_lobby_requested(), 1);
  snes_netplay_clear_return_to_lobby();
  EXPECT_EQ(snes_netplay_return_to_lobby_requested(), 0);
}

}  // namespace
