// The confirmations before a rebuild, for consoles that need one: a retail
// BIOS that is not compiled into the program (when it is chosen, and when
// PLAY meets it), and the two FMV rebuilds. Each modal is open while its
// model flag is set; the model operation behind a button clears the flag,
// and a cleared flag closes the popup.
#include "launcher/jobs/launcher_jobs.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/widgets/launcher_theme.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

ImVec4 col(const LauncherTheme& t, int i) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3]);
}

void spacer(float h) { ImGui::Dummy(ImVec2(1, h)); }

void text(const LauncherTheme& t, int colour, const char* s) {
  ImGui::PushStyleColor(ImGuiCol_Text, col(t, colour));
  ImGui::TextWrapped("%s", s);
  ImGui::PopStyleColor();
}

// Draws the modal's body while its flag is set, and closes the popup once
// the flag is clear (a button here, or the model, cleared it).
template <typename Body>
void prompt(const char* name, const uint8_t& flag, float wrap, Body&& body) {
  if (flag) {
    ImGui::OpenPopup(name);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  }
  if (!ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  if (flag) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    body();
    ImGui::PopTextWrapPos();
  }
  if (!flag) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// The BIOS prompts' first button: the descriptor's own prepare action when
// it has one, else a rebuild with the BIOS compiled in.
void generate_button(LauncherModel* m, void (*accept)(LauncherModel*)) {
  if (launcher_model_bios_prepare_available(m)) {
    if (ImGui::Button(T(launcher_model_bios_prepare_button(m)), ImVec2(200, 32))) accept(m);
    return;
  }
  const char* why = launcher_model_bios_generate_blocker(m);
  ImGui::BeginDisabled(why != nullptr);
  if (ImGui::Button(T("Generate & rebuild\xE2\x80\xA6"), ImVec2(200, 32))) accept(m);
  ImGui::EndDisabled();
  if (why && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", T(why));
}

// "Selected: <path>", or the replacement BIOS when the path is empty.
void bios_line(const LauncherTheme& t, const char* caption, const char* none, const char* path) {
  if (!path[0]) {
    text(t, kThDimText, T(none));
    return;
  }
  ImGui::TextColored(col(t, kThDimText), "%s", T(caption));
  ImGui::SameLine();
  ImGui::TextWrapped("%s", path);
}

void bios_status(LauncherModel* m, const LauncherTheme& t) {
  if (!m->bios_status[0]) return;
  spacer(6);
  text(t, kThWarning, m->bios_status);
}

void switch_bios_use_openbios(LauncherModel* m) {
  launcher_model_bios_confirm_cancel(m);
  launcher_model_request_bios_path(m, "");
}

// The two BIOS prompts differ in which path they show and what their
// buttons do.
struct BiosPrompt {
  const char* note;  // when the descriptor has no prepare action
  const char* caption;
  const char* none;
  const char* (*path)(const LauncherModel* m);
  void (*on_generate)(LauncherModel*);
  void (*on_openbios)(LauncherModel*);
  void (*on_cancel)(LauncherModel*);
};

const BiosPrompt kSwitchBios = {
    "This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its BIOS C and "
    "rebuild the game binary with your current disc and toolchain. OpenBIOS switches never need this \xE2\x80\x94 "
    "use Use OpenBIOS instead.",
    "Selected:",
    "Selected: OpenBIOS",
    [](const LauncherModel* m) -> const char* { return m->bios_pending_path; },
    launcher_model_bios_confirm_accept,
    switch_bios_use_openbios,
    launcher_model_bios_confirm_cancel};

const BiosPrompt kBiosNotReady = {
    "The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc and "
    "toolchain), switch to OpenBIOS to Play without rebuilding, or cancel and keep the current selection.",
    "Current selection:",
    "Current selection: OpenBIOS",
    [](const LauncherModel* m) -> const char* { return m->settings.bios_path; },
    launcher_model_bios_play_generate,
    launcher_model_bios_play_use_openbios,
    launcher_model_bios_play_cancel};

void bios(LauncherModel* m, const LauncherTheme& t, const BiosPrompt& p) {
  text(t, kThText, launcher_model_bios_prepare_available(m) ? T(launcher_model_bios_prepare_note(m)) : T(p.note));
  spacer(8);
  bios_line(t, p.caption, p.none, p.path(m));
  bios_status(m, t);
  generate_button(m, p.on_generate);
  ImGui::SameLine();
  if (ImGui::Button(T("Use OpenBIOS"), ImVec2(130, 32))) p.on_openbios(m);
  ImGui::SameLine();
  if (ImGui::Button(T("Cancel"), ImVec2(100, 32))) p.on_cancel(m);
}

// One FMV rebuild: what it does, how long, what online peers need.
struct FmvPrompt {
  const char* what;
  const char* duration;
  const char* peers;
  const char* accept;
  float accept_w;
  void (*on_accept)(LauncherModel*);
  void (*on_cancel)(LauncherModel*);
};

const FmvPrompt kTraining = {
    "This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video window open \xE2\x80\x94 "
    "do not close or interact with it), then rebuild the game with those profiles. Existing generated C is reused; "
    "the setup wizard is not run.",
    "Expect several minutes. Keep this launcher open until training finishes, then the optimized binary relaunches.",
    "Each peer may run this independently for rollback netplay. Digests must still match.",
    "Start training",
    160,
    launcher_model_pgo_confirm_accept,
    launcher_model_pgo_confirm_cancel};

const FmvPrompt kTiming = {
    "This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then rebuilds. It does not "
    "disable load-delay and does not run PGO training.",
    "Expect a few minutes for generate + rebuild. The launcher will relaunch the new binary when done.",
    "Both peers need the same load_charge_batch setting for matching rollback digests.",
    "Generate & rebuild",
    180,
    launcher_model_fmv_timing_confirm_accept,
    launcher_model_fmv_timing_confirm_cancel};

void fmv(LauncherModel* m, const LauncherTheme& t, const FmvPrompt& p) {
  text(t, kThText, T(p.what));
  spacer(8);
  text(t, kThWarning, T(p.duration));
  spacer(6);
  text(t, kThDimText, T(p.peers));
  if (ImGui::Button(T(p.accept), ImVec2(p.accept_w, 32))) p.on_accept(m);
  ImGui::SameLine();
  if (ImGui::Button(T("Cancel"), ImVec2(100, 32))) p.on_cancel(m);
}

}  // namespace

void draw_rebuild_prompts(LauncherModel* m, const LauncherTheme& t) {
  prompt(T("Switch BIOS?"), m->bios_confirm_open, 420, [&] { bios(m, t, kSwitchBios); });
  prompt(T("BIOS not ready to Play"), m->bios_play_prompt_open, 440, [&] { bios(m, t, kBiosNotReady); });
  prompt(T("Optimize FMV Playback?"), m->pgo_confirm_open, 460, [&] { fmv(m, t, kTraining); });
  prompt(T("Apply FMV Timing Opt?"), m->fmv_timing_confirm_open, 460, [&] { fmv(m, t, kTiming); });
}
