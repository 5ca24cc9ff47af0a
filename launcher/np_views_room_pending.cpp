// The lobby room, its footer and the mods views: placeholders that draw nothing
// until their full forms land.
#include "launcher/np_views.h"

#include "launcher/np_common.h"

void draw_lobby(LauncherModel* m, const LauncherTheme& theme) {
  (void)theme;
  if (!m || !m->online_active || !m->netplay) return;
}
void draw_lobby_footer(LauncherModel* m, const LauncherTheme& theme, float, float, float) {
  (void)theme;
  if (!np_table(m)) return;
}

void draw_mod_packages(LauncherModel* m, const LauncherTheme& theme) {
  (void)theme;
  if (!m || !m->mod_provider || !m->mod_provider->package_count || !m->mod_provider->package_get) return;
}

void draw_mod_features(LauncherModel* m, const LauncherTheme& theme) {
  (void)theme;
  if (!m || !m->mod_provider || !m->mod_provider->feature_count || !m->mod_provider->feature_get) return;
}
