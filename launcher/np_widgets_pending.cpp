// Placeholders for the shared online widgets until their full forms land.
#include "launcher/np_widgets.h"

void draw_chat_panel(LauncherModel*, const LauncherTheme&, const ChatPanelIo&, const char*, const char*, const char*,
                     const char*, const char*, char*, int*, bool*) {}
void np_player_menu(LauncherModel*, const LauncherTheme&, const char*, const char*, const char*) {}
void np_draw_country_flag(const LauncherTheme&, const char*) {}
