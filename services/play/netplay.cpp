// Fixed answers: no netplay engine runs in this build.
#include "services/play/netplay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int g_return_to_lobby_stub = 0;

void snes_netplay_config_defaults(SnesNetplayConfig* c) {
  if (!c) return;
  std::memset(c, 0, sizeof *c);
  c->slot_count = 2;
  c->input_player = -1;
  c->input_delay = 2;
  c->rollback_mode = 1;
  c->session_id = 1;
  std::strcpy(c->bind_addr, "0.0.0.0:7777");
  std::strcpy(c->peer_addr, "127.0.0.1:7778");
}

static const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

static void env_int(const char* name, int* field) {
  if (const char* v = env(name)) *field = (int)std::strtol(v, nullptr, 10);
}

static void env_text(const char* name, char* field) {
  if (const char* v = env(name)) std::snprintf(field, 64, "%.63s", v);
}

void snes_netplay_apply_env(SnesNetplayConfig* c) {
  if (!c) return;
  if (const char* v = env("SNES_NETPLAY"))
    if (v[0] != '0') c->enabled = 1;
  env_int("SNES_NET_SLOT", &c->local_slot);
  env_int("SNES_NET_SLOTS", &c->slot_count);
  env_int("SNES_NET_INPUT_PLAYER", &c->input_player);
  env_int("SNES_NET_DELAY", &c->input_delay);
  if (const char* v = env("SNES_NET_SESSION_ID")) c->session_id = (unsigned)std::strtoul(v, nullptr, 10);
  env_text("SNES_NET_BIND", c->bind_addr);
  env_text("SNES_NET_PEER", c->peer_addr);
  env_int("SNES_RB_PREDICTION", &c->rb_prediction);
  if (const char* v = env("SNES_NET_MODE")) c->rollback_mode = std::strcmp(v, "rollback") == 0 || std::strcmp(v, "rb") == 0;
  if (const char* v = env("SNES_NET_TRANSPORT")) {
    if (!std::strcmp(v, "ice") || !std::strcmp(v, "ICE")) c->transport = 1;
    else if (!std::strcmp(v, "lan") || !std::strcmp(v, "LAN")) c->transport = 2;
  }
}

int snes_netplay_active() { return 0; }
int snes_netplay_is_running() { return 0; }
int snes_netplay_rollback_active() { return 0; }
int snes_netplay_quiesced() { return 0; }
int snes_netplay_draining() { return 0; }
int snes_netplay_is_host() { return 0; }
int snes_netplay_is_spectator() { return 0; }
int snes_netplay_ice_failed() { return 0; }
int snes_netplay_refusal() { return 0; }
int snes_netplay_menu_open() { return 0; }
int snes_netplay_menu_paused() { return 0; }
int snes_netplay_menu_ready() { return 0; }
int snes_netplay_menu_idle() { return 0; }
int snes_netplay_menu_save(int) { return 0; }
int snes_netplay_menu_load(int) { return 0; }
int snes_netplay_menu_close() { return 0; }
int snes_netplay_request_save(int) { return 0; }
int snes_netplay_request_load(int) { return 0; }
int snes_netplay_state_barrier() { return 0; }
int snes_netplay_input_player() { return 0; }
int snes_netplay_sim_tick() { return 0; }
int snes_netplay_frames_finished() { return 0; }
int snes_netplay_connect_timed_out() { return 0; }
int snes_netplay_needs_local_sample() { return 0; }
int snes_netplay_input_desync() { return 0; }
int snes_netplay_peer_disconnected() { return 0; }
int snes_netplay_remote_lead() { return 0; }
int snes_netplay_published_inputs() { return 0; }
int snes_netplay_active_mask() { return 0; }
int snes_netplay_local_slot() { return -1; }
int snes_netplay_start() { return -1; }
int snes_netplay_slot_count() { return 2; }
int snes_netplay_input_delay() { return 2; }
int snes_netplay_poll_admit() { return 1; }
const char* snes_netplay_transport_name() { return "none"; }
void snes_netplay_set_sync_byte_hooks(void (*)(uint8_t), uint8_t (*)()) {}
void snes_netplay_shutdown() {}
void snes_netplay_connect_wait_reset() {}
void snes_netplay_stage_local(uint32_t) {}
void snes_netplay_pump() {}
void snes_netplay_apply_host_sync() {}
void snes_netplay_finish_frame() {}
void snes_netplay_menu_cursor(int) {}
void snes_netplay_diag_tick() {}
void snes_netplay_log_peer_disconnect() {}
void snes_netplay_note_slow_operation(const char*, double) {}
void snes_netplay_request_return_to_lobby() { g_return_to_lobby_stub = 1; }
int snes_netplay_return_to_lobby_requested() { return g_return_to_lobby_stub; }
void snes_netplay_clear_return_to_lobby() { g_return_to_lobby_stub = 0; }
