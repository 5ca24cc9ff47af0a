// The built-in file browser drawn with Dear ImGui: heading, folder field,
// Up and Home, the listing, the name field, the message and the buttons.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_theme.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/platform/launcher_pick.h"

namespace fs = std::filesystem;

namespace {

ImVec4 col(const LauncherTheme& t, int i) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3]);
}

template <size_t N>
bool set_field(char (&dst)[N], const std::string& src) {
  if (src.size() >= N) return false;
  std::memcpy(dst, src.c_str(), src.size() + 1);
  return true;
}

void too_long() { lm_copy_text(g_picker.error, sizeof g_picker.error, "That path is too long for the launcher."); }

// Makes dir the listed folder; the name field and the message clear.
void go_to(const std::string& dir) {
  if (!set_field(g_picker.folder, dir)) {
    too_long();
    return;
  }
  g_picker.selected[0] = 0;
  g_picker.error[0] = 0;
}

void folder_row() {
  BuiltinPickerState& s = g_picker;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(launcher_i18n_text("Folder"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(500);
  if (ImGui::InputText("##builtin_picker_directory", s.folder, sizeof s.folder,
                       ImGuiInputTextFlags_EnterReturnsTrue)) {
    std::error_code ec;
    if (fs::is_directory(s.folder, ec))
      s.error[0] = 0;
    else
      lm_copy_text(s.error, sizeof s.error, "That folder does not exist or cannot be opened.");
  }
  if (ImGui::Button("Up", ImVec2(82, 30))) {
    fs::path here(s.folder);
    fs::path up = here.has_relative_path() && !here.has_filename() ? here.parent_path().parent_path()
                                                                   : here.parent_path();
    if (!up.empty()) go_to(up.string());
  }
  ImGui::SameLine();
  if (ImGui::Button("Home", ImVec2(82, 30))) {
    if (const char* home = std::getenv("HOME")) go_to(home);
  }
}

void entries() {
  BuiltinPickerState& s = g_picker;
  const PickerListing& l = builtin_picker_listing(builtin_picker_clock());
  if (l.failed && !s.error[0]) lm_copy_text(s.error, sizeof s.error, "Unable to open this folder.");
  ImGui::BeginChild("##builtin_picker_entries", ImVec2(-1, 300), ImGuiChildFlags_Borders);
  std::string label;
  std::string go;  // applied after the loop: the listing must not change under it
  for (const PickerEntry& e : l.entries) {
    label = e.is_dir ? "[Folder] " + e.name : e.name;
    label += "##" + e.path;
    bool chosen = !e.is_dir && e.path == s.selected;
    if (ImGui::Selectable(label.c_str(), chosen, ImGuiSelectableFlags_AllowDoubleClick)) {
      if (e.is_dir) {
        go = e.path;
      } else if (set_field(s.selected, e.path)) {
        s.error[0] = 0;
      } else {
        too_long();
      }
    }
  }
  ImGui::EndChild();
  if (!go.empty()) go_to(go);
}

// The name field; true when Enter was pressed in it (Enter accepts, as the
// button does).
bool name_row() {
  BuiltinPickerState& s = g_picker;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(s.kind == 1 ? "Save as" : "File");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(-1);
  if (s.focus_selected) {
    ImGui::SetKeyboardFocusHere();
    s.focus_selected = false;
  }
  const bool entered = ImGui::InputText("##builtin_picker_selected", s.selected, sizeof s.selected,
                                        ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::IsItemEdited()) s.overwrite_armed = false;
  return entered;
}

// Escape closes the browser as Cancel does, from any field; Backspace too
// while no text field takes the key.
bool cancel_key() {
  if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) return true;
  return !ImGui::GetIO().WantTextInput && !ImGui::IsAnyItemActive() &&
         ImGui::IsKeyPressed(ImGuiKey_Backspace, false);
}

}  // namespace

void draw_builtin_rom_picker_contents(LauncherModel*, const LauncherTheme& t, bool modal) {
  BuiltinPickerState& s = g_picker;
  if (!s.open) return;
  ImGui::TextColored(col(t, kThAccent), "%s", s.title);
  ImGui::TextColored(col(t, kThDimText), "%s", "Built-in browser (no desktop file-picker service required)");
  if (!s.filter_label.empty()) ImGui::TextColored(col(t, kThDimText), "Showing: %s", s.filter_label.c_str());
  ImGui::Dummy(ImVec2(1, 6));
  folder_row();
  entries();
  const bool entered = s.kind != 2 && name_row();
  if (s.error[0]) ImGui::TextColored(col(t, kThWarning), "%s", s.error);
  ImGui::Dummy(ImVec2(1, 6));
  const char* accept = s.kind == 2 ? "Use this folder"
                       : s.kind == 1 ? (s.overwrite_armed ? "Overwrite" : "Save here")
                                     : "Use selected file";
  bool accepted = ImGui::Button(accept, ImVec2(180, 34)) || entered;
  ImGui::SameLine();
  bool cancelled = ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(110, 34)) || (!entered && cancel_key());
  if (cancelled) {
    if (modal) ImGui::CloseCurrentPopup();
    builtin_picker_finish(nullptr);
  } else if (accepted) {
    if (builtin_picker_accept()) {
      // A pick the callback opens gets the popup again from the next frame.
      if (modal) ImGui::CloseCurrentPopup();
    } else if (entered) {
      // Refused: the message shows and the name stays in the player's hands.
      g_picker.focus_selected = true;
    }
  }
}

void draw_builtin_picker_modal(LauncherModel* m, const LauncherTheme& t) {
  if (!g_picker.open || g_picker.inline_setup) return;
  const char* name = "##builtin_picker_modal";
  ImGui::OpenPopup(name);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(720, 0));
  if (ImGui::BeginPopupModal(name, nullptr,
                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar)) {
    draw_builtin_rom_picker_contents(m, t, true);
    ImGui::EndPopup();
  }
}
