#include "game/kavo_ui.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_replace.h"
#include "base/player_files.h"
#include "game/kavo_extras.h"
#include "launcher/model/launcher_config.h"
#include "launcher/platform/launcher_platform.h"
#include "runtime/core/saves/save_slots.h"
#include "snes/audio/dsp.h"

namespace {

const char* const kMuteHelp = "Silences one of the SNES's eight sound voices. The game decides what each voice plays.";
const char* const kTipUrl = "https://kavoset.invalid/support";

// What the last change or action could not do, for the menu to say.
std::string s_refusal;

// The About picture: a small signature drawn as line strips (x, y pairs).
const float kSignatureData[] = {10, 60, 30, 20, 50, 60, 70, 20, 90, 60, 110, 30, 130, 55, 150, 25, 170, 60};
const GameMenuPicture kSignature = {326.9f, 80.6f, kSignatureData, (int32_t)(sizeof kSignatureData / sizeof(float))};

}  // namespace

const char* const kKavoAboutText =
    "Kavoset runs the collection natively where its code was translated and on a faithful interpreter everywhere "
    "else.";

const GameMenuItem kKavoMenuItems[kKavoMenuItemCount] = {
    {"kavo.mute.0", "Audio", "Mute voice 1", kMuteHelp, kMenuToggle, 1, 1, nullptr},
    {"kavo.mute.1", "Audio", "Mute voice 2", kMuteHelp, kMenuToggle, 1, 1, nullptr},
    {"kavo.mute.2", "Audio", "Mute voice 3", kMuteHelp, kMenuToggle, 1, 1, nullptr},
    {"kavo.mute.3", "Audio", "Mute voice 4", kMuteHelp, kMenuToggle, 1, 1, nullptr},
    {"kavo.mute.4", "Audio", "Mute voice 5", kMuteHelp, kMenuToggle, 1, 1, nullptr},
    {"kavo.mute.5", "Audio", "Mute voice 6", kMuteHelp, kMenuToggle, 1, 1, nullptr},
    {"kavo.mute.6", "Audio", "Mute voice 7", kMuteHelp, kMenuToggle, 1, 1, nullptr},
    {"kavo.mute.7", "Audio", "Mute voice 8", kMuteHelp, kMenuToggle, 1, 1, nullptr},
    {"kavo.lives", "Cheats", "Infinite lives", "All four games: losing a life never lowers the count.", kMenuToggle, 1,
     1, nullptr},
    {"kavo.time", "Cheats", "Stop the clock",
     "Programs 2, 4 and 8: the level timer never runs out; the end-of-level time bonus still counts down.",
     kMenuToggle, 1, 1, nullptr},
    {"kavo.health", "Cheats", "Full hearts",
     "Program 6: hearts refill after every hit; falling into a pit still costs a life.", kMenuToggle, 1, 1, nullptr},
    {"kavo.power", "Cheats", "Start powered up",
     "Every level and every new life starts in the games' powered-up form; a hit still costs it.", kMenuToggle, 1, 1,
     nullptr},
    {"kavo.about.1", "About", "", "Kavoset is a native PC build of the Kavoset cartridge.", kMenuText, 0, 0, nullptr},
    {"kavo.about.2", "About", "", "You supply your own copy of the cartridge image; Kavoset holds no game data.",
     kMenuText, 0, 0, nullptr},
    {"kavo.about.3", "About", "",
     "The collection's code runs natively where it was translated and on a built-in 65816 interpreter elsewhere.",
     kMenuText, 0, 0, nullptr},
    {"kavo.about.4", "About", "", "The rest of the console is emulated: picture, sound, controllers and saves.",
     kMenuText, 0, 0, nullptr},
    {"kavo.about.sig", "About", "", "", kMenuImage, 0, 0, &kSignature},
    {"kavo.about.tip", "About", "Support page", "Opens the project's support page in your web browser.", kMenuAction,
     0, 0, nullptr},
};

static int cheat_index(const char* id) {
  static const char* kIds[4] = {"kavo.lives", "kavo.time", "kavo.health", "kavo.power"};
  for (int i = 0; i < 4; ++i)
    if (!std::strcmp(id, kIds[i])) return i;
  return -1;
}

static int mute_voice(const char* id) {
  if (std::strncmp(id, "kavo.mute.", 10) != 0) return -1;
  char d = id[10];
  return (d >= '0' && d <= '7') ? d - '0' : -1;
}

static int get_value(void*, const GameMenuItem* item, int32_t* out) {
  if (!item || !item->id) return 0;
  int v = mute_voice(item->id);
  if (v >= 0) {
    *out = (g_dsp_voice_mute_mask >> v) & 1;
    return 1;
  }
  int c = cheat_index(item->id);
  if (c < 0) return 0;
  *out = g_kavo_cheats[c];
  return 1;
}

static int set_value(void*, const GameMenuItem* item, int32_t value) {
  if (!item || !item->id) return 0;
  int v = mute_voice(item->id), c = cheat_index(item->id);
  if (v >= 0) {
    if (value) g_dsp_voice_mute_mask |= (uint8_t)(1u << v);
    else g_dsp_voice_mute_mask &= (uint8_t)~(1u << v);
  } else if (c >= 0) {
    g_kavo_cheats[c] = value != 0;
  } else {
    return 0;
  }
  // The change holds for this run either way; one that kavo.ini cannot
  // keep is said in the menu, not "Saved".
  std::string why;
  s_refusal.clear();
  if (!KavoUiSave(&why))
    s_refusal = std::string(item->label) + " NOT saved: " + RtlSaveFailureWords(why) +
                "; the change lasts until the game closes";
  return 1;
}

static int run_action(void*, const GameMenuItem* item) {
  if (!item || !item->id || std::strcmp(item->id, "kavo.about.tip") != 0) return 0;
  char note[320];
  s_refusal.clear();
  if (launcher_open_link(kTipUrl, item->label, note, sizeof note)) return 1;
  s_refusal = note;
  std::fprintf(stderr, "[kavo] %s\n", note);
  return 0;
}

static const char* refusal(void*) { return s_refusal.c_str(); }

static void save_cb(void*) {}

const GameMenuCallbacks kKavoMenuCallbacks = {nullptr, get_value, set_value, run_action,
                                              refusal, save_cb,   nullptr,   nullptr};

bool KavoUiSave(std::string* why) {
  char text[160];
  int n = std::snprintf(text, sizeof text, "mute_mask=%u\nlives=%d\ntime=%d\nhealth=%d\npower=%d\n",
                        (unsigned)g_dsp_voice_mute_mask, g_kavo_cheats[0], g_kavo_cheats[1], g_kavo_cheats[2],
                        g_kavo_cheats[3]);
  std::string reason;
  if (!file_replace("kavo.ini", text, (size_t)n, &reason)) {
    std::fprintf(stderr, "[kavo] cannot write kavo.ini: %s; the change lasts until the game closes\n",
                 reason.c_str());
    if (why) *why = "cannot write kavo.ini: " + reason;
    return false;
  }
  return true;
}

void KavoUiLoad() {
  std::string why;
  std::FILE* f = OpenPlayerFileStream("kavo.ini", kSettingsFileMaxBytes, &why);
  if (!f) {
    SayPlayerFileRefused("[kavo]", "kavo.ini", why, "the title's options stay at their defaults");
    return;
  }
  char line[64];
  while (std::fgets(line, sizeof line, f)) {
    unsigned v = 0;
    if (std::sscanf(line, "mute_mask=%u", &v) == 1) g_dsp_voice_mute_mask = (uint8_t)v;
    else if (std::sscanf(line, "lives=%u", &v) == 1) g_kavo_cheats[0] = v != 0;
    else if (std::sscanf(line, "time=%u", &v) == 1) g_kavo_cheats[1] = v != 0;
    else if (std::sscanf(line, "health=%u", &v) == 1) g_kavo_cheats[2] = v != 0;
    else if (std::sscanf(line, "power=%u", &v) == 1) g_kavo_cheats[3] = v != 0;
  }
  std::fclose(f);
}

// The launcher's mods view and online play stay off for this title: no mod
// provider, no online-play table.
void ConfigureLauncher(void* launcher_config) {
  auto* c = static_cast<TrovikLauncherCConfig*>(launcher_config);
  if (!c) return;
  c->mod_provider = nullptr;
  c->netplay = nullptr;
  c->netplay_offered = 0;
}
