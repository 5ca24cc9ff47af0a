// Helpers shared by the job, media, device and patch units. Not a public
// surface.
#pragma once

#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"

// The descriptor, or an all-zero one when the model has none.
inline const TrovikLauncherCConfig& lm_cfg(const LauncherModel* m) {
  static const TrovikLauncherCConfig kNone{};
  return m && m->config ? *m->config : kNone;
}

// The dev-setup group (jobs, toolchain, setup texts) exists only with the
// setup window.
inline const TrovikLauncherCConfig& lm_dev(const LauncherModel* m) {
  static const TrovikLauncherCConfig kNone{};
  return m && m->config && m->setup_wizard ? *m->config : kNone;
}

// A descriptor text when it is set and non-empty, else the fallback.
inline const char* lm_text_or(const char* text, const char* fallback) { return text && text[0] ? text : fallback; }

inline bool lm_has_prepare_callback(const LauncherModel* m) {
  return lm_dev(m).prepare_disc_progress || lm_dev(m).prepare_disc;
}

// Media helpers the jobs use (launcher_media.cpp).
void lm_bios_finish_restore(LauncherModel* m, bool keep_new);
