// One job record, one worker thread. Everything the worker needs (kind,
// paths, mode and the callback pointers) is copied into the record before
// the thread starts, so the worker never reads the model, which lives on the
// launcher entry's stack. The lock is a plain static mutex, ready before any
// thread exists. The worker is joined, never detached: the next job, the
// poll that chains a rebuild and shutdown all join it first.
#include "launcher/jobs/launcher_jobs.h"

#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "launcher/jobs/launcher_media.h"
#include "launcher/jobs/launcher_media_internal.h"
#include "launcher/model/launcher_model_internal.h"

namespace {

struct PrepJob {
  LauncherModel* model;  // owner of the pending result; null when none
  char path[512];
  char out_path[512];
  char message[256];
  char progress_text[256];
  char toolchain_zip[512];
  float progress;
  int32_t kind;
  int32_t toolchain_mode;
  int32_t ok;
  int32_t done;
  int32_t progress_updated;
  // Copies of the descriptor's callbacks for this job.
  LauncherJobImageFn image_fn;
  LauncherJobImagePlainFn plain_fn;
  LauncherJobToolchainFn toolchain_fn;
  LauncherJobBiosFn bios_fn;
};

PrepJob g_prep_job;
std::mutex g_prep_lock;
std::thread g_prep_thread;

enum JobKind { kPrepare = 0, kRebuild = 1, kToolchain = 2, kPgo = 3, kFmvTiming = 4, kBios = 5 };

const char* missing_callback_text(int kind) {
  switch (kind) {
    case kRebuild: return "No rebuild callback.";
    case kToolchain: return "No toolchain ensure callback.";
    case kPgo: return "No PGO optimize callback.";
    case kFmvTiming: return "No FMV timing optimize callback.";
    case kBios: return "No BIOS prepare callback.";
    default: return "No prepare callback.";
  }
}

int prep_thread_main(PrepJob* job) {
  job->out_path[0] = 0;
  job->message[0] = 0;
  job->ok = 0;
  int result = 0;
  bool missing = false;
  switch (job->kind) {
    case kRebuild:
    case kPgo:
    case kFmvTiming:
      if (job->image_fn)
        result = job->image_fn(job->path, job->out_path, sizeof job->out_path, job->message, sizeof job->message,
                               prep_progress_cb, job);
      else
        missing = true;
      break;
    case kToolchain:
      if (job->toolchain_fn)
        result = job->toolchain_fn(job->toolchain_mode, job->toolchain_zip[0] ? job->toolchain_zip : nullptr,
                                   job->message, sizeof job->message, prep_progress_cb, job);
      else
        missing = true;
      break;
    case kBios:
      if (job->bios_fn)
        result = job->bios_fn(job->path, job->message, sizeof job->message, prep_progress_cb, job);
      else
        missing = true;
      break;
    default:
      if (job->image_fn)
        result = job->image_fn(job->path, job->out_path, sizeof job->out_path, job->message, sizeof job->message,
                               prep_progress_cb, job);
      else if (job->plain_fn)
        result = job->plain_fn(job->path, job->out_path, sizeof job->out_path, job->message, sizeof job->message);
      else
        missing = true;
      break;
  }
  std::lock_guard<std::mutex> lock(g_prep_lock);
  if (missing) lm_copy_text(job->message, sizeof job->message, missing_callback_text(job->kind));
  job->ok = result != 0;
  if (job->ok && (job->kind == kToolchain || job->kind == kBios)) lm_copy_text(job->out_path, sizeof job->out_path, "ok");
  job->done = 1;
  return 0;
}

// Joins a worker that has finished; false while one still runs.
bool reap_worker() {
  if (!g_prep_thread.joinable()) return true;
  {
    std::lock_guard<std::mutex> lock(g_prep_lock);
    if (!g_prep_job.done) return false;
  }
  g_prep_thread.join();
  return true;
}

void set_status(LauncherModel* m, const char* text) { lm_copy_text(m->job_status, sizeof m->job_status, text); }
void set_error(LauncherModel* m, const char* text) { lm_copy_text(m->job_error, sizeof m->job_error, text); }

// The common start: fills the record, marks the model busy, starts the
// worker. Kind 2 passes its mode and archive instead of a path.
bool start_job(LauncherModel* m, int kind, const char* path, int mode, const char* zip, const char* status) {
  if (!reap_worker()) return false;  // a job of another model still runs
  const TrovikLauncherCConfig& dev = lm_dev(m);
  {
    std::lock_guard<std::mutex> lock(g_prep_lock);
    std::memset(&g_prep_job, 0, sizeof g_prep_job);
    g_prep_job.model = m;
    g_prep_job.kind = kind < kPrepare || kind > kBios ? kPrepare : kind;
    g_prep_job.progress = -1.0f;
    if (kind == kToolchain) {
      g_prep_job.toolchain_mode = mode;
      lm_copy_text(g_prep_job.toolchain_zip, sizeof g_prep_job.toolchain_zip, zip);
    } else {
      lm_copy_text(g_prep_job.path, sizeof g_prep_job.path, path);
    }
    switch (g_prep_job.kind) {
      case kPrepare:
        g_prep_job.image_fn = dev.prepare_disc_progress;
        g_prep_job.plain_fn = dev.prepare_disc;
        break;
      case kRebuild: g_prep_job.image_fn = dev.rebuild; break;
      case kPgo: g_prep_job.image_fn = dev.pgo_optimize; break;
      case kFmvTiming: g_prep_job.image_fn = dev.fmv_timing_optimize; break;
      case kToolchain: g_prep_job.toolchain_fn = dev.toolchain_ensure; break;
      case kBios: g_prep_job.bios_fn = lm_cfg(m).bios_prepare; break;
    }
  }
  m->job_busy = 1;
  m->job_spinner = 0.0f;
  m->job_progress = -1.0f;
  m->job_error[0] = 0;
  set_status(m, status);
  try {
    g_prep_thread = std::thread(prep_thread_main, &g_prep_job);
  } catch (const std::system_error&) {
    {
      std::lock_guard<std::mutex> lock(g_prep_lock);
      g_prep_job.model = nullptr;
    }
    m->job_busy = 0;
    m->job_status[0] = 0;
    set_error(m, "Failed to start prepare thread.");
    return false;
  }
  return true;
}

const char* image_path(const LauncherModel* m) { return m->rom_path; }

void rearm_setup(LauncherModel* m) {
  if (m->bios_regen_from_setup || lm_dev(m).setup_needs_prepared_media) {
    m->setup_open = 1;
    m->toolchain_step_done = 1;
  }
  m->bios_regen_from_setup = 0;
}

struct JobResult {
  char out_path[512];
  char message[256];
  int kind;
  bool ok;
};

void finish_prepare(LauncherModel* m, const JobResult& r) {
  const TrovikLauncherCConfig& dev = lm_dev(m);
  launcher_model_set_rom(m, r.out_path);
  m->job_error[0] = 0;
  if (dev.rebuild_after_prepare && dev.rebuild) {
    // The chained build shows that the sources are ready until it reports.
    if (launcher_model_begin_rebuild_locked(m))
      set_status(m, lm_text_or(dev.disc_ready_text, "Sources ready — starting build…"));
    return;
  }
  lm_bios_finish_restore(m, true);
  set_status(m, lm_text_or(dev.disc_ready_text, "Disc ready."));
  m->bios_regen_from_setup = 0;
  m->media_prepared = 1;
}

void finish_build(LauncherModel* m, const JobResult& r) {
  const TrovikLauncherCConfig& dev = lm_dev(m);
  lm_copy_text(m->prepared_output_path, sizeof m->prepared_output_path, r.out_path);
  // A rebuild's output is the executable the relaunch starts.
  if (r.kind == kRebuild) lm_copy_text(m->relaunch_exe, sizeof m->relaunch_exe, r.out_path);
  lm_bios_finish_restore(m, true);
  m->bios_regen_from_setup = 0;
  lm_persist_setup_sidecars(m);
  m->media_prepared = 1;
  const char* done = r.kind == kRebuild ? lm_text_or(dev.rebuild_done_text, "Build complete.")
                     : r.kind == kPgo   ? lm_text_or(dev.pgo_done_text, "FMV optimize complete.")
                                        : lm_text_or(dev.fmv_timing_done_text, "FMV timing applied.");
  set_status(m, done);
  m->job_error[0] = 0;
  if (dev.relaunch_after_build) {
    set_status(m, r.kind == kRebuild ? "Build complete — restarting…"
                  : r.kind == kPgo   ? "FMV optimize complete — restarting…"
                                     : "FMV timing applied — restarting…");
    m->exit_action = 3;
  }
}

const char* failure_text(int kind) {
  switch (kind) {
    case kRebuild: return "Rebuild failed.";
    case kToolchain: return "Toolchain install failed.";
    case kPgo: return "FMV optimize failed.";
    case kFmvTiming: return "FMV timing apply failed.";
    case kBios: return "BIOS prepare failed.";
    default: return "Disc prepare failed.";
  }
}

void take_result(LauncherModel* m, const JobResult& r) {
  bool image_kind = r.kind != kToolchain && r.kind != kBios;
  bool success = r.ok && (!image_kind || r.out_path[0]);
  if (success) {
    switch (r.kind) {
      case kPrepare: finish_prepare(m, r); return;
      case kToolchain:
        m->job_title[0] = 0;
        m->toolchain_present = 1;
        if (m->toolchain_latest_version[0])
          lm_copy_text(m->toolchain_installed_version, sizeof m->toolchain_installed_version,
                       m->toolchain_latest_version);
        m->toolchain_update_available = 0;
        m->toolchain_update_skipped = 0;
        m->toolchain_step_done = 1;
        set_status(m, "Build tools ready — continue with BIOS and disc.");
        m->job_error[0] = 0;
        return;
      case kBios:
        m->job_title[0] = 0;
        lm_bios_finish_restore(m, true);
        launcher_model_refresh_bios_status(m);
        m->job_error[0] = 0;
        set_status(m, lm_text_or(lm_cfg(m).bios_ready_text, "BIOS ready."));
        rearm_setup(m);
        return;
      default: finish_build(m, r); return;
    }
  }
  if (r.kind == kToolchain || r.kind == kBios) m->job_title[0] = 0;
  m->job_status[0] = 0;
  set_error(m, lm_text_or(r.message, failure_text(r.kind)));
  if (r.kind == kToolchain) return;
  lm_bios_finish_restore(m, false);
  rearm_setup(m);
}

}  // namespace

void prep_progress_cb(void* job, float progress, const char* text) {
  if (!job) return;
  auto* j = static_cast<PrepJob*>(job);
  std::lock_guard<std::mutex> lock(g_prep_lock);
  j->progress = progress;
  if (text && text[0]) lm_copy_text(j->progress_text, sizeof j->progress_text, text);
  j->progress_updated = 1;
}

void launcher_model_start_prepare_disc(LauncherModel* m, const char* path) {
  if (!m || m->job_busy || !lm_has_prepare_callback(m) || !path || !path[0]) return;
  // The generator is code from the source tree: its root is shown and
  // confirmed once before anything from it runs.
  const char* root = lm_dev(m).setup_project_root;
  if (root && root[0] && !m->generate_root_confirmed) {
    lm_copy_text(m->generate_pending_path, sizeof m->generate_pending_path, path);
    m->generate_confirm_open = 1;
    return;
  }
  if (!m->rom_path[0] || std::strcmp(m->rom_path, path) != 0) launcher_model_set_rom(m, path);
  lm_persist_setup_sidecars(m);
  m->job_title[0] = 0;
  start_job(m, kPrepare, path, 0, nullptr, lm_text_or(lm_dev(m).prepare_status_text, "Preparing disc image…"));
}

int launcher_model_begin_rebuild_locked(LauncherModel* m) {
  if (!m) return 0;
  return start_job(m, kRebuild, image_path(m), 0, nullptr,
                   lm_text_or(lm_dev(m).rebuild_status_text, "Building game…"));
}

void launcher_model_start_rebuild(LauncherModel* m) {
  if (!m || m->job_busy || !lm_dev(m).rebuild) return;
  if (!m->rom_path[0]) {
    set_error(m, "Select a ROM before rebuilding.");
    return;
  }
  m->job_title[0] = 0;
  launcher_model_begin_rebuild_locked(m);
}

namespace {

// One of the two FMV rebuilds behind a confirmation.
struct FmvJob {
  int kind;
  LauncherJobImageFn TrovikLauncherCConfig::*callback;
  uint8_t LauncherModel::*confirm_open;
  const char* no_image;
  const char* title;
  const char* const TrovikLauncherCConfig::*status_text;
  const char* status;
};

const FmvJob kPgoJob = {kPgo, &TrovikLauncherCConfig::pgo_optimize, &LauncherModel::pgo_confirm_open,
                        "Select a disc image before optimizing FMV.", "Optimize FMV Playback",
                        &TrovikLauncherCConfig::pgo_status_text, "Optimizing FMV (instrument → train → rebuild)…"};
const FmvJob kFmvTimingJob = {kFmvTiming, &TrovikLauncherCConfig::fmv_timing_optimize,
                              &LauncherModel::fmv_timing_confirm_open,
                              "Select a disc image before applying FMV timing.", "Apply FMV Timing Opt",
                              &TrovikLauncherCConfig::fmv_timing_status_text, "Regenerating sources and rebuilding…"};

void fmv_request(LauncherModel* m, const FmvJob& j) {
  if (m && !m->job_busy && lm_dev(m).*j.callback) m->*j.confirm_open = 1;
}

void fmv_cancel(LauncherModel* m, const FmvJob& j) {
  if (m) m->*j.confirm_open = 0;
}

void fmv_accept(LauncherModel* m, const FmvJob& j) {
  if (!m || m->job_busy || !(lm_dev(m).*j.callback)) return;
  m->*j.confirm_open = 0;
  if (!m->rom_path[0]) {
    set_error(m, j.no_image);
    return;
  }
  lm_copy_text(m->job_title, sizeof m->job_title, j.title);
  start_job(m, j.kind, image_path(m), 0, nullptr, lm_text_or(lm_dev(m).*j.status_text, j.status));
}

}  // namespace

void launcher_model_request_pgo_optimize(LauncherModel* m) { fmv_request(m, kPgoJob); }
void launcher_model_pgo_confirm_cancel(LauncherModel* m) { fmv_cancel(m, kPgoJob); }
void launcher_model_pgo_confirm_accept(LauncherModel* m) { fmv_accept(m, kPgoJob); }
void launcher_model_request_fmv_timing_optimize(LauncherModel* m) { fmv_request(m, kFmvTimingJob); }
void launcher_model_fmv_timing_confirm_cancel(LauncherModel* m) { fmv_cancel(m, kFmvTimingJob); }
void launcher_model_fmv_timing_confirm_accept(LauncherModel* m) { fmv_accept(m, kFmvTimingJob); }

void launcher_model_begin_bios_prepare(LauncherModel* m) {
  if (!m || m->job_busy || !lm_cfg(m).bios_prepare || !m->settings.bios_path[0]) return;
  lm_copy_text(m->job_title, sizeof m->job_title, lm_text_or(lm_cfg(m).bios_prepare_title, "Prepare this BIOS"));
  start_job(m, kBios, m->settings.bios_path, 0, nullptr,
            lm_text_or(lm_cfg(m).bios_prepare_status_text, "Compiling your BIOS for this build…"));
}

bool launcher_model_can_advance_toolchain(const LauncherModel* m) {
  if (!m || !lm_dev(m).toolchain_step_offered) return true;
  if (m->job_busy) return false;
  if (m->toolchain_present && !(m->toolchain_update_available && !m->toolchain_update_skipped)) return true;
  return m->toolchain_auto_download || m->toolchain_zip_path[0];
}

void launcher_model_skip_toolchain_update(LauncherModel* m) {
  if (!m || !lm_dev(m).toolchain_step_offered || !m->toolchain_present || !m->toolchain_update_available) return;
  m->toolchain_update_skipped = 1;
  m->toolchain_step_done = 1;
  m->job_error[0] = 0;
  set_status(m, "Keeping current toolchain — continue with BIOS and disc.");
}

void launcher_model_start_ensure_toolchain(LauncherModel* m) {
  if (!m || m->job_busy) return;
  const TrovikLauncherCConfig& dev = lm_dev(m);
  if (!dev.toolchain_step_offered) {
    m->toolchain_present = 1;
    m->toolchain_step_done = 1;
    return;
  }
  bool update = m->toolchain_update_available && !m->toolchain_update_skipped;
  bool present_answer = dev.toolchain_present && dev.toolchain_present() != 0;
  if (!update && (m->toolchain_present || present_answer)) {
    m->toolchain_present = 1;
    m->toolchain_step_done = 1;
    m->job_error[0] = 0;
    set_status(m, "Using existing portable toolchain.");
    return;
  }
  if (!dev.toolchain_ensure) {
    set_error(m, "Toolchain install is not available in this build.");
    return;
  }
  const char* title = update ? "Updating build tools…" : "Installing build tools…";
  if (m->toolchain_auto_download) {
    lm_copy_text(m->job_title, sizeof m->job_title, title);
    start_job(m, kToolchain, nullptr, update ? 2 : 1, nullptr,
              update ? "Downloading toolchain update…" : "Downloading portable cmake/clang…");
    return;
  }
  if (!m->toolchain_zip_path[0]) {
    set_error(m, "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
    return;
  }
  lm_copy_text(m->job_title, sizeof m->job_title, title);
  start_job(m, kToolchain, nullptr, 0, m->toolchain_zip_path, "Installing toolchain from zip…");
}

void launcher_model_poll_prepare_disc(LauncherModel* m) {
  if (!m || !m->job_busy) return;
  m->job_spinner += 0.02f;
  if (m->job_spinner > 1.0f) m->job_spinner = 0.0f;
  JobResult r;
  {
    std::lock_guard<std::mutex> lock(g_prep_lock);
    if (g_prep_job.model != m) return;
    if (g_prep_job.progress_updated) {
      if (g_prep_job.progress >= 0.0f) m->job_progress = g_prep_job.progress;
      if (g_prep_job.progress_text[0]) set_status(m, g_prep_job.progress_text);
      g_prep_job.progress_updated = 0;
    }
    if (!g_prep_job.done) return;
    lm_copy_text(r.out_path, sizeof r.out_path, g_prep_job.out_path);
    lm_copy_text(r.message, sizeof r.message, g_prep_job.message);
    r.kind = g_prep_job.kind;
    r.ok = g_prep_job.ok != 0;
    g_prep_job.model = nullptr;
  }
  if (g_prep_thread.joinable()) g_prep_thread.join();  // done: it is returning
  m->job_busy = 0;
  m->job_progress = -1.0f;
  take_result(m, r);
}

bool launcher_model_can_close(const LauncherModel* m) { return !m || !m->job_busy; }

void launcher_model_jobs_shutdown(LauncherModel* m) {
  if (!m) return;
  bool ours;
  {
    std::lock_guard<std::mutex> lock(g_prep_lock);
    ours = g_prep_job.model == m;
  }
  if (!ours) return;
  // Closing the launcher stops a job that can be stopped instead of waiting it out.
  if (m->job_busy && lm_dev(m).job_cancel) lm_dev(m).job_cancel();
  if (g_prep_thread.joinable()) g_prep_thread.join();
  std::lock_guard<std::mutex> lock(g_prep_lock);
  g_prep_job.model = nullptr;
  m->job_busy = 0;
}

void launcher_model_generate_confirm_accept(LauncherModel* m) {
  if (!m || !m->generate_confirm_open) return;
  m->generate_confirm_open = 0;
  m->generate_root_confirmed = 1;
  char path[512];
  lm_copy_text(path, sizeof path, m->generate_pending_path);
  m->generate_pending_path[0] = 0;
  launcher_model_start_prepare_disc(m, path);
}

void launcher_model_generate_confirm_cancel(LauncherModel* m) {
  if (!m) return;
  m->generate_confirm_open = 0;
  m->generate_pending_path[0] = 0;
}

bool launcher_model_can_cancel_job(const LauncherModel* m) { return m && m->job_busy && lm_dev(m).job_cancel; }

void launcher_model_cancel_job(LauncherModel* m) {
  if (!launcher_model_can_cancel_job(m)) return;
  lm_dev(m).job_cancel();
  set_status(m, "Cancelling…");
}

void lm_setup_init_toolchain(LauncherModel* m) {
  const TrovikLauncherCConfig& dev = lm_dev(m);
  if (!m || !dev.toolchain_step_offered || !dev.toolchain_present) return;
  m->toolchain_present = dev.toolchain_present() != 0;
  m->toolchain_auto_download = 1;  // the pinned pack; unticking offers a local zip
  if (dev.toolchain_update_check)
    m->toolchain_update_available =
        dev.toolchain_update_check(m->toolchain_installed_version, sizeof m->toolchain_installed_version,
                                   m->toolchain_latest_version, sizeof m->toolchain_latest_version) != 0;
  // A present, current pack needs no step; a missing one opens the wizard on it.
  if (m->toolchain_present && !m->toolchain_update_available) {
    m->toolchain_step_done = 1;
  } else {
    m->toolchain_step_done = 0;
    m->setup_open = 1;
  }
}
