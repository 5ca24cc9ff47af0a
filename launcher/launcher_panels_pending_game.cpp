// The game panel until its full form lands: the image's name and its mark.
#include "launcher/imgui_compat.h"
#include "launcher/launcher_i18n.h"
#include "launcher/launcher_imgui.h"
#include "launcher/launcher_model.h"

void panel_game_draw(LauncherModel* m, const LauncherTheme* t) {
  ImGui::BeginChild("panel_game", ImVec2(0, g_game_fill_h ? -1.0f : 0.0f),
                    ImGuiChildFlags_Borders | (g_game_fill_h ? ImGuiChildFlags_None : ImGuiChildFlags_AutoResizeY));
  eyebrow_tracked(launcher_i18n_text("GAME"));
  if (m->rom_selected) {
    state_mark(launcher_model_rom_verified(m) != 0, *t);
    ImGui::SameLine();
    ImGui::TextUnformatted(m->rom_display_name);
  } else {
    ImGui::TextDisabled("%s", launcher_i18n_text("No ROM selected"));
  }
  ImGui::EndChild();
}
