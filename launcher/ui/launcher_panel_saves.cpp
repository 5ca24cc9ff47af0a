// The dashboard's saves panel (save password and battery save, or memory
// cards) and the online-name panel. Clearing or replacing the battery save
// asks first; the model keeps a timestamped backup of the file it replaces
// and refuses an import whose size does not fit the cartridge.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/utf8_cut.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/jobs/launcher_device_options.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_pick.h"
#include "launcher/ui/launcher_screens.h"
#include "launcher/widgets/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

ImVec4 col(const LauncherTheme& t, int i, float alpha = 1.0f) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3] * alpha);
}

const char kEllipsis[] = "\xE2\x80\xA6";

bool s_pw_editing = false;
char s_pw_buf[128];

int s_confirm = 0;  // 0 none, 1 clear, 2 import
std::string s_import_path;
std::string s_message;

// The selected image's battery save (each image keeps its own).
const char* sram_path(const LauncherModel* m) { return m->config ? launcher_model_sram_file(m) : nullptr; }

long file_size(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return (long)st.st_size;
}

const char* base_name(const char* path) {
  const char* a = std::strrchr(path, '/');
  const char* b = std::strrchr(path, '\\');
  const char* s = a > b ? a : b;
  return s ? s + 1 : path;
}

float measure_imgui(const char* s) { return ImGui::CalcTextSize(s).x; }

bool password_offered(const LauncherModel* m) {
  const TrovikLauncherCConfig* c = m->config;
  return c && ((c->password_text_path && c->password_text_path[0]) ||
               (c->password_save_path && c->password_save_path[0]));
}

void password_row(LauncherModel* m, const LauncherTheme& t) {
  float gap = t.metrics[kThSpacingY];
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(col(t, kThDimText), "%s", T("Password"));
  ImGui::SameLine(0, t.metrics[kThWindowPadding]);
  if (s_pw_editing) {
    float w = ImGui::GetContentRegionAvail().x - 168 - 2 * gap;
    ImGui::SetNextItemWidth(w > 80 ? w : 80);
    ImGui::InputText("##pwedit", s_pw_buf, sizeof s_pw_buf);
    ImGui::SameLine(0, gap);
    if (ImGui::Button(T("Save"), ImVec2(84, 30))) {
      launcher_model_password_commit(m, s_pw_buf);
      s_pw_editing = false;
    }
    ImGui::SameLine(0, gap);
    if (ImGui::Button(T("Cancel"), ImVec2(84, 30))) s_pw_editing = false;
    return;
  }
  if (m->password_text[0])
    ImGui::TextUnformatted(m->password_text);
  else
    ImGui::TextColored(col(t, kThDimText), "%s", T("(Not set)"));
  ImGui::SameLine(0, 0);
  settings_row_widget(84, t);
  if (ImGui::Button(T("Edit"), ImVec2(84, 30))) {
    std::snprintf(s_pw_buf, sizeof s_pw_buf, "%s", m->password_text);
    s_pw_editing = true;
  }
}

void confirm_modals(LauncherModel* m, const LauncherTheme& t) {
  const char* live = sram_path(m);
  const char* title = s_confirm == 1 ? "Clear battery save?###sram_confirm" : "Replace battery save?###sram_confirm";
  if (s_confirm && live) ImGui::OpenPopup("###sram_confirm");
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  if (!s_confirm || !live) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420);
  // Clearing takes the save's .bak with it (the next start would load it in
  // the save's place): the box names both.
  const std::string bak = std::string(live) + ".bak";
  const bool with_bak = s_confirm == 1 && file_size(bak.c_str()) >= 0;
  if (with_bak) {
    ImGui::Text("%s %s %s %s", base_name(live), T("and"), base_name(bak.c_str()), T("will be removed."));
  } else if (s_confirm == 1) {
    ImGui::Text("%s %s", base_name(live), T("will be removed."));
  } else if (file_size(live) >= 0) {
    ImGui::Text("%s %s %s", base_name(live), T("will be replaced by"), base_name(s_import_path.c_str()));
  } else {
    // No save yet: nothing is replaced, nothing kept.
    ImGui::Text("%s %s %s", base_name(s_import_path.c_str()), T("becomes"), base_name(live));
  }
  if (s_confirm == 1 || file_size(live) >= 0)
    ImGui::TextColored(col(t, kThDimText), "%s",
                       with_bak ? T("Each is kept beside it as a timestamped .bak file.")
                                : T("The current save is kept beside it as a timestamped .bak file."));
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  if (ImGui::Button(T(s_confirm == 1 ? "Clear save" : "Replace save"), ImVec2(140, 30))) {
    save_panel_answer(m, true);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine(0, t.metrics[kThSpacingY]);
  if (ImGui::Button(T("Cancel"), ImVec2(120, 30)) || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
    save_panel_answer(m, false);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void battery_row(LauncherModel* m, const LauncherTheme& t) {
  const char* live = sram_path(m);
  float gap = t.metrics[kThSpacingY];
  bool present = file_size(live) >= 0;
  float x0 = ImGui::GetCursorPosX();
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(col(t, kThDimText), "%s", T("Save"));
  ImGui::SameLine(0, 0);
  ImGui::SetCursorPosX(x0 + 76);
  if (!present) {
    ImGui::TextColored(col(t, kThDimText), "%s", T("no save yet"));
  } else {
    float room = ImGui::GetContentRegionAvail().x - gap - 168 - 16;
    std::string name = base_name(live);
    if (room > 0 && measure_imgui(name.c_str()) > room) name = save_name_fit(name.c_str(), room, measure_imgui);
    ImGui::TextUnformatted(name.c_str());
    // Which image's folder it is: each image keeps its own.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", live);
  }
  ImGui::SameLine(0, 0);
  settings_row_widget(168 + gap, t);
  if (ImGui::Button(T("Import"), ImVec2(84, 30)))
    ui_pick_file(m, T("Import SRAM save"), {"*.srm", "*.sav"}, T("Battery save (.srm .sav)"), [m](const char* path) {
      if (path) save_panel_request_import(m, path);
    });
  ImGui::SameLine(0, gap);
  if (!present) ImGui::BeginDisabled();
  if (ImGui::Button(T("Clear"), ImVec2(84, 30))) save_panel_request_clear(m);
  if (!present) ImGui::EndDisabled();
  if (const char* note = launcher_model_sram_note(m); note[0]) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(t, kThWarning));
    ImGui::TextWrapped("%s", note);
    ImGui::PopStyleColor();
  }
  if (!s_message.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(t, kThWarning));
    ImGui::TextWrapped("%s", s_message.c_str());
    ImGui::PopStyleColor();
  }
  confirm_modals(m, t);
}

}  // namespace

std::string save_name_fit(const char* name, float max_w, float (*measure)(const char*)) {
  std::string s = name ? name : "";
  if (measure(s.c_str()) <= max_w) return s;
  for (size_t n = s.size(); n > 0; --n) {
    if (!utf8_is_cut(s.c_str(), n)) continue;
    std::string cand = s.substr(0, n) + kEllipsis;
    if (measure(cand.c_str()) <= max_w) return cand;
  }
  return kEllipsis;
}

void save_panel_request_clear(LauncherModel* m) {
  s_message.clear();
  if (m && sram_path(m)) s_confirm = 1;
}

void save_panel_request_import(LauncherModel* m, const char* path) {
  s_message.clear();
  if (!m || !sram_path(m) || !path || !path[0]) return;
  long size = file_size(path);
  long expected = launcher_model_sram_expected_size(m);
  char text[256];
  if (size <= 0) {
    std::snprintf(text, sizeof text, "%s %s", base_name(path), T("is empty or cannot be read; nothing was imported."));
    s_message = text;
    return;
  }
  if (expected > 0 && size != expected) {
    std::snprintf(text, sizeof text, "%s %s %ld %s %ld %s", base_name(path), T("is"), size,
                  T("bytes, but this cartridge's save is"), expected, T("bytes; nothing was imported."));
    s_message = text;
    return;
  }
  s_import_path = path;
  s_confirm = 2;
}

void save_panel_answer(LauncherModel* m, bool accept) {
  int what = s_confirm;
  s_confirm = 0;
  std::string path;
  path.swap(s_import_path);
  if (!accept || !m) return;
  if (what == 1 && !launcher_model_clear_sram(m)) s_message = T("The save could not be cleared; it is unchanged.");
  if (what == 2 && !launcher_model_import_sram(m, path.c_str()))
    s_message = T("The save could not be imported; the current save is unchanged.");
}

int save_panel_pending() { return s_confirm; }
const char* save_panel_message() { return s_message.c_str(); }

void save_panel_reset() {
  s_confirm = 0;
  s_import_path.clear();
  s_message.clear();
  s_pw_editing = false;
  s_pw_buf[0] = 0;
}

void draw_save_row(LauncherModel* m, const LauncherTheme& t) {
  bool pw = password_offered(m);
  if (pw) {
    password_row(m, t);
    if (!sram_path(m)) return;
    ImGui::Dummy(ImVec2(1, 4));
  }
  if (sram_path(m)) battery_row(m, t);
}

void draw_memcard_slot(LauncherModel* m, const LauncherTheme& t, int slot) {
  ImGui::PushID(slot);
  float h = 108;
  if (g_save_fill_h) {
    h = ImGui::GetContentRegionAvail().x * 0.5f * 1.1081082f;
    float by_h = ImGui::GetContentRegionAvail().y - 110;
    if (by_h < h) h = by_h;
    h = h < 92 ? 92 : (h > 200 ? 200 : h);
  }
  float w = h * 0.902439f;
  if (g_memcard.id && g_memcard.height > 0) {
    w = h / (float)g_memcard.height * (float)g_memcard.width;
    ImGui::Image(ImTextureRef((ImTextureID)(intptr_t)g_memcard.id), ImVec2(w, h));
  } else {
    ImGui::Dummy(ImVec2(w, h));
  }
  ImGui::SameLine(0, 14);
  ImGui::BeginGroup();
  bool on = m->settings.memcard_enabled[slot] != 0;
  if (ImGui::Checkbox(T("Enabled"), &on)) launcher_model_toggle_memcard(m, slot);
  ImGui::Dummy(ImVec2(1, 10));
  const char* path = m->settings.memcard_path[slot];
  char name[48];
  if (path[0] && base_name(path)[0])
    std::snprintf(name, sizeof name, "%.40s", base_name(path));
  else
    std::snprintf(name, sizeof name, "%s %d", T("Memory Card"), slot + 1);
  ImGui::TextColored(col(t, on ? kThAccent : kThDimText), "%s", name);
  ImGui::Dummy(ImVec2(1, 6));
  unsigned mask = launcher_model_memcard_blocks_used(m, slot);
  int used = 0;
  for (int b = 0; b < 15; ++b) used += (mask >> b) & 1;
  ImGui::TextColored(col(t, kThDimText), "%d / 15", used);
  ImGui::EndGroup();
  ImGui::Dummy(ImVec2(1, 14));
  float avail = ImGui::GetContentRegionAvail().x;
  float sq = (avail - 56) / 15;
  if (sq > 18) sq = 18;
  if (sq < 1) sq = 1;
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float alpha = on ? 1.0f : 0.4f;
  for (int b = 0; b < 15; ++b) {
    ImVec2 a(p.x + b * (sq + 4), p.y), z(a.x + sq, a.y + sq);
    dl->AddRectFilled(a, z, ImGui::GetColorU32(col(t, (mask >> b) & 1 ? kThAccent : kThControl, alpha)), 3);
    dl->AddRect(a, z, ImGui::GetColorU32(col(t, kThBorder, alpha)), 3, 0, 1);
  }
  ImGui::Dummy(ImVec2(15 * sq + 56, sq));
  float space = 16;
  if (g_save_fill_h) {
    float rest = ImGui::GetContentRegionAvail().y - 32;
    if (rest > space) space = rest;
  }
  ImGui::Dummy(ImVec2(1, space));
  float gap = t.metrics[kThSpacingY];
  float bw = (ImGui::GetContentRegionAvail().x - gap) / 2;
  const std::vector<std::string> pats = {"*.mcd", "*.mcr", "*.mc"};
  if (ImGui::Button(T("Browse"), ImVec2(bw, 32)))
    ui_pick_file(m, T("Select memory card image"), pats, T("PS1 memory card (.mcd .mcr .mc)"),
                 [m, slot](const char* picked) {
                   if (picked) launcher_model_set_memcard_path(m, slot, picked);
                 });
  ImGui::SameLine(0, gap);
  if (ImGui::Button(T("New"), ImVec2(bw, 32))) {
    PickRequest r;
    r.kind = 1;
    r.title = T("Create new memory card");
    r.patterns = pats;
    r.filter_label = T("PS1 memory card (.mcd)");
    r.on_pick = [m, slot](const char* picked) {
      if (picked) launcher_model_new_memcard(m, slot, picked);
    };
    ui_pick(m, std::move(r));
  }
  ImGui::PopID();
}

void panel_save_draw(LauncherModel* m, const LauncherTheme* theme) {
  const LauncherTheme& t = *theme;
  bool cards = m->profile && m->profile->save_kind[0] == 2;
  if (!cards) {
    ImGui::BeginChild("save", ImVec2(0, 0),
                      ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
    eyebrow_tracked(T("SAVES"));
    draw_save_row(m, t);
    ImGui::EndChild();
    g_save_fill_h = false;
    return;
  }
  int slots = m->profile->save_kind[1] == 1 ? 1 : 2;
  float gap = t.metrics[kThSpacingY], avail = ImGui::GetContentRegionAvail().x;
  float cw = 300;
  int per_row = (int)((avail + gap) / (gap + 300));
  if (per_row <= 1) {
    cw = avail < 300 ? avail : 300;
    per_row = (int)((avail + gap) / (gap + cw));
  }
  per_row = per_row < 1 ? 1 : (per_row > slots ? slots : per_row);
  bool fill = g_save_fill_h && ImGui::GetContentRegionAvail().y > 180;
  for (int s = 0; s < slots; ++s) {
    if (s > 0) {
      if (per_row >= 2)
        ImGui::SameLine(0, gap);
      else
        ImGui::Dummy(ImVec2(1, gap));
    }
    char outer[16], inner[16];
    std::snprintf(outer, sizeof outer, "mcc%d", s);
    std::snprintf(inner, sizeof inner, "mcp%d", s);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    if (fill) {
      float h = ImGui::GetContentRegionAvail().y;
      ImGui::BeginChild(outer, ImVec2(cw, h), ImGuiChildFlags_NavFlattened);
      ImGui::BeginChild(inner, ImVec2(cw, 0), ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    } else {
      ImGui::BeginChild(outer, ImVec2(cw, 0), ImGuiChildFlags_NavFlattened | ImGuiChildFlags_AutoResizeY);
      ImGui::BeginChild(inner, ImVec2(cw, 0),
                        ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
    }
    ImGui::PopStyleColor();
    draw_memcard_slot(m, t, s);
    ImGui::EndChild();
    ImGui::EndChild();
  }
  g_save_fill_h = false;
}

void panel_identity_draw(LauncherModel* m, const LauncherTheme* theme) {
  const LauncherTheme& t = *theme;
  ImGui::BeginChild("identity", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked(T("ONLINE"));
  ImGui::TextUnformatted(T("Player name"));
  ImGui::SetNextItemWidth(-1);
  ImGui::InputTextWithHint("##identity_name", T("console default"), m->settings.player_name,
                           sizeof m->settings.player_name);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", T("The name other players see online (the console nickname). Leave empty for the default."));
  if (m->identity_note && *m->identity_note) {
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushStyleColor(ImGuiCol_Text, col(t, kThDimText));
    ImGui::TextWrapped("%s", m->identity_note);
    ImGui::PopStyleColor();
  }
  ImGui::EndChild();
}
