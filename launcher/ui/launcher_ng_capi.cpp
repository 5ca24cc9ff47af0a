// The launcher's single entry: opens the window at its remembered size,
// builds the model for this run, runs the UI loop, remembers the size, hands
// the settings back and reports what the player chose. A waiting online-play
// launch record takes a window-less path instead.
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/ui/launcher_ng_capi.h"

#include <SDL3/SDL.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_config_read.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_theme.h"
#include "launcher/mods/launcher_mod_visibility.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_pickers.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_keybinds_store.h"
#include "launcher/model/netplay_table.h"
#include "launcher/model/launcher_settings_table.h"
#include "base/player_files.h"
#include "base/utf8_cut.h"

char g_last_relaunch_exe[512];

namespace {

constexpr int kDefaultW = 1100, kDefaultH = 880;

bool in_range(int v) { return v >= 200 && v <= 16384; }

// ---- the seams to the settings table and the bind layer ----
// The launcher's rows of config.ini and the bind stores load and save here,
// once each per run.

void settings_load(TrovikLauncherCSettings* s, const TrovikLauncherCConfig* c) { launcher_settings_load(s, c); }
void settings_save(const TrovikLauncherCSettings* now, const TrovikLauncherCSettings* old,
                   const TrovikLauncherCConfig* c) {
  launcher_settings_save(now, old, c);
}
void binds_load(LauncherModel* m, const char* config_path, const char* binds_path) {
  launcher_binds_load(m, config_path, binds_path);
}

const char* theme_id(const TrovikLauncherCConfig* c) {
  // The id names the palette; its first letters choose it.
  return c ? c->theme_id : nullptr;
}

void write_status(const char* record_path, const char* body) {
  char path[1100];
  int n = std::snprintf(path, sizeof path, "%s.status", record_path);
  if (n < 0 || (size_t)n >= sizeof path) return;
  std::FILE* f = CreatePlayerFile(path, nullptr);
  if (!f) return;
  std::fputs(body, f);
  std::fclose(f);
}

unsigned refuse(const char* record_path, const char* message, char* text) {
  std::free(text);
  std::fprintf(stderr, "netplay handoff: %s\n", message);
  char body[1400];
  launcher_netplay_status_json(message, body, sizeof body);
  write_status(record_path, body);
  return kLauncherQuit;
}

unsigned netplay_handoff(const char* value, TrovikLauncherCSettings* settings, const TrovikLauncherCConfig* config,
                         const char* image, char* out, size_t out_size) {
  char path[1024];
  std::snprintf(path, sizeof path, "%s", value);
  setenv("TROVIK_NETPLAY_LAUNCH", "", 1);  // children inherit the cleared value
  char msg[1200];
  const TrovikLauncherCNetplayCallbacks* nb = config ? config->netplay : nullptr;
  if (!nb || !nb->accept_launch_record || !nb->fill_match)
    return refuse(path, "this build of the game cannot start a match it did not negotiate itself; update the game",
                  nullptr);
  std::string why;
  size_t size = 0;
  char* text = ReadPlayerFile(path, 4194304, &size, &why);
  if (!text) {
    std::snprintf(msg, sizeof msg, "cannot read the launch record %s: %s", path, why.c_str());
    return refuse(path, msg, nullptr);
  }
  if (size == 0) {
    std::snprintf(msg, sizeof msg, "the launch record %s is empty", path);
    return refuse(path, msg, text);
  }
  char answer[512] = "";
  if (nb->accept_launch_record(nb->user_data, text, answer, sizeof answer) != 0)
    return refuse(path, answer[0] ? answer : "the game refused the launch record", text);
  TrovikLauncherCMatch match{};
  if (!nb->fill_match(nb->user_data, &match) || !match.ready) {
    const char* e = nb->last_error ? nb->last_error(nb->user_data) : nullptr;
    std::snprintf(msg, sizeof msg, "the game could not settle the match%s%s", e && e[0] ? ": " : "",
                  e && e[0] ? e : "");
    return refuse(path, msg, text);
  }
  const TrovikLauncherCModProvider* mp = config->mod_provider;
  if (mp && mp->clear_for_match && !mp->clear_for_match(mp->context, image ? image : ""))
    return refuse(path, "the game's mods could not be cleared for the match", text);
  if (nb->match_handed_off) nb->match_handed_off(nb->user_data);
  if (settings) settings->match = match;
  if (out && out_size) std::snprintf(out, out_size, "%s", image ? image : "");
  std::free(text);
  std::fprintf(stderr, "netplay handoff: %s -> session %u, slot %d\n", path, match.session, match.local_slot);
  write_status(path, "{\"ok\":true}\n");
  return kLauncherLaunch;
}

}  // namespace

int launcher_window_dimension(const char* text) {
  if (!text) return 0;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE) return 0;
  for (const char* s = end; *s; ++s)
    if (*s != '\t' && *s != '\n' && *s != '\r' && *s != ' ') return 0;
  if (v < 200 || v > 16384) return 0;
  return (int)v;
}

bool launcher_window_ini_path(const char* config_path, char* out, size_t size) {
  if (!config_path || !out || !size) return false;
  const char* a = std::strrchr(config_path, '/');
  const char* b = std::strrchr(config_path, '\\');
  const char* sep = a > b ? a : b;
  size_t dir = sep ? (size_t)(sep - config_path) + 1 : 0;
  if (dir + 21 > 1024 || dir + 20 > size) return false;
  std::memcpy(out, config_path, dir);
  std::memcpy(out + dir, "launcher-window.ini", 20);
  return true;
}

void launcher_window_ini_read(const char* path, int* w, int* h) {
  *w = 0;
  *h = 0;
  std::string why;
  std::FILE* f = path ? OpenPlayerFileStream(path, kSettingsFileMaxBytes, &why) : nullptr;
  // A missing file is the first start; one refused (a pipe, a device, a
  // folder, too large) is named, and the default size stands.
  if (!f && path) SayPlayerFileRefused("[Launcher]", path, why, "the default size stands");
  if (f) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (!std::strncmp(line, "logical_width=", 14)) *w = launcher_window_dimension(line + 14);
      if (!std::strncmp(line, "logical_height=", 15)) *h = launcher_window_dimension(line + 15);
    }
    std::fclose(f);
  }
  if (!*w || !*h) {
    *w = kDefaultW;
    *h = kDefaultH;
  }
}

bool launcher_window_ini_write(const char* path, int w, int h) {
  if (!path || !in_range(w) || !in_range(h)) return false;
  std::string why;
  std::FILE* f = CreatePlayerFile(path, &why);  // a pipe in its place must not hold the closing launcher
  if (f) {
    std::fprintf(f, "# Launcher dimensions in logical UI units.\nlogical_width=%d\nlogical_height=%d\n", w, h);
    if (std::fclose(f) == 0) return true;
    why = std::strerror(errno);
  }
  std::fprintf(stderr, "[Launcher] Unable to write %s (%s); the window's size is not kept\n", path, why.c_str());
  return false;
}

void launcher_netplay_status_json(const char* message, char* out, size_t size) {
  std::string s = "{\"ok\":false,\"why\":\"";
  for (const unsigned char* p = (const unsigned char*)(message ? message : ""); *p; ++p) {
    if (*p < 32)
      s += ' ';
    else if (*p == '"' || *p == '\\')
      (s += '\\') += (char)*p;
    else
      s += (char)*p;
  }
  s += "\"}\n";
  std::snprintf(out, size, "%s", s.c_str());
}

void trovik_launcher_set_preserve_sdl(int preserve_sdl) { launcher_platform_set_quit_sdl(!preserve_sdl); }

int trovik_launcher_relaunch_exe(char* buf, size_t size) {
  if (!buf || !size || !g_last_relaunch_exe[0]) return 0;
  std::snprintf(buf, size, "%s", g_last_relaunch_exe);
  return 1;
}

unsigned trovik_launcher_run_window(const char* title, TrovikLauncherCSettings* settings,
                                    TrovikLauncherCConfig* config, const char* /*base_folder*/,
                                    const char* rom_path, char* out, size_t out_size) {
  g_last_relaunch_exe[0] = 0;
  if (launcher_file_picker_selftest()) return kLauncherNoWindow;
  const char* hand = std::getenv("TROVIK_NETPLAY_LAUNCH");
  if (hand && hand[0]) return netplay_handoff(hand, settings, config, rom_path, out, out_size);
  launcher_boot_timing_mark("vui:run_window:enter");

  char ini[1024];
  bool have_ini = config && launcher_window_ini_path(config->config_path, ini, sizeof ini);
  int w = kDefaultW, h = kDefaultH;
  if (have_ini) launcher_window_ini_read(ini, &w, &h);

  LauncherPlatform platform{};
  if (!launcher_platform_open(&platform, title ? title : "Launcher", w, h)) return kLauncherNoWindow;

  // The model is large; it lives for this call only.
  auto* model = static_cast<LauncherModel*>(std::calloc(1, sizeof(LauncherModel)));
  auto* snapshot = static_cast<TrovikLauncherCSettings*>(std::calloc(1, sizeof(TrovikLauncherCSettings)));
  // The record as the host handed it: what the player leaves alone goes back
  // so, not as the model had to show it.
  auto* handed = static_cast<TrovikLauncherCSettings*>(std::calloc(1, sizeof(TrovikLauncherCSettings)));
  if (!model || !snapshot || !handed) {
    std::free(model);
    std::free(snapshot);
    std::free(handed);
    launcher_platform_close(&platform);
    return kLauncherNoWindow;
  }
  if (settings) *handed = *settings;
  if (config) {
    launcher_platform_set_icon(&platform, config->icon_path);
    if (!config->in_game) settings_load(settings, config);
    launcher_model_init(model, settings, config, rom_path);
    model->config_rows = lps_streq_ci(config->console_label, kSnesConsoleLabel) ? 1 : 0;
    binds_load(model, config->config_path, config->binds_path);
    // What start-up turned off, a line of config.ini the game refuses (a
    // section header takes the settings under it along), a renderer it does
    // not have, a keybinds.ini line it skips: the footer names each before
    // PLAY, for nothing else would.
    std::string note = config->start_note ? config->start_note : "";
    auto add = [&note](const char* more) {
      if (!more || !more[0]) return;
      if (!note.empty()) note += '\n';
      note += more;
    };
    if (model->config_rows) {
      char text[sizeof model->config_note];
      launcher_config_refused_note(config->config_path, text, sizeof text);
      add(text);
      launcher_config_renderer_note(config->config_path, config->renderer_ids, config->renderer_labels,
                                    config->renderer_count, text, sizeof text);
      add(text);
      add(zazoviru_keybinds_notes());
    }
    utf8_copy_cut(model->config_note, sizeof model->config_note, note.c_str());
  } else {
    launcher_model_init(model, settings, nullptr, rom_path);
    model->config_rows = 0;
    binds_load(model, nullptr, nullptr);
  }
  *snapshot = model->settings;
  launcher_boot_timing_mark("vui:model+binds_ready");

  LauncherTheme theme;
  launcher_theme_by_name(&theme, theme_id(config));
  int result = launcher_backend_run(&platform, model, &theme);

  if (have_ini && in_range(platform.logical_w) && in_range(platform.logical_h))
    launcher_window_ini_write(ini, platform.logical_w, platform.logical_h);
  launcher_platform_close(&platform);
  launcher_boot_timing_mark("vui:platform_closed");
  launcher_model_commit(model, settings);
  settings_save(&model->settings, snapshot, config);
  if (settings) launcher_settings_keep_untouched(settings, snapshot, handed);

  unsigned answer = kLauncherQuit;
  if (result == 1 || result == 3) {
    if (out && out_size) {
      const char* eff = launcher_model_effective_rom_path(model);
      std::snprintf(out, out_size, "%s", eff && eff[0] ? eff : (rom_path ? rom_path : ""));
    }
    if (result == 1) {
      answer = kLauncherLaunch;
    } else {
      if (model->relaunch_exe[0]) std::snprintf(g_last_relaunch_exe, sizeof g_last_relaunch_exe, "%s", model->relaunch_exe);
      answer = kLauncherRelaunch;
    }
  } else if (settings) {
    std::memset(&settings->match, 0, sizeof settings->match);
  }
  std::free(model);
  std::free(snapshot);
  std::free(handed);
  return answer;
}
