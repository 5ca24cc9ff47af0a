// The settings view's INPUT panel (multitap, its analog variant, virtual
// stylus) and SOLAR SENSOR panel (live sunlight or a fixed level).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/jobs/launcher_device_options.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/ui/launcher_sibling_ui.h"
#include "launcher/widgets/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

struct InputSwitch {
  const char* label;
  const char* tooltip;  // may be null
  bool (*available)(const LauncherModel*);
  bool (*enabled)(const LauncherModel*);
  void (*toggle)(LauncherModel*);
};

const InputSwitch kSwitches[] = {
    {"Multitap",
     "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller ports. Netplay "
     "lobbies with 3 or more players always use multitap.",
     launcher_model_multitap_available, launcher_model_multitap_enabled, launcher_model_toggle_multitap},
    {"Multitap analog (hack)",
     "Allow DualShock sticks on multitap tap seats (not faithful \xE2\x80\x94 many titles expect digital taps). Saved "
     "to game.toml / settings. Netplay hosts can enforce this for the lobby.",
     launcher_model_multitap_analog_available, launcher_model_multitap_analog_enabled,
     launcher_model_toggle_multitap_analog},
    {"Virtual Stylus", nullptr, launcher_model_virtual_stylus_available, launcher_model_virtual_stylus_enabled,
     launcher_model_toggle_virtual_stylus},
};

bool s_zip_editing = false;
char s_zip_buf[16];
bool s_cc_editing = false;
char s_cc_buf[8];

void row_label(const LauncherTheme& t, const char* text) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(sib_col(t, kThDimText), "%s", text);
  ImGui::SameLine(0, t.metrics[kThSpacingX]);
}

void hover_tip(const char* text) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(320);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

void right_align(float w) {
  float x = ImGui::GetWindowContentRegionMax().x - w;
  if (x > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(x);
}

// One editable short code: the stored text or its placeholder, with Edit;
// while editing a field with Save and Cancel.
void code_row(LauncherModel* m, const LauncherTheme& t, const char* label, const char* field_id, bool* editing,
              char* buf, size_t size, const char* stored, const char* empty_text, bool empty_dim, float min_w,
              const char* save_id, const char* cancel_id, const char* edit_id,
              void (*commit)(LauncherModel*, const char*)) {
  float g = t.metrics[kThSpacingY];
  row_label(t, T(label));
  if (!*editing) {
    if (stored[0])
      ImGui::TextColored(sib_col(t, kThText), "%s", stored);
    else
      ImGui::TextColored(sib_col(t, empty_dim ? kThDimText : kThText), "%s", T(empty_text));
    ImGui::SameLine();
    right_align(78);
    if (ImGui::Button(T(edit_id), ImVec2(78, 28))) {
      std::snprintf(buf, size, "%s", stored);
      *editing = true;
    }
    return;
  }
  ImGui::SetNextItemWidth(std::max(min_w, ImGui::GetContentRegionAvail().x - 156 - 2 * g));
  bool enter = ImGui::InputText(field_id, buf, size, ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SameLine(0, g);
  bool save = ImGui::Button(T(save_id), ImVec2(78, 28));
  ImGui::SameLine(0, g);
  if (ImGui::Button(T(cancel_id), ImVec2(78, 28))) *editing = false;
  if (enter || save) {
    commit(m, buf);
    *editing = false;
  }
}

}  // namespace

void panel_input_draw(LauncherModel* m, const LauncherTheme* theme) {
  ImGui::BeginChild("input", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked(T("INPUT"));
  bool first = true;
  for (const InputSwitch& s : kSwitches) {
    if (!s.available(m)) continue;
    if (!first) ImGui::Dummy(ImVec2(1, theme->metrics[kThSpacingY]));
    first = false;
    bool on = s.enabled(m);
    if (ImGui::Checkbox(T(s.label), &on) && on != s.enabled(m)) s.toggle(m);
    if (s.tooltip) hover_tip(T(s.tooltip));
  }
  ImGui::EndChild();
}

void panel_solar_draw(LauncherModel* m, const LauncherTheme* theme) {
  const LauncherTheme& t = *theme;
  float g = t.metrics[kThSpacingY];
  const TrovikLauncherCSettings& s = m->settings;
  ImGui::BeginChild("solar", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked(T("SOLAR SENSOR"));
  bool fixed = s.solar_source != 0;
  row_label(t, T("Light source"));
  right_align(96 * 2 + g);
  if (ImGui::Button(fixed ? "Live" : "Live \xE2\x9C\x93", ImVec2(96, 28))) launcher_model_set_solar_source(m, 0);
  hover_tip("Read the current sunlight where you are.");
  ImGui::SameLine(0, g);
  if (ImGui::Button(fixed ? "Fixed \xE2\x9C\x93" : "Fixed", ImVec2(96, 28))) launcher_model_set_solar_source(m, 1);
  hover_tip("Hold a chosen level. Makes no network request.");
  ImGui::Dummy(ImVec2(1, 4));
  if (s.solar_source != 0) {
    row_label(t, T("Level"));
    right_align(200);
    int step = s.solar_manual_step;
    ImGui::SetNextItemWidth(200);
    if (ImGui::SliderInt("##solarlevel", &step, 0, 8, "%d / 8")) launcher_model_set_solar_manual_step(m, step);
  } else {
    code_row(m, t, "Postal code", "##solarzip", &s_zip_editing, s_zip_buf, sizeof s_zip_buf, s.solar_zip,
             "(not set \xE2\x80\x94 sensor stays dark)", true, 80, "Save", "Cancel", "Edit",
             launcher_model_set_solar_zip);
    ImGui::Dummy(ImVec2(1, 4));
    code_row(m, t, "Country", "##solarcc", &s_cc_editing, s_cc_buf, sizeof s_cc_buf, s.solar_country, "us", true, 60,
             "Save##cc", "Cancel##cc", "Edit##cc", launcher_model_set_solar_country);
    ImGui::Dummy(ImVec2(1, 4));
    row_label(t, T("Full sun"));
    right_align(200);
    int full = s.solar_full_sun > 0 ? s.solar_full_sun : 900;
    ImGui::SetNextItemWidth(200);
    if (ImGui::SliderInt("##solarfullsun", &full, 300, 1200, "%d W/m\xC2\xB2")) launcher_model_set_solar_full_sun(m, full);
    hover_tip("Irradiance that reads as a full gauge. Lower it in winter or at high latitude.");
  }
  ImGui::EndChild();
}
