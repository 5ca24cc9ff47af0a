// The console BIOS: verification, picking with its confirmation, the
// provisional change a job settles, and the generation step of the setup
// window. An empty BIOS path means the built-in replacement.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "launcher/jobs/launcher_jobs.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/jobs/launcher_media_internal.h"
#include "launcher/model/launcher_model_internal.h"

namespace {

bool has_verifier(const LauncherModel* m) { return lm_cfg(m).bios_verify_user || lm_cfg(m).bios_verify; }

// The verifier's answer for a path; info is zeroed first.
int verify(const LauncherModel* m, const char* path, BiosInfo* info) {
  std::memset(info, 0, sizeof *info);
  const TrovikLauncherCConfig& c = lm_cfg(m);
  int answer = 0;
  if (c.bios_verify_user)
    answer = c.bios_verify_user(c.bios_verify_user_data, path, m->rom_selected ? m->rom_path : "", info);
  else if (c.bios_verify)
    answer = c.bios_verify(path, info);
  info->text[sizeof info->text - 1] = 0;
  return answer;
}

// Absolute form of a picked path; false when it does not fit the field
// (a cut path could name another file).
bool absolute_path(const char* path, char out[512]) {
  std::error_code ec;
  std::string abs = std::filesystem::absolute(path, ec).string();
  if (ec) abs = path;
  return lm_copy_path(out, 512, abs.c_str());
}

void clear_marks(LauncherModel* m) {
  m->bios_restore_pending = 0;
  m->bios_previous_path[0] = 0;
}

void apply_bios(LauncherModel* m, const char* value) {
  lm_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, value);
  m->bios_pending_path[0] = 0;
  clear_marks(m);
  launcher_model_refresh_bios_status(m);
  lm_persist_setup_sidecars(m);
}

bool in_setup_window(const LauncherModel* m) { return m->setup_wizard; }

// Outside the setup window only the generation step could bring a BIOS that
// needs preparation into use, so a provisional change is undone at once.
void undo_outside_setup(LauncherModel* m) {
  lm_bios_finish_restore(m, false);
  m->bios_regen_from_setup = 0;
}

void generation_step(LauncherModel* m) {
  m->setup_open = 0;
  m->bios_confirm_open = 0;
  m->bios_play_prompt_open = 0;
  if (lm_cfg(m).bios_prepare && m->settings.bios_path[0]) {
    launcher_model_begin_bios_prepare(m);
    return;
  }
  const TrovikLauncherCConfig& dev = lm_dev(m);
  if (dev.toolchain_step_offered) {
    if (dev.toolchain_present && dev.toolchain_present()) m->toolchain_present = 1;
    if (!m->toolchain_present) {
      if (m->bios_regen_from_setup || dev.setup_needs_prepared_media) {
        m->setup_open = 1;
        m->toolchain_step_done = 0;
        m->bios_regen_from_setup = 0;
        return;
      }
      if (m->setup_open) return;
      lm_bios_finish_restore(m, false);
      return;
    }
  }
  if (m->rom_selected && m->rom_path[0] && lm_has_prepare_callback(m)) {
    lm_persist_setup_sidecars(m);
    char path[512];
    lm_copy_text(path, sizeof path, m->rom_path);
    launcher_model_start_prepare_disc(m, path);
    return;
  }
  lm_bios_finish_restore(m, false);
  if (!m->bios_regen_from_setup && !dev.setup_needs_prepared_media && m->setup_open) return;
  m->setup_open = 1;
  m->toolchain_step_done = 1;
  m->bios_regen_from_setup = 0;
}

bool disc_verdict_blocks(const LauncherModel* m) {
  return m->profile && m->profile->disc_media && (m->disc_verdict == 0 || m->disc_verdict == 3);
}

}  // namespace

void lm_bios_finish_restore(LauncherModel* m, bool keep_new) {
  if (!m || !m->bios_restore_pending) return;
  if (keep_new) {
    clear_marks(m);
    m->bios_pending_path[0] = 0;
    lm_persist_setup_sidecars(m);
    return;
  }
  lm_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, m->bios_previous_path);
  clear_marks(m);
  launcher_model_refresh_bios_status(m);
  lm_persist_setup_sidecars(m);
}

void launcher_model_refresh_bios_status(LauncherModel* m) {
  if (!m) return;
  m->bios_usable = m->bios_warning = m->bios_needs_prepare = m->bios_builtin = m->bios_rejected = 0;
  m->bios_status[0] = 0;
  if (!m->bios_step) {
    m->bios_usable = 1;
    return;
  }
  const char* path = m->settings.bios_path;
  if (!has_verifier(m)) {
    if (!path[0]) {
      m->bios_usable = 1;
      lm_copy_text(m->bios_status, sizeof m->bios_status, "Using OpenBIOS.");
    } else if (lm_opens_for_reading(path)) {
      m->bios_usable = 1;
    } else {
      lm_copy_text(m->bios_status, sizeof m->bios_status, "BIOS file not found.");
    }
    return;
  }
  BiosInfo info;
  if (!verify(m, path, &info)) {
    lm_copy_text(m->bios_status, sizeof m->bios_status, "BIOS verification failed.");
    return;
  }
  m->bios_builtin = info.builtin != 0;
  m->bios_usable = info.usable || info.builtin;
  m->bios_warning = info.warning != 0;
  lm_copy_text(m->bios_status, sizeof m->bios_status, info.text);
  if (path[0]) m->bios_needs_prepare = info.needs_prepare != 0;
  if (!path[0] && !info.text[0] && m->bios_usable && !m->bios_required_name)
    lm_copy_text(m->bios_status, sizeof m->bios_status, "Using OpenBIOS.");
}

void launcher_model_set_bios_path(LauncherModel* m, const char* path) {
  if (!m) return;
  char abs[512] = "";
  if (path && path[0] && !absolute_path(path, abs)) {
    lm_copy_text(m->bios_status, sizeof m->bios_status, "The BIOS path is too long.");
    return;
  }
  apply_bios(m, abs);
}

void launcher_model_request_bios_path(LauncherModel* m, const char* path) {
  if (!m) return;
  char candidate[512] = "";
  if (path && path[0]) {
    if (!absolute_path(path, candidate)) {
      lm_copy_text(m->bios_status, sizeof m->bios_status, "The BIOS path is too long.");
      m->bios_rejected = 1;
      return;
    }
    // Linux paths are case-sensitive: another case is another file.
    if (std::strcmp(candidate, m->settings.bios_path) == 0) return;
  } else if (!m->settings.bios_path[0]) {
    return;
  }
  if (!has_verifier(m)) {
    apply_bios(m, candidate);
    return;
  }
  BiosInfo info;
  if (!verify(m, candidate, &info)) {
    if (!candidate[0]) {
      apply_bios(m, candidate);
      return;
    }
    std::memset(&info, 0, sizeof info);
    info.needs_prepare = 1;
    lm_copy_text(info.text, sizeof info.text, "BIOS verification failed.");
  }
  if (!info.needs_prepare) {
    if (info.usable) {
      apply_bios(m, candidate);
    } else {
      lm_copy_text(m->bios_status, sizeof m->bios_status, lm_text_or(info.text, "That file is not a usable BIOS."));
      m->bios_rejected = 1;
    }
    return;
  }
  lm_copy_text(m->bios_pending_path, sizeof m->bios_pending_path, candidate);
  lm_copy_text(m->bios_status, sizeof m->bios_status,
               lm_text_or(info.text, "This retail BIOS is not compiled into the current build. Generate & rebuild "
                                     "to add it (or Use OpenBIOS)."));
  if (!m->setup_open) {
    m->bios_confirm_open = 1;
    return;
  }
  if (!m->bios_restore_pending)
    lm_copy_text(m->bios_previous_path, sizeof m->bios_previous_path, m->settings.bios_path);
  lm_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, candidate);
  m->bios_restore_pending = 1;
  char before[256];
  lm_copy_text(before, sizeof before, m->bios_status);
  launcher_model_refresh_bios_status(m);
  if (!m->bios_status[0]) lm_copy_text(m->bios_status, sizeof m->bios_status, before);
}

void launcher_model_bios_confirm_cancel(LauncherModel* m) {
  if (!m) return;
  m->bios_confirm_open = 0;
  m->bios_pending_path[0] = 0;
  if (m->bios_regen_from_setup) {
    m->bios_regen_from_setup = 0;
    m->setup_open = 1;
  }
  launcher_model_refresh_bios_status(m);
}

void launcher_model_bios_confirm_accept(LauncherModel* m) {
  if (!m || m->job_busy) return;
  m->bios_confirm_open = 0;
  lm_copy_text(m->bios_previous_path, sizeof m->bios_previous_path, m->settings.bios_path);
  lm_copy_text(m->settings.bios_path, sizeof m->settings.bios_path, m->bios_pending_path);
  m->bios_restore_pending = 1;
  launcher_model_refresh_bios_status(m);
  if (in_setup_window(m))
    generation_step(m);
  else
    undo_outside_setup(m);
}

bool launcher_model_bios_applies(const LauncherModel* m) { return m && m->bios_step && !m->bios_builtin; }

bool launcher_model_bios_missing(const LauncherModel* m) {
  return launcher_model_bios_applies(m) && !m->bios_usable;
}

bool launcher_model_bios_blocks_play(const LauncherModel* m) {
  if (!m || !m->bios_step || m->job_busy || !m->rom_selected) return false;
  if (std::strcmp(m->rom_size_label, "--") == 0 || disc_verdict_blocks(m) || !m->settings.bios_path[0]) return false;
  if (m->bios_required_name || m->bios_needs_prepare) return m->bios_needs_prepare;
  return !m->bios_usable;
}

void launcher_model_bios_play_prompt(LauncherModel* m) {
  if (m) m->bios_play_prompt_open = 1;
}

void launcher_model_bios_play_cancel(LauncherModel* m) {
  if (m) m->bios_play_prompt_open = 0;
}

void launcher_model_bios_play_use_openbios(LauncherModel* m) {
  if (!m) return;
  m->bios_play_prompt_open = 0;
  launcher_model_request_bios_path(m, nullptr);
}

void launcher_model_bios_play_generate(LauncherModel* m) {
  if (!m || m->job_busy) return;
  m->bios_play_prompt_open = 0;
  if (in_setup_window(m))
    generation_step(m);
  else
    undo_outside_setup(m);
}

const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* m) {
  if (!m || !m->setup_wizard || !m->bios_step || !m->settings.bios_path[0] || !m->bios_needs_prepare) return nullptr;
  if (m->job_busy) return "Wait for the current job to finish";
  if (lm_cfg(m).bios_prepare) return nullptr;
  if (!lm_has_prepare_callback(m)) return "Generate is unavailable (project/SDK not found)";
  if (!m->rom_selected || !m->rom_path[0] || std::strcmp(m->rom_size_label, "--") == 0)
    return "Select a disc image first";
  if (m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count)
    return "Locate every disc of the set first";
  if (disc_verdict_blocks(m)) return "Disc image not accepted";
  return nullptr;
}

bool launcher_model_can_start_bios_regen(const LauncherModel* m) {
  return m && m->setup_wizard && m->bios_step && m->settings.bios_path[0] && m->bios_needs_prepare &&
         !launcher_model_setup_bios_regen_blocker(m);
}

void launcher_model_setup_start_bios_regen(LauncherModel* m) {
  if (!launcher_model_can_start_bios_regen(m)) return;
  if (m->setup_open) m->bios_regen_from_setup = 1;
  generation_step(m);
}
