// This title hands the launcher neither an online-play table nor a mod
// provider: its launcher hook clears both, and a launcher run without a
// configuration starts with both null.
#include <gtest/gtest.h>

#include <cstring>

#include "game/game_rtl.h"
#include "host/base/host_contract.h"
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/netplay_table.h"
#include "mods/mod_provider.h"

namespace {

TEST(TitleLauncherConfig, YieldsNullTables) {
  static TrovikLauncherCNetplayCallbacks table{};
  static RERIReriru::TrovikLauncherCModProvider provider{};
  TrovikLauncherCConfig cfg{};
  cfg.netplay = &table;
  cfg.mod_provider = &provider;
  cfg.netplay_offered = 1;
  ASSERT_NE(kGameHost.launcher_hook, nullptr);
  kGameHost.launcher_hook(&cfg);
  EXPECT_EQ(cfg.netplay, nullptr);
  EXPECT_EQ(cfg.mod_provider, nullptr);
  EXPECT_EQ(cfg.netplay_offered, 0);
  kGameHost.launcher_hook(nullptr);  // no configuration: nothing to clear
  EXPECT_EQ(kGameHost.mod_provider_hook, nullptr);

  static LauncherModel m;
  std::memset(&m, 0, sizeof m);
  launcher_model_init(&m, nullptr, &cfg, nullptr);
  EXPECT_EQ(m.netplay, nullptr);
  EXPECT_EQ(m.mod_provider, nullptr);
  EXPECT_EQ(m.online_active, 0);
  std::memset(&m, 0, sizeof m);
  launcher_model_init(&m, nullptr, nullptr, nullptr);  // the host's call
  EXPECT_EQ(m.netplay, nullptr);
  EXPECT_EQ(m.mod_provider, nullptr);
  EXPECT_EQ(m.online_active, 0);
}

}  // namespace
