// The settings view's hotkeys panel: one button per host hotkey the profile
// uses; pressing one arms capture, and the run loop stores the next key in
// config.ini [KeyMap], unless that key already does something in play.
#include "launcher/ui/launcher_imgui.h"

#include <cstdio>
#include <cstring>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/ui/launcher_screens.h"
#include "launcher/widgets/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

ImVec4 col(const LauncherTheme& t, int i) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3]);
}

constexpr unsigned kSolarHotkeys = 0x3800;

}  // namespace

unsigned hotkeys_shown_mask(const LauncherModel* m) {
  unsigned mask = m && m->profile ? m->profile->hotkey_mask : 0x7FFu;
  if (m && m->solar_offered) mask |= kSolarHotkeys;
  return mask & ((1u << kHotkeyCount) - 1);
}

int hotkeys_columns(float avail) {
  int n = (int)(avail / 280.0f);
  return n < 1 ? 1 : (n > 3 ? 3 : n);
}

void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme* theme) {
  const LauncherTheme& t = *theme;
  ImGui::BeginChild("hotkeys", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked(T("HOTKEYS"));
  unsigned mask = hotkeys_shown_mask(m);
  float widest = 0;
  for (int i = 0; i < kHotkeyCount; ++i)
    if (mask & (1u << i)) {
      float w = ImGui::CalcTextSize(T(launcher_hotkey_name(i))).x;
      if (w > widest) widest = w;
    }
  int cols = hotkeys_columns(ImGui::GetContentRegionAvail().x);
  if (ImGui::BeginTable("hk", cols)) {
    for (int i = 0; i < kHotkeyCount; ++i) {
      if (!(mask & (1u << i))) continue;
      ImGui::TableNextColumn();
      ImGui::PushID(i);
      float x = ImGui::GetCursorPosX();
      ImGui::AlignTextToFramePadding();
      ImGui::TextColored(col(t, kThDimText), "%s", T(launcher_hotkey_name(i)));
      ImGui::SameLine(0, 0);
      ImGui::SetCursorPosX(x + widest + 16);
      bool armed = m->hotkey_capture_active && m->hotkey_capture_index == i;
      const char* text = m->hotkey_labels[i][0] ? m->hotkey_labels[i] : T("(unbound)");
      if (capture_button(armed ? T("[ press... ]") : text, ImVec2(130, 0), armed, t))
        launcher_model_begin_hk_capture(m, i);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  // A key that already does something in play is refused; the capture
  // waits for another, and says why.
  if (m->hotkey_capture_active && m->hotkey_note[0]) {
    const int i = m->hotkey_capture_index;
    const char* kept = i >= 0 && i < kHotkeyCount ? m->hotkey_labels[i] : "";
    char line[320];
    if (kept[0] && std::strcmp(kept, "(unbound)"))
      std::snprintf(line, sizeof line, T("%s: press another key, or Escape to keep %s"), m->hotkey_note, kept);
    else
      std::snprintf(line, sizeof line, T("%s: press another key, or Escape to leave it unbound"), m->hotkey_note);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextColored(col(t, kThWarning), "%s", line);
    ImGui::PopTextWrapPos();
  }
  ImGui::EndChild();
}
