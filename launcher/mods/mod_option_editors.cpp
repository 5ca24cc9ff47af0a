// One option row of a mod feature, and the integer and text editors that
// decide when an edited value is final enough to reach the provider.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/mods/mod_views.h"
#include "launcher/mods/mod_views_internal.h"
#include "launcher/widgets/view_text.h"

using RERIReriru::TrovikLauncherCModChoice;

namespace {

constexpr float kControlX = 260.0f;
constexpr float kControlW = 230.0f;
constexpr float kHelpWrap = 420.0f;

struct IntegerEdit {
  int64_t value = 0;
  int64_t base = 0;  // the value as last taken over or committed
  std::string source;
};

// Per widget id for the life of the program: the number being edited and
// the value text it was taken from.
std::unordered_map<ImGuiID, IntegerEdit>& integer_edits() {
  static std::unordered_map<ImGuiID, IntegerEdit> edits;
  return edits;
}
ImGuiID s_text_owner = 0;
char s_text_edit[128];

void label_and_place(const char* label) {
  float left = ImGui::GetCursorPosX();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label);
  ImGui::SameLine(left + kControlX);
  ImGui::SetNextItemWidth(kControlW);
}

}  // namespace

bool mod_bool_editor(const char* label, char* value) {
  bool on = std::strcmp(value, "true") == 0;
  if (!ImGui::Checkbox(label, &on)) return false;
  lm_copy_text(value, 128, on ? "true" : "false");
  return true;
}

bool mod_choice_editor(const char* label, char* value, const std::vector<TrovikLauncherCModChoice>& given) {
  std::vector<TrovikLauncherCModChoice> choices = given;
  for (auto& c : choices) {
    c.value[sizeof c.value - 1] = 0;
    c.label[sizeof c.label - 1] = 0;
  }
  std::string preview = value;
  for (const auto& c : choices)
    if (std::strcmp(c.value, value) == 0) {
      preview = c.label[0] ? c.label : c.value;
      break;
    }
  label_and_place(label);
  bool changed = false;
  if (ImGui::BeginCombo("##choice", preview.c_str())) {
    for (size_t k = 0; k < choices.size(); ++k) {
      ImGui::PushID(static_cast<int>(k));
      bool selected = std::strcmp(choices[k].value, value) == 0;
      if (ImGui::Selectable(choices[k].label, selected)) {
        lm_copy_text(value, 128, choices[k].value);
        changed = true;
      }
      if (selected) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  return changed;
}

void mod_help_tooltip(const char* description) {
  if (!description || !description[0] || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(kHelpWrap);
  ImGui::TextUnformatted(description);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

int64_t mod_integer_parse(const char* text, int64_t min) {
  if (!text || !text[0]) return 0;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (errno == ERANGE || end == text || *end) return min;
  return v;
}

int64_t mod_integer_snap(int64_t value, int64_t min, int64_t max, int64_t step) {
  if (step < 1) step = 1;
  if (value > max) value = max;
  if (value < min) value = min;
  uint64_t offset = static_cast<uint64_t>(value) - static_cast<uint64_t>(min);
  return static_cast<int64_t>(static_cast<uint64_t>(value) - offset % static_cast<uint64_t>(step));
}

bool draw_mod_integer_option(const TrovikLauncherCModOption& o, char* value) {
  label_and_place(o.label);
  ImGuiID id = ImGui::GetID("##integer");
  IntegerEdit& e = integer_edits()[id];
  if (e.source != o.current_value) {
    int64_t v = mod_integer_parse(o.current_value, o.minimum);
    if (v > o.maximum) v = o.maximum;
    if (v < o.minimum) v = o.minimum;
    e.value = e.base = v;
    e.source = o.current_value;
  }
  int64_t step = o.step > 0 ? o.step : 1;
  ImGui::InputScalar("##integer", ImGuiDataType_S64, &e.value, &step, &step, "%" PRId64);
  // A minus or plus click changes the value while the field itself is not
  // being typed into; typing commits only when the field is left.
  bool left_after_edit = ImGui::IsItemDeactivatedAfterEdit();
  bool stepped = e.value != e.base && !ImGui::IsItemActive();
  if (!left_after_edit && !stepped) return false;
  e.value = e.base = mod_integer_snap(e.value, o.minimum, o.maximum, step);
  std::snprintf(value, 128, "%" PRId64, e.value);
  e.source = value;
  return true;
}

bool draw_mod_text_option(const TrovikLauncherCModOption& o, char* value) {
  label_and_place(o.label);
  ImGuiID id = ImGui::GetID("##text");
  if (id != s_text_owner) lm_copy_text(s_text_edit, sizeof s_text_edit, o.current_value);
  ImGui::InputText("##text", s_text_edit, sizeof s_text_edit);
  if (ImGui::IsItemActivated()) s_text_owner = id;
  bool committed = false;
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    lm_copy_text(value, 128, s_text_edit);
    committed = true;
  }
  if (ImGui::IsItemDeactivated() && s_text_owner == id) s_text_owner = 0;
  return committed;
}

void draw_mod_feature_option(LauncherModel* m, const TrovikLauncherCModFeature& f, const TrovikLauncherCModOption& o) {
  const RERIReriru::TrovikLauncherCModProvider* p = m ? m->mod_provider : nullptr;
  if (!p) return;
  ImGui::PushID(o.option_id);
  char value[128];
  lm_copy_text(value, sizeof value, o.current_value);
  bool locked = o.read_only != 0;
  if (locked) ImGui::BeginDisabled();
  bool changed = false;
  switch (o.type) {
    case 0:
      changed = mod_bool_editor(o.label, value);
      break;
    case 1: {
      std::vector<TrovikLauncherCModChoice> choices;
      for (int k = 0; k < o.choice_count && p->feature_choice_get; ++k) {
        TrovikLauncherCModChoice c;
        std::memset(&c, 0, sizeof c);
        if (!p->feature_choice_get(p->context, f.package_id, f.feature_id, o.option_id, k, &c)) continue;
        choices.push_back(c);
      }
      changed = mod_choice_editor(o.label, value, choices);
      break;
    }
    case 3:
      changed = draw_mod_text_option(o, value);
      break;
    default:
      changed = draw_mod_integer_option(o, value);
      break;
  }
  if (locked) ImGui::EndDisabled();
  mod_help_tooltip(o.description);
  if (!locked && changed) {
    // A provider without the write counts as a failed write.
    if (!p->feature_set_option ||
        !p->feature_set_option(p->context, f.package_id, f.feature_id, o.option_id, value))
      mod_status_failure(m);
  }
  ImGui::PopID();
}
