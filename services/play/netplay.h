// The netplay interface the play services are written against. This build
// has no netplay engine: every question answers "no netplay running", and
// the configuration record with its environment overrides is kept for an
// engine to read.
#pragma once

#include <cstdint>

struct SnesNetplayConfig {
  int enabled;
  int local_slot;
  int slot_count;
  int reserved0, reserved1;
  int input_player;
  int input_delay;
  int rb_prediction;
  int rollback_mode;  // 1 rollback, 0 the other mode
  unsigned session_id;
  char bind_addr[64];
  char peer_addr[64];
  int transport;  // 0 none, 1 ICE, 2 LAN
  int reserved2[8];
};

// A request to return to the lobby is pending.
extern int g_return_to_lobby_stub;

void snes_netplay_config_defaults(SnesNetplayConfig* config);
void snes_netplay_apply_env(SnesNetplayConfig* config);

int snes_netplay_active();
int snes_netplay_is_running();
int snes_netplay_rollback_active();
int snes_netplay_quiesced();
int snes_netplay_draining();
int snes_netplay_is_host();
int snes_netplay_is_spectator();
int snes_netplay_ice_failed();
int snes_netplay_refusal();
int snes_netplay_menu_open();
int snes_netplay_menu_paused();
int snes_netplay_menu_ready();
int snes_netplay_menu_idle();
int snes_netplay_menu_save(int slot);
int snes_netplay_menu_load(int slot);
int snes_netplay_menu_close();
int snes_netplay_request_save(int slot);
int snes_netplay_request_load(int slot);
int snes_netplay_state_barrier();
int snes_netplay_input_player();
int snes_netplay_sim_tick();
int snes_netplay_frames_finished();
int snes_netplay_connect_timed_out();
int snes_netplay_needs_local_sample();
int snes_netplay_input_desync();
int snes_netplay_peer_disconnected();
int snes_netplay_remote_lead();
int snes_netplay_published_inputs();
int snes_netplay_active_mask();
int snes_netplay_local_slot();
int snes_netplay_start();
int snes_netplay_slot_count();
int snes_netplay_input_delay();
int snes_netplay_poll_admit();
const char* snes_netplay_transport_name();
void snes_netplay_set_sync_byte_hooks(void (*write)(uint8_t), uint8_t (*read)());
void snes_netplay_shutdown();
void snes_netplay_connect_wait_reset();
void snes_netplay_stage_local(uint32_t input);
void snes_netplay_pump();
void snes_netplay_apply_host_sync();
void snes_netplay_finish_frame();
void snes_netplay_menu_cursor(int slot);
void snes_netplay_diag_tick();
void snes_netplay_log_peer_disconnect();
void snes_netplay_note_slow_operation(const char* what, double ms);
void snes_netplay_request_return_to_lobby();
int snes_netplay_return_to_lobby_requested();
void snes_netplay_clear_return_to_lobby();
