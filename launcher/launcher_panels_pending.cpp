// Panels whose screens are not built yet: each draws its bordered region with
// its heading, so the layouts compose as they will with the real panels.
#include "launcher/imgui_compat.h"
#include "launcher/launcher_i18n.h"
#include "launcher/launcher_imgui.h"
#include "launcher/launcher_model.h"

namespace {

void pending_panel(const char* id, const char* heading, const LauncherTheme* t, float min_h) {
  ImGui::BeginChild(id, ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked(launcher_i18n_text(heading));
  ImGui::Dummy(ImVec2(1, min_h));
  (void)t;
  ImGui::EndChild();
}

}  // namespace

void panel_tpak_draw(LauncherModel*, const LauncherTheme* t) { pending_panel("panel_tpak", "TRANSFER PAK", t, 40); }
void panel_input_draw(LauncherModel*, const LauncherTheme* t) { pending_panel("panel_input", "INPUT", t, 40); }
void panel_system_draw(LauncherModel*, const LauncherTheme* t) { pending_panel("panel_system", "SYSTEM", t, 40); }
void panel_solar_draw(LauncherModel*, const LauncherTheme* t) { pending_panel("panel_solar", "SOLAR SENSOR", t, 40); }
