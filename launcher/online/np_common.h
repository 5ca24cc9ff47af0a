// Routines every online-play view shares: the player's name, the host's
// advertised address, connecting and listing, joining, failure messages, the
// block list push and the network settings file.
#pragma once

#include "launcher/model/launcher_model.h"
#include "launcher/model/netplay_table.h"

// Relative to the launcher's working folder.
extern const char* const kNpNetworkSettingsPath;

// The table when online play is available, else null.
const TrovikLauncherCNetplayCallbacks* np_table(const LauncherModel* m);

const char* np_effective_name(const LauncherModel* m);
void np_refresh_host_ip(LauncherModel* m);
void np_connect_and_list(LauncherModel* m);
void np_automatch_queue(LauncherModel* m, const char* queue_id);
void np_ingest_last_error(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* table);
void np_push_blocks(LauncherModel* m);
// Forgets what was pushed (a new run; tests).
void np_push_blocks_reset();
void np_join_selected(LauncherModel* m);
// Steps 5-7 of a join, shared with the join dialogs: join_lobby's result,
// 1 without the operation, kNpJoinNoBind when no local UDP port was free
// (the status line says so).
constexpr int kNpJoinNoBind = -0x7fffffff;
int np_join_with(LauncherModel* m, const NetplayLobbyInfo& lobby, const char* password);
// The same for a lobby id of any length (Join Direct's "lan:host:port").
int np_join_id(LauncherModel* m, const char* lobby_id, int max_players, const char* password);
void np_open_name_modal(LauncherModel* m);

// 0 saved; -1 refused (a value with a line break) or not written.
int np_save_network_settings(LauncherModel* m);
// 1 when the file was read.
int np_read_network_settings(LauncherModel* m);

// The title's text fields are promised NUL-terminated within their width; a
// title that breaks that promise must not make the launcher read past them.
void np_terminate(NetplayLobbyInfo* r);
void np_terminate(NetplayOnlinePlayer* r);
void np_terminate(NetplayChatMessage* r);
void np_terminate(NetplayAutomatchQueue* r);
void np_terminate(NetplayMatchOffer* r);
void np_terminate(NetplayHostAddress* r);
void np_terminate(LobbyMember* r);
void np_terminate(LobbyModPlanEntry* r);
