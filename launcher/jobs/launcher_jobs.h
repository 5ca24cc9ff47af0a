// The launcher's long operations (disc prepare, rebuild, toolchain install,
// the two FMV rebuilds and BIOS prepare) run one at a time on one worker
// thread while the window keeps drawing. Starters and the per-frame poll run
// on the main thread; the worker sees only the job record, never the model.
#pragma once

#include "launcher/model/launcher_model.h"

void launcher_model_start_prepare_disc(LauncherModel* m, const char* path);
int launcher_model_begin_rebuild_locked(LauncherModel* m);
void launcher_model_start_rebuild(LauncherModel* m);
void launcher_model_request_pgo_optimize(LauncherModel* m);
void launcher_model_pgo_confirm_cancel(LauncherModel* m);
void launcher_model_pgo_confirm_accept(LauncherModel* m);
void launcher_model_request_fmv_timing_optimize(LauncherModel* m);
void launcher_model_fmv_timing_confirm_cancel(LauncherModel* m);
void launcher_model_fmv_timing_confirm_accept(LauncherModel* m);
void launcher_model_begin_bios_prepare(LauncherModel* m);
bool launcher_model_can_advance_toolchain(const LauncherModel* m);
void launcher_model_skip_toolchain_update(LauncherModel* m);
void launcher_model_start_ensure_toolchain(LauncherModel* m);
// The confirmation of the source tree's root before its generator first runs.
void launcher_model_generate_confirm_accept(LauncherModel* m);
void launcher_model_generate_confirm_cancel(LauncherModel* m);
// Stops the running job through the descriptor's cancel, when it has one.
bool launcher_model_can_cancel_job(const LauncherModel* m);
void launcher_model_cancel_job(LauncherModel* m);
// Init step: asks the descriptor whether the toolchain is present and current.
void lm_setup_init_toolchain(LauncherModel* m);
// Once per frame: takes progress and, when the worker is done, the result.
void launcher_model_poll_prepare_disc(LauncherModel* m);

// The window may close only while no job runs; the entry keeps drawing
// until then.
bool launcher_model_can_close(const LauncherModel* m);
// Waits for a running worker and drops its result, so that the model may go
// away. Commit calls it; safe to call at any time.
void launcher_model_jobs_shutdown(LauncherModel* m);

// The progress channel handed to the callbacks; `job` is the job record.
void prep_progress_cb(void* job, float progress, const char* text);
