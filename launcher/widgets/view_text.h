// Role colours and text helpers the online-play and mods views share.
#pragma once

#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/widgets/launcher_theme.h"

namespace np_ui {

enum NpRole { kPanel, kPanelHover, kControl, kOutline, kHeading, kAccent, kText, kMuted, kSuccess, kWarning, kHighlight };

inline ImVec4 col(const LauncherTheme& t, NpRole role) {
  static const int map[] = {kThSurface, kThRaised,  kThControl, kThBorder,  kThAccentDeep, kThAccent,
                            kThText,    kThDimText, kThSuccess, kThWarning, kThFocus};
  const float* c = t.colours[map[role]];
  return ImVec4(c[0], c[1], c[2], c[3]);
}

inline const char* tr(const char* s) { return launcher_i18n_text(s); }

inline void coloured(const LauncherTheme& t, NpRole role, const char* text) {
  ImGui::TextColored(col(t, role), "%s", text);
}

inline void wrapped(const LauncherTheme& t, NpRole role, const char* text, float wrap) {
  float avail = ImGui::GetContentRegionAvail().x;
  float w = wrap < avail ? wrap : avail;
  ImGui::PushStyleColor(ImGuiCol_Text, col(t, role));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// A dialog centred on the main viewport when it appears (width 0: auto).
inline void centre_next(float width = 0) {
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (width > 0) ImGui::SetNextWindowSize(ImVec2(width, 0), ImGuiCond_Appearing);
}

}  // namespace np_ui
