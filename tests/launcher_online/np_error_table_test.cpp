// Every failure code the table can report, with the line it lands in.
#include <gtest/gtest.h>

#include <string>

#include "fake_netplay.h"
#include "launcher/online/np_common.h"

namespace {

enum Field { kStatus, kNameError, kLobbyNameError };

struct Row {
  const char* code;
  Field field;
  const char* text;
};

// In the order the codes are tried.
const Row kRows[] = {
    {"name_rejected", kNameError, "That name can't be used. Please pick another one."},
    {"lobby_name_rejected", kLobbyNameError, "That lobby name can't be used. Please rename the lobby."},
    {"password_invalid", kStatus, "That password can't be used. Use a shorter one without control characters."},
    {"need_players", kStatus, "Need two players before starting."},
    {"missing_endpoints", kStatus, "Peer connection info missing — have guests rejoin, then retry Play."},
    {"ice_not_connected", kStatus,
     "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show connected, "
     "remove anyone stuck, and press Play again. Spectators can't join a match carried by the host."},
    {"host_relay_unproven", kStatus,
     "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to show "
     "connected, then press Play again."},
    {"host_relay_spectators", kStatus,
     "A match carried by the host can't include spectators. Remove them and press Play again."},
    {"relay_unavailable", kStatus,
     "Couldn't start through the host. A guest can't reach your port, or no public endpoint was found. Check port "
     "forwarding/UPnP and remove any spectators."},
    {"host_slot_fixed", kStatus, "Host stays in seat 1. Rearrange guests among the other seats."},
    {"not_host", kStatus, "Only the host can start the match."},
    {"not_all_ready", kStatus, "Lobby server is outdated (ready gate). Retry Play, or redeploy trovik-net-server main."},
    {"connect_timeout_ice", kStatus,
     "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
    {"connect_timeout_lan", kStatus,
     "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
    {"peer_disconnected", kStatus, "The other player stopped responding. Rejoin to retry."},
    {"transport_unavailable", kStatus, "Online transport could not start. This build must include ICE/NAT traversal."},
    {"netplay_start_failed", kStatus, "Netplay could not start. Check the log and retry."},
    {"disc_mismatch", kStatus,
     "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
    {"version_mismatch", kStatus, "Game version does not match the lobby."},
    {"game_mismatch", kStatus, "This lobby is for a different game."},
    {"peer_needs_mods", kStatus,
     "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
    {"peer_not_ready", kStatus, "Cannot start yet: a player has not selected their copy of the game."},
    {"local_not_ready", kStatus, "Cannot start yet: select your copy of the game first."},
    {"peer_needs_files", kStatus,
     "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
    {"need_mods", kStatus,
     "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
    {"mod_offer_too_large", kStatus, "Too many mods installed to announce to the lobby. Remove some and try again."},
    {"cooldown", kStatus, "Matchmaking: Cooldown For Declining"},
    {"Need_Players", kStatus, "Lobby error: Need_Players"},  // compared exactly
    {"need_players ", kStatus, "Lobby error: need_players "},
};

TEST(NpErrorTable, EveryCodeLandsInItsLineCutToTheLinesWidth) {
  for (const Row& r : kRows) {
    FakeNetplay fake;
    fake.error_code = r.code;
    NetplayModel nm(fake);
    std::snprintf(nm.m.display_name, sizeof nm.m.display_name, "Ann");
    np_ingest_last_error(&nm.m, &nm.t);
    const char* got = r.field == kStatus ? nm.m.netplay_status
                      : r.field == kNameError ? nm.m.name_error
                                              : nm.m.lobby_name_error;
    size_t width = r.field == kStatus ? sizeof nm.m.netplay_status : sizeof nm.m.name_error;
    EXPECT_EQ(std::string(got), std::string(r.text).substr(0, width - 1)) << r.code;
    if (r.field != kStatus) {
      EXPECT_STREQ(nm.m.netplay_status, "") << r.code;
    }
    EXPECT_EQ(r.field == kNameError, nm.m.name_modal_open && nm.m.name_prompted && !nm.m.display_name[0]) << r.code;
    EXPECT_EQ(r.field == kLobbyNameError, nm.m.host_modal_open != 0) << r.code;
    EXPECT_EQ(fake.count("clear_last_error"), 1) << r.code;
  }
}

TEST(NpErrorTable, WithoutClearTheCodeIsStillShown) {
  FakeNetplay fake;
  fake.error_code = "not_host";
  fake.absent = {"clear_last_error", "last_error_detail", "host_reachable"};
  NetplayModel nm(fake);
  np_ingest_last_error(&nm.m, &nm.t);
  EXPECT_STREQ(nm.m.netplay_status, "Only the host can start the match.");
  fake.error_code = "cooldown";
  np_ingest_last_error(&nm.m, &nm.t);
  EXPECT_STREQ(nm.m.netplay_status, "Matchmaking: Cooldown For Declining");
  fake.error_code = "relay_unavailable";  // no host_reachable: the unreachable wording
  np_ingest_last_error(&nm.m, &nm.t);
  EXPECT_EQ(std::string(nm.m.netplay_status).rfind("Couldn't start through the host. A guest can't reach", 0), 0u);
}

}  // namespace
