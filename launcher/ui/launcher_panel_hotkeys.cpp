// The settings view's hotkeys panel: one button per host hotkey the profile
// uses; pressing one arms capture, and the run loop stores the next key in
// config.ini [KeyMap], unless that key already does something in play.
#include "launcher/ui/launcher_imgui.h"

#include <imgui_internal.h>

#include <algorithm>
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

// The part of the page the player sees the panel in: the first enclosing
// region that scrolls rather than grows with its content.
ImRect visible_region() {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  while (w->ParentWindow && (w->ChildFlags & ImGuiChildFlags_AutoResizeY)) w = w->ParentWindow;
  return w->InnerClipRect;
}

// Why a key was not taken, in a box right under the row being set (above it
// when the page ends first), over the rows below: after the table it would
// lie below the fold, where no one looks while the button waits, and the
// capture holds the wheel.
void draw_refusal(const char* line, const ImRect& row, const LauncherTheme& t) {
  const ImRect seen = visible_region();
  const ImVec2 pad(t.metrics[kThSpacingX] * 0.75f, t.metrics[kThSpacingY]);
  const float margin = 4.0f, gap = 4.0f;
  const float wrap = std::max(120.0f, seen.GetWidth() - 2 * (margin + pad.x));
  const ImVec2 text = ImGui::CalcTextSize(line, nullptr, false, wrap);
  const ImVec2 box(text.x + 2 * pad.x, text.y + 2 * pad.y);
  float x = std::min(row.Min.x, seen.Max.x - margin - box.x);
  x = std::max(x, seen.Min.x + margin);
  float y = row.Max.y + gap;
  if (y + box.y > seen.Max.y - margin) y = row.Min.y - gap - box.y;
  y = std::max(std::min(y, seen.Max.y - margin - box.y), seen.Min.y + margin);
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  const float round = t.metrics[kThControlRounding];
  fg->AddRectFilled(ImVec2(x, y), ImVec2(x + box.x, y + box.y), ImGui::GetColorU32(col(t, kThRaised)), round);
  fg->AddRect(ImVec2(x, y), ImVec2(x + box.x, y + box.y), ImGui::GetColorU32(col(t, kThWarning)), round);
  fg->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(x + pad.x, y + pad.y),
              ImGui::GetColorU32(col(t, kThWarning)), line, nullptr, wrap);
}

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
  ImRect armed_row;
  if (ImGui::BeginTable("hk", cols)) {
    for (int i = 0; i < kHotkeyCount; ++i) {
      if (!(mask & (1u << i))) continue;
      ImGui::TableNextColumn();
      ImGui::PushID(i);
      const ImVec2 cell = ImGui::GetCursorScreenPos();
      float x = ImGui::GetCursorPosX();
      ImGui::AlignTextToFramePadding();
      ImGui::TextColored(col(t, kThDimText), "%s", T(launcher_hotkey_name(i)));
      ImGui::SameLine(0, 0);
      ImGui::SetCursorPosX(x + widest + 16);
      bool armed = m->hotkey_capture_active && m->hotkey_capture_index == i;
      const char* text = m->hotkey_labels[i][0] ? m->hotkey_labels[i] : T("(unbound)");
      if (capture_button(armed ? T("[ press... ]") : text, ImVec2(130, 0), armed, t))
        launcher_model_begin_hk_capture(m, i);
      if (armed) armed_row = ImRect(ImVec2(cell.x, ImGui::GetItemRectMin().y), ImGui::GetItemRectMax());
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  // A key that already does something in play is refused; the capture
  // waits for another, and says why beside the row.
  if (m->hotkey_capture_active && m->hotkey_note[0] && armed_row.GetWidth() > 0) {
    const int i = m->hotkey_capture_index;
    const char* kept = i >= 0 && i < kHotkeyCount ? m->hotkey_labels[i] : "";
    char line[320];
    if (kept[0] && std::strcmp(kept, "(unbound)"))
      std::snprintf(line, sizeof line, T("%s: press another key, or Escape to keep %s"), m->hotkey_note, kept);
    else
      std::snprintf(line, sizeof line, T("%s: press another key, or Escape to leave it unbound"), m->hotkey_note);
    draw_refusal(line, armed_row, t);
  }
  ImGui::EndChild();
}
