// Choosing the files and folders a mod feature needs, and the chain that
// asks for each required one still without a path, one dialog at a time.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/launcher_i18n.h"
#include "launcher/mods/mod_views.h"
#include "launcher/mods/mod_views_internal.h"

using RERIReriru::TrovikLauncherCModProvider;

namespace {
ModPickFn s_pick = nullptr;
}

void mod_resource_set_picker(ModPickFn pick) { s_pick = pick; }

void mod_pick(LauncherModel* m, PickRequest request) {
  if (s_pick)
    s_pick(m, std::move(request));
  else
    ui_pick(m, std::move(request));
}

bool mod_resource_is_folder(const TrovikLauncherCModResource& r) {
  return std::strcmp(r.format, "directory") == 0 || std::strcmp(r.format, "folder") == 0;
}

std::vector<std::string> mod_resource_patterns(const char* text) { return mod_split_list(text, ','); }

std::vector<std::string> mod_split_list(const char* text, char separator) {
  std::vector<std::string> out;
  std::string s = text ? text : "";
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(separator, start);
    if (end == std::string::npos) end = s.size();
    if (end > start) out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

void pick_mod_feature_resource(LauncherModel* m, const char* package_id, const char* feature_id,
                               const TrovikLauncherCModResource& resource,
                               std::function<void(const char* path, bool ok)> done) {
  const TrovikLauncherCModProvider* p = m ? m->mod_provider : nullptr;
  if (!p || !p->feature_resource_set_path) return;
  TrovikLauncherCModResource r = resource;
  r.resource_id[sizeof r.resource_id - 1] = 0;
  r.label[sizeof r.label - 1] = 0;
  r.file_patterns[sizeof r.file_patterns - 1] = 0;
  r.file_description[sizeof r.file_description - 1] = 0;
  r.format[sizeof r.format - 1] = 0;
  PickRequest req;
  req.kind = mod_resource_is_folder(r) ? 2 : 0;
  req.title = r.label;
  if (req.kind == 0) {
    req.patterns = mod_resource_patterns(r.file_patterns);
    req.filter_label = r.file_description;
  }
  std::string package = package_id ? package_id : "", feature = feature_id ? feature_id : "";
  std::string id = r.resource_id, label = r.label;
  req.on_pick = [m, p, package, feature, id, label, done](const char* path) {
    bool ok = false;
    if (path) {
      if (p->feature_resource_set_path(p->context, package.c_str(), feature.c_str(), id.c_str(), path)) {
        char text[256];
        std::snprintf(text, sizeof text, "%s verified. Changes apply on PLAY.", label.c_str());
        mod_status_set(m, text);
        ok = true;
      } else {
        mod_status_failure(m);
      }
    }
    if (done) done(path, ok);
  };
  mod_pick(m, std::move(req));
}

void prompt_missing_mod_resources(LauncherModel* m, const char* package_id, const char* feature_id, int start) {
  const TrovikLauncherCModProvider* p = m ? m->mod_provider : nullptr;
  if (!p || !p->feature_resource_count || !p->feature_resource_get || !p->feature_resource_set_path) return;
  int n = p->feature_resource_count(p->context, package_id, feature_id);
  for (int i = start < 0 ? 0 : start; i < n; ++i) {
    TrovikLauncherCModResource r;
    std::memset(&r, 0, sizeof r);
    if (!p->feature_resource_get(p->context, package_id, feature_id, i, &r)) continue;
    if (!r.required || r.chosen_path[0]) continue;
    r.label[sizeof r.label - 1] = 0;
    std::string package = package_id, feature = feature_id, label = r.label;
    pick_mod_feature_resource(m, package_id, feature_id, r, [m, package, feature, i, label](const char* path, bool ok) {
      if (ok) {
        prompt_missing_mod_resources(m, package.c_str(), feature.c_str(), i + 1);
      } else if (!path) {
        char text[256];
        std::snprintf(text, sizeof text, "%s not selected. Select it under Files before PLAY.",
                      label.c_str());
        mod_status_set(m, text);
      }
    });
    return;
  }
}
