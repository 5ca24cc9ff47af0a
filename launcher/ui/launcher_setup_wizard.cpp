// The first-run setup window. It stays up while setup is needed and cannot be
// dismissed; a running setup job replaces it with the progress window. The
// confirmation of the source tree opens inside whichever of the two popups
// is up, so that the popups never replace each other.
#include "launcher/ui/launcher_setup_wizard.h"

#include <SDL3/SDL.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/utf8_cut.h"

#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/jobs/launcher_jobs.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_pick.h"
#include "launcher/ui/launcher_sibling_ui.h"
#include "launcher/model/system_profile.h"

namespace {

const char kToolchainRepo[] = "https://github.com/palvex/palvex-toolchains";
const char kToolchainReleases[] = "https://github.com/palvex/palvex-toolchains/releases";
const char kDumpTool[] = "https://github.com/superg/redumper";
const char kConfirmName[] = "Run the source tree's generator?";
const char* const kDiscPatterns[] = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", "*.chd"};

const char* T(const char* s) { return launcher_i18n_text(s); }

ImVec4 col(const LauncherTheme& t, int i) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3]);
}

struct ButtonRect {
  std::string id;
  float x, y, w, h;
};
std::vector<ButtonRect> s_rects, s_rects_drawing;

void note_rect(const char* id) {
  ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  s_rects_drawing.push_back({id, a.x, a.y, b.x - a.x, b.y - a.y});
}

bool button(const char* label, ImVec2 size, bool enabled = true, const char* disabled_tip = nullptr) {
  ImGui::BeginDisabled(!enabled);
  bool hit = ImGui::Button(label, size);
  ImGui::EndDisabled();
  note_rect(label);
  if (!enabled && disabled_tip && disabled_tip[0] && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", disabled_tip);
  return hit && enabled;
}

void wrapped(const LauncherTheme& t, int colour, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, col(t, colour));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

void gap(float h) { ImGui::Dummy(ImVec2(1, h)); }

bool has(const char* s) { return s && s[0]; }

std::string fmt(const char* format, const char* a, const char* b = "") {
  char buf[768];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// "OK"/"Needed", the elided path or a placeholder.
void chip(const LauncherTheme& t, bool ok, const char* path, const char* placeholder, float width) {
  ImGui::TextColored(col(t, ok ? kThSuccess : kThWarning), "%s", T(ok ? "OK" : "Needed"));
  ImGui::SameLine();
  if (has(path)) {
    char shown[320];
    elide_left(path, width, shown, sizeof shown);
    ImGui::TextColored(col(t, kThText), "%s", shown);
  } else {
    ImGui::TextColored(col(t, kThDimText), "%s", T(placeholder));
  }
  ImGui::SameLine();
}

bool contains_ci(const char* hay, const char* needle) {
  if (!hay || !needle) return false;
  size_t n = std::strlen(needle);
  for (const char* p = hay; *p; ++p)
    if (SDL_strncasecmp(p, needle, n) == 0) return true;
  return false;
}

// 1 PSX, 2 GBA, 3 SNES, 0 other.
int console_kind(const LauncherModel* m) {
  const char* label = m->config ? m->config->console_label : nullptr;
  if (contains_ci(label, "PLAYSTATION") || contains_ci(label, "psx") || contains_ci(label, "ps1")) return 1;
  if (contains_ci(label, "GAME BOY ADVANCE") || contains_ci(label, "gba")) return 2;
  if (contains_ci(label, kSnesConsoleLabel) || contains_ci(label, "snes")) return 3;
  return 0;
}

const char* game_title(const LauncherModel* m) { return has(m->title) ? m->title : "this game"; }
const char* noun(const LauncherModel* m) { return has(m->media_noun) ? m->media_noun : "ROM"; }
const TrovikLauncherCConfig& dev(const LauncherModel* m) {
  static const TrovikLauncherCConfig kNone{};
  return m->config && m->setup_wizard ? *m->config : kNone;
}
bool has_generate(const LauncherModel* m) { return dev(m).prepare_disc_progress || dev(m).prepare_disc; }
bool uses_verdicts(const LauncherModel* m) { return m->profile && m->profile->disc_media == 1; }
bool bios_row_shown(const LauncherModel* m) { return m->bios_step != 0; }
bool ends_with_ci(const char* s, const char* tail) {
  size_t n = s ? std::strlen(s) : 0, k = std::strlen(tail);
  return n >= k && SDL_strcasecmp(s + n - k, tail) == 0;
}
bool media_identified(const LauncherModel* m) {
  return m->rom_selected && m->rom_path[0] && std::strcmp(m->rom_size_label, "--") != 0;
}

void pick(LauncherModel* m, const char* title, std::vector<std::string> patterns, const char* label,
          std::function<void(const char*)> done, const char* start = nullptr) {
  PickRequest r;
  r.title = title;
  r.patterns = std::move(patterns);
  r.filter_label = label ? label : "";
  if (start) r.default_path = start;
  r.inline_setup = true;
  r.on_pick = [done = std::move(done)](const char* path) {
    if (path && path[0]) done(path);  // a cancelled pick changes nothing
  };
  ui_pick(m, std::move(r));
}

void status_lines(LauncherModel* m, const LauncherTheme& t) {
  if (m->job_status[0]) {
    gap(8);
    wrapped(t, kThSuccess, m->job_status);
  }
  if (m->job_error[0]) {
    gap(6);
    wrapped(t, kThWarning, m->job_error);
  }
  gap(14);
}

// The root confirmation, inside the popup that is up.
void draw_confirm(LauncherModel* m, const LauncherTheme& t) {
  if (!m->generate_confirm_open) return;
  ImGui::OpenPopup(T(kConfirmName));
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(560, 0));
  if (!ImGui::BeginPopupModal(T(kConfirmName), nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove))
    return;
  wrapped(t, kThText,
          T("Generating runs the generator script of this source tree on your machine, with the build tools it "
            "finds. Continue only if you trust this folder:"));
  gap(6);
  wrapped(t, kThAccent, dev(m).setup_project_root ? dev(m).setup_project_root : "");
  gap(12);
  if (button(T("Cancel##gen_confirm"), ImVec2(120, 34))) {
    launcher_model_generate_confirm_cancel(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (button(T("Trust and generate##gen_confirm"), ImVec2(200, 34))) {
    launcher_model_generate_confirm_accept(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void quit_button(LauncherModel* m) {
  if (button(T("Quit"), ImVec2(100, 34))) m->exit_action = 2;
}

void toolchain_step(LauncherModel* m, const LauncherTheme& t) {
  bool update = m->toolchain_update_available && !m->toolchain_update_skipped;
  ImGui::TextColored(col(t, kThAccent), "%s", T(update ? "Toolchain update" : "Build tools"));
  wrapped(t, kThDimText,
          fmt(T(update ? "%s found a newer portable cmake/clang pack. Update now (recommended), keep your current "
                         "install for this session, or install from an offline zip."
                       : "%s builds game sources on your machine. Install the portable cmake/clang pack "
                         "(cmake-clang-v1), or provide a matching zip for offline setup."),
              game_title(m))
              .c_str());
  gap(12);
  ImGui::TextColored(col(t, kThText), "%s", T("1. Portable toolchain"));
  wrapped(t, kThDimText,
          T("Automatic download fetches the cmake-clang-v1 release this build is pinned to, checks its SHA-256 and "
            "caches it for reuse across titles. Uncheck to browse a local zip instead (for offline machines, grab "
            "the release asset from the repo below)."));
  if (update || m->toolchain_installed_version[0] || m->toolchain_latest_version[0]) {
    gap(4);
    const char* dash = "\xE2\x80\x94";
    ImGui::TextColored(col(t, update ? kThWarning : kThSuccess), "%s",
                       fmt(T("Installed: %s   Latest: %s"),
                           m->toolchain_installed_version[0] ? m->toolchain_installed_version : dash,
                           m->toolchain_latest_version[0] ? m->toolchain_latest_version : dash)
                           .c_str());
  }
  gap(4);
  ImGui::TextColored(col(t, kThDimText), "%s", T("Source / manual download:"));
  ImGui::SameLine();
  if (ImGui::TextLink("palvex-toolchains")) SDL_OpenURL(kToolchainRepo);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kToolchainRepo);
  gap(6);
  bool auto_dl = m->toolchain_auto_download != 0;
  if (ImGui::Checkbox(T(update ? "Download toolchain update##tc" : "Download latest portable toolchain##tc"), &auto_dl)) {
    m->toolchain_auto_download = auto_dl ? 1 : 0;
    if (auto_dl) m->job_error[0] = 0;
  }
  note_rect("download##tc");
  if (!auto_dl) {
    gap(8);
    ImGui::TextColored(col(t, kThText), "%s", T("Toolchain zip"));
    wrapped(t, kThDimText, T("Select a cmake-clang-v1-*.zip from the palvex-toolchains releases."));
    if (ImGui::TextLink(T("Open palvex-toolchains releases"))) SDL_OpenURL(kToolchainReleases);
    gap(4);
    chip(t, m->toolchain_zip_path[0] != 0, m->toolchain_zip_path, "(none selected)", 320);
    if (button(T("Browse zip…##tc"), ImVec2(128, 32)))
      pick(
          m, T("Select cmake-clang-v1 toolchain zip"), {"*.zip"}, T("Toolchain zip archives"),
          [m](const char* path) {
            std::snprintf(m->toolchain_zip_path, sizeof m->toolchain_zip_path, "%s", path);
            m->job_error[0] = 0;
          },
          m->toolchain_zip_path);
  }
  status_lines(m, t);
  bool can = launcher_model_can_advance_toolchain(m);
  if (button(T(update ? "Update##tc_next" : "Next##tc_next"), ImVec2(140, 34), can,
             T("Enable automatic download or select a toolchain zip"))) {
    launcher_model_start_ensure_toolchain(m);
    if (m->job_busy) ImGui::CloseCurrentPopup();
  }
  if (update) {
    ImGui::SameLine();
    if (button(T("Skip for now##tc_skip"), ImVec2(140, 34))) launcher_model_skip_toolchain_update(m);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", T("Keep the installed toolchain for this session."));
  }
  ImGui::SameLine();
  quit_button(m);
}

void media_heading(LauncherModel* m, const LauncherTheme& t, bool confirm_only, int kind) {
  std::string heading, text;
  bool bios = bios_row_shown(m);
  bool regen = launcher_model_setup_needs_bios_regen(m);
  if (confirm_only && !regen) {
    heading = fmt(T(bios ? "Confirm BIOS and %s" : "Confirm %s"), noun(m));
    if (kind == 1 && bios)
      text = fmt(T("This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) and a Redump-style "
                   ".cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS picks were cleared from "
                   "settings."),
                 game_title(m));
    else if (bios)
      text = fmt(T("This build is already ready. Confirm a BIOS image and a playable %s below — previous picks were "
                   "cleared from settings."),
                 noun(m));
    else
      text = fmt(T("This build is already ready. Confirm a playable %s below — the previous pick was cleared from "
                   "settings."),
                 noun(m));
  } else if (regen) {
    if (launcher_model_bios_prepare_available(m)) {
      heading = launcher_model_bios_prepare_title(m);
      text = launcher_model_bios_prepare_note(m);
    } else {
      heading = T("Rebuild required for this BIOS");
      text = fmt(T("%s was built against a different BIOS. Keep your selection below and choose Generate & rebuild "
                   "to compile this one in (you need a disc image for that), or switch back to OpenBIOS to play now."),
                 game_title(m));
    }
  } else {
    heading = T("Setup required");
    if (kind == 3)
      text = fmt(T("%s needs a playable SNES %s before it can launch. Pick your file below (you must legally own "
                   "this dump)."),
                 game_title(m), noun(m));
    else if (kind == 1 && bios)
      text = fmt(T("%s needs a %s to launch. You must legally own the dumps."), game_title(m), noun(m));
    else if (kind == 2 && bios)
      text = fmt(T("%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below "
                   "(you must legally own these dumps)."),
                 game_title(m), noun(m));
    else if (bios)
      text = fmt(T("%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must legally "
                   "own these dumps)."),
                 game_title(m), noun(m));
    else
      text = fmt(T("%s needs a playable %s before you can launch. Pick your file below (you must legally own this "
                   "dump)."),
                 game_title(m), noun(m));
  }
  ImGui::TextColored(col(t, kThAccent), "%s", heading.c_str());
  wrapped(t, kThDimText, text.c_str());
  gap(10);
}

void bios_row(LauncherModel* m, const LauncherTheme& t, int kind) {
  const char *title, *text, *placeholder, *pick_title;
  if (kind == 2) {
    title = "1. GBA BIOS (required)";
    text = "Select gba_bios.bin, the 16 KB Game Boy Advance BIOS (SHA-1 300c20df...). Setup packages do not ship a "
           "redistributable GBA BIOS.";
    placeholder = "(none selected)";
    pick_title = "Select GBA BIOS (gba_bios.bin)";
  } else if (kind == 1) {
    title = "1. PlayStation BIOS (optional)";
    text = "Optional — OpenBIOS is used unless you browse for a retail dump (exactly 512 KB).";
    placeholder = "OpenBIOS";
    pick_title = "Select PlayStation BIOS (SCPH1001.BIN)";
  } else {
    title = "1. BIOS";
    text = "Browse for a BIOS image required by this console.";
    placeholder = "(none selected)";
    pick_title = "Select BIOS file";
  }
  ImGui::TextColored(col(t, kThText), "%s", T(title));
  wrapped(t, kThDimText, T(text));
  chip(t, m->bios_usable != 0, m->settings.bios_path, placeholder, 300);
  if (button(T("Browse BIOS##setup"), ImVec2(120, 32))) request_bios_picker(m, T(pick_title), true);
  if (kind == 1) {
    ImGui::SameLine();
    bool set = m->settings.bios_path[0] != 0;
    if (button(T("Use OpenBIOS##setup"), ImVec2(128, 32), set)) launcher_model_request_bios_path(m, "");
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s", T(set ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected."));
  }
  if (m->bios_status[0])
    wrapped(t, m->bios_rejected || m->bios_needs_prepare ? kThWarning : kThDimText, m->bios_status);
  gap(12);
}

void disc_rows(LauncherModel* m, const LauncherTheme& t, int n) {
  int count = launcher_model_disc_count(m), ready = launcher_model_discs_ready_count(m);
  char line[160];
  std::snprintf(line, sizeof line, T("%d. Disc images (%d)"), n, count);
  ImGui::TextColored(col(t, kThText), "%s", line);
  std::snprintf(line, sizeof line, T("%d of %d located"), ready, count);
  ImGui::TextColored(col(t, ready < count ? kThWarning : kThSuccess), "%s", line);
  ImGui::SameLine();
  ImGui::TextColored(col(t, kThDimText), "%s", T("- all discs are required."));
  ImGui::SameLine();
  ImGui::TextColored(col(t, kThDimText), "(?)");
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32);
    ImGui::TextUnformatted(
        T("These games need a .cue + .bin dump, a .chd dump or an official re-release image (.car). A single-track "
          ".bin or .iso cannot be converted to multitrack; Redump-style dumps are the usual source."));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  float row_h = ImGui::GetFrameHeightWithSpacing() + 4;
  if (ImGui::BeginChild("##setup_discs", ImVec2(0, row_h * count + ImGui::GetStyle().WindowPadding.y * 2),
                        ImGuiChildFlags_Borders)) {
    for (int i = 0; i < count; ++i) {
      ImGui::PushID(i);
      float x0 = ImGui::GetCursorPosX();
      ImGui::AlignTextToFramePadding();
      ImGui::TextColored(col(t, kThText), "%s", launcher_model_disc_label(m, i));
      ImGui::SameLine(x0 + 72);
      float avail = ImGui::GetContentRegionAvail().x - 100;
      const char* path = launcher_model_disc_path(m, i);
      const char* suggested = launcher_model_disc_suggested_name(m, i);
      if (launcher_model_disc_ready(m, i) && has(path)) {
        char shown[320];
        elide_left(path, avail, shown, sizeof shown);
        ImGui::TextColored(col(t, kThText), "%s", shown);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path);
      } else if (has(suggested)) {
        ImGui::TextColored(col(t, kThDimText), "%s", suggested);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip(T("Look for a file named:\n%s"), suggested);
      } else {
        ImGui::TextColored(col(t, kThDimText), "%s", T("(not selected)"));
      }
      ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 88);
      if (button(T("Browse"), ImVec2(88, 0))) {
        std::string title = fmt(T("Select %s (.cue/.bin/.car/.chd)"), launcher_model_disc_label(m, i));
        pick(m, title.c_str(), std::vector<std::string>(std::begin(kDiscPatterns), std::end(kDiscPatterns)),
             T("Disc image (.cue .bin .img .iso .car .chd)"),
             [m, i](const char* p) { launcher_model_set_disc_path(m, i, p); });
      }
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
  bool can_find = ready >= 1 && ready < count;
  if (button(T("Find other discs"), ImVec2(150, 30), can_find)) {
    int found = launcher_model_autofill_sibling_discs(m);
    if (found > 0)
      std::snprintf(m->job_status, sizeof m->job_status, T("Located %d more disc image(s)."), found);
    else
      std::snprintf(m->job_status, sizeof m->job_status, "%s",
                    T("No sibling disc images found next to the one you picked -- browse for them."));
  }
  if (ready == 0 && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", T("Pick one disc first, then this looks for the rest."));
}

void media_row(LauncherModel* m, const LauncherTheme& t, int kind) {
  int n = bios_row_shown(m) ? 2 : 1;
  if (launcher_model_disc_count(m) > 1) {
    disc_rows(m, t, n);
    if (uses_verdicts(m)) draw_verdict_block(m, t, ImGui::GetContentRegionAvail().x);
    return;
  }
  char title[96];
  std::snprintf(title, sizeof title, T("%d. %s image"), n, noun(m));
  ImGui::TextColored(col(t, kThText), "%s", title);
  if (kind == 1) {
    wrapped(t, kThDimText,
            T("These games need a .cue + .bin dump, a .chd dump or an official .car re-release. Multitrack discs are "
              "usually Redump-formatted; a disc dumping tool such as redumper makes one."));
    if (ImGui::TextLink("redumper")) SDL_OpenURL(kDumpTool);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kDumpTool);
  } else {
    wrapped(t, kThDimText,
            T(kind == 3   ? "Select your SNES ROM (.sfc or .smc)."
              : kind == 2 ? "Select your verified Game Boy Advance ROM (.gba)."
                          : "Select your game ROM file."));
  }
  bool ok = media_identified(m) && !(uses_verdicts(m) && (m->disc_verdict == 0 || m->disc_verdict == 3));
  chip(t, ok, m->rom_selected ? m->rom_path : nullptr, "(none selected)", 360);
  char label[96];
  std::snprintf(label, sizeof label, "%s %s##setup", T("Browse"), noun(m));
  if (button(label, ImVec2(128, 32))) {
    std::vector<std::string> patterns;
    const char* desc = nullptr;
    if (m->game_patterns && m->game_pattern_count > 0) {
      for (int i = 0; i < m->game_pattern_count; ++i) patterns.push_back(m->game_patterns[i]);
      desc = m->game_filter_desc;
    } else if (m->profile) {
      for (int i = 0; i < m->profile->pattern_count; ++i) patterns.push_back(m->profile->file_patterns[i]);
      desc = m->profile->filter_description;
    }
    char pick_title[96];
    std::snprintf(pick_title, sizeof pick_title, T(kind == 1 ? "Select %s (.cue/.bin/.car/.chd)" : "Select %s"),
                  noun(m));
    pick(m, pick_title, patterns, desc, [m](const char* path) { launcher_model_set_rom(m, path); });
  }
  if (uses_verdicts(m)) draw_verdict_block(m, t, ImGui::GetContentRegionAvail().x);
  if (kind == 1 && m->rom_selected && (ends_with_ci(m->rom_path, ".bin") || ends_with_ci(m->rom_path, ".img"))) {
    std::string ext = std::strrchr(m->rom_path, '.');
    wrapped(t, kThWarning,
            fmt(T("You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs are "
                  "handled correctly."),
                ext.c_str())
                .c_str());
  }
}

void generate_row(LauncherModel* m, const LauncherTheme& t, int kind) {
  gap(12);
  const TrovikLauncherCConfig& d = dev(m);
  int n = bios_row_shown(m) ? 3 : 2;
  char title[160];
  if (has(d.setup_step_title))
    std::snprintf(title, sizeof title, "%d. %s", n, d.setup_step_title);
  else
    std::snprintf(title, sizeof title, T(kind == 1 ? "%d. Generate from disc" : "%d. Convert raw dump (optional)"), n);
  ImGui::TextColored(col(t, kThText), "%s", title);
  wrapped(t, kThDimText,
          has(d.setup_step_text) ? d.setup_step_text
          : kind == 1 ? T("Uses the selected disc image (.cue + track .bin files, or a single-file .bin/.car) with the "
                          "local SDK, then verifies digests against the game identity. Always point Generate at the "
                          ".cue when one exists.")
                      : T("If your disc image is a raw dump that this game cannot boot directly, convert "
                          "it here. Output is written next to the game."));
  const char* label = has(d.setup_button_label) ? d.setup_button_label
                      : d.rebuild              ? T("Generate & rebuild…")
                      : kind == 1              ? T("Prepare disc…")
                                               : T("Convert raw dump…");
  std::string id = std::string(label) + "##setup_generate";
  if (d.setup_requires_verified_media) {
    bool ready = media_identified(m) && !m->job_busy;
    std::string tip = fmt(T("Select a verified %s first"), noun(m));
    if (button(id.c_str(), ImVec2(240, 32), ready, tip.c_str())) launcher_model_start_prepare_disc(m, m->rom_path);
  } else if (button(id.c_str(), ImVec2(240, 32), !m->job_busy)) {
    if (media_identified(m)) {
      launcher_model_start_prepare_disc(m, m->rom_path);
    } else if (kind == 1) {
      pick(m, T("Select disc (.cue/.bin/.car)"), {"*.cue", "*.bin", "*.car"}, T("PlayStation disc (.cue/.bin/.car)"),
           [m](const char* path) { launcher_model_start_prepare_disc(m, path); });
    } else {
      std::vector<std::string> patterns(std::begin(kDiscPatterns), std::end(kDiscPatterns));
      patterns.insert(patterns.begin(), {"*.sfc", "*.smc"});
      patterns.push_back("*.*");
      pick(m, T("Select raw disc dump to convert"), patterns, T("Disc dump"),
           [m](const char* path) { launcher_model_start_prepare_disc(m, path); });
    }
  }
  if (m->job_busy) ImGui::CloseCurrentPopup();
}

void finish_row(LauncherModel* m, const LauncherTheme& t, bool confirm_only) {
  (void)t;
  if (dev(m).toolchain_step_offered) {
    if (button(T("Back"), ImVec2(100, 34))) {
      m->toolchain_step_done = 0;
      m->toolchain_update_skipped = 0;
      m->job_status[0] = 0;
      m->job_error[0] = 0;
    }
    ImGui::SameLine();
  }
  // Without a generate step of its own the setup offers the BIOS rebuild here.
  if (launcher_model_setup_needs_bios_regen(m) && !has_generate(m)) {
    const char* blocker = launcher_model_setup_bios_regen_blocker(m);
    const char* regen = launcher_model_bios_prepare_available(m) ? launcher_model_bios_prepare_button(m)
                                                                 : T("Generate & rebuild");
    if (button((std::string(regen) + "##setup_regen").c_str(), ImVec2(220, 34), !blocker, blocker ? T(blocker) : ""))
      launcher_model_setup_start_bios_regen(m);
    ImGui::SameLine();
    if (button(T("Use OpenBIOS"), ImVec2(130, 34))) launcher_model_request_bios_path(m, "");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", T("Play now with the bundled OpenBIOS (no rebuild)."));
    ImGui::SameLine();
    quit_button(m);
    return;
  }
  if (dev(m).setup_needs_prepared_media) {
    // This setup ends by itself once the prepared media is there.
    if (launcher_model_can_finish_setup(m) && m->exit_action != 3) {
      launcher_model_finish_setup(m);
      ImGui::CloseCurrentPopup();
    }
    quit_button(m);
    return;
  }
  bool bios = bios_row_shown(m);
  std::string label = confirm_only ? fmt(T(bios ? "Confirm BIOS and %s" : "Confirm %s"), noun(m))
                                   : std::string(T("Continue to launcher"));
  bool can = launcher_model_can_finish_setup(m);
  std::string tip;
  if (!can) {
    bool mount_refused = m->config && uses_verdicts(m) && !(m->disc_verdict == 1 || m->disc_verdict == 2);
    if (!m->rom_selected || !m->rom_path[0]) tip = fmt(T("Select a %s first"), noun(m));
    else if (m->job_busy) tip = T("Wait for the current job to finish");
    else if (!bios && mount_refused) tip = T("Disc mount / track layout not accepted");
    else if (m->bios_needs_prepare && m->settings.bios_path[0])
      tip = T(launcher_model_bios_prepare_available(m) ? "Prepare this BIOS first, or switch to OpenBIOS"
                                                       : "Generate & rebuild with this BIOS first, or switch to OpenBIOS");
    else if (bios && !m->bios_usable) tip = T("BIOS check required");
    else tip = T("Disc mount / track layout not accepted");
  }
  if (button((label + "##setup_finish").c_str(), ImVec2(220, 34), can, tip.c_str())) {
    launcher_model_finish_setup(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  quit_button(m);
}

void media_step(LauncherModel* m, const LauncherTheme& t) {
  int kind = console_kind(m);
  bool confirm_only = launcher_model_setup_media_confirm_only(m);
  media_heading(m, t, confirm_only, kind);
  if (bios_row_shown(m)) bios_row(m, t, kind);
  media_row(m, t, kind);
  if (!confirm_only && has_generate(m)) generate_row(m, t, kind);
  status_lines(m, t);
  finish_row(m, t, confirm_only);
}

float measure_wrapped_480(const char* s) { return ImGui::CalcTextSize(s, nullptr, false, 480 - 16).y; }

}  // namespace

int setup_fit_status(const char* text, float max_height, char* out, size_t size, float (*measure)(const char*)) {
  const char* s = text ? text : "";
  if (measure(s) <= max_height) return std::snprintf(out, size, "%s", s);
  size_t n = std::strlen(s);
  if (n > 259) n = 259;
  char cand[272];
  size_t lo = 0, hi = n;  // the longest prefix that fits lies in [lo, hi)
  while (lo + 1 < hi) {
    size_t mid = (lo + hi) / 2;
    mid = utf8_cut_back(s, mid, lo);
    if (mid == lo) {
      mid = utf8_cut_forward(s, (lo + hi) / 2, hi);
      if (mid >= hi) break;
    }
    std::snprintf(cand, sizeof cand, "%.*s\xE2\x80\xA6", (int)mid, s);
    if (measure(cand) <= max_height) lo = mid;
    else hi = mid;
  }
  lo = utf8_cut_back(s, lo);
  return std::snprintf(out, size, "%.*s\xE2\x80\xA6", (int)lo, s);
}

bool setup_wizard_button_rect(const char* id, float* x, float* y, float* w, float* h) {
  for (const ButtonRect& r : s_rects)
    if (id && r.id == id) {
      *x = r.x;
      *y = r.y;
      *w = r.w;
      *h = r.h;
      return true;
    }
  return false;
}

void draw_setup_progress_modal(LauncherModel* m, const LauncherTheme& t) {
  const char* name = T("Setup progress");
  if (!ImGui::IsPopupOpen(name)) ImGui::OpenPopup(name);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(480, 0));
  if (!ImGui::BeginPopupModal(name, nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                  ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize))
    return;
  const char* title = m->job_title[0]                        ? m->job_title
                      : has(dev(m).setup_button_label)       ? dev(m).setup_button_label
                                                             : T("Setup");
  ImGui::TextColored(col(t, kThAccent), "%s", title);
  wrapped(t, kThDimText, fmt(T("Please wait — %s is working. Do not close this window."), game_title(m)).c_str());
  gap(14);
  const char* status = m->job_status[0] ? m->job_status : T("Working…");
  float line = ImGui::GetTextLineHeight();
  float area = line * 2 + 1;
  char shown[300];
  setup_fit_status(status, area, shown, sizeof shown, measure_wrapped_480);
  bool warn = std::strncmp(status, "WARNING", 7) == 0 || std::strstr(status, "Do not close") ||
              std::strstr(status, "DO NOT");
  ImVec2 at = ImGui::GetCursorPos();
  wrapped(t, warn ? kThWarning : kThAccent, shown);
  ImGui::SetCursorPos(ImVec2(at.x, at.y + area));
  gap(8);
  float f = m->job_progress >= 0 ? m->job_progress : m->job_spinner;
  ImGui::ProgressBar(f, ImVec2(-1, 14), "");
  if (m->job_error[0]) {
    gap(8);
    wrapped(t, kThWarning, m->job_error);
  }
  if (launcher_model_can_cancel_job(m)) {
    gap(8);
    if (button(T("Cancel##setup_job"), ImVec2(120, 30))) launcher_model_cancel_job(m);
  }
  draw_confirm(m, t);
  if (!m->job_busy) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void draw_setup_wizard_modal(LauncherModel* m, const LauncherTheme& t) {
  s_rects.swap(s_rects_drawing);
  s_rects_drawing.clear();
  if (!m) return;
  if (!m->setup_wizard || !(m->setup_open || m->job_busy)) {
    if (m->generate_confirm_open) draw_confirm(m, t);  // asked from outside the wizard
    return;
  }
  launcher_model_poll_prepare_disc(m);
  if (m->job_busy) {
    draw_setup_progress_modal(m, t);
    return;
  }
  if (!m->setup_open) return;
  const char* name = T("First-run setup");
  if (!ImGui::IsPopupOpen(name)) ImGui::OpenPopup(name);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(520, 0), ImVec2(FLT_MAX, vp->WorkSize.y * 0.92f));
  bool browsing = g_picker.open && g_picker.inline_setup;
  ImGui::SetNextWindowSize(ImVec2(browsing ? 720.0f : 640.0f, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
  bool open = ImGui::BeginPopupModal(name, nullptr,
                                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  if (open) {
    // The built-in browser, when it took over a pick, replaces the body.
    if (browsing) draw_builtin_rom_picker_contents(m, t, false);
    else if (dev(m).toolchain_step_offered && !m->toolchain_step_done) toolchain_step(m, t);
    else media_step(m, t);
    draw_confirm(m, t);
    ImGui::EndPopup();
  }
  ImGui::PopStyleVar();
}
