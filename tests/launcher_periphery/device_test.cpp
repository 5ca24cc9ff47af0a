// Device options: the save password record, battery-RAM import and
// clearing, and the small option rules (solar texts, multitap, paks, cards).
#include <gtest/gtest.h>

#include "launcher/model/netplay_table.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../launcher_core/core_test_util.h"
#include "launcher/jobs/launcher_device_options.h"

namespace {

namespace fs = std::filesystem;

void put(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string slurp(const std::string& path) { return testdir::read_file(path).value_or("(missing)"); }

std::vector<std::string> backups(const std::string& folder, const std::string& stem) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    if (n.rfind(stem + ".", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".bak") == 0) out.push_back(n);
  }
  return out;
}

class Devices : public LauncherCoreTest {
 protected:
  void init() { launcher_model_init(&m(), nullptr, &cfg_, nullptr); }
  TrovikLauncherCConfig cfg_{};
};

}  // namespace

TEST_F(Devices, PasswordRecordRoundTrip) {
  std::string save = dir_ / "game.sav";
  put(save, std::string(10, '\xFF'));  // shorter than the save: padded
  cfg_.password_save_path = save.c_str();
  cfg_.password_record_offset = 100;
  init();
  EXPECT_STREQ(m().password_text, "");
  launcher_model_password_commit(&m(), " 1234-5678\t-8765 ");
  EXPECT_STREQ(m().password_text, "1234-5678-8765");
  std::string bytes = slurp(save);
  ASSERT_EQ(bytes.size(), 2048u);
  EXPECT_EQ(bytes.substr(0, 10), std::string(10, '\xFF'));
  EXPECT_EQ(bytes.substr(10, 90), std::string(90, '\0'));
  EXPECT_EQ(bytes.substr(100, 9), std::string("QVRPASS\0\x01", 9));
  const uint8_t digits[12] = {1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 6, 5};
  EXPECT_EQ(bytes.substr(109, 12), std::string(reinterpret_cast<const char*>(digits), 12));
  EXPECT_EQ((uint8_t)bytes[121], lm_password_check(digits));
  // A fresh model reads the same password back.
  init();
  EXPECT_STREQ(m().password_text, "1234-5678-8765");

  // Bad texts change nothing.
  for (const char* bad : {"1234-5678-876", "1234-5678-8760", "1234-5678-8769", "1234-5678-87654", "1234x5678-8765"}) {
    SCOPED_TRACE(bad);
    launcher_model_password_commit(&m(), bad);
    EXPECT_EQ(slurp(save), bytes);
    EXPECT_STREQ(m().password_text, "1234-5678-8765");
  }
  // A damaged check byte is not a password.
  bytes[121] = (char)(bytes[121] ^ 1);
  put(save, bytes);
  launcher_model_password_reload(&m());
  EXPECT_STREQ(m().password_text, "");
  // A record past the save size makes the file long enough for it.
  std::string big = dir_ / "big.sav";
  cfg_.password_save_path = big.c_str();
  cfg_.password_save_size = 64;
  cfg_.password_record_offset = 60;
  init();
  launcher_model_password_commit(&m(), "888888888888");
  EXPECT_EQ(slurp(big).size(), 82u);
  EXPECT_STREQ(m().password_text, "8888-8888-8888");
}

TEST_F(Devices, PasswordTextFile) {
  std::string text = dir_ / "password.txt";
  cfg_.password_text_path = text.c_str();
  init();
  launcher_model_password_commit(&m(), "ABCD EFGH");
  EXPECT_EQ(slurp(text), "ABCD EFGH\n");
  EXPECT_STREQ(m().password_text, "ABCD EFGH");
  put(text, "first line\r\nsecond\n");
  launcher_model_password_reload(&m());
  EXPECT_STREQ(m().password_text, "first line");
}

TEST_F(Devices, BatteryRamImportIsCheckedAndKeepsBackups) {
  std::string live = dir_ / "save.srm";
  put(live, std::string(8192, 'A'));
  cfg_.sram_path = live.c_str();
  cfg_.sram_size = 8192;
  init();
  std::string wrong = dir_ / "wrong.srm", right = dir_ / "right.srm";
  put(wrong, std::string(4096, 'W'));
  put(right, std::string(8192, 'B'));

  EXPECT_FALSE(launcher_model_import_sram(&m(), wrong.c_str()));
  EXPECT_FALSE(launcher_model_import_sram(&m(), (dir_ / "absent.srm").c_str()));
  EXPECT_EQ(slurp(live), std::string(8192, 'A'));
  EXPECT_TRUE(backups(dir_.path, "save.srm").empty());

  ASSERT_TRUE(launcher_model_import_sram(&m(), right.c_str()));
  EXPECT_EQ(slurp(live), std::string(8192, 'B'));
  EXPECT_FALSE(fs::exists(live + ".tmp"));
  auto kept = backups(dir_.path, "save.srm");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(slurp(dir_ / kept[0]), std::string(8192, 'A'));

  // A second import in the same second keeps the first backup too.
  put(right, std::string(8192, 'C'));
  ASSERT_TRUE(launcher_model_import_sram(&m(), right.c_str()));
  EXPECT_EQ(backups(dir_.path, "save.srm").size(), 2u);

  ASSERT_TRUE(launcher_model_clear_sram(&m()));
  EXPECT_FALSE(fs::exists(live));
  EXPECT_EQ(backups(dir_.path, "save.srm").size(), 3u);
  EXPECT_FALSE(launcher_model_clear_sram(&m()));  // nothing left to clear

  // Without a known size the live file's size is expected; without either,
  // any small non-empty file goes.
  cfg_.sram_size = 0;
  init();
  EXPECT_EQ(launcher_model_sram_expected_size(&m()), 0);
  EXPECT_TRUE(launcher_model_import_sram(&m(), wrong.c_str()));
  EXPECT_EQ(launcher_model_sram_expected_size(&m()), 4096);
  EXPECT_FALSE(launcher_model_import_sram(&m(), right.c_str()));
}

TEST_F(Devices, SmallOptionRules) {
  cfg_.solar_offered = 1;
  cfg_.integer_scale_offered = 1;
  init();
  launcher_model_set_solar_zip(&m(), " \t12345 ");
  EXPECT_STREQ(m().settings.solar_zip, "12345");
  launcher_model_set_solar_zip(&m(), "12345678901234567890");
  EXPECT_STREQ(m().settings.solar_zip, "123456789012345");
  launcher_model_set_solar_country(&m(), "  DE-LONGER ");
  EXPECT_STREQ(m().settings.solar_country, "DE-LONG");
  launcher_model_set_solar_manual_step(&m(), 12);
  launcher_model_set_solar_full_sun(&m(), 50);
  EXPECT_EQ(m().settings.solar_manual_step, 8);
  EXPECT_EQ(m().settings.solar_full_sun, 300);
  launcher_model_toggle_integer_scale(&m());
  EXPECT_EQ(m().settings.integer_scale, 1);
  launcher_model_toggle_hdpack(&m());  // not offered
  EXPECT_EQ(m().settings.hdpack_enabled, 0);
  EXPECT_STREQ(launcher_model_audio_device_label(&m()), "(system default)");
  launcher_model_set_audio_device(&m(), "USB Headset");
  EXPECT_STREQ(launcher_model_audio_device_label(&m()), "USB Headset");
  // The SNES profile has no multitap, paks or card slots of its own.
  EXPECT_FALSE(launcher_model_multitap_available(&m()));
  EXPECT_EQ(launcher_model_pak_ports(&m()), 0);
  EXPECT_EQ(launcher_model_visible_player_count(&m()), 2);
  EXPECT_EQ(launcher_model_netplay_room_max_players(&m(), 0), 2);
  EXPECT_EQ(launcher_model_memcard_blocks_used(&m(), 0), 37u);
  EXPECT_EQ(launcher_model_memcard_blocks_used(&m(), 1), 9u);
  EXPECT_EQ(launcher_model_memcard_blocks_used(&m(), 2), 0u);
}

TEST_F(Devices, MultitapAndPaks) {
  TrovikLauncherCConfig psx{};
  psx.console_label = "PLAYSTATION";
  psx.max_players = 8;
  psx.pak_port_limit = 4;
  launcher_model_init(&m(), nullptr, &psx, nullptr);
  ASSERT_TRUE(launcher_model_multitap_available(&m()));
  EXPECT_EQ(launcher_model_visible_player_count(&m()), 2);
  launcher_model_toggle_multitap(&m());
  EXPECT_EQ(launcher_model_visible_player_count(&m()), 8);
  m().current_player = 4;
  launcher_model_toggle_multitap(&m());
  EXPECT_EQ(m().current_player, 1);  // player 5 falls back to player 2
  EXPECT_EQ(launcher_model_pak_ports(&m()), 2);

  // Pak state: 0 follows the image, toggling pins it.
  EXPECT_FALSE(launcher_model_tpak_enabled(&m(), 0));
  launcher_model_set_tpak_rom(&m(), 0, "/carts/red.gb");
  EXPECT_EQ(m().settings.tpak_state[0], 1);
  m().settings.tpak_state[0] = 0;
  EXPECT_TRUE(launcher_model_tpak_enabled(&m(), 0));
  launcher_model_toggle_tpak(&m(), 0);
  EXPECT_EQ(m().settings.tpak_state[0], -1);
  EXPECT_FALSE(launcher_model_tpak_enabled(&m(), 0));
  launcher_model_clear_tpak(&m(), 0);
  EXPECT_STREQ(m().settings.tpak_rom[0], "");
  EXPECT_FALSE(launcher_model_tpak_enabled(&m(), 0));
  launcher_model_set_tpak_rom(&m(), 3, "/carts/blue.gb");  // outside the ports
  EXPECT_STREQ(m().settings.tpak_rom[3], "");

  // With online play the table decides the room size, capped at 8.
  struct Table {
    static int32_t room(void* user, int32_t lan, int32_t players) {
      return *static_cast<int*>(user) + lan + players * 0;
    }
  };
  int answer = 3;
  TrovikLauncherCNetplayCallbacks table{};
  table.user_data = &answer;
  table.room_max_players_for = Table::room;
  psx.netplay = &table;
  launcher_model_init(&m(), nullptr, &psx, nullptr);
  EXPECT_EQ(launcher_model_netplay_room_max_players(&m(), 0), 8);  // offered flag off: local count
  psx.netplay_offered = 1;
  answer = 5;
  launcher_model_init(&m(), nullptr, &psx, nullptr);
  EXPECT_TRUE(m().online_active);
  EXPECT_EQ(m().room_size, 5);
  EXPECT_EQ(launcher_model_netplay_room_max_players(&m(), 1), 6);
  answer = 1;  // no usable answer: the local count
  EXPECT_EQ(launcher_model_netplay_room_max_players(&m(), 0), 8);
  answer = 40;
  EXPECT_EQ(launcher_model_netplay_room_max_players(&m(), 0), 8);

  // A new card is formatted and claimed; one over an existing card is not.
  launcher_model_new_memcard(&m(), 0, (dir_ / "card.mcr").c_str());
  EXPECT_TRUE(m().memcard_new[0]);
  EXPECT_STREQ(m().settings.memcard_path[0], (dir_ / "card.mcr").c_str());
  launcher_model_new_memcard(&m(), 1, (dir_ / "card.mcr").c_str());
  EXPECT_FALSE(m().memcard_new[1]);
}
