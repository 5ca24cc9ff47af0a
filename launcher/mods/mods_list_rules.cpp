// What both mods views list and how: search, order, the selection repair,
// "Disable all" and the install button.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/mods/mod_views.h"
#include "launcher/mods/mod_views_internal.h"

using RERIReriru::TrovikLauncherCModProvider;

namespace {

const char* const kFailed = "The mod operation failed.";

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool contains(const std::string& haystack, const char* text) {
  return lower(haystack).find(lower(text)) != std::string::npos;
}

// Record texts are promised NUL-terminated; a bounded read keeps a provider
// that breaks the promise from running past the field.
template <size_t N>
std::string field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

}  // namespace

void mod_feature_terminate(TrovikLauncherCModFeature* f) {
  f->feature_id[sizeof f->feature_id - 1] = 0;
  f->package_id[sizeof f->package_id - 1] = 0;
  f->package_version[sizeof f->package_version - 1] = 0;
  f->package_name[sizeof f->package_name - 1] = 0;
  f->feature_name[sizeof f->feature_name - 1] = 0;
  f->package_author[sizeof f->package_author - 1] = 0;
  f->description[sizeof f->description - 1] = 0;
  f->source_label[sizeof f->source_label - 1] = 0;
  f->source_url[sizeof f->source_url - 1] = 0;
  f->group[sizeof f->group - 1] = 0;
  f->status[sizeof f->status - 1] = 0;
}

void mod_status_set(LauncherModel* m, const char* text) {
  if (m) lm_copy_text(m->mod_status, sizeof m->mod_status, launcher_i18n_text(text));
}

void mod_status_failure(LauncherModel* m) {
  if (!m) return;
  const TrovikLauncherCModProvider* p = m->mod_provider;
  const char* e = p && p->error ? p->error(p->context) : nullptr;
  mod_status_set(m, e && e[0] ? e : kFailed);
}

bool mod_text_matches(const char* text, const TrovikLauncherCModPackage& p) {
  if (!text || !text[0]) return true;
  std::string hay = field(p.name) + " " + field(p.package_id) + " " + field(p.author) + " " + field(p.description);
  return contains(hay, text);
}

bool mod_feature_text_matches(const char* text, const TrovikLauncherCModFeature& f) {
  if (!text || !text[0]) return true;
  std::string hay = field(f.feature_name) + " " + field(f.feature_id) + " " + field(f.group) + " " +
                    field(f.package_author) + " " + field(f.description) + " " + field(f.package_name) + " " +
                    field(f.package_id) + " " + field(f.status);
  if (f.maturity == 1) hay += " EXPERIMENTAL";
  if (f.maturity == 2) hay += " DEVELOPER";
  return contains(hay, text);
}

bool mod_feature_less(const TrovikLauncherCModFeature& a, const TrovikLauncherCModFeature& b) {
  int c = field(a.group).compare(field(b.group));
  if (c == 0) c = field(a.feature_name).compare(field(b.feature_name));
  if (c == 0) c = field(a.package_id).compare(field(b.package_id));
  if (c == 0) c = field(a.feature_id).compare(field(b.feature_id));
  return c < 0;
}

std::vector<ModFeatureListItem> mod_feature_list(LauncherModel* m, int32_t n, int* listed_count) {
  std::vector<ModFeatureListItem> list;
  if (listed_count) *listed_count = 0;
  const TrovikLauncherCModProvider* p = m ? m->mod_provider : nullptr;
  if (!p || !p->feature_get) return list;
  if (n < 1) {
    m->mod_feature_selected = 0;
    return list;
  }
  if (m->mod_feature_selected >= n) m->mod_feature_selected = n - 1;
  list.reserve(static_cast<size_t>(n));
  int listed = 0, first_listed = -1;
  bool selected_listed = false;
  for (int32_t i = 0; i < n; ++i) {
    ModFeatureListItem item;
    item.index = i;
    std::memset(&item.feature, 0, sizeof item.feature);
    if (!p->feature_get(p->context, i, &item.feature)) continue;
    mod_feature_terminate(&item.feature);
    if (!launcher_mod_feature_listed(p, &item.feature)) continue;
    ++listed;
    if (first_listed < 0) first_listed = i;
    if (i == m->mod_feature_selected) selected_listed = true;
    if (mod_feature_text_matches(m->mod_search, item.feature)) list.push_back(item);
  }
  std::stable_sort(list.begin(), list.end(), [](const ModFeatureListItem& a, const ModFeatureListItem& b) {
    return mod_feature_less(a.feature, b.feature);
  });
  if (listed > 0 && !selected_listed) m->mod_feature_selected = list.empty() ? first_listed : list.front().index;
  if (listed_count) *listed_count = listed;
  return list;
}

void mod_package_selection_repair(LauncherModel* m) {
  const TrovikLauncherCModProvider* p = m ? m->mod_provider : nullptr;
  if (!p || !p->package_count || !p->package_get) return;
  int n = p->package_count(p->context);
  int first = -1;
  for (int i = 0; i < n; ++i) {
    TrovikLauncherCModPackage r;
    std::memset(&r, 0, sizeof r);
    if (!p->package_get(p->context, i, &r)) continue;
    r.package_id[sizeof r.package_id - 1] = 0;
    if (!launcher_mod_package_listed(p, r.package_id)) continue;
    if (i == m->mod_package_selected) return;
    if (first < 0) first = i;
  }
  if (first >= 0) m->mod_package_selected = first;
}

void mod_disable_all(LauncherModel* m) {
  const TrovikLauncherCModProvider* p = m ? m->mod_provider : nullptr;
  if (!p || !p->feature_count || !p->feature_get || !p->feature_enable) return;
  const char* done = "All mod features disabled. Changes apply on PLAY.";
  int k = p->feature_count(p->context);
  if (k <= 0) {
    mod_status_set(m, done);
    return;
  }
  std::vector<TrovikLauncherCModFeature> all(static_cast<size_t>(k));
  for (int i = 0; i < k; ++i) {
    std::memset(&all[i], 0, sizeof all[i]);
    if (!p->feature_get(p->context, i, &all[i])) {
      mod_status_failure(m);
      return;
    }
    mod_feature_terminate(&all[i]);
  }
  std::vector<size_t> switched;
  for (size_t i = 0; i < all.size(); ++i) {
    const TrovikLauncherCModFeature& f = all[i];
    if (!f.enabled || launcher_mod_feature_concealed(p, &f)) continue;
    if (p->feature_enable(p->context, f.package_id, f.feature_id, 0)) {
      switched.push_back(i);
      continue;
    }
    // The roll-back may overwrite the provider's error; keep this one.
    char kept[256] = "";
    const char* e = p->error ? p->error(p->context) : nullptr;
    if (e) lm_copy_text(kept, sizeof kept, e);
    for (auto it = switched.rbegin(); it != switched.rend(); ++it)
      p->feature_enable(p->context, all[*it].package_id, all[*it].feature_id, 1);
    if (kept[0])
      mod_status_set(m, kept);
    else
      mod_status_failure(m);
    return;
  }
  mod_status_set(m, done);
}

void mod_install_button(LauncherModel* m) {
  const TrovikLauncherCModProvider* p = m ? m->mod_provider : nullptr;
  if (!p) return;
  const char* ext = p->archive_extension && p->archive_extension[0] ? p->archive_extension : ".vavizi";
  const char* label = p->picker_label && p->picker_label[0] ? p->picker_label : "PSXTrovik mod package (.vavizi)";
  char button[96];
  std::snprintf(button, sizeof button, "%s %s", launcher_i18n_text("Install"), ext);
  if (!ImGui::Button(button)) return;
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "*%s", ext);
  PickRequest r;
  r.title = launcher_i18n_text("Install Mod Package");
  r.patterns = {pattern};
  r.filter_label = label;
  r.on_pick = [m, p](const char* path) {
    if (!path) return;
    if (p->install && p->install(p->context, path))
      mod_status_set(m, "Package installed. Changes apply when you press PLAY.");
    else
      mod_status_failure(m);
  };
  mod_pick(m, std::move(r));
}
