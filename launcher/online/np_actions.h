// What the lobby list, its action bar and dialogs, the chat panel, automatch
// and the player menu decide, as plain functions over the model and the
// online-play table; the views draw around them.
#pragma once

#include <cstddef>

#include "launcher/model/launcher_model.h"
#include "launcher/model/netplay_table.h"
#include "launcher/online/np_widgets.h"

// Lobby list (view 3): the steps before anything is drawn. Returns false
// while online play is unavailable.
bool np_lobby_list_frame(LauncherModel* m);
// Forgets that the settings file was read (a new run; tests).
void np_lobby_list_reset();
// A row's Join button: selects the row and joins it.
void np_join_row(LauncherModel* m, int row);
// The lobby cell's name with its "[PSX-Link]" and "[locked]" marks.
void np_lobby_title(const NetplayLobbyInfo& lobby, char* out, size_t size);

// Action bar.
struct NpAutomatchEntry {
  bool enabled;
  bool queued;
  int waiting;
  const char* tooltip;
  char label[80];
};
void np_automatch_entry(const LauncherModel* m, NpAutomatchEntry* out);
void np_action_host(LauncherModel* m);
void np_action_network_settings(LauncherModel* m);
void np_action_refresh(LauncherModel* m);
void np_action_automatch(LauncherModel* m);

// A non-empty run of decimal digits with a value of 1 to 65535.
bool np_port_text_valid(const char* text);
// Network Settings: Save answers true when the dialog closes; an address
// with a line break is refused with the dialog's error line.
bool np_network_settings_save(LauncherModel* m, char* error, size_t error_size);
void np_network_settings_cancel(LauncherModel* m);
// Join Lobby (password) and Join Direct: true when joined and the dialog closes.
bool np_join_password(LauncherModel* m);
bool np_join_direct_enabled(const LauncherModel* m);
bool np_join_direct(LauncherModel* m);

// Host Lobby.
bool np_host_create_enabled(const LauncherModel* m);
// True when the lobby was created; status gets the dialog's error line.
bool np_host_create(LauncherModel* m, char* status, size_t status_size);
// The kind limit of the Max Players choice, and the clamp the dialog applies.
int np_host_seats(LauncherModel* m);

// Chat: 1 sent (input cleared), 0 nothing to send, -1 refused (input kept,
// the status line says so).
int np_chat_send(LauncherModel* m, const ChatPanelIo& io, char* input, const char* failure_text);

// Match found: the state of this frame opens the popup (1), closes it (-1)
// or leaves it (0).
int np_match_found_step(LauncherModel* m);

// Player menu and moderation.
// A remote player's text made safe for the moderation list's lines.
void np_moderation_safe_text(const char* in, char* out, size_t size);
// The list's level for a remote account id, looked up by its safe form.
int np_moderation_level_of(const char* account_id);
void np_moderation_toggle_ignore(const char* account_id, const char* name);
void np_moderation_toggle_block(const char* account_id, const char* name);
void np_open_report(LauncherModel* m, const char* message_id, const char* name);
bool np_report_send_enabled(const LauncherModel* m);
// True when the report was sent and the dialog closes.
bool np_report_send(LauncherModel* m);
extern const char* const kNpReportKeys[7];
extern const char* const kNpReportLabels[7];
// The two upper-case letters of a flag code, or false when there is no flag.
bool np_flag_letters(const char* code, char* first, char* second);
