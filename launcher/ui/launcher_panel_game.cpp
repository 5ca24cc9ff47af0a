// The dashboard's game panel: box art or a drawn cartridge, whether the
// chosen image is the expected one, its name, the pick buttons, and the
// notices that go with the image (BIOS, errors, the MSU-1 offer, saves).
// Also the disc verification header and the ROM-patch row of the Mods view.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/model/launcher_model.h"
#include "launcher/jobs/launcher_patch_prep.h"
#include "launcher/platform/launcher_pick.h"
#include "launcher/platform/launcher_pickers.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }
bool has_text(const char* s) { return s && s[0]; }

ImVec4 col(const LauncherTheme& t, int i) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3]);
}

ImU32 u32(const LauncherTheme& t, int i) { return ImGui::ColorConvertFloat4ToU32(col(t, i)); }

void gap(float h) { ImGui::Dummy(ImVec2(1, h)); }

void wrapped(const LauncherTheme& t, int colour, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, col(t, colour));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

bool disc_profile(const LauncherModel* m) { return m->profile && m->profile->disc_media == 1; }

const char* media_noun(const LauncherModel* m) { return has_text(m->media_noun) ? m->media_noun : "ROM"; }

bool save_row_shown(const LauncherModel* m) {
  const TrovikLauncherCConfig* c = m->config;
  return c && (has_text(c->sram_path) || has_text(c->password_text_path) || has_text(c->password_save_path));
}

bool builtin_offer_shown() { return g_native_picker_failed || !launcher_native_file_picker_available(); }
// Why Browse opens the launcher's own browser, until an image is chosen.
bool builtin_note_shown(const LauncherModel* m) { return builtin_offer_shown() && !m->rom_selected; }

// The configuration's own patterns when it lists some, else the profile's.
void game_patterns(const LauncherModel* m, const char* const** list, int* count, const char** label) {
  *list = nullptr;
  *count = 0;
  *label = nullptr;
  if (m->game_patterns && m->game_pattern_count > 0) {
    *list = m->game_patterns;
    *count = m->game_pattern_count;
    *label = m->game_filter_desc;
  } else if (m->profile && m->profile->file_patterns && m->profile->pattern_count > 0) {
    *list = m->profile->file_patterns;
    *count = m->profile->pattern_count;
    *label = m->profile->filter_description;
  }
}

std::function<void(const char*)> set_rom_callback(LauncherModel* m) {
  return [m](const char* path) { launcher_model_pick_rom(m, path); };
}

float height_budget(const LauncherModel* m, float width) {
  float b = disc_profile(m) ? 318.0f : 198.0f;
  if (launcher_model_disc_count(m) > 1) b += 62;
  const TrovikLauncherCConfig* c = m->config;
  if (c && has_text(c->sram_path)) b += 96;
  if (c && (has_text(c->password_text_path) || has_text(c->password_save_path))) b += 96;
  if (m->bios_required_name && launcher_model_bios_missing(m)) b += 110;
  if (m->msu1_offer_open) b += 198;
  if (builtin_note_shown(m)) b += 48;
  if (m->job_error[0]) b += ImGui::CalcTextSize(m->job_error, nullptr, false, width).y + ImGui::GetStyle().ItemSpacing.y;
  return b;
}

void draw_cartridge(const LauncherTheme& t, float w, float h) {
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), u32(t, kThRaised), 6);
  dl->AddRect(p, ImVec2(p.x + w, p.y + h), u32(t, kThBorder), 6, 0, 1);
  float iw = 0.52f * w, ih = 1.04f * iw;
  float left = p.x + (w - iw) * 0.5f, top = p.y + (h - ih) * 0.5f, right = left + iw, bottom = top + ih;
  dl->AddRectFilled(ImVec2(left, top), ImVec2(right, bottom), u32(t, kThAccentDeep), 0.1f * iw);
  for (int i = 0; i < 3; ++i) {
    float x = left + (0.2f + 0.24f * i) * iw;
    dl->AddRectFilled(ImVec2(x, top - 0.05f * ih), ImVec2(x + 0.12f * iw, top + 0.1f * ih), u32(t, kThAccent),
                      0.03f * iw);
  }
  dl->AddRectFilled(ImVec2(left + 0.16f * iw, top + 0.3f * ih), ImVec2(right - 0.16f * iw, bottom - 0.16f * ih),
                    u32(t, kThSurface), 0.04f * iw);
  ImGui::Dummy(ImVec2(w, h));
}

void draw_art(const LauncherTheme& t, float width, float art_h) {
  float x = ImGui::GetCursorPosX();
  if (g_boxart.id && g_boxart.width > 0 && g_boxart.height > 0) {
    float w = art_h / g_boxart.height * g_boxart.width, h = art_h;
    if (w > width) {
      w = width;
      h = width / g_boxart.width * g_boxart.height;
    }
    ImGui::SetCursorPosX(x + (width - w) * 0.5f);
    ImVec2 p = ImGui::GetCursorScreenPos(), q(p.x + w, p.y + h);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddImageRounded(ImTextureRef((ImTextureID)(intptr_t)g_boxart.id), p, q, ImVec2(0, 0), ImVec2(1, 1),
                        IM_COL32_WHITE, 4);
    dl->AddRect(p, q, u32(t, kThBorder), 4, 0, 1);
    ImGui::Dummy(ImVec2(w, h));
  } else {
    float w = width < 0.72f * art_h ? width : 0.72f * art_h;
    ImGui::SetCursorPosX(x + (width - w) * 0.5f);
    draw_cartridge(t, w, art_h);
  }
  gap(10);
}

void status_line(const LauncherModel* m, const LauncherTheme& t, float width) {
  char text[80];
  bool ok = false;
  // A build that names no image has nothing to check an image against:
  // every image plays, and that is no warning.
  const bool unchecked = m->rom_selected && !m->crc32_expected && !(m->expected_sha256 && m->sha256_count) &&
                         !(m->expected_sha1 && m->sha1_count);
  const char* noun = media_noun(m);
  if (unchecked) {
    launcher_format(text, sizeof text, T("%s not checked: this build names no image"), noun);
  } else if (m->rom_selected) {
    ok = launcher_model_rom_verified(m) != 0;
    bool plays = m->config && m->config->unrecognized_media_plays;
    launcher_format(text, sizeof text,
                    ok ? T("%s verified") : plays ? T("%s not recognized: plays on the interpreter") : T("%s not recognized"),
                    noun);
  } else {
    launcher_format(text, sizeof text, T("No %s loaded"), noun);
  }
  float w = (unchecked ? 0 : ImGui::GetTextLineHeight() + 6) + ImGui::CalcTextSize(text).x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - w) * 0.5f);
  if (!unchecked) {  // no verdict to mark
    state_mark(ok, t);
    ImGui::SameLine(0, 6);
  }
  ImGui::TextColored(col(t, ok ? kThSuccess : unchecked ? kThDimText : kThWarning), "%s", text);
  gap(10);
}

void meta_table(const LauncherModel* m, const LauncherTheme& t, bool region) {
  if (ImGui::BeginTable("meta", 2, ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    auto row = [&](const char* key, const char* value) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextColored(col(t, kThDimText), "%s", T(key));
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(value);
    };
    if (region && has_text(m->region_label)) row("Region", m->region_label);
    row("File", m->rom_display_name[0] ? m->rom_display_name : "(none)");
    ImGui::EndTable();
  }
  gap(12);
}

int selected_disc_number(const LauncherModel* m) {
  int sel = launcher_model_disc_selected(m);
  return sel >= 0 ? launcher_model_disc_number(m, sel) : 0;
}

void browse_button(LauncherModel* m, float width) {
  const char* noun = T(media_noun(m));
  int discs = launcher_model_disc_count(m);
  int n = discs >= 2 ? selected_disc_number(m) : 0;
  bool sbi = m->config && m->config->disc_companion;
  char label[48];
  if (n > 0)
    launcher_format(label, sizeof label, "%s %s %d%s", T("Browse For"), noun, n, sbi ? " / SBI" : "");
  else
    launcher_format(label, sizeof label, "%s %s%s", T("Browse For"), noun, sbi ? " / SBI" : "");
  if (!ImGui::Button(label, ImVec2(width, 34))) return;
  char title[64];
  if (n > 0)
    launcher_format(title, sizeof title, "Select %s %d", media_noun(m), n);
  else
    launcher_format(title, sizeof title, "Select %s%s", media_noun(m), sbi ? " / SBI" : "");
  const char* const* list;
  int count;
  const char* filter;
  game_patterns(m, &list, &count, &filter);
  if (!builtin_offer_shown()) {
    request_rom_picker(m, title, list, count, filter, false);
    return;
  }
  // Without a desktop dialog the one button opens the built-in browser.
  PickRequest r = rom_pick_request(m, title, list, count, filter, false);
  r.on_pick = set_rom_callback(m);
  open_builtin_picker(m, r);
}

void builtin_note(const LauncherModel* m, const LauncherTheme& t) {
  if (!builtin_note_shown(m)) return;
  const char* why = g_native_picker_failed
                        ? "The desktop file picker could not run: Browse uses the built-in one."
                        : "No desktop file picker (zenity/kdialog) found: Browse uses the built-in one.";
  wrapped(t, kThDimText, T(why));
}

void bios_notice(const LauncherModel* m, const LauncherTheme& t) {
  if (!m->bios_required_name || !launcher_model_bios_missing(m)) return;
  gap(10);
  char text[192];
  launcher_format(text, sizeof text, "%s %s", m->bios_required_name, T("required"));
  wrapped(t, kThWarning, text);
  if (m->bios_status[0]) wrapped(t, kThDimText, m->bios_status);
  wrapped(t, kThDimText, T("Select it in Settings > System."));
}

void msu1_offer(LauncherModel* m, const LauncherTheme& t, float width) {
  if (!m->msu1_offer_open) return;
  gap(10);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, col(t, kThRaised));
  ImGui::PushStyleColor(ImGuiCol_Border, col(t, kThWarning));
  ImGui::BeginChild("msu1_patch_block", ImVec2(width, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::TextColored(col(t, kThWarning), "%s", T("MSU-1 patch available"));
  wrapped(t, kThDimText,
          T("An MSU-1 patch exists for this game. Patch a copy beside your ROM (the original is never modified)?"));
  gap(8);
  float inner = ImGui::GetContentRegionAvail().x;
  if (ImGui::Button(T("Patch ROM"), ImVec2(inner, 32))) launcher_model_apply_msu1_patch(m);
  gap(t.metrics[kThGapSmall]);
  if (ImGui::Button(T("Skip (Play Unpatched)"), ImVec2(inner, 32))) launcher_model_skip_msu1_patch(m);
  ImGui::EndChild();
  ImGui::PopStyleColor(2);
}

void disc_selection(LauncherModel* m, const LauncherTheme& t, float width, int discs);
void verdict_checklist(const LauncherModel* m, const LauncherTheme& t, float width);

}  // namespace

void panel_game_draw(LauncherModel* m, const LauncherTheme* theme) { draw_game_panel(m, *theme, g_game_fill_h); }

void draw_game_panel(LauncherModel* m, const LauncherTheme& t, bool fill) {
  ImGuiChildFlags flags = ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders |
                          (fill ? ImGuiChildFlags_None : ImGuiChildFlags_AutoResizeY);
  if (ImGui::BeginChild("game", ImVec2(0, 0), flags)) {
    float width = ImGui::GetContentRegionAvail().x;
    float art = g_game_visible_h - 2 * ImGui::GetStyle().WindowPadding.y - height_budget(m, width);
    if (art > 368) art = 368;
    if (art >= 96) draw_art(t, width, art);
    bool disc = disc_profile(m);
    if (disc) {
      draw_verdict_block(m, t, width);
      gap(10);
    } else {
      status_line(m, t, width);
    }
    meta_table(m, t, !disc);
    browse_button(m, width);
    builtin_note(m, t);
    bios_notice(m, t);
    if (m->job_error[0]) wrapped(t, kThWarning, m->job_error);
    msu1_offer(m, t, width);
    if (save_row_shown(m)) {
      gap(8);
      ImGui::PushStyleColor(ImGuiCol_Separator, col(t, kThBorder));
      ImGui::Separator();
      ImGui::PopStyleColor();
      gap(6);
      draw_save_row(m, t);
    }
  }
  ImGui::EndChild();
}

void draw_verdict_block(LauncherModel* m, const LauncherTheme& t, float width) {
  const char* text = "No disc selected";
  const LauncherTexture* icon = &g_verdict_none;
  ImVec4 colour = col(t, kThDimText);
  if (m->rom_selected) {
    switch (m->disc_verdict) {
      case 1:
        text = "Disc verified", icon = &g_verdict_ok, colour = col(t, kThSuccess);
        break;
      case 2:
        text = "Disc verified (warnings)", icon = &g_verdict_warn, colour = col(t, kThWarning);
        break;
      case 3:
        text = "Disc verification failed", icon = &g_verdict_bad, colour = ImVec4(0.945f, 0.322f, 0.322f, 1);
        break;
      default:
        text = "Disc not recognized", icon = &g_verdict_none, colour = col(t, kThWarning);
        break;
    }
  }
  text = T(text);
  float h = ImGui::GetTextLineHeight() * 1.35f;
  bool has_icon = icon->id && icon->height > 0;
  float iw = has_icon ? (float)icon->width / icon->height * h : h;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (width - (iw + 6 + ImGui::CalcTextSize(text).x)) * 0.5f);
  if (has_icon)
    ImGui::Image(ImTextureRef((ImTextureID)(intptr_t)icon->id), ImVec2(iw, h));
  else if (m->rom_selected)
    state_mark(m->disc_verdict == 1, t);
  else
    ImGui::Dummy(ImVec2(iw, h));
  ImGui::SameLine(0, 6);
  ImGui::TextColored(colour, "%s", text);
  gap(8);
  int discs = launcher_model_disc_count(m);
  if (discs >= 2) disc_selection(m, t, width, discs);
  verdict_checklist(m, t, width);
}

namespace {

void disc_selection(LauncherModel* m, const LauncherTheme& t, float width, int discs) {
  ImGui::TextColored(col(t, kThDimText), "%s", T("Disc Selection"));
  gap(4);
  int sel = launcher_model_disc_selected(m);
  ImGui::SetNextItemWidth(width);
  if (launcher_begin_list("##disc_selection", sel >= 0 ? launcher_model_disc_label(m, sel) : "")) {
    for (int i = 0; i < discs; ++i) {
      bool chosen = i == sel;
      if (ImGui::Selectable(launcher_model_disc_label(m, i), chosen)) launcher_model_select_disc(m, i);
      if (chosen) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  gap(10);
}

void verdict_checklist(const LauncherModel* m, const LauncherTheme& t, float width) {
  const char* dash = "\xE2\x80\x94";
  bool loaded = m->rom_selected != 0;
  bool online = m->online_active != 0;
  float key_w = ImGui::CalcTextSize(T("ISO header")).x + 18;
  if (!ImGui::BeginTable("verdict_checklist", 3, ImGuiTableFlags_SizingStretchProp, ImVec2(width, 0))) return;
  ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, key_w > 96 ? key_w : 96);
  ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28);
  // mark: 1 success, 0 failure, -1 none.
  auto row = [&](const char* key, const char* value, int mark) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextColored(col(t, kThDimText), "%s", T(key));
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(loaded ? value : dash);
    ImGui::TableNextColumn();
    if (loaded && mark >= 0) state_mark(mark == 1, t);
  };
  row("Serial", m->disc_serial[0] ? m->disc_serial : dash, m->disc_serial[0] ? 1 : 0);
  row("Region", m->disc_region[0] ? m->disc_region : dash, m->disc_region[0] ? 1 : 0);
  row("ISO header", T(m->disc_iso_header ? "OK" : "Mismatch"), m->disc_iso_header ? 1 : 0);
  int sbi = m->disc_sbi_status;
  row("SBI File", T(sbi == 2 ? "OK" : sbi == 1 ? "Missing" : "N/A"), sbi == 2 ? 1 : sbi == 0 ? -1 : 0);
  if (loaded && online && (m->disc_track_count > 0 || m->disc_verify_message[0])) {
    char count[16];
    std::snprintf(count, sizeof count, "%d", (int)m->disc_track_count);
    row("Tracks", m->disc_track_count > 0 ? count : dash, m->disc_tracks_ok ? 1 : 0);
  }
  ImGui::EndTable();
  if (online && loaded && m->disc_verify_message[0] && !m->disc_tracks_ok) {
    gap(4);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextColored(col(t, kThWarning), "%s", m->disc_verify_message);
    ImGui::PopTextWrapPos();
  }
}

}  // namespace

void draw_rom_patch(LauncherModel* m, const LauncherTheme& t) {
  if (!m || !m->rom_patch_offered) return;
  ImGui::BeginChild("##rom_patch", ImVec2(0, 170), ImGuiChildFlags_Borders);
  eyebrow_tracked(T("ROM PATCH"));
  bool on = m->settings.rom_patch_enabled != 0;
  if (ImGui::Checkbox(T("Enable ROM patch"), &on)) launcher_model_toggle_rom_patch(m);
  ImGui::SameLine(ImGui::GetContentRegionAvail().x - 95 - 70 - 8);
  if (ImGui::Button(T("Browse..."), ImVec2(95, 28)))
    ui_pick_file(m, "Select ROM patch", {"*.ips", "*.ips32", "*.bps"}, "ROM patches", [m](const char* path) {
      if (path) launcher_model_set_rom_patch(m, path);
    });
  ImGui::SameLine(0, 8);
  bool none = !m->settings.rom_patch_path[0];
  if (none) ImGui::BeginDisabled();
  if (ImGui::Button(T("Clear"), ImVec2(70, 28))) launcher_model_clear_rom_patch(m);
  if (none) ImGui::EndDisabled();
  if (none) {
    ImGui::TextColored(col(t, kThDimText), "%s", T("No patch selected"));
  } else {
    char shown[384];
    elide_left(m->settings.rom_patch_path, ImGui::GetContentRegionAvail().x, shown, sizeof shown);
    ImGui::TextColored(col(t, kThDimText), "%s", shown);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", m->settings.rom_patch_path);
  }
  if (m->rom_patch_message[0]) ImGui::TextColored(col(t, kThAccent), "%s", m->rom_patch_message);
  ImGui::EndChild();
}
