// The settings view's SYSTEM panel (BIOS choice) and the dashboard's
// Transfer Pak panel with its per-port cards.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/jobs/launcher_device_options.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/jobs/launcher_jobs.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/jobs/launcher_media_internal.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/platform/launcher_pick.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/ui/launcher_sibling_ui.h"
#include "launcher/widgets/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

// The inspector's record: cartridge title, save description, ID text and the
// cartridge colour (1..4).
struct TpakInfoView {
  char title[64];
  char save[64];
  char id[20];
  int32_t colour;
};
static_assert(sizeof(TpakInfoView) == kTpakInfoBytes, "inspector record layout");

TpakInfoView tpak_info(const LauncherModel* m, int port) {
  TpakInfoView v{};
  if (m->tpak_info_valid[port]) std::memcpy(&v, m->tpak_info[port], sizeof v);
  v.title[63] = v.save[63] = v.id[19] = 0;
  return v;
}

struct PakKind {
  int kind;
  const char* label;
  void (*body)(LauncherModel* m, const LauncherTheme* t, int port);
};

const PakKind kPakKinds[] = {{0, "None", nullptr}, {1, "Transfer Pak", pak_body_transfer}};

const PakKind& port_kind(const LauncherModel* m, int port) { return kPakKinds[launcher_model_tpak_enabled(m, port) ? 1 : 0]; }

void elided(const char* text, float width, const ImVec4& colour) {
  char buf[512];
  elide_left(text, width, buf, sizeof buf);
  ImGui::TextColored(colour, "%s", buf);
}

void tooltip(const char* text) {
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

bool is_profile(const LauncherModel* m, const char* id) {
  return m->profile && m->profile->id && !std::strcmp(m->profile->id, id);
}

void named_bios(LauncherModel* m, const LauncherTheme& t) {
  const char* name = m->bios_required_name;
  const char* path = m->settings.bios_path;
  bool automatic = !path[0] && m->bios_usable;
  float gy = t.metrics[kThSpacingY];
  ImGui::TextColored(sib_col(t, kThDimText), "%s", T("BIOS"));
  ImGui::SameLine(0, 16);
  float avail = ImGui::GetContentRegionAvail().x;
  if (path[0])
    elided(path, std::max(50.0f, avail - 120 - gy), sib_col(t, kThText));
  else
    elided(T(automatic ? "Found automatically" : "Not selected"), std::max(50.0f, avail - 120 - gy),
           sib_col(t, kThDimText));
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 120);
  if (ImGui::Button(T("Select BIOS..."), ImVec2(120, 34))) {
    char title[160];
    std::snprintf(title, sizeof title, "Select %s", name);
    request_bios_picker(m, title, false);
  }
  char status[300];
  if (m->bios_status[0])
    std::snprintf(status, sizeof status, "%s", m->bios_status);
  else
    std::snprintf(status, sizeof status, "%s %s", name, T(automatic ? "OK" : "required"));
  ImGui::PushStyleColor(ImGuiCol_Text, sib_col(t, automatic && m->bios_usable ? kThSuccess : kThWarning));
  ImGui::TextWrapped("%s", status);
  ImGui::PopStyleColor();
  if (path[0]) {
    if (ImGui::Button(T("Clear"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
    char tip[300];
    std::snprintf(tip, sizeof tip, "Forget this file and look for %s automatically (beside the game, then in bios/).",
                  name);
    tooltip(tip);
  }
}

void replacement_bios(LauncherModel* m, const LauncherTheme& t) {
  const char* path = m->settings.bios_path;
  bool gba = is_profile(m, "gba"), psx = is_profile(m, "psx");
  float gy = t.metrics[kThSpacingY];
  ImGui::TextColored(sib_col(t, kThDimText), "%s", T("BIOS"));
  ImGui::SameLine(0, 16);
  float avail = ImGui::GetContentRegionAvail().x;
  if (path[0])
    elided(path, std::max(50.0f, avail - 96 - gy), sib_col(t, kThText));
  else
    ImGui::TextColored(sib_col(t, kThDimText), "%s", T(gba ? "Retail GBA BIOS required" : "OpenBIOS"));
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 96);
  if (ImGui::Button(T("Browse"), ImVec2(96, 34)))
    request_bios_picker(m, gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file", false);
  if (!psx && !path[0]) return;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::CalcTextSize(T("BIOS")).x + 16);
  if (psx) {
    ImGui::BeginDisabled(!path[0]);
    if (ImGui::Button(T("Use OpenBIOS"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
    ImGui::EndDisabled();
    tooltip(T(path[0] ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected."));
    // The job belongs to the source tree's setup, like the request it makes.
    if (lm_dev(m).pgo_optimize) {
      ImGui::Dummy(ImVec2(1, 14));
      ImGui::PushStyleColor(ImGuiCol_Text, sib_col(t, kThDimText));
      ImGui::TextWrapped("%s", T("Train this PC on the intro FMV, then rebuild with profile-guided optimization. Safe "
                                 "for rollback netplay \xE2\x80\x94 each peer may optimize independently."));
      ImGui::PopStyleColor();
      ImGui::Dummy(ImVec2(1, 8));
      bool no_media = !m->rom_selected || !m->rom_path[0] || !std::strcmp(m->rom_size_label, "--");
      bool busy = m->job_busy != 0;
      ImGui::BeginDisabled(no_media || busy);
      if (ImGui::Button(T("Optimize FMV Playback"), ImVec2(0, 34))) launcher_model_request_pgo_optimize(m);
      ImGui::EndDisabled();
      tooltip(T(busy       ? "A build job is already running."
                : no_media ? "Select a disc image first."
                           : "Instrument \xE2\x86\x92 play intro (~3 min) \xE2\x86\x92 rebuild with PGO. Uses existing "
                             "generated C (no setup wizard)."));
    }
  } else {
    if (ImGui::Button(T("Clear"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
    tooltip(T(gba ? "Remove this selection. A retail GBA BIOS is required before the game can launch."
                  : "Stop using this BIOS and go back to the one included with this build."));
  }
}

void fitted_picture(const LauncherTexture& tex, float w, float h) {
  if (tex.id)
    image_fit(tex.id, tex.width, tex.height, w, h);
  else
    ImGui::Dummy(ImVec2(w, h));
}

}  // namespace

void request_bios_picker(LauncherModel* m, const char* title, bool inline_setup) {
  PickRequest r;
  r.kind = 0;
  r.title = title && title[0] ? title : "Select BIOS file";
  for (int i = 0; i < m->bios_pattern_count; ++i)
    if (m->bios_patterns && m->bios_patterns[i]) r.patterns.push_back(m->bios_patterns[i]);
  if (!r.patterns.empty()) {
    r.filter_label = "BIOS image";
  } else {
    r.patterns = {"*.bin", "*.rom"};
    r.filter_label = "BIOS image (.bin .rom)";
  }
  if (m->settings.bios_path[0]) r.default_path = m->settings.bios_path;
  r.inline_setup = inline_setup;
  r.on_pick = [m](const char* path) {
    if (path) launcher_model_request_bios_path(m, path);
  };
  ui_pick(m, std::move(r));
}

void draw_system_controls(LauncherModel* m, const LauncherTheme* theme) {
  eyebrow_tracked(T("SYSTEM"));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
  if (m->bios_required_name && m->bios_required_name[0])
    named_bios(m, *theme);
  else
    replacement_bios(m, *theme);
  ImGui::PopStyleVar();
}

void panel_system_draw(LauncherModel* m, const LauncherTheme* theme) {
  ImGui::BeginChild("system", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  draw_system_controls(m, theme);
  ImGui::EndChild();
}

void pak_kind_picker(LauncherModel* m, int port, float width) {
  ImGui::PushID("pak");
  const PakKind& current = port_kind(m, port);
  ImGui::SetNextItemWidth(width);
  if (launcher_begin_list("##pakkind", T(current.label))) {
    for (const PakKind& k : kPakKinds) {
      bool selected = k.kind == current.kind;
      if (ImGui::Selectable(T(k.label), selected) && !selected) launcher_model_toggle_tpak(m, port);
    }
    ImGui::EndCombo();
  }
  ImGui::PopID();
}

int launcher_tpak_columns(float width, int cards) {
  int cols = (int)((width + 16) / (300 + 16));
  return std::clamp(cols, 1, std::max(1, cards));
}

void panel_tpak_draw(LauncherModel* m, const LauncherTheme* theme) {
  int ports = launcher_model_pak_ports(m);
  if (ports <= 0) return;
  int cards[4], n = 0;
  for (int p = 0; p < ports && n < 4; ++p)
    if (port_kind(m, p).body) cards[n++] = p;
  if (!n) return;
  float avail = ImGui::GetContentRegionAvail().x;
  int cols = launcher_tpak_columns(avail, n);
  float w = (avail - (cols - 1) * 16) / cols;
  if (w < 1) w = avail;
  for (int i = 0; i < n; ++i) {
    if (i % cols)
      ImGui::SameLine(0, 16);
    else if (i)
      ImGui::Dummy(ImVec2(1, 16));
    draw_pak_card(m, theme, cards[i], w);
  }
}

void draw_pak_card(LauncherModel* m, const LauncherTheme* theme, int port, float width) {
  char id[16];
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  std::snprintf(id, sizeof id, "pk%d", port);
  ImGui::BeginChild(id, ImVec2(width, 0), ImGuiChildFlags_NavFlattened | ImGuiChildFlags_AutoResizeY);
  std::snprintf(id, sizeof id, "pak%d", port);
  ImGui::BeginChild(id, ImVec2(width, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  ImGui::PushID(port);
  const PakKind& k = port_kind(m, port);
  char head[96];
  std::snprintf(head, sizeof head, "%s %d - %s", T("PLAYER"), port + 1, T(k.label));
  for (char* c = head; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = (char)(*c - 32);
  eyebrow_tracked(head);
  if (k.body) k.body(m, theme, port);
  ImGui::PopID();
  ImGui::EndChild();
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

void pak_remove_cartridge(LauncherModel* m, int port) {
  launcher_model_clear_tpak(m, port);
  // The cartridge leaves; the pak stays in the controller.
  if (!launcher_model_tpak_enabled(m, port)) launcher_model_toggle_tpak(m, port);
}

void pak_body_transfer(LauncherModel* m, const LauncherTheme* theme, int port) {
  const LauncherTheme& t = *theme;
  ImVec2 origin = ImGui::GetCursorPos();
  float x0 = origin.x, y0 = origin.y, L = ImGui::GetTextLineHeight();
  float W = std::min(ImGui::GetContentRegionAvail().x, 420.0f);
  const char* rom = m->settings.tpak_rom[port];
  const char* save = m->settings.tpak_save[port];
  bool has_cart = rom[0] != 0;
  TpakInfoView info = tpak_info(m, port);
  bool inspected = m->tpak_info_valid[port] != 0;
  fitted_picture(g_tpak, 88, 112);
  ImGui::SetCursorPos(ImVec2(x0 + 100, y0));
  int colour = has_cart && inspected && info.colour >= 1 && info.colour <= 4 ? info.colour : 0;
  fitted_picture(g_cart[colour], 28, 28);
  float text_w = std::max(80.0f, W - 100) - 32;
  ImGui::SetCursorPos(ImVec2(x0 + 132, y0 + 2));
  if (has_cart)
    elided(inspected && info.title[0] ? info.title : lm_file_name_part(rom), text_w, sib_col(t, kThText));
  else
    elided(T("Empty"), text_w, sib_col(t, kThDimText));
  ImGui::SetCursorPos(ImVec2(x0 + 132, y0 + 2 + L + 4));
  char line[128];
  if (!has_cart)
    std::snprintf(line, sizeof line, "%s", T("No cartridge"));
  else if (inspected && info.save[0] && info.id[0])
    std::snprintf(line, sizeof line, "%s  \xC2\xB7  ID %s", info.save, info.id);
  else
    std::snprintf(line, sizeof line, "%s", inspected && info.save[0] ? info.save : T("No save data"));
  elided(line, text_w, sib_col(t, kThDimText));
  float bw = std::max(80.0f, W - 100);
  ImGui::SetCursorPos(ImVec2(x0 + 100, y0 + 48));
  if (ImGui::Button(T(has_cart ? "Change cartridge..." : "Insert cartridge..."), ImVec2(bw, 28)))
    ui_pick_file(m, "Select Game Boy cartridge", {"*.gb", "*.gbc"}, "Game Boy cartridge (.gb .gbc)",
                 [m, port](const char* path) {
                   if (path) launcher_model_set_tpak_rom(m, port, path);
                 });
  if (!has_cart) {
    ImGui::SetCursorPos(ImVec2(x0, y0 + 122));
    ImGui::Dummy(ImVec2(0, 0));  // the region grows to the cursor
    return;
  }
  ImGui::SetCursorPos(ImVec2(x0 + 100, y0 + 80));
  if (ImGui::Button(T("Remove"), ImVec2(bw, 26))) pak_remove_cartridge(m, port);
  ImGui::SetCursorPos(ImVec2(x0, y0 + 122));
  ImGui::TextColored(sib_col(t, kThDimText), "%s", T("Battery save"));
  elided(save[0] ? lm_file_name_part(save) : T("Default (runtime chooses)"), W, sib_col(t, kThText));
  float half = (W - t.metrics[kThSpacingY]) / 2;
  if (ImGui::Button(T("Browse save..."), ImVec2(half, 26)))
    ui_pick_file(m, "Select battery save", {"*.srm"}, "Game Boy battery save (.srm)", [m, port](const char* path) {
      if (path) launcher_model_set_tpak_save(m, port, path);
    });
  ImGui::SameLine(0, 8);
  if (ImGui::Button(T("Use default"), ImVec2(half, 26))) launcher_model_set_tpak_save(m, port, "");
}
