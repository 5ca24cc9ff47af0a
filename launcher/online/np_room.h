// The lobby room's parts: seat rows and what a drop on one asks of the
// table, the settings dialog, the footer with the match start and the
// launch hand-off, the lobby mods dialogs and the guard on downloading a
// host's mods.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/model/launcher_model.h"
#include "launcher/online/lobby_records.h"
#include "launcher/model/netplay_table.h"

struct LauncherTheme;

// ---- seat rows ----

// A drop of the row at seat `from` onto the row `target_row` of `target`.
// The call the table gets (none, move, request, swap) or the message the
// status line gets; every field is filled.
struct LobbyDropResult {
  enum Call { kNone, kMove, kRequest, kSwap } call = kNone;
  std::string message;  // written to netplay_status when not empty
};
LobbyDropResult lobby_seat_drop(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t, bool is_host,
                                int32_t from, const LobbySeatView& target, int target_row, const LobbySeatView* views,
                                int view_count);
// Whether the row may be dragged by the local player.
bool lobby_row_draggable(const TrovikLauncherCNetplayCallbacks* t, const LobbyMember& member, bool occupied,
                         bool is_host);
void draw_lobby_seat_row(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                         const LobbySeatView& view, int row, const LobbySeatView* views, int view_count, bool is_host,
                         float line_height);
// The local slot-1 memory-card state the room reports.
int lobby_local_card_state(const LauncherModel* m);

// ---- settings dialog ----

void draw_lobby_room_panel(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t);
void draw_lobby_settings_body(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                              bool is_host);
// The direct room's address and port as the panel shows them.
void lobby_split_endpoint(const char* endpoint, char* address, size_t address_size, char* port, size_t port_size);
// The match settings' help text beside the delay and prediction fields.
extern const char* const kLobbyDelayHelp;
extern const char* const kLobbyPredictionHelp;

// ---- footer and match start ----

// The tooltip of the first failing PLAY gate; null when PLAY may start.
const char* lobby_play_blocker(const LobbySnapshot& s);
// Automatic input delay for the highest peer latency, and prediction for a delay.
int lobby_auto_delay(int latency_ms, bool rollback);
int lobby_auto_prediction(int delay);
// The host's PLAY press.
void lobby_start_match(LauncherModel* m);
void np_try_launch(LauncherModel* m);
void lobby_pick_game_rom(LauncherModel* m);
// Cleared by "Leave Lobby" and whenever the player can launch.
extern bool s_lobby_rom_dismissed;
// The room's own memory (the seat-swap decline window, the dismissed ROM
// prompt): a new launcher run or a test.
void lobby_room_reset();

// ---- lobby mods ----

void draw_lobby_mods_body(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                          bool is_host, const char* host_key);
void draw_lobby_mod_files_popup(LauncherModel* m, const LauncherTheme& theme, const TrovikLauncherCNetplayCallbacks* t,
                                bool is_host);
// The missing-file set's key and whether "Mod files needed" should open.
void lobby_files_seen_update(const std::string& key);
bool lobby_files_popup_wanted();
void lobby_files_popup_dismiss();

// Downloads of a host's mods. The first download from a host waits for the
// player's confirmation; a "get again" of an installed copy always does;
// what was downloaded stays switched off until the player switches it on.
// index -1 is "Download All".
enum LobbyDownloadAsk { kLobbyDownloadStarted, kLobbyDownloadAsked, kLobbyDownloadFailed };
LobbyDownloadAsk lobby_download_request(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t,
                                        const char* host_key, int index);
// The waiting question, when there is one (text filled).
bool lobby_download_question(std::string* title, std::string* text);
void lobby_download_answer(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t, bool accept);
// Once per frame: downloads that finished become switched-off copies.
void lobby_downloads_track(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t);
// A package downloaded in this run that the player has not switched on.
bool lobby_download_held(const char* package_id, const char* version);
void lobby_download_release(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* t, const char* package_id,
                            const char* version);
bool lobby_downloads_held_any(const TrovikLauncherCNetplayCallbacks* t);
// A new launcher run or a test.
void lobby_downloads_reset();
// The key of the room's host for the confirmation: account id, else name.
std::string lobby_host_key(const LobbySnapshot& s);
