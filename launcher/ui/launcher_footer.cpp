// The strip under every view: accent rule, the view's own control on the
// left, and PLAY (or RESUME and QUIT GAME in game) on the right.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/jobs/launcher_media.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/mods/launcher_mod_commit.h"
#include "launcher/mods/launcher_mod_visibility.h"
#include "launcher/online/np_views.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/imgui_compat.h"
#include <imgui_internal.h>
#include "launcher/widgets/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

ImU32 u32(const LauncherTheme& t, int i, float a) {
  const float* c = t.colours[i];
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c[0], c[1], c[2], c[3] * a));
}

bool size_known(const LauncherModel* m) { return m->rom_size_label[0] && std::strcmp(m->rom_size_label, "--") != 0; }

// The image is ready as chosen: this title prepares no patched copy.
bool prepare_image(LauncherModel* m) { return !(m->settings.rom_patch_enabled && !m->settings.rom_patch_path[0]); }

void fail_to_mods(LauncherModel* m, const LauncherModCommitJob* job) {
  const char* text = job && job->message[0] ? job->message : (job ? job->error : launcher_mod_error_text(m));
  launcher_set_status(m, text);
  launcher_model_set_view(m, 4);
}

void launch(LauncherModel* m) {
  m->status_text[0] = 0;
  m->exit_action = 1;
}

// The title's own check before play; a refusal stays on screen.
bool title_allows_play(LauncherModel* m) {
  const TrovikLauncherCConfig* c = m->config;
  if (m->in_game || !c || !c->play_check) return true;
  char why[sizeof m->status_text];
  why[0] = 0;
  if (c->play_check(c->play_check_user, launcher_model_effective_rom_path(m), why, sizeof why)) return true;
  launcher_set_status(m, why[0] ? why : T("The game cannot start with this selection."));
  return false;
}

void play_clicked(LauncherModel* m) {
  if (!prepare_image(m)) {
    if (m->rom_patch_offered) launcher_model_set_view(m, 4);
    return;
  }
  if (!title_allows_play(m)) return;
  const TrovikLauncherCModProvider* p = m->mod_provider;
  LauncherModCommitJob* job = s_launch_commit;
  if (!p || !p->commit) {
    launch(m);
    return;
  }
  const char* path = launcher_model_effective_rom_path(m);
  if (!job) {
    char err[256];
    if (launcher_mod_commit_now(m, err, sizeof err))
      m->exit_action = 1;
    else
      launcher_set_status(m, err);
    return;
  }
  if (job->active) return;
  job->message[0] = 0;
  if (m->in_game || !p->launch_check_offered) {
    if (p->commit(p->context, path)) {
      launch(m);
    } else {
      std::snprintf(job->message, sizeof job->message, "%s", launcher_mod_error_text(m));
      fail_to_mods(m, job);
    }
    return;
  }
  if (p->launch_check && p->selection_revision) {
    job->check_provider = p;
    job->check_path = path;
    job->check_revision = p->selection_revision(p->context);
    job->check_valid = true;
    int r = p->launch_check(p->context, path);
    if (r == 1) {
      launch(m);
      return;
    }
    if (r != 0) {
      std::snprintf(job->message, sizeof job->message, "%s", launcher_mod_error_text(m));
      fail_to_mods(m, job);
      return;
    }
  }
  launcher_mod_job_fill(job, m, path);
  job->launch_when_done = true;
  job->start_requested = true;
}

// Why PLAY is disabled, the first reason that holds.
void play_tooltip(const LauncherModel* m) {
  const char* noun = m->media_noun && m->media_noun[0] ? m->media_noun : "ROM";
  const char* bios = m->bios_required_name;
  bool unverified_disc =
      m->profile && m->profile->disc_media && (m->disc_verdict == 0 || m->disc_verdict == 3);
  if (bios && bios[0] && launcher_model_bios_missing(m))
    ImGui::SetTooltip(T("Select the %s first"), bios);
  else if (launcher_model_bios_missing(m))
    ImGui::SetTooltip("%s", T("Select a valid BIOS first (or Use OpenBIOS when this build allows it)."));
  else if (!m->rom_selected || !size_known(m))
    ImGui::SetTooltip(T("Select a valid %s first"), noun);
  else if (unverified_disc)
    ImGui::SetTooltip(T("Select a verified %s first"), noun);
  else if (m->job_busy)
    ImGui::SetTooltip("%s", T("Wait for the current setup job to finish"));
  else
    ImGui::SetTooltip(T("Select a valid %s first"), noun);
}

// Why PLAY did not start the game, between the view's own control and the
// buttons on the right: at most what the strip holds, all of it on hover.
void status_note(const LauncherModel* m, const LauncherTheme& t, float left, float right, float top) {
  const char* text = m->status_text[0] ? m->status_text : m->config_note;
  if (!text[0] || right - left < 120) return;
  const float width = right - left, line = ImGui::GetTextLineHeight();
  // As many whole lines as the strip's 46 units hold; a longer note ends in
  // "..." on the last of them (the whole of it shows on hover). Drawn
  // without moving the cursor, so the window never grows past its edges.
  const int lines = std::max(1, (int)(46.0f / line));
  std::string shown = text;
  if (ImGui::CalcTextSize(text, nullptr, false, width).y > lines * line + 0.5f) {
    size_t lo = 0, hi = shown.size();
    while (lo < hi) {
      const size_t mid = (lo + hi + 1) / 2;
      const std::string cut = std::string(text, mid) + "...";
      if (ImGui::CalcTextSize(cut.c_str(), nullptr, false, width).y <= lines * line + 0.5f)
        lo = mid;
      else
        hi = mid - 1;
    }
    while (lo > 0 && (text[lo - 1] & 0xC0) == 0x80) --lo;  // never half a letter
    shown = std::string(text, lo) + "...";
  }
  ImVec2 size = ImGui::CalcTextSize(shown.c_str(), nullptr, false, width);
  float y = top + (size.y < 46 ? (46 - size.y) / 2 : 0);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(u32(t, kThWarning, 1)));
  ImGui::RenderTextWrapped(ImVec2(left, y), shown.c_str(), nullptr, width);
  ImGui::PopStyleColor();
  // The whole reason on hover, wrapped to the strip's width (at least 40
  // letters' worth), never one line past the window's edges.
  if (ImGui::IsMouseHoveringRect(ImVec2(left, top), ImVec2(right, top + 46)))
    launcher_wrapped_tooltip(text, std::max(right - left, 40 * ImGui::GetFontSize() * 0.5f));
}

}  // namespace

void draw_footer(LauncherModel* m, const LauncherTheme& t) {
  ImVec2 c = ImGui::GetCursorScreenPos();
  float x = c.x, y = c.y, w = ImGui::GetContentRegionAvail().x;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImU32 l = u32(t, kThBorder, 0.2f), r = u32(t, kThLink, 0.7f);
  dl->AddRectFilledMultiColor(ImVec2(x, y), ImVec2(x + w, y + 1.5f), l, r, r, l);
  float row = y + 1.5f + 22.25f;
  ImVec2 origin = ImGui::GetWindowPos();
  auto place = [&](float sx, float sy) { ImGui::SetCursorScreenPos(ImVec2(sx, sy)); };
  (void)origin;

  if (m->view == 0) {
    place(x, row + (46 - ImGui::GetFrameHeight()) / 2);
    bool skip = m->settings.skip_launcher != 0;
    if (ImGui::Checkbox(T("Skip launcher on boot"), &skip)) launcher_model_request_skip_toggle(m);
  } else if (m->view == 1 && launcher_model_can_restore_defaults(m)) {
    place(x, row + 6);
    if (ImGui::Button(T("Restore Defaults"), ImVec2(150, 34))) launcher_model_request_restore_defaults(m);
  }
  if (m->view == 3 || m->view == 7) {
    // Both draw nothing without the title's online-play table.
    if (m->view == 7) {
      draw_lobby_footer(m, t, x, row, w);
    } else {
      place(x, row);
      draw_netplay_action_bar(m, t);
    }
    place(x, row + 46);
    ImGui::Dummy(ImVec2(1, 1));
    return;
  }

  ImGuiIO& io = ImGui::GetIO();
  // On a page with "< Back", Backspace leaves the page instead (the header).
  const bool backspace_here = launcher_frame_view() == 0 || launcher_frame_view() == 7;
  bool shortcut = !io.WantTextInput && !ImGui::IsAnyItemActive() &&
                  !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) &&
                  (ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false) ||
                   ImGui::IsKeyPressed(ImGuiKey_GamepadStart, false) ||
                   (backspace_here && ImGui::IsKeyPressed(ImGuiKey_Backspace, false)));
  // The shortcut shows the navigation cursor, so Space or A then presses the
  // button. A panel's region (or the window a closed popup handed focus
  // back to) may hold the keyboard: take it back to the launcher's window
  // first, or the focus request looks for the button in that region.
  if (shortcut) {
    ImGui::SetWindowFocus();
    ImGui::SetNavCursorVisible(true);
  }
  float px = x + w - 210;
  if (m->in_game) {
    place(px - 170 - 12, row);
    if (shortcut) ImGui::SetKeyboardFocusHere();
    shortcut = false;
    if (ImGui::Button(T("QUIT GAME"), ImVec2(170, 46))) m->exit_action = 2;
  }
  if (m->view == 8) {
    place(x, row + 46);
    ImGui::Dummy(ImVec2(1, 1));
    return;
  }
  float note_left = x + (m->view == 0 ? 250 : m->view == 1 ? 166 : 0);
  status_note(m, t, note_left, (m->in_game ? px - 182 : px) - 16, row);
  place(px, row);
  // A BIOS that must be built into the program first leaves PLAY enabled:
  // the click asks what to do about it.
  bool bios_blocks = launcher_model_bios_blocks_play(m);
  bool enabled = launcher_model_can_launch(m) || bios_blocks;
  bool clicked = neon_cta("##play", T(m->in_game ? "RESUME" : "PLAY"), ImVec2(210, 46), enabled, true);
  if (enabled) ImGui::SetItemDefaultFocus();
  // The shortcut, and an image just picked, put the keyboard on PLAY. The
  // picker hands the focus back to Browse inside the body, where no arrow
  // leads out; set it here, in this window, not by a request that looks
  // for the button among the body's items.
  const bool picked = m->rom_picked != 0;
  m->rom_picked = 0;
  if (enabled && (shortcut || picked)) {
    ImGui::SetWindowFocus();
    ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
    if (shortcut) ImGui::SetNavCursorVisible(true);
  }
  if (clicked && bios_blocks)
    launcher_model_bios_play_prompt(m);
  else if (clicked)
    play_clicked(m);
  if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) play_tooltip(m);
  place(x, row + 46);
  ImGui::Dummy(ImVec2(1, 1));
}
