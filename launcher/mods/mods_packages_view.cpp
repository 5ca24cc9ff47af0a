// The installed mod packages: install, search, the list and one package's
// details with its versions, removal and package-level options.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/mods/mod_views.h"
#include "launcher/mods/mod_views_internal.h"
#include "launcher/widgets/view_text.h"

using namespace np_ui;
using RERIReriru::TrovikLauncherCModChoice;
using RERIReriru::TrovikLauncherCModProvider;
using RERIReriru::TrovikLauncherCModVersion;

namespace {

bool feature_ops_mode(const TrovikLauncherCModProvider* p) {
  return p->feature_count && p->feature_get && p->feature_option_get && p->feature_enable && p->feature_set_option;
}

bool fetch_package(const TrovikLauncherCModProvider* p, int i, TrovikLauncherCModPackage* r) {
  std::memset(r, 0, sizeof *r);
  if (!p->package_get(p->context, i, r)) return false;
  r->package_id[sizeof r->package_id - 1] = 0;
  r->version[sizeof r->version - 1] = 0;
  r->name[sizeof r->name - 1] = 0;
  r->author[sizeof r->author - 1] = 0;
  r->description[sizeof r->description - 1] = 0;
  r->license[sizeof r->license - 1] = 0;
  r->source_label[sizeof r->source_label - 1] = 0;
  r->source_url[sizeof r->source_url - 1] = 0;
  r->status[sizeof r->status - 1] = 0;
  return true;
}

void package_list(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCModProvider* p, bool ops) {
  int n = p->package_count(p->context);
  if (n < 1) {
    coloured(theme, kMuted, tr("No matching packages."));
    return;
  }
  int drawn = 0;
  for (int i = 0; i < n; ++i) {
    TrovikLauncherCModPackage r;
    if (!fetch_package(p, i, &r) || !launcher_mod_package_listed(p, r.package_id)) continue;
    if (!mod_text_matches(m->mod_search, r)) continue;
    ++drawn;
    char text[195];
    if (ops)
      std::snprintf(text, sizeof text, "%s\n%s", r.name, r.version);
    else
      std::snprintf(text, sizeof text, "%s\n%s  %s", r.name, r.version, tr(r.enabled ? "[enabled]" : "[disabled]"));
    ImGui::PushID(i);
    if (ImGui::Selectable(text, i == m->mod_package_selected, 0, ImVec2(0, 52))) m->mod_package_selected = i;
    if (r.needs_attention) wrapped(theme, kWarning, r.status, 10000);
    ImGui::PopID();
  }
  if (drawn == 0) coloured(theme, kMuted, tr("No matching packages."));
}

void remove_popup(LauncherModel* m, const TrovikLauncherCModProvider* p, const TrovikLauncherCModPackage& r) {
  if (!ImGui::BeginPopupModal("Remove mod package?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  char text[256];
  std::snprintf(text, sizeof text, "Remove %s %s from this installation?", r.name, r.version);
  ImGui::TextWrapped("%s", text);
  if (ImGui::Button(tr("Cancel"), ImVec2(110, 0))) ImGui::CloseCurrentPopup();
  ImGui::SameLine();
  if (ImGui::Button(tr("Remove"), ImVec2(110, 0))) {
    if (p->remove && p->remove(p->context, r.package_id, r.version)) {
      if (m->mod_package_selected > 0) --m->mod_package_selected;
    } else {
      mod_status_failure(m);
    }
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void package_options(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCModProvider* p,
                     const TrovikLauncherCModPackage& r) {
  std::string group;
  for (int j = 0; j < r.option_count; ++j) {
    TrovikLauncherCModOption o;
    std::memset(&o, 0, sizeof o);
    if (!p->option_get || !p->option_get(p->context, r.package_id, j, &o)) continue;
    o.option_id[sizeof o.option_id - 1] = 0;
    o.label[sizeof o.label - 1] = 0;
    o.description[sizeof o.description - 1] = 0;
    o.group[sizeof o.group - 1] = 0;
    o.current_value[sizeof o.current_value - 1] = 0;
    if (m->mod_search[0]) {
      TrovikLauncherCModPackage probe = r;
      lm_copy_text(probe.name, sizeof probe.name, o.label);
      std::string d = std::string(o.description) + " " + o.group;
      lm_copy_text(probe.description, sizeof probe.description, d.c_str());
      if (!mod_text_matches(m->mod_search, probe)) continue;
    }
    if (group != o.group) {
      ImGui::Spacing();
      coloured(theme, kHeading, o.group[0] ? o.group : tr("General"));
      ImGui::Separator();
      group = o.group;
    }
    ImGui::PushID(o.option_id);
    char value[128];
    lm_copy_text(value, sizeof value, o.current_value);
    bool changed = false;
    if (o.type == 0) {
      changed = mod_bool_editor(o.label, value);
    } else if (o.type == 1) {
      std::vector<TrovikLauncherCModChoice> choices;
      for (int k = 0; k < o.choice_count && p->choice_get; ++k) {
        TrovikLauncherCModChoice c;
        std::memset(&c, 0, sizeof c);
        if (p->choice_get(p->context, r.package_id, o.option_id, k, &c)) choices.push_back(c);
      }
      changed = mod_choice_editor(o.label, value, choices);
    } else if (o.type == 3) {
      changed = draw_mod_text_option(o, value);
    } else {
      changed = draw_mod_integer_option(o, value);
    }
    mod_help_tooltip(o.description);
    if (changed && (!p->set_option || !p->set_option(p->context, r.package_id, o.option_id, value)))
      mod_status_failure(m);
    ImGui::PopID();
  }
}

void package_detail(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCModProvider* p, bool ops) {
  TrovikLauncherCModPackage r;
  if (!fetch_package(p, m->mod_package_selected, &r) || !launcher_mod_package_listed(p, r.package_id)) {
    coloured(theme, kMuted, tr("Install or select a package to configure it."));
    return;
  }
  coloured(theme, kAccent, r.name);
  ImGui::SameLine();
  coloured(theme, kMuted, r.version);
  if (r.author[0]) draw_linkified_mod_author(r.author, r.author_links, r.author_link_count, theme);
  if (r.description[0]) ImGui::TextWrapped("%s", r.description);
  if (r.source_url[0]) {
    coloured(theme, kMuted, tr("Source: "));
    ImGui::SameLine(0, 0);
    if (ImGui::TextLink(r.source_label[0] ? r.source_label : tr("Project page"))) SDL_OpenURL(r.source_url);
  }
  if (r.license[0]) ImGui::TextColored(col(theme, kMuted), "License: %s", r.license);
  ImGui::Dummy(ImVec2(0, 4));
  if (!ops) {
    bool on = r.enabled != 0;
    if (ImGui::Checkbox(tr("Enabled"), &on) && (!p->enable || !p->enable(p->context, r.package_id, on ? 1 : 0)))
      mod_status_failure(m);
  }
  if (p->version_count && p->version_get && p->select) {
    int vc = p->version_count(p->context, r.package_id);
    if (vc > 1) {
      if (!ops) ImGui::SameLine();
      ImGui::SetNextItemWidth(170);
      if (ImGui::BeginCombo("##mod_version", r.version)) {
        for (int i = 0; i < vc; ++i) {
          TrovikLauncherCModVersion v;
          std::memset(&v, 0, sizeof v);
          if (!p->version_get(p->context, r.package_id, i, &v)) continue;
          v.version[sizeof v.version - 1] = 0;
          ImGui::PushID(i);
          if (ImGui::Selectable(v.version, v.selected != 0) && !p->select(p->context, r.package_id, v.version))
            mod_status_failure(m);
          if (v.selected) ImGui::SetItemDefaultFocus();
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Select an installed version (rollback)"));
    }
  }
  if (r.removable) {
    ImGui::SameLine();
    if (ImGui::Button(tr("Remove"))) ImGui::OpenPopup("Remove mod package?");
    remove_popup(m, p, r);
  }
  ImGui::Separator();
  if (!ops) package_options(m, theme, p, r);
}

}  // namespace

void draw_mod_packages(LauncherModel* m, const LauncherTheme& theme) {
  const TrovikLauncherCModProvider* p = m ? m->mod_provider : nullptr;
  if (!p || !p->package_count || !p->package_get) return;
  bool ops = feature_ops_mode(p);
  mod_install_button(m);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300);
  ImGui::InputTextWithHint("##mod_search", tr("Search mods and options..."), m->mod_search, sizeof m->mod_search);
  if (m->mod_status[0]) {
    ImGui::SameLine();
    coloured(theme, kWarning, m->mod_status);
  }
  mod_package_selection_repair(m);
  if (ImGui::BeginChild("##mod_list", ImVec2(300, 0), ImGuiChildFlags_Borders)) package_list(m, theme, p, ops);
  ImGui::EndChild();
  ImGui::SameLine();
  if (ImGui::BeginChild("##mod_detail", ImVec2(0, 0), ImGuiChildFlags_Borders)) package_detail(m, theme, p, ops);
  ImGui::EndChild();
}
