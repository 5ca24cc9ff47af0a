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

void panel_controller_draw(LauncherModel*, const LauncherTheme* t) { pending_panel("panel_ctrl", "CONTROLLERS", t, 120); }
void panel_identity_draw(LauncherModel*, const LauncherTheme* t) { pending_panel("panel_identity", "ONLINE NAME", t, 40); }
void panel_save_draw(LauncherModel*, const LauncherTheme* t) { pending_panel("panel_save", "SAVES", t, 40); }
void panel_video_draw(LauncherModel*, const LauncherTheme* t) { pending_panel("panel_video", "DISPLAY", t, 160); }
void panel_audio_draw(LauncherModel*, const LauncherTheme* t) { pending_panel("panel_audio", "AUDIO", t, 160); }
void panel_hotkeys_draw(LauncherModel*, const LauncherTheme* t) { pending_panel("panel_hotkeys", "HOTKEYS", t, 120); }
void panel_controller_config_draw(LauncherModel*, const LauncherTheme* t) {
  pending_panel("panel_controller_config", "CONTROLLER", t, 240);
}
