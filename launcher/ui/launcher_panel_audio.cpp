// The settings view's audio panel: output rate, volume, output device, MSU-1
// music and the language choice, as the title offers them.
#include <cstdio>
#include <cstring>

#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/jobs/launcher_device_options.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/ui/launcher_screens.h"
#include "launcher/widgets/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

bool rate_row_hidden(const LauncherModel* m) { return m->profile && m->profile->audio_panel_word; }

void volume_row(LauncherModel* m, const LauncherTheme& t) {
  settings_row_label(T("Volume"), t);
  settings_row_widget(150, t);
  ImGui::PushID("vol");
  int shown = m->settings.volume;  // read before either button acts
  bool down = ImGui::Button("-", ImVec2(32, 30));
  ImGui::SameLine(0, 6);
  char text[16];
  std::snprintf(text, sizeof text, "%d%s", shown, "%");
  float x = ImGui::GetCursorPosX(), tw = ImGui::CalcTextSize(text).x;
  ImGui::SetCursorPosX(x + (74 - tw) / 2);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text);
  ImGui::SameLine(0, 0);
  ImGui::SetCursorPosX(x + 74 + 6);
  bool up = ImGui::Button("+", ImVec2(32, 30));
  ImGui::PopID();
  if (down) launcher_model_volume_delta(m, -5);
  if (up) launcher_model_volume_delta(m, +5);
}

// Names come from the sound system as they are: no text lookup.
void device_row(LauncherModel* m, const LauncherTheme& t) {
  settings_row_label(T("Output device"), t);
  ImGui::SameLine(0, 16);
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
  const char* stored = m->settings.audio_device;
  if (!launcher_begin_list("##audiodev", launcher_model_audio_device_label(m))) return;
  if (ImGui::Selectable(T("(system default)"), !stored[0])) launcher_model_set_audio_device(m, nullptr);
  for (int i = 0; i < m->audio_device_count; ++i) {
    const char* name = m->audio_devices[i];
    if (!name || !name[0]) continue;
    ImGui::PushID(i);
    if (ImGui::Selectable(name, std::strcmp(name, stored) == 0)) launcher_model_set_audio_device(m, name);
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

bool has_devices(const LauncherModel* m) { return m->audio_devices && m->audio_device_count > 0; }

void msu1_row(LauncherModel* m, const LauncherTheme& t) {
  if (settings_folder_row(m, t, T("Enable MSU-1 music"), m->settings.msu1_enabled != 0, m->settings.msu1_dir,
                          T("Select MSU-1 music folder"), launcher_model_set_msu1_dir))
    launcher_model_toggle_msu1(m);
}

void language_rows(LauncherModel* m, const LauncherTheme& t) {
  ImGui::Dummy(ImVec2(1, 6));
  eyebrow_tracked(T("LOCALIZATION"));
  settings_row_label(T("Language"), t);
  settings_row_widget(150, t);
  if (ImGui::Button(launcher_model_language_label(m), ImVec2(150, 30))) launcher_model_cycle_language(m);
}

}  // namespace

void draw_audio_controls(LauncherModel* m, const LauncherTheme& t) {
  eyebrow_tracked(T("AUDIO"));
  if (!rate_row_hidden(m)) {
    settings_row_label(T("Sample rate"), t);
    settings_row_widget(150, t);
    if (ImGui::Button(launcher_model_freq_label(m), ImVec2(150, 30))) launcher_model_cycle_freq(m);
  }
  volume_row(m, t);
  if (has_devices(m)) device_row(m, t);
  if (m->spu_hq_offered) {
    settings_row_label(T("High-quality SPU"), t);
    settings_row_widget(ImGui::GetFrameHeight(), t);
    bool on = m->settings.spu_hq != 0;
    if (ImGui::Checkbox("##spuhq", &on)) launcher_model_toggle_spu_hq(m);
  }
  if (m->msu1_offered) msu1_row(m, t);
  if (m->language_count > 0) language_rows(m, t);
}

void panel_audio_draw(LauncherModel* m, const LauncherTheme* theme) {
  bool grow = m->spu_hq_offered || m->language_count > 0 || has_devices(m) || !g_settings_two_col;
  if (grow)
    ImGui::BeginChild("audio", ImVec2(0, 0),
                      ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  else
    ImGui::BeginChild("audio", ImVec2(0, 0), ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  draw_audio_controls(m, *theme);
  ImGui::EndChild();
}
