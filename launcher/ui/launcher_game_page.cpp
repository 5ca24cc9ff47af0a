// The Game view: the title's own options, one row per settings-menu item,
// grouped under their section headings. Values are read from the title each
// frame and written back through it on every change.
#include <imgui_internal.h>

#include <cstring>

#include "launcher/menu/trovik_runtime_ui.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/widgets/launcher_widgets.h"

namespace {

// The item whose row and description the keyboard's focus last brought
// into view.
ImGuiID s_brought_into_view = 0;

ImVec4 col(const LauncherTheme& t, int i) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3]);
}

// The choice whose value is v: the last match in the value table, else
// base + index; -1 when none matches.
int choice_index(const TrovikRuntimeUiItem& it, int32_t v) {
  int found = -1;
  for (size_t k = 0; k < it.choice_count; ++k) {
    int32_t value = it.choice_values ? it.choice_values[k] : it.min + (int32_t)k;
    if (value == v) found = (int)k;
  }
  return found;
}

void item_row(const TrovikLauncherCGameOptions* ops, const TrovikRuntimeUiItem& it, const LauncherTheme& t) {
  int32_t value = 0;
  if (ops->get_value) ops->get_value(ops->user, &it, &value);
  ImGui::PushStyleColor(ImGuiCol_Text, col(t, kThText));
  const char* label = it.label ? it.label : "";
  if (it.kind == TROVIK_UI_TOGGLE) {
    bool on = value != 0;
    if (ImGui::Checkbox(label, &on) && ops->set_value) ops->set_value(ops->user, &it, on ? 1 : 0);
  } else if (it.kind == TROVIK_UI_CHOICE && it.choices && it.choice_count > 0) {
    int cur = choice_index(it, value);
    ImGui::SetNextItemWidth(220);
    if (launcher_begin_list(label, cur >= 0 && it.choices[cur] ? it.choices[cur] : "")) {
      for (size_t k = 0; k < it.choice_count; ++k) {
        bool chosen = (int)k == cur;
        if (ImGui::Selectable(it.choices[k] ? it.choices[k] : "", chosen) && ops->set_value)
          ops->set_value(ops->user, &it, it.choice_values ? it.choice_values[k] : it.min + (int32_t)k);
        if (chosen) ImGui::SetItemDefaultFocus();
      }
      ImGui::EndCombo();
    }
  } else {
    ImGui::TextUnformatted(label);
  }
  ImGui::PopStyleColor();
  const ImGuiID id = ImGui::GetItemID();
  const bool focused = ImGui::IsItemFocused() && ImGui::GetIO().NavVisible;
  const ImVec2 top = ImGui::GetItemRectMin();
  if (it.help && it.help[0]) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(t, kThDimText));
    ImGui::TextWrapped("%s", it.help);
    ImGui::PopStyleColor();
  }
  // An item the keyboard reaches brings its description into view with it
  // (the last one's would stay below the edge), once, so the wheel still
  // scrolls freely afterwards.
  if (focused && s_brought_into_view != id) {
    ImGui::ScrollToRect(ImGui::GetCurrentWindow(), ImRect(top, ImGui::GetItemRectMax()));
    s_brought_into_view = id;
  }
}

}  // namespace

void draw_game_page(LauncherModel* m, const LauncherTheme& t) {
  ImGui::BeginChild("game_page", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  const TrovikLauncherCGameOptions* ops = m ? m->game_options : nullptr;
  if (ops && m->game_items && m->game_item_count > 0) {
    const char* previous = nullptr;
    for (int i = 0; i < m->game_item_count; ++i) {
      const TrovikRuntimeUiItem& it = m->game_items[i];
      if (it.kind == TROVIK_UI_ACTION) continue;  // actions such as a web page stay in the game's own menu
      const char* section = it.section ? it.section : "";
      if (!previous || std::strcmp(previous, section) != 0) {
        if (previous) ImGui::Dummy(ImVec2(1, 10));
        eyebrow_tracked(launcher_i18n_text(section));
      }
      previous = section;
      ImGui::PushID(i);
      item_row(ops, it, t);
      ImGui::Dummy(ImVec2(1, 4));
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
}
