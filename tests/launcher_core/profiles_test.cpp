// Profile selection by console label and the SNES profile's record.
#include <gtest/gtest.h>

#include <string>

#include "launcher/model/launcher_config.h"
#include "launcher/model/system_profile.h"

TEST(SystemProfiles, SelectionByConsoleLabel) {
  std::string snes_lower = kSnesConsoleLabel;
  for (char& c : snes_lower) c = (char)std::tolower((unsigned char)c);
  struct Case {
    std::string label;
    int renderer_offered;
    const char* id;
  } cases[] = {
      {kSnesConsoleLabel, 1, "snes"},       {snes_lower, 0, "snes"},
      {std::string(kSnesConsoleLabel) + " ", 0, "snes"},  // rule 10, nothing offered
      {std::string(kSnesConsoleLabel) + " ", 1, "psx"},   // rule 10 with a renderer choice
      {"PlayStation", 0, "psx"},            {"Genesis", 0, "genesis"},
      {"SEGA GENESIS", 0, "genesis"},       {"GAME BOY COLOR", 0, "gbc"},
      {"game boy", 0, "gb"},                {"GAME BOY ADVANCE", 0, "gba"},
      {"famicom", 0, "nes"},                {"FAMICOM DISK SYSTEM", 0, "nes"},
      {"MASTER SYSTEM", 0, "smsgg"},        {"virtual boy", 0, "vb"},
      {"", 1, "psx"},                       {"", 0, "snes"},
      {"Something else", 0, "snes"},
  };
  for (const Case& c : cases) {
    TrovikLauncherCConfig cfg{};
    cfg.console_label = c.label.c_str();
    cfg.renderer_offered = c.renderer_offered;
    EXPECT_STREQ(launcher_profile_select(&cfg)->id, c.id) << "[" << c.label << "]";
  }
  TrovikLauncherCConfig none{};
  EXPECT_STREQ(launcher_profile_select(&none)->id, "snes");
  none.bios_offered = 1;
  EXPECT_STREQ(launcher_profile_select(&none)->id, "psx");
  EXPECT_STREQ(launcher_profile_select(nullptr)->id, "snes");
}

TEST(SystemProfiles, SnesRecordAndSiblingLimits) {
  const SystemProfile& p = kSystemProfileSnes;
  EXPECT_EQ(p.button_count, 12);
  const char* names[] = {"Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Start", "Select"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_STREQ(p.buttons[i].name, names[i]);
    EXPECT_EQ(p.buttons[i].code, i);
    EXPECT_EQ(p.gamepad_bind_order[i], i);
  }
  EXPECT_EQ(p.max_players, 2);
  EXPECT_EQ(p.key_slots, 1);
  EXPECT_EQ(p.hotkey_mask, 0xC7FFu);
  EXPECT_STREQ(p.media_noun, "ROM");
  EXPECT_STREQ(p.filter_description, "SNES ROM (.sfc .smc .fig .swc)");
  ASSERT_EQ(p.pattern_count, 4);
  EXPECT_STREQ(p.file_patterns[3], "*.swc");
  EXPECT_STREQ(p.settings_panels[2], "hotkeys");
  EXPECT_EQ(p.settings_panels[3], nullptr);
  EXPECT_EQ(p.second_id, nullptr);

  struct Limit {
    const SystemProfile* p;
    int players, buttons, patterns;
    uint32_t hotkeys;
  } limits[] = {{&kSystemProfile_vb, 2, 12, 0, 0x7FF},  {&kSystemProfile_smsgg, 2, 12, 0, 0x7FF},
                {&kSystemProfileNds, 1, 12, 2, 0},      {&kSystemProfileGbc, 1, 8, 3, 0},
                {&kSystemProfileGb, 1, 8, 3, 0},        {&kSystemProfileGenesis, 4, 12, 4, 0},
                {&kSystemProfileNes, 4, 8, 1, 0},       {&kSystemProfileN64, 4, 18, 3, 0},
                {&kSystemProfileGba, 1, 10, 3, 0x3F5},  {&kSystemProfilePsx, 8, 24, 5, 0x2C391}};
  for (const Limit& l : limits) {
    EXPECT_EQ(l.p->max_players, l.players) << l.p->id;
    EXPECT_EQ(l.p->button_count, l.buttons) << l.p->id;
    EXPECT_EQ(l.p->pattern_count, l.patterns) << l.p->id;
    EXPECT_EQ(l.p->hotkey_mask, l.hotkeys) << l.p->id;
    EXPECT_STREQ(l.p->controller_panels[0], "controller_config");
  }
  EXPECT_STREQ(kSystemProfilePsx.media_noun, "Disc");
  EXPECT_EQ(kSystemProfilePsx.disc_media, 1);
}
