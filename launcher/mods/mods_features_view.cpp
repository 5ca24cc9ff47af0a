// The mod features: switches grouped and sorted, beside one feature's
// description, files, findings and options.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/model/launcher_urls.h"
#include "launcher/mods/mod_views.h"
#include "launcher/mods/mod_views_internal.h"
#include "launcher/widgets/view_text.h"

using namespace np_ui;
using RERIReriru::TrovikLauncherCModDiagnostic;
using RERIReriru::TrovikLauncherCModProvider;

namespace {

const char* const kExperimentalHelp =
    "Works, but has not been validated on this game. Expect rough edges, and turn it off if something looks wrong.";
const char* const kDeveloperHelp =
    "A work-in-progress instrument rather than a player feature. Released builds do not include it -- you are "
    "seeing it because this is a local build.";

const char* package_shown(const TrovikLauncherCModFeature& f) {
  return f.package_name[0] ? f.package_name : f.package_id;
}

void feature_row(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCModProvider* p,
                 const ModFeatureListItem& item) {
  const TrovikLauncherCModFeature& f = item.feature;
  ImGui::PushID(f.package_id);
  ImGui::PushID(f.feature_id);
  bool on = f.enabled != 0;
  if (ImGui::Checkbox("##enabled", &on)) {
    if (!p->feature_enable(p->context, f.package_id, f.feature_id, on ? 1 : 0))
      mod_status_failure(m);
    else if (on)
      prompt_missing_mod_resources(m, f.package_id, f.feature_id, 0);
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s %s", tr(f.enabled ? "Disable" : "Enable"), f.feature_name);
  if (f.needs_attention) {
    ImGui::SameLine();
    coloured(theme, kWarning, "!");
    if (f.status[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.status);
  }
  if (f.maturity == 1 || f.maturity == 2) {
    ImGui::SameLine();
    bool exp = f.maturity == 1;
    coloured(theme, exp ? kWarning : kAccent, exp ? "EXP" : "DEV");
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s\n%s", exp ? "EXPERIMENTAL" : "DEVELOPER", tr(exp ? kExperimentalHelp : kDeveloperHelp));
  }
  ImGui::SameLine();
  char text[320];
  if (f.package_version[0])
    std::snprintf(text, sizeof text, "%s\n%s  %s", f.feature_name, package_shown(f), f.package_version);
  else
    std::snprintf(text, sizeof text, "%s\n%s", f.feature_name, package_shown(f));
  if (ImGui::Selectable(text, item.index == m->mod_feature_selected, 0, ImVec2(0, 44)))
    m->mod_feature_selected = item.index;
  ImGui::PopID();
  ImGui::PopID();
}

void feature_list(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCModProvider* p,
                  const std::vector<ModFeatureListItem>& list, int listed) {
  size_t i = 0;
  while (i < list.size()) {
    const char* group = list[i].feature.group;
    size_t end = i;
    while (end < list.size() && std::strcmp(list[end].feature.group, group) == 0) ++end;
    ImGui::PushID(group[0] ? group : "##general");
    if (m->mod_search[0]) ImGui::SetNextItemOpen(true);
    if (ImGui::CollapsingHeader(group[0] ? group : tr("General"), ImGuiTreeNodeFlags_DefaultOpen))
      for (size_t k = i; k < end; ++k) feature_row(m, theme, p, list[k]);
    ImGui::PopID();
    i = end;
  }
  if (list.empty()) coloured(theme, kMuted, tr(listed > 0 ? "No matching features." : "No mod features installed."));
}

void resource_row(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCModProvider* p,
                  const TrovikLauncherCModFeature& f, TrovikLauncherCModResource& r) {
  r.resource_id[sizeof r.resource_id - 1] = 0;
  r.label[sizeof r.label - 1] = 0;
  r.description[sizeof r.description - 1] = 0;
  r.chosen_path[sizeof r.chosen_path - 1] = 0;
  r.status[sizeof r.status - 1] = 0;
  r.format[sizeof r.format - 1] = 0;
  ImGui::PushID(r.resource_id);
  if (r.required)
    ImGui::TextUnformatted(r.label);
  else
    ImGui::Text("%s %s", r.label, tr("(optional)"));
  if (r.description[0]) ImGui::TextWrapped("%s", r.description);
  bool chosen = r.chosen_path[0] != 0;
  NpRole role = r.valid ? kAccent : (r.required || chosen) ? kWarning : kMuted;
  coloured(theme, role, r.status[0] ? r.status : tr("Not selected"));
  if (chosen) {
    const char* a = std::strrchr(r.chosen_path, '/');
    const char* b = std::strrchr(r.chosen_path, '\\');
    const char* name = a > b ? a + 1 : b ? b + 1 : r.chosen_path;
    coloured(theme, kMuted, name);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", r.chosen_path);
  }
  bool folder = mod_resource_is_folder(r);
  const char* button = folder ? (chosen ? "Change folder" : "Select folder") : (chosen ? "Change file" : "Select file");
  if (ImGui::Button(tr(button))) pick_mod_feature_resource(m, f.package_id, f.feature_id, r, nullptr);
  if (!r.required && chosen) {
    ImGui::SameLine();
    if (ImGui::Button(tr("Clear selection"))) {
      if (p->feature_resource_set_path(p->context, f.package_id, f.feature_id, r.resource_id, "")) {
        char text[256];
        std::snprintf(text, sizeof text, "%s selection cleared. Changes apply on PLAY.", r.label);
        mod_status_set(m, text);
      } else {
        mod_status_failure(m);
      }
    }
  }
  if (folder && chosen) {
    ImGui::SameLine();
    if (ImGui::Button(tr("Open folder"))) {
      std::string url, error;
      if (launcher_directory_url(r.chosen_path, &url, &error)) {
        if (SDL_OpenURL(url.c_str())) {
          char text[256];
          std::snprintf(text, sizeof text, "%s opened.", r.label);
          mod_status_set(m, text);
        } else {
          const char* e = SDL_GetError();
          error = e && e[0] ? e : "The system folder opener failed.";
        }
      }
      if (!error.empty()) {
        std::string text = std::string("Could not open folder: ") + error;
        mod_status_set(m, text.c_str());
      }
    }
  }
  ImGui::Dummy(ImVec2(0, 4));
  ImGui::PopID();
}

void feature_detail(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCModProvider* p, int listed) {
  TrovikLauncherCModFeature f;
  std::memset(&f, 0, sizeof f);
  if (listed < 1 || !p->feature_get(p->context, m->mod_feature_selected, &f) || !launcher_mod_feature_listed(p, &f)) {
    coloured(theme, kMuted, tr("Install or select a feature to configure it."));
    return;
  }
  mod_feature_terminate(&f);
  coloured(theme, kAccent, f.feature_name);
  if (f.maturity == 1 || f.maturity == 2) {
    ImGui::SameLine();
    coloured(theme, f.maturity == 1 ? kWarning : kAccent, f.maturity == 1 ? "EXPERIMENTAL" : "DEVELOPER");
  }
  if (f.group[0]) {
    ImGui::SameLine();
    coloured(theme, kMuted, f.group);
  }
  if (f.package_version[0])
    ImGui::TextColored(col(theme, kMuted), "%s %s %s", tr("From"), package_shown(f), f.package_version);
  else
    ImGui::TextColored(col(theme, kMuted), "%s %s", tr("From"), package_shown(f));
  if (f.package_author[0]) draw_linkified_mod_author(f.package_author, f.author_links, f.author_link_count, theme);
  if (f.source_url[0]) {
    coloured(theme, kMuted, tr("Source: "));
    ImGui::SameLine(0, 0);
    if (ImGui::TextLink(f.source_label[0] ? f.source_label : tr("Project page"))) SDL_OpenURL(f.source_url);
  }
  if (f.maturity == 1 || f.maturity == 2) {
    wrapped(theme, f.maturity == 1 ? kWarning : kAccent, tr(f.maturity == 1 ? kExperimentalHelp : kDeveloperHelp),
            100000);
    ImGui::Dummy(ImVec2(0, 4));
  }
  if (f.description[0]) ImGui::TextWrapped("%s", f.description);
  ImGui::Dummy(ImVec2(0, 4));
  if (f.camera_controls) {
    ImGui::Separator();
    ImGui::Spacing();
    coloured(theme, kHeading, tr("3D camera controls"));
    ImGui::TextWrapped("%s", tr(f.enabled ? "This mod adds live camera input. Review the current right-stick and "
                                            "keyboard bindings before playing."
                                          : "Enable this feature to expose its camera bindings on the Controller "
                                            "page."));
    if (f.enabled && ImGui::Button(tr("Review Camera Bindings"))) launcher_model_open_config(m, 0);
    ImGui::Spacing();
  }
  if (p->feature_resource_count && p->feature_resource_get && p->feature_resource_set_path) {
    int rc = p->feature_resource_count(p->context, f.package_id, f.feature_id);
    if (rc > 0) {
      ImGui::Spacing();
      ImGui::Separator();
      ImGui::Spacing();
      coloured(theme, kHeading, tr("Files"));
      for (int i = 0; i < rc; ++i) {
        TrovikLauncherCModResource r;
        std::memset(&r, 0, sizeof r);
        if (p->feature_resource_get(p->context, f.package_id, f.feature_id, i, &r)) resource_row(m, theme, p, f, r);
      }
    }
  }
  if (f.status[0]) {
    ImGui::Spacing();
    wrapped(theme, f.needs_attention ? kWarning : kMuted, f.status, 100000);
  }
  int dc = p->diagnostic_count && p->diagnostic_get ? p->diagnostic_count(p->context, f.package_id, f.feature_id) : 0;
  if (dc > 0) {
    ImGui::Spacing();
    coloured(theme, kHeading, tr("Validation"));
    ImGui::Separator();
    for (int i = 0; i < dc; ++i) {
      TrovikLauncherCModDiagnostic d;
      std::memset(&d, 0, sizeof d);
      if (!p->diagnostic_get(p->context, f.package_id, f.feature_id, i, &d)) continue;
      d.message[sizeof d.message - 1] = 0;
      d.subject[sizeof d.subject - 1] = 0;
      d.related_package_id[sizeof d.related_package_id - 1] = 0;
      d.related_feature_id[sizeof d.related_feature_id - 1] = 0;
      ImGui::PushID(i);
      wrapped(theme, d.severity == 2 ? kWarning : kMuted, d.message, 100000);
      if (d.subject[0]) ImGui::TextColored(col(theme, kMuted), "Resource: %s", d.subject);
      if (d.related_feature_id[0])
        ImGui::TextColored(col(theme, kMuted), "Also involved: %s%s%s", d.related_package_id,
                           d.related_package_id[0] ? " / " : "", d.related_feature_id);
      ImGui::PopID();
    }
  }
  if (f.option_count > 0) {
    ImGui::Spacing();
    ImGui::Separator();
    std::string group;
    for (int j = 0; j < f.option_count; ++j) {
      TrovikLauncherCModOption o;
      std::memset(&o, 0, sizeof o);
      if (!p->feature_option_get(p->context, f.package_id, f.feature_id, j, &o)) continue;
      o.group[sizeof o.group - 1] = 0;
      if (group != o.group) {
        ImGui::Spacing();
        coloured(theme, kHeading, o.group[0] ? o.group : tr("Configuration"));
        ImGui::Separator();
        group = o.group;
      }
      draw_mod_feature_option(m, f, o);
    }
  }
}

}  // namespace

void draw_mod_features(LauncherModel* m, const LauncherTheme& theme) {
  const TrovikLauncherCModProvider* p = m ? m->mod_provider : nullptr;
  if (!p || !p->feature_count || !p->feature_get || !p->feature_option_get || !p->feature_enable ||
      !p->feature_set_option)
    return;
  int n = p->feature_count(p->context);
  mod_install_button(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Disable all"))) mod_disable_all(m);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Disable every installed mod feature"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300);
  ImGui::InputTextWithHint("##mod_search", tr("Search features, groups, packages..."), m->mod_search,
                           sizeof m->mod_search);
  if (m->mod_status[0]) wrapped(theme, kWarning, m->mod_status, 100000);
  ImGui::Dummy(ImVec2(0, 4));
  int listed = 0;
  std::vector<ModFeatureListItem> list = mod_feature_list(m, n, &listed);
  if (ImGui::BeginChild("##mod_feature_list", ImVec2(330, 0), ImGuiChildFlags_Borders))
    feature_list(m, theme, p, list, listed);
  ImGui::EndChild();
  ImGui::SameLine();
  if (ImGui::BeginChild("##mod_feature_detail", ImVec2(0, 0), ImGuiChildFlags_Borders))
    feature_detail(m, theme, p, listed);
  ImGui::EndChild();
}
