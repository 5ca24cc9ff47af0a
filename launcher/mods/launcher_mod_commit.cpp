// Committing a title's mod selection before play without freezing the
// window: the launch check, the worker thread and its progress window.
#include "launcher/mods/launcher_mod_commit.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

#include "launcher/widgets/imgui_compat.h"
#include "base/utf8_cut.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/model/launcher_model.h"
#include "launcher/mods/launcher_mod_visibility.h"

LauncherModCommitJob* s_launch_commit = nullptr;

namespace {

const char kFailed[] = "The mod operation failed.";

const char* provider_error(const TrovikLauncherCModProvider* p) {
  const char* e = p && p->error ? p->error(p->context) : nullptr;
  return e && e[0] ? e : kFailed;
}

void worker(LauncherModCommitJob* job) {
  try {
    int ok = job->commit ? job->commit(job->user, job->path.c_str()) : 0;
    job->succeeded = ok != 0;
    if (!ok) {
      const char* e = job->error_text ? job->error_text(job->user) : nullptr;
      utf8_copy_cut(job->error, sizeof job->error, e && e[0] ? e : kFailed);
    }
  } catch (const std::exception& ex) {
    utf8_copy_cut(job->error, sizeof job->error, ex.what()[0] ? ex.what() : kFailed);
    job->succeeded = false;
  } catch (...) {
    utf8_copy_cut(job->error, sizeof job->error, "The mod operation raised an exception.");
    job->succeeded = false;
  }
  job->done = true;  // last: the loop reads the rest only after seeing it
}

void check_failed(LauncherModCommitJob* job, LauncherModel* m) {
  launcher_set_status(m, job->message[0] ? job->message : job->error);
  launcher_model_set_view(m, 4);
}

bool check_allowed(const LauncherModel* m) {
  const TrovikLauncherCModProvider* p = m->mod_provider;
  if (!p || !p->launch_check_offered || !p->commit || !p->launch_check || !p->selection_revision) return false;
  if (!m->rom_selected || m->job_busy || m->in_game) return false;
  if (m->view == 3 || m->view == 7 || m->view == 8 || m->view == 9) return false;
  if (ImGui::IsAnyItemActive() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
    return false;
  const char* path = launcher_model_effective_rom_path(m);
  return path && path[0];
}

}  // namespace

void launcher_set_status(LauncherModel* m, const char* text) { utf8_copy_cut(m->status_text, sizeof m->status_text, text); }

const char* launcher_mod_error_text(const LauncherModel* m) { return provider_error(m ? m->mod_provider : nullptr); }

void launcher_mod_job_reset(LauncherModCommitJob* job) {
  job->done = false;
  job->active = false;
  job->start_requested = false;
  job->succeeded = false;
  job->commit = nullptr;
  job->error_text = nullptr;
  job->user = nullptr;
  job->path.clear();
  job->error[0] = 0;
  job->check_provider = nullptr;
  job->check_path.clear();
  job->check_revision = 0;
  job->check_valid = false;
  job->launch_when_done = false;
  job->check_raised = false;
  job->message[0] = 0;
  job->close_pending = false;
}

void launcher_mod_job_fill(LauncherModCommitJob* job, const LauncherModel* m, const char* path) {
  const TrovikLauncherCModProvider* p = m->mod_provider;
  job->commit = p ? p->commit : nullptr;
  job->error_text = p ? p->error : nullptr;
  job->user = p ? p->context : nullptr;
  job->path = path ? path : "";
  job->error[0] = 0;
  job->succeeded = false;
  job->done = false;
  job->active = true;
}

void launcher_mod_job_start(LauncherModCommitJob* job) {
  if (job->thread.joinable()) return;  // one worker at a time
  try {
    job->thread = std::thread(worker, job);
  } catch (const std::system_error& e) {
    utf8_copy_cut(job->error, sizeof job->error, e.what()[0] ? e.what() : kFailed);
    job->succeeded = false;
    job->done = true;
  }
}

void launcher_mod_launch_check(LauncherModCommitJob* job, LauncherModel* m) {
  if (!job || !check_allowed(m)) return;
  const TrovikLauncherCModProvider* p = m->mod_provider;
  std::string path = launcher_model_effective_rom_path(m);
  if (job->check_raised && job->check_provider == p && job->check_path == path) return;
  try {
    uint64_t rev = p->selection_revision(p->context);
    if (job->check_valid && job->check_provider == p && job->check_path == path && job->check_revision == rev) return;
    job->check_provider = p;
    job->check_path = path;
    job->check_revision = rev;
    job->check_valid = true;
    job->check_raised = false;
    job->message[0] = 0;
    int r = p->launch_check(p->context, path.c_str());
    if (r == 1) {
      m->status_text[0] = 0;
      return;
    }
    if (r == 0) {
      job->launch_when_done = false;
      launcher_mod_job_fill(job, m, path.c_str());
      launcher_mod_job_start(job);
      return;
    }
    utf8_copy_cut(job->message, sizeof job->message, provider_error(p));
  } catch (const std::exception& ex) {
    utf8_copy_cut(job->message, sizeof job->message, ex.what()[0] ? ex.what() : kFailed);
    job->check_raised = true;
    job->check_provider = p;
    job->check_path = path;
  } catch (...) {
    utf8_copy_cut(job->message, sizeof job->message, "The mod preparation callback raised an exception.");
    job->check_raised = true;
    job->check_provider = p;
    job->check_path = path;
  }
  check_failed(job, m);
}

bool launcher_mod_commit_now(LauncherModel* m, char* error, size_t size) {
  const TrovikLauncherCModProvider* p = m ? m->mod_provider : nullptr;
  if (!p || !p->commit) return true;
  if (p->commit(p->context, launcher_model_effective_rom_path(m))) return true;
  utf8_copy_cut(error, size, provider_error(p));
  return false;
}

void draw_launch_commit_progress(const LauncherModCommitJob& job, const LauncherTheme& t) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  draw_crt_background(vp->Pos, vp->Size);
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(420, 0));
  const float* bg = t.colours[kThBackground];
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(bg[0], bg[1], bg[2], bg[3]));
  ImGui::Begin(launcher_i18n_text("Preparing game##launch_commit"), nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted(launcher_i18n_text("Preparing your game..."));
  ImGui::ProgressBar(-1.0f * (float)ImGui::GetTime(), ImVec2(-1, 12), "");
  ImGui::TextWrapped("%s", launcher_i18n_text(job.close_pending
                                                  ? "Closing when preparation finishes."
                                                  : "Checking and preparing your selected content. Please wait."));
  ImGui::End();
  ImGui::PopStyleColor();
}
