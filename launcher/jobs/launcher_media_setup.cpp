// The first-run setup window's media rules, the Play permission, the setup
// sidecars and the media steps of model init.
#include <cstring>
#include <string>

#include "launcher/jobs/launcher_device_options.h"
#include "launcher/jobs/launcher_jobs.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/model/netplay_table.h"
#include "launcher/jobs/launcher_media_internal.h"
#include "launcher/model/launcher_model_internal.h"

namespace {

bool disc_profile(const LauncherModel* m) { return m->profile && m->profile->disc_media; }

bool verdict_blocks(const LauncherModel* m) {
  return disc_profile(m) && (m->disc_verdict == 0 || m->disc_verdict == 3);
}

const char* kSidecars[] = {"rom.cfg", "disc.cfg", "bios.cfg"};

void write_sidecars(const char* dir, const char* const values[3]) {
  for (int i = 0; i < 3; ++i) lm_write_sidecar_in_dir(dir, kSidecars[i], values[i]);
}

}  // namespace

bool launcher_model_setup_media_confirm_only(const LauncherModel* m) {
  return m && m->setup_wizard && !lm_dev(m).setup_needs_prepared_media && lm_has_prepare_callback(m);
}

bool launcher_model_setup_needs_bios_regen(const LauncherModel* m) {
  return m && m->setup_wizard && m->bios_step && m->settings.bios_path[0] && m->bios_needs_prepare;
}

bool launcher_model_bios_prepare_available(const LauncherModel* m) {
  return m && m->setup_wizard && lm_cfg(m).bios_prepare;
}

const char* launcher_model_bios_generate_blocker(const LauncherModel* m) {
  if (!m || !m->rom_selected || !m->rom_path[0]) return "Select a disc image first";
  if (!lm_has_prepare_callback(m))
    return "Generate is unavailable: no project or SDK was found.\nLaunch the game from its maker's launcher, or "
           "run it from its source tree (src/current).";
  if (!lm_dev(m).rebuild) return "Generate is unavailable.";
  return nullptr;
}

const char* launcher_model_bios_prepare_title(const LauncherModel* m) {
  return lm_text_or(lm_cfg(m).bios_prepare_title, "Prepare this BIOS");
}

const char* launcher_model_bios_prepare_note(const LauncherModel* m) {
  return lm_text_or(lm_cfg(m).bios_prepare_note,
                    "This BIOS is not part of the build yet. Preparing it compiles a backend from your own image on "
                    "this machine, once; no disc or rebuild is needed. Or switch back to OpenBIOS to play now.");
}

const char* launcher_model_bios_prepare_button(const LauncherModel* m) {
  return lm_text_or(lm_cfg(m).bios_prepare_button, "Prepare BIOS");
}

bool launcher_model_can_finish_setup(const LauncherModel* m) {
  if (!m || m->job_busy || !m->rom_selected || !m->rom_path[0]) return false;
  if (launcher_model_bios_applies(m) && !m->bios_usable) return false;
  if (m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count) return false;
  if (lm_dev(m).setup_needs_prepared_media && !m->media_prepared) return false;
  if (disc_profile(m)) {
    if (verdict_blocks(m)) return false;
    if (m->online_active && !m->disc_netplay_ok) return false;
  }
  return true;
}

void launcher_model_finish_setup(LauncherModel* m) {
  if (!launcher_model_can_finish_setup(m)) return;
  lm_persist_setup_sidecars(m);
  m->setup_open = 0;
  m->job_status[0] = 0;
  m->job_error[0] = 0;
}

bool launcher_model_can_launch(const LauncherModel* m) {
  if (!m || !m->rom_selected || std::strcmp(m->rom_size_label, "--") == 0) return false;
  if (m->rom_patch_offered && m->settings.rom_patch_enabled && !m->settings.rom_patch_path[0]) return false;
  if (disc_profile(m)) {
    if (verdict_blocks(m)) return false;
  } else if (!(m->config && m->config->unrecognized_media_plays)) {
    // A title that runs any image (on the interpreter, say) asks no match.
    if (m->crc32_expected && !m->crc32_ok) return false;
    if (m->expected_sha256 && m->sha256_count && !m->sha256_ok) return false;
    if (m->expected_sha1 && m->sha1_count && !m->sha1_ok) return false;
  }
  if (launcher_model_bios_applies(m) && !m->bios_usable) return false;
  return !m->job_busy;
}

bool launcher_model_netplay_disc_ok(const LauncherModel* m) {
  if (!m || !m->online_active) return false;
  if (!disc_profile(m)) return true;
  return m->rom_selected && m->disc_verdict == 1 && m->disc_netplay_ok && m->disc_netplay_id[0];
}

int lm_persist_setup_sidecars(const LauncherModel* m) {
  if (!m) {
    const char* none[3] = {nullptr, nullptr, nullptr};
    write_sidecars(nullptr, none);
    if (lm_executable_dir()[0]) write_sidecars(lm_executable_dir(), none);
    return 0;
  }
  const char* image = m->rom_path[0] ? m->rom_path : nullptr;
  const char* bios = m->bios_step && m->settings.bios_path[0] ? m->settings.bios_path : nullptr;
  std::string discs;
  const char* disc = image;
  if (m->disc_count >= 2) {
    for (int i = 0; i < m->disc_count; ++i) {
      if (i) discs += '\n';
      discs += launcher_model_disc_path(m, i);
    }
    if (discs.size() <= 4159 && launcher_model_discs_ready_count(m) > 0) disc = discs.c_str();
  }
  const TrovikLauncherCConfig& c = lm_cfg(m);
  if (!c.sidecars_by_callback_only) {
    const char* values[3] = {image, disc, bios};
    write_sidecars(nullptr, values);
    if (lm_executable_dir()[0]) write_sidecars(lm_executable_dir(), values);
    if (m->prepared_output_path[0]) {
      std::string folder = m->prepared_output_path;
      size_t cut = folder.find_last_of("/\\");
      folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
      if (!folder.empty() && folder.size() < 1024) write_sidecars(folder.c_str(), values);
    }
  }
  if (m->disc_count >= 2 && c.setup_discs) {
    const char* paths[8];
    int n = m->disc_count < 8 ? m->disc_count : 8;
    for (int i = 0; i < n; ++i) paths[i] = launcher_model_disc_path(m, i);
    return c.setup_discs(c.setup_user, paths, n, bios ? bios : "");
  }
  if (c.setup_paths) return c.setup_paths(c.setup_user, image ? image : "", bios ? bios : "");
  return 0;
}

void lm_media_init_descriptor(LauncherModel* m) {
  const TrovikLauncherCConfig& c = lm_cfg(m);
  m->disc_set = nullptr;
  m->disc_count = 0;
  if (c.disc_set) {
    int limit = c.disc_count < 8 ? c.disc_count : 8;
    int n = 0;
    while (n < limit && c.disc_set[n].path && c.disc_set[n].path[0]) ++n;
    if (n > 0) {
      m->disc_set = c.disc_set;
      m->disc_count = n;
    }
  }
  m->disc_selected = m->disc_count > 0 ? lm_clamp(m->settings.disc_number - 1, 0, m->disc_count - 1) : -1;
  m->online_active = c.netplay_offered && c.netplay;
  m->bios_step = c.bios_offered != 0;
  m->bios_required_name = c.bios_required_name && c.bios_required_name[0] ? c.bios_required_name : nullptr;
  lm_device_init_descriptor(m);
}

void lm_media_init_finish(LauncherModel* m) {
  lm_device_init_finish(m);
  const TrovikLauncherCNetplayCallbacks* t = lm_cfg(m).netplay;
  if (m->online_active && t->room_max_players_for) {
    int n = t->room_max_players_for(t->user_data, 0, m->player_count);
    if (n >= 2) m->room_size = n > 8 ? 8 : n;
  }
  // The table's spectator answer for that room size sets the ready byte; a
  // negative answer keeps it.
  if (m->online_active && t->set_max_players) {
    int r = t->set_max_players(t->user_data, m->room_size);
    if (r >= 0) m->lobby_ready = r > 0;
  }
  m->toolchain_step_done = m->toolchain_auto_download;
  if (!m->config) return;
  if (!lm_dev(m).toolchain_step_offered) m->toolchain_step_done = 1;
  lm_setup_init_toolchain(m);
  launcher_model_refresh_bios_status(m);
  if (m->setup_wizard) {
    bool bios_unready = m->bios_required_name && !m->bios_usable && !m->bios_needs_prepare;
    if (!m->rom_selected || std::strcmp(m->rom_size_label, "--") == 0 || bios_unready || lm_dev(m).setup_force_open)
      m->setup_open = 1;
  }
}
