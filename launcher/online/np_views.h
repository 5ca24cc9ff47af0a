// The online-play views the launcher shell draws every frame. Each returns
// at once while online play is unavailable, except the mode page, the
// sign-in view and the name dialog, which draw their own static content.
#pragma once

#include "launcher/model/launcher_model.h"
#include "launcher/model/netplay_table.h"

struct LauncherTheme;

// Shell: switches between the lobby list (3) and the room (7) before a frame.
void np_shell_frame_switch(LauncherModel* m);
extern bool g_lobby_settings_synced;

// Shared drawing.
void np_copyable_readonly_input(const char* label, char* buffer, size_t size, const LauncherTheme& theme);
bool np_mode_card(const LauncherTheme& theme, const char* id, const char* title, const char* body, float width,
                  bool highlighted);
void np_display_size_choice(LauncherModel* m);

// Views 8 and 9, the header's name button and the "Player Name" dialog.
void draw_netplay_mode_page(LauncherModel* m, const LauncherTheme& theme);
void draw_netplay_signin(LauncherModel* m, const LauncherTheme& theme);
// Placed 6 units left of the header's "< Back" button whose left edge is x.
void draw_netplay_name_button(LauncherModel* m, const LauncherTheme& theme, float back_x, float y);
void draw_netplay_player_modal(LauncherModel* m, const LauncherTheme& theme);
// The dialog's two buttons: Save is true when the dialog closes.
bool np_name_save(LauncherModel* m);
void np_name_cancel(LauncherModel* m);
// Resets the two sign-in wait timers (a new run; tests).
void np_signin_timers_reset();

// Lobby list (view 3), its action bar, the room (view 7) and its footer.
void draw_netplay(LauncherModel* m, const LauncherTheme& theme);
void draw_netplay_action_bar(LauncherModel* m, const LauncherTheme& theme);
void draw_lobby(LauncherModel* m, const LauncherTheme& theme);
void draw_lobby_footer(LauncherModel* m, const LauncherTheme& theme, float origin_x, float origin_y, float width);

// The dialogs the shell draws every frame; each shows only while its flag is set.
void draw_netplay_network_settings_modal(LauncherModel* m, const LauncherTheme& theme);
void draw_netplay_host_modal(LauncherModel* m, const LauncherTheme& theme);
void draw_netplay_join_modals(LauncherModel* m, const LauncherTheme& theme);
void draw_netplay_automatch_modal(LauncherModel* m, const LauncherTheme& theme);
void draw_netplay_moderation_modal(LauncherModel* m, const LauncherTheme& theme);
void draw_netplay_report_modal(LauncherModel* m, const LauncherTheme& theme);
// All of the above, in the shell's order.
void draw_netplay_dialogs(LauncherModel* m, const LauncherTheme& theme);
