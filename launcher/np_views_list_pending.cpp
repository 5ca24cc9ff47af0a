// The lobby list, its action bar and the dialogs: placeholders that draw nothing
// until their full forms land.
#include "launcher/np_views.h"

#include "launcher/np_common.h"

void draw_netplay(LauncherModel* m, const LauncherTheme& theme) {
  (void)theme;
  if (!np_table(m) || m->view != 3) return;
}
void draw_netplay_action_bar(LauncherModel* m, const LauncherTheme& theme) {
  (void)theme;
  if (!np_table(m)) return;
}
void draw_netplay_network_settings_modal(LauncherModel* m, const LauncherTheme& theme) {
  (void)theme;
  if (!np_table(m) || !m->network_settings_open) return;
}
void draw_netplay_host_modal(LauncherModel* m, const LauncherTheme& theme) {
  (void)theme;
  if (!np_table(m) || !m->host_modal_open) return;
}
void draw_netplay_join_modals(LauncherModel* m, const LauncherTheme& theme) {
  (void)theme;
  if (!np_table(m) || (!m->join_password_open && !m->join_direct_open)) return;
}
void draw_netplay_automatch_modal(LauncherModel* m, const LauncherTheme& theme) {
  (void)theme;
  if (!np_table(m)) return;
}
void draw_netplay_moderation_modal(LauncherModel* m, const LauncherTheme& theme) {
  (void)theme;
  if (!np_table(m) || !m->moderation_list_open) return;
}
void draw_netplay_report_modal(LauncherModel* m, const LauncherTheme& theme) {
  (void)theme;
  if (!np_table(m) || !m->report_open) return;
}
