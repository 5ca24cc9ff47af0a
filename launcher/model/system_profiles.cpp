// The eleven console profiles and selection by console label. Only "snes"
// is chosen by this title; the others are carried for sibling products.
#include "launcher/model/system_profile.h"

#include <cstddef>

#include "launcher/model/launcher_config.h"

const char* const kSnesConsoleLabel = "SUPER NINTENDO ENTERTAINMENT SYSTEM";

namespace {

const char* const kN64Label = "NINTENDO 64";
const char* const kNesLabel = "NINTENDO ENTERTAINMENT SYSTEM";
const char* const kNesMaker = "NINTENDO";
const char* const kDsLabel = "NINTENDO DS";

const SystemProfileButton kSnesPadButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2},  {"Right", 3},
                                               {"A", 4},  {"B", 5},    {"X", 6},     {"Y", 7},
                                               {"L", 8},  {"R", 9},    {"Start", 10}, {"Select", 11}};
const SystemProfileButton kGbPadButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2},  {"Right", 3},
                                             {"A", 4},  {"B", 5},    {"Start", 6}, {"Select", 7}};
const SystemProfileButton kGbaPadButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},
                                              {"B", 5},  {"L", 6},    {"R", 7},    {"Start", 8}, {"Select", 9}};
const SystemProfileButton kNesPadButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2},  {"Right", 3},
                                              {"A", 4},  {"B", 5},    {"Start", 6}, {"Select", 7}};
const SystemProfileButton kGenesisPadButtons[] = {{"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3},
                                                  {"A", 4},  {"B", 5},    {"C", 6},    {"Start", 7},
                                                  {"X", 8},  {"Y", 9},    {"Z", 10},   {"Mode", 11}};
const SystemProfileButton kN64PadButtons[] = {
    {"Up", 0},       {"Down", 1},     {"Left", 2},      {"Right", 3},     {"A", 4},         {"B", 5},
    {"Z", 6},        {"L", 7},        {"R", 8},         {"Start", 9},     {"C-Up", 10},     {"C-Down", 11},
    {"C-Left", 12},  {"C-Right", 13}, {"Stick Up", 14}, {"Stick Down", 15}, {"Stick Left", 16}, {"Stick Right", 17}};
const SystemProfileButton kPsxPadButtons[] = {
    {"Up", 0},          {"Down", 1},         {"Left", 2},          {"Right", 3},          {"Triangle", 4},
    {"Circle", 5},      {"Cross", 6},        {"Square", 7},        {"L1", 8},             {"L2", 9},
    {"R1", 10},         {"R2", 11},          {"L3", 12},           {"R3", 13},            {"Start", 14},
    {"Select", 15},     {"LS Up", 16},       {"LS Down", 17},      {"LS Left", 18},       {"LS Right", 19},
    {"RS Up", 20},      {"RS Down", 21},     {"RS Left", 22},      {"RS Right", 23}};

const int kSnesGamepadBindOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const int kN64GamepadBindOrder[] = {0, 1, 2, 3, 14, 15, 16, 17, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

const SystemProfilePadMode kGenesisPadModes[] = {{0, "3-Button", 8, 0}, {1, "6-Button", 12, 0}};

const char* const kPanelsDashboardCommon[] = {"game", "controller", nullptr};
const char* const kPanelsDashboardNds[] = {"game", "controller", "identity", nullptr};
const char* const kPanelsDashboardN64[] = {"game", "controller", "tpak", nullptr};
const char* const kPanelsDashboardPsx[] = {"game", "controller", "save", nullptr};
const char* const kPanelsSettingsSnes[] = {"video", "audio", "hotkeys", nullptr};
const char* const kPanelsSettingsNds[] = {"video", "audio", "input", nullptr};
const char* const kPanelsSettingsPlain[] = {"video", "audio", nullptr};
const char* const kPanelsSettingsNes[] = {"video", "audio", "system", nullptr};
const char* const kPanelsSettingsGba[] = {"video", "audio", "system", "solar", "hotkeys", nullptr};
const char* const kPanelsSettingsPsx[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
const char* const kPanelsControllerCommon[] = {"controller_config", nullptr};

const char* const kGbScreenKinds[] = {"Green", "Grey", "Pocket", "Light", "Colour", "Sepia", "Raw"};
const char* const kGbaScreenKinds[] = {"Raw", "Backlit", "Frontlit", "Pale", "Vivid"};

const char* const kSnesRomPatterns[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};
const char* const kNdsPatterns[] = {"*.nds", "*.srl"};
const char* const kGbPatterns[] = {"*.gb", "*.gbc", "*.sgb"};
const char* const kGenesisPatterns[] = {"*.bin", "*.md", "*.gen", "*.smd"};
const char* const kNesPatterns[] = {"*.nes"};
const char* const kN64Patterns[] = {"*.z64", "*.n64", "*.v64"};
const char* const kGbaPatterns[] = {"*.gba", "*.agb", "*.bin"};
const char* const kPsxPatterns[] = {"*.cue", "*.bin", "*.car", "*.sbi", "*.chd"};

// The fields every profile shares; each one then overrides its own.
constexpr SystemProfile base_profile(const char* id, const char* label, int players,
                                     const SystemProfileButton* buttons, int count) {
  SystemProfile p{};
  p.id = id;
  p.label = label;
  p.media_noun = "ROM";
  p.buttons = buttons;
  p.button_count = count;
  p.pad_picture = "pad.tga";
  p.max_players = players;
  p.gamepad_bind_order = kSnesGamepadBindOrder;
  p.save_kind[0] = 1;
  p.save_kind[1] = 1;
  p.dashboard_panels = kPanelsDashboardCommon;
  p.settings_panels = kPanelsSettingsPlain;
  p.controller_panels = kPanelsControllerCommon;
  return p;
}

template <std::size_t N>
constexpr SystemProfile with_patterns(SystemProfile p, const char* const (&list)[N], const char* description) {
  p.file_patterns = list;
  p.pattern_count = (int)N;
  p.filter_description = description;
  return p;
}

SystemProfile make_snes() {
  SystemProfile p = with_patterns(base_profile("snes", kSnesConsoleLabel, 2, kSnesPadButtons, 12), kSnesRomPatterns,
                                  "SNES ROM (.sfc .smc .fig .swc)");
  p.key_slots = 1;
  p.pad_mode_word = 1;
  p.layout_words[0] = 3;
  p.layout_words[1] = 4;
  for (int i = 0; i < 4; ++i) p.capability[i] = 1;
  p.hotkey_mask = 0xC7FF;
  p.settings_panels = kPanelsSettingsSnes;
  return p;
}

SystemProfile make_sibling_snes_pad(const char* id, const char* label) {
  SystemProfile p = base_profile(id, label, 2, kSnesPadButtons, 12);
  p.hotkey_mask = 0x7FF;
  p.settings_panels = kPanelsSettingsSnes;
  return p;
}

SystemProfile make_nds() {
  SystemProfile p = with_patterns(base_profile("nds", kDsLabel, 1, kSnesPadButtons, 12), kNdsPatterns,
                                  "DS ROM (.nds .srl)");
  p.second_id = "nds";
  p.dashboard_panels = kPanelsDashboardNds;
  p.settings_panels = kPanelsSettingsNds;
  p.audio_panel_word = 1;
  p.brand_picture = "brand_nds.tga";
  return p;
}

SystemProfile make_gb(const char* id, const char* label, const char* brand) {
  SystemProfile p = with_patterns(base_profile(id, label, 1, kGbPadButtons, 8), kGbPatterns,
                                  "Game Boy ROM (.gb .gbc .sgb)");
  p.second_id = id;
  p.key_slots = 2;
  p.screen_kinds = kGbScreenKinds;
  p.screen_kind_count = 7;
  p.brand_picture = brand;
  return p;
}

SystemProfile make_genesis() {
  SystemProfile p = with_patterns(base_profile("genesis", "SEGA GENESIS", 4, kGenesisPadButtons, 12),
                                  kGenesisPatterns, "Genesis ROM (.bin .md .gen .smd)");
  p.second_id = "genesis";
  p.second_player_word = 1;
  p.pad_modes = kGenesisPadModes;
  p.pad_mode_count = 2;
  p.pad_mode_word = 1;
  p.ws_cells = 1;
  p.brand_picture = "brand_genesis.tga";
  return p;
}

SystemProfile make_nes() {
  SystemProfile p = with_patterns(base_profile("nes", kNesLabel, 4, kNesPadButtons, 8), kNesPatterns,
                                  "NES ROM (.nes)");
  p.second_id = "nes";
  p.settings_panels = kPanelsSettingsNes;
  p.renderer_labels[0] = "Accelerated";
  p.renderer_labels[1] = "Software";
  p.audio_panel_word = 1;
  p.brand_picture = "brand_nes.tga";
  return p;
}

SystemProfile make_n64() {
  SystemProfile p = with_patterns(base_profile("n64", kN64Label, 4, kN64PadButtons, 18), kN64Patterns,
                                  "N64 ROM (.z64 .n64 .v64)");
  p.second_id = "n64";
  p.pad_mode_word = 1;
  p.gamepad_bind_order = kN64GamepadBindOrder;
  p.layout_words[0] = 3;
  p.layout_words[1] = 6;
  p.pak_ports = 1;
  p.dashboard_panels = kPanelsDashboardN64;
  p.wordmark_picture = "wordmark_n64.tga";
  return p;
}

SystemProfile make_gba() {
  SystemProfile p = with_patterns(base_profile("gba", "GAME BOY ADVANCE", 1, kGbaPadButtons, 10), kGbaPatterns,
                                  "Game Boy Advance ROM (.gba .agb .bin)");
  p.second_id = "gba";
  p.hotkey_mask = 0x3F5;
  p.settings_panels = kPanelsSettingsGba;
  p.screen_kinds = kGbaScreenKinds;
  p.screen_kind_count = 5;
  return p;
}

SystemProfile make_psx() {
  SystemProfile p = with_patterns(base_profile("psx", "PLAYSTATION", 8, kPsxPadButtons, 24), kPsxPatterns,
                                  "PlayStation disc (.cue .bin .car .sbi .chd)");
  p.second_id = "psx";
  p.media_noun = "Disc";
  p.analog_pad_picture = "pad_analog.tga";
  p.digital_pad_picture = "pad_digital.tga";
  p.second_player_word = 1;
  p.key_slots = 2;
  p.gamepad_bind_order = kPsxGamepadBindOrder;
  p.save_kind[0] = 2;
  p.save_kind[1] = 2;
  p.disc_media = 1;
  p.hotkey_mask = 0x2C391;
  p.dashboard_panels = kPanelsDashboardPsx;
  p.settings_panels = kPanelsSettingsPsx;
  p.brand_picture = "brand_psx.tga";
  return p;
}

}  // namespace

const int kPsxGamepadBindOrder[24] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4,
                                      20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};

const SystemProfile kSystemProfile_vb = make_sibling_snes_pad("vb", "VIRTUAL BOY");
const SystemProfile kSystemProfile_smsgg = make_sibling_snes_pad("smsgg", "MASTER SYSTEM");
const SystemProfile kSystemProfileNds = make_nds();
const SystemProfile kSystemProfileGbc = make_gb("gbc", "GAME BOY COLOR", "brand_gbc.tga");
const SystemProfile kSystemProfileGb = make_gb("gb", "GAME BOY", "brand_gb.tga");
const SystemProfile kSystemProfileGenesis = make_genesis();
const SystemProfile kSystemProfileNes = make_nes();
const SystemProfile kSystemProfileN64 = make_n64();
const SystemProfile kSystemProfileGba = make_gba();
const SystemProfile kSystemProfilePsx = make_psx();
const SystemProfile kSystemProfileSnes = make_snes();

bool lps_streq_ci(const char* a, const char* b) {
  if (!a || !b) return a == b;
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

const SystemProfile* launcher_profile_select(const TrovikLauncherCConfig* c) {
  if (!c) return &kSystemProfileSnes;
  const char* l = c->console_label;
  if (l && l[0]) {
    struct Rule {
      const char* label;
      const SystemProfile* profile;
    };
    const Rule rules[] = {{"PLAYSTATION", &kSystemProfilePsx},
                          {kSnesConsoleLabel, &kSystemProfileSnes},
                          {kN64Label, &kSystemProfileN64},
                          {"SEGA GENESIS", &kSystemProfileGenesis},
                          {"genesis", &kSystemProfileGenesis},
                          {"GAME BOY ADVANCE", &kSystemProfileGba},
                          {kNesLabel, &kSystemProfileNes},
                          {kNesMaker, &kSystemProfileNes},
                          {"famicom", &kSystemProfileNes},
                          {"FAMICOM DISK SYSTEM", &kSystemProfileNes},
                          {"GAME BOY COLOR", &kSystemProfileGbc},
                          {"GAME BOY", &kSystemProfileGb},
                          {kDsLabel, &kSystemProfileNds},
                          {"MASTER SYSTEM", &kSystemProfile_smsgg},
                          {"VIRTUAL BOY", &kSystemProfile_vb}};
    for (const Rule& r : rules)
      if (lps_streq_ci(l, r.label)) return r.profile;
  }
  bool disc_like = c->pad_modes_offered || c->window_size_offered || c->renderer_offered || c->internal_res_offered ||
                   c->bios_offered;
  return disc_like ? &kSystemProfilePsx : &kSystemProfileSnes;
}
