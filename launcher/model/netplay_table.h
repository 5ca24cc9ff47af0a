// The online-play operations a title may hand the launcher, and the records
// its getters fill. Member positions are the contract with the title: the
// reserved members keep later operations in place. Any member may be null;
// every caller checks availability, then the table, then the member.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/model/launcher_config.h"

struct NetplayLobbyInfo {
  char id[40];  // "lan:host:port" for a LAN/Direct IP lobby
  char name[96];
  uint8_t reserved[64];
  int32_t players;
  int32_t max_players;  // 1 or less: unknown
  int32_t locked;
  int32_t latency_ms;  // negative: unknown
  int32_t kind;        // 1: two-console link lobby
  char country[4];
  int32_t spectators_allowed;
  int32_t max_spectators;
  int32_t spectators;
  int32_t latency_estimated;
};

struct NetplayOnlinePlayer {
  char name[64];
  char account_id[40];
  char country[4];
  char lobby_name[64];
  int32_t in_lobby;
  int32_t hosting;
  int32_t is_self;
};

struct NetplayChatMessage {
  char sender_name[64];
  char message_id[40];
  char sender_account_id[40];
  char text[256];
  int32_t is_self;
  int32_t is_system;
  int32_t serial;
};

struct NetplayAutomatchQueue {
  char id[48];
  char label[64];
  char description[128];
  char release[52];
};

struct NetplayMatchOffer {
  char opponent_name[64];
  char opponent_handle[64];
  char country[4];
  char queue_name[64];
  int32_t latency_ms;
  int32_t seconds_left;
};

struct NetplayHostAddress {
  char address[64];
  char label[64];
};

struct LobbyMember;
struct LobbyModPlanEntry;

struct TrovikLauncherCNetplayCallbacks {
  void* user_data;                                                          // 0
  const char* (*lobby_server_url)(void*);                                   // 1
  void (*set_lobby_server_url)(void*, const char* url);                     // 2
  void (*connect)(void*);                                                   // 3
  int32_t (*connected)(void*);                                              // 4
  void (*poll)(void*);                                                      // 5
  void (*set_player_name)(void*, const char* name);                         // 6
  const char* (*player_name)(void*);                                        // 7
  void (*refresh_lobbies)(void*);                                           // 8
  int32_t (*lobby_count)(void*);                                            // 9
  int32_t (*lobby_get)(void*, int32_t index, NetplayLobbyInfo* out);        // 10
  int32_t (*local_ip)(void*, char* out, int32_t size);                      // 11
  int32_t (*query_public_ip)(void*, char* out, int32_t size);               // 12
  int32_t (*create_lobby)(void*, const char* name, char* endpoint, const char* password,
                          const TrovikLauncherCSettings* settings, int32_t max_players, int32_t lan_only);  // 13
  int32_t (*join_lobby)(void*, const char* lobby_id, const char* password, const char* local_bind);  // 14
  void (*leave_lobby)(void*);                                               // 15
  int32_t (*in_lobby)(void*);                                               // 16
  int32_t (*is_host)(void*);                                                // 17
  int32_t (*member_count)(void*);                                           // 18
  int32_t (*member_get)(void*, int32_t index, LobbyMember* out);            // 19
  int32_t (*move_member)(void*, int32_t from_seat, int32_t to_seat);        // 20
  void* reserved_21;                                                        // 21
  void* reserved_22;                                                        // 22
  void (*set_ready)(void*, int32_t ready);                                  // 23
  int32_t (*start_match)(void*, const TrovikLauncherCSettings* settings);   // 24
  int32_t (*launch_ready)(void*);                                           // 25
  void (*launch_taken)(void*);                                              // 26
  int32_t (*take_launch)(void*, void* out, int32_t size);                   // 27
  int32_t (*host_address_get)(void*, int32_t index, char out[128]);         // 28
  void (*kick)(void*, int32_t seat);                                        // 29
  const char* (*last_error_code)(void*);                                    // 30
  void (*clear_last_error)(void*);                                          // 31
  int32_t (*input_delay)(void*);                                            // 32
  void (*set_input_delay)(void*, int32_t frames);                           // 33
  int32_t (*lobby_flag_a)(void*);                                           // 34
  void* reserved_35;                                                        // 35
  int32_t (*room_max_players)(void*);                                       // 36
  int32_t (*lobby_flag_b)(void*);                                           // 37
  void* reserved_38;                                                        // 38
  int32_t (*rollback_enabled)(void*);                                       // 39
  void (*set_rollback_enabled)(void*, int32_t on);                          // 40
  int32_t (*input_prediction)(void*);                                       // 41
  void (*set_input_prediction)(void*, int32_t frames);                      // 42
  int32_t (*multitap_analog)(void*);                                        // 43
  void (*set_multitap_analog)(void*, int32_t on);                           // 44
  int32_t (*connecting)(void*);                                             // 45
  void* reserved_46;                                                        // 46
  void* reserved_47;                                                        // 47
  void* reserved_48;                                                        // 48
  void* reserved_49;                                                        // 49
  void (*cancel_downloads)(void*);                                          // 50
  int32_t (*download_progress)(void*);                                      // 51
  int32_t (*transfer_error)(void*, char* out, int32_t size);                // 52
  int32_t (*link_mode)(void*);                                              // 53
  int32_t (*link_state)(void*);                                             // 54
  void (*set_link_state)(void*, int32_t kind);                              // 55
  void (*mods_changed)(void*);                                              // 56
  int32_t (*plan_count)(void*);                                             // 57
  int32_t (*plan_get)(void*, int32_t index, LobbyModPlanEntry* out);        // 58
  int32_t (*missing_mod_count)(void*);                                      // 59
  int32_t (*download_all)(void*);                                           // 60
  int32_t (*can_download)(void*);                                           // 61
  int32_t (*download_plan_entry)(void*, int32_t index);                     // 62
  int32_t (*plan_entry_progress)(void*, int32_t index);                     // 63
  int32_t (*request_seat)(void*, int32_t seat);                             // 64
  int32_t (*request_swap)(void*, int32_t seat);                             // 65
  int32_t (*incoming_swap)(void*, char* name, int32_t size, int32_t* from_seat);  // 66
  void (*answer_swap)(void*, int32_t accept);                               // 67
  int32_t (*outgoing_swap_state)(void*);                                    // 68
  void (*clear_swap_state)(void*);                                          // 69
  int32_t (*allow_spectators)(void*);                                       // 70
  void (*set_allow_spectators)(void*, int32_t on);                          // 71
  int32_t (*spectators_enabled)(void*);                                     // 72
  int32_t (*spectator_count)(void*);                                        // 73
  void* reserved_74;                                                        // 74
  void* reserved_75;                                                        // 75
  int32_t (*spectator_base)(void*, int32_t zero);                           // 76
  void (*report_memcard)(void*, int32_t card_state, int32_t bring);         // 77
  int32_t (*guest_memcards_allowed)(void*);                                 // 78
  void (*set_guest_memcard)(void*, int32_t on);                             // 79
  int32_t (*lobby_chat_send)(void*, const char* text);                      // 80
  int32_t (*lobby_chat_count)(void*);                                       // 81
  int32_t (*lobby_chat_get)(void*, int32_t index, NetplayChatMessage* out); // 82
  int32_t (*host_can_spectate)(void*);                                      // 83
  int32_t (*online_count)(void*);                                           // 84
  int32_t (*online_player_get)(void*, int32_t index, NetplayOnlinePlayer* out);  // 85
  int32_t (*server_chat_send)(void*, const char* text);                     // 86
  int32_t (*server_chat_count)(void*);                                      // 87
  int32_t (*server_chat_get)(void*, int32_t index, NetplayChatMessage* out);  // 88
  int32_t (*name_rejected)(void*, const char* name);                        // 89
  int32_t (*sign_in_offered)(void*);                                        // 90
  int32_t (*begin_sign_in)(void*);                                          // 91
  int32_t (*auth_state)(void*);                                             // 92
  const char* (*account_name)(void*);                                       // 93
  const char* (*account_handle)(void*);                                     // 94
  const char* (*auth_error)(void*);                                         // 95
  void (*sign_out)(void*);                                                  // 96
  int32_t (*set_account_name)(void*, const char* name);                     // 97
  int32_t (*report_message)(void*, const char* const* message_ids, int32_t count, const char* reason,
                            const char* note);                              // 98
  void (*set_blocked_list)(void*, const char* list);                        // 99
  void (*set_lobby_source)(void*, int32_t source);                          // 100
  int32_t (*automatch_offered)(void*);                                      // 101
  int32_t (*automatch_queue_count)(void*);                                  // 102
  int32_t (*automatch_queue_get)(void*, int32_t index, NetplayAutomatchQueue* out);  // 103
  int32_t (*automatch_join)(void*, const char* queue_id);                   // 104
  void (*automatch_leave)(void*);                                           // 105
  int32_t (*automatch_state)(void*);                                        // 106
  int32_t (*automatch_queue_seconds)(void*);                                // 107
  int32_t (*automatch_waiting)(void*);                                      // 108
  int32_t (*match_offer_get)(void*, NetplayMatchOffer* out);                // 109
  void (*answer_match_offer)(void*, int32_t accept);                        // 110
  const char* (*last_error_detail)(void*);                                  // 111
  int32_t (*connection_type_count)(void*);                                  // 112
  const char* (*connection_type_get)(void*, int32_t index, int32_t* id);    // 113
  int32_t (*connection_type)(void*);                                        // 114
  void (*set_connection_type)(void*, int32_t id);                           // 115
  int32_t (*room_max_players_for)(void*, int32_t lan, int32_t configured_max);  // 116
  int32_t (*set_max_players)(void*, int32_t players);                       // 117
  void* reserved_118;                                                       // 118
  void* reserved_119;                                                       // 119
  void (*list_open_hook_a)(void*, int32_t one);                             // 120
  int32_t (*relay_info)(void*, char* out, int32_t size);                    // 121
  void (*report_can_launch)(void*, int32_t can_launch);                     // 122
  int32_t (*host_reachable)(void*);                                         // 123
  void (*list_open_hook_b)(void*, int32_t one);                             // 124
  // The launch hand-off of a match negotiated outside the launcher window
  // (TROVIK_NETPLAY_LAUNCH); after the views' operations.
  int32_t (*accept_launch_record)(void*, const char* record, char* message, uint64_t message_size);  // 125
  int32_t (*fill_match)(void*, TrovikLauncherCMatch* out);                  // 126
  void (*match_handed_off)(void*);                                          // 127
  const char* (*last_error)(void*);                                         // 128
};

// Layout checks: a misplaced slot or field would only show with a real title.
#define NP_SLOT(member, pos) \
  static_assert(offsetof(TrovikLauncherCNetplayCallbacks, member) == (pos) * sizeof(void*), #member)
NP_SLOT(user_data, 0);
NP_SLOT(lobby_server_url, 1);
NP_SLOT(poll, 5);
NP_SLOT(lobby_get, 10);
NP_SLOT(create_lobby, 13);
NP_SLOT(move_member, 20);
NP_SLOT(set_ready, 23);
NP_SLOT(host_address_get, 28);
NP_SLOT(lobby_flag_a, 34);
NP_SLOT(room_max_players, 36);
NP_SLOT(rollback_enabled, 39);
NP_SLOT(connecting, 45);
NP_SLOT(cancel_downloads, 50);
NP_SLOT(plan_get, 58);
NP_SLOT(spectator_count, 73);
NP_SLOT(spectator_base, 76);
NP_SLOT(lobby_chat_send, 80);
NP_SLOT(server_chat_get, 88);
NP_SLOT(begin_sign_in, 91);
NP_SLOT(report_message, 98);
NP_SLOT(set_lobby_source, 100);
NP_SLOT(last_error_detail, 111);
NP_SLOT(set_max_players, 117);
NP_SLOT(list_open_hook_a, 120);
NP_SLOT(list_open_hook_b, 124);
NP_SLOT(accept_launch_record, 125);
NP_SLOT(last_error, 128);
#undef NP_SLOT
static_assert(sizeof(TrovikLauncherCNetplayCallbacks) == 129 * sizeof(void*));

static_assert(sizeof(NetplayLobbyInfo) == 240);
static_assert(offsetof(NetplayLobbyInfo, name) == 40);
static_assert(offsetof(NetplayLobbyInfo, players) == 200);
static_assert(offsetof(NetplayLobbyInfo, max_players) == 204);
static_assert(offsetof(NetplayLobbyInfo, locked) == 208);
static_assert(offsetof(NetplayLobbyInfo, latency_ms) == 212);
static_assert(offsetof(NetplayLobbyInfo, kind) == 216);
static_assert(offsetof(NetplayLobbyInfo, country) == 220);
static_assert(offsetof(NetplayLobbyInfo, spectators_allowed) == 224);
static_assert(offsetof(NetplayLobbyInfo, max_spectators) == 228);
static_assert(offsetof(NetplayLobbyInfo, spectators) == 232);
static_assert(offsetof(NetplayLobbyInfo, latency_estimated) == 236);
static_assert(sizeof(NetplayOnlinePlayer) == 184);
static_assert(sizeof(NetplayChatMessage) == 412);
static_assert(sizeof(NetplayAutomatchQueue) == 292);
static_assert(sizeof(NetplayMatchOffer) == 204);
static_assert(sizeof(NetplayHostAddress) == 128);
