// The lobby room's records: members and mod plan entries the table fills,
// and the per-frame snapshot the room and its footer draw from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mods/mod_provider.h"

struct LobbyMember {
  uint32_t seat;  // player seats 0..7; spectators: spectator_base + row
  char name[64];  // empty: the seat is free
  char account_id[40];
  int32_t game_ready;
  int32_t is_host;
  int32_t latency_ms;  // negative: unknown
  int32_t is_local;
  int32_t bios_reported;
  int32_t has_scph_bios;
  int32_t uses_openbios;
  int32_t is_spectator;
  int32_t memcard_capable;
  int32_t has_memcard;
  int32_t brings_memcard;
  char country[4];
  int32_t mods_reported;
  int32_t mods_missing;
  int32_t files_missing;
  char files_needed[256];  // "package/feature" pairs joined by ';'
};
static_assert(sizeof(LobbyMember) == 424);
static_assert(offsetof(LobbyMember, country) == 152);
static_assert(offsetof(LobbyMember, files_needed) == 168);

struct LobbyModPlanEntry {
  char package_id[96];
  char version[32];
  char name[64];
  int32_t installed;
  char note[96];  // containing "image": made for another game image
  int32_t built_in;
  uint8_t reserved[4];
  char host_runs[192];
  char features[192];  // feature ids joined by ','
};
static_assert(sizeof(LobbyModPlanEntry) == 684);
static_assert(offsetof(LobbyModPlanEntry, note) == 196);
static_assert(offsetof(LobbyModPlanEntry, host_runs) == 300);
static_assert(offsetof(LobbyModPlanEntry, features) == 492);

// The match the table hands the launcher when it starts.
constexpr size_t kNetplayLaunchBytes = 248;

struct LobbySnapshot {
  LobbyMember seats[8];
  bool seat_taken[8];
  LobbyMember spectators[4];
  bool spectator_taken[4];
  uint32_t seat_count;  // 2..8
  int32_t spectator_count;  // 0..4
  int32_t spectator_base;
  int32_t seated_count;
  int32_t not_ready_count;
  int32_t files_wait_count;
  int32_t missing_file_count;
  bool launch_blocked;
  bool is_host;
  bool link_room;
};

struct LobbySeatView {
  const LobbyMember* members;
  const bool* taken;
  int32_t count;
  int32_t base;
  bool spectator_table;
  const char* prefix;  // "P" or "S"
};

struct LobbyMissingFile {
  std::string package_id;
  std::string feature_id;
  std::string package_name;
  RERIReriru::TrovikLauncherCModResource resource;
};
