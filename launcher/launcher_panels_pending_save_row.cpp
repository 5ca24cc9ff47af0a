// The saves panel's battery-save row until its full form lands: the save
// file's name, or that there is none yet.
#include <cstdio>

#include "launcher/imgui_compat.h"
#include "launcher/launcher_i18n.h"
#include "launcher/launcher_imgui.h"
#include "launcher/launcher_model.h"

void draw_save_row(LauncherModel* m, const LauncherTheme& t) {
  const char* path = m->config ? m->config->sram_path : nullptr;
  if (!path || !path[0]) return;
  const float* c = t.colours[kThDimText];
  ImGui::TextColored(ImVec4(c[0], c[1], c[2], c[3]), "%s", launcher_i18n_text("Save"));
  ImGui::SameLine(76);
  std::FILE* f = std::fopen(path, "rb");
  if (f) std::fclose(f);
  ImGui::TextUnformatted(f ? path : launcher_i18n_text("no save yet"));
}
