#include "launcher/mods/launcher_mod_visibility.h"

#include <cstring>

int launcher_mod_feature_concealed(const TrovikLauncherCModProvider* p, const TrovikLauncherCModFeature* f) {
  return f && f->concealed && p && p->conceal_all ? 1 : 0;
}

int launcher_mod_feature_listed(const TrovikLauncherCModProvider* p, const TrovikLauncherCModFeature* f) {
  if (!f) return 0;
  if (!f->concealed) return 1;
  if (p && p->conceal_all) return 0;
  return f->enabled ? 1 : 0;
}

int launcher_mod_package_listed(const TrovikLauncherCModProvider* p, const char* package_id) {
  if (!p || !p->feature_count || !p->feature_get || !package_id || !p->conceal_all) return 1;
  int32_t n = p->feature_count(p->context);
  if (n <= 0) return 1;
  bool any = false;
  for (int32_t i = 0; i < n; ++i) {
    TrovikLauncherCModFeature f{};
    if (!p->feature_get(p->context, i, &f) || std::strcmp(f.package_id, package_id) != 0) continue;
    if (!launcher_mod_feature_concealed(p, &f)) return 1;
    any = true;
  }
  return any ? 0 : 1;
}

int launcher_mod_listed_feature_count(const TrovikLauncherCModProvider* p) {
  if (!p || !p->feature_count || !p->feature_get) return 0;
  int32_t n = p->feature_count(p->context);
  int listed = 0;
  for (int32_t i = 0; i < n; ++i) {
    TrovikLauncherCModFeature f{};
    if (p->feature_get(p->context, i, &f) && launcher_mod_feature_listed(p, &f)) ++listed;
  }
  return listed;
}
