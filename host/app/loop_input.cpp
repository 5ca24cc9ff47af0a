// The pass's input: the keyboard over the sticks, every seat's keys from
// the binds file, the pads, the state browser's filter, the input script,
// and the word the guest frame reads.
#include <SDL3/SDL.h>

#include "host/app/loop_steps.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/config/keybinds.h"
#include "host/config/qvr_config.h"
#include "host/input/host_input.h"
#include "host/input/input_script.h"
#include "host/play/play_screens.h"
#include "runtime/core/step/common_rtl.h"
#include "services/play/play_services.h"

// Keys drive player 1 whenever no pad sits in its seat, whatever its source
// says: a fresh install defaults to a gamepad, and with none attached the
// keyboard is all the player has.
static bool keys_drive_player1(int seats) {
  const int src = g_config.source_player[0];
  return src == 1 || (seats == 1 && src == 2) || g_gamepad[0].instance_id == -1;
}

static int player_seats() {
  int n = g_game ? g_game->players : 2;
  n = n < 2 ? 2 : n > 8 ? 8 : n;
  int p = RtlPlayerCount();
  if (p < n) n = p < 2 ? 2 : p;
  return n;
}

// Seat s (0-based) reads the binds of player s + 1: [player1] for pad 1.
void host_loop_read_keyboard(const bool* keys, int seats) {
  uint32_t word = 0;
  if (keys_drive_player1(seats)) word |= keybinds_read_player_runner(keys, 1);
  if (g_config.source_player[1] == 1) word |= (uint32_t)keybinds_read_player_runner(keys, 2) << 12;
  g_input_state = word;
  for (int s = 2; s < 8; ++s)
    g_seat_keys[s] = g_config.source_player[s] == 1 ? keybinds_read_player_runner(keys, s + 1) : 0;
}

// Keyboard directions win over the stick.
void loop_keys_win_over_sticks() {
  if (g_input_state & 0xF0) g_gamepad[0].stick_dir = 0;
  if (g_input_state & 0xF0000) g_gamepad[1].stick_dir = 0;
}

// The keyboard words from the binds file, then the guest's bits before the
// frozen screens see them.
LoopInput loop_read_input() {
  LoopInput input;
  input.seats = g_game ? g_game->players : 2;
  host_loop_read_keyboard(SDL_GetKeyboardState(nullptr), input.seats);
  input.filtered = snes_savestate_menu_filter_guest_input(g_input_state | g_pad_buttons | g_gamepad[0].stick_dir);
  input.unmasked = host_play_release_masked(input.filtered);
  return input;
}

// The script's presses for this frame; its quit (or an until that timed
// out) ends the loop.
uint32_t loop_tick_script(LoopRun* run) {
  const uint32_t bits = TickScript();
  if (g_script_quit) {
    run->running = false;
    run->reason = g_script_failed ? "script until timed out" : "script quit";
  }
  return bits;
}

// Players 1 and 2 in the word, each with its connected bit where a pad, the
// script or the keys drive it; seats 3 and up through their own pad states.
uint32_t loop_input_word(const LoopInput& input, uint32_t script_bits) {
  uint32_t word = ((uint32_t)g_gamepad[1].stick_dir << 12) | (input.filtered & ~g_overlay_release_mask) | script_bits;
  bool p1 = g_gamepad[0].instance_id != -1 || (g_script_controllers & 1) || keys_drive_player1(input.seats);
  bool p2 = g_gamepad[1].instance_id != -1 || (g_script_controllers & 2) || g_config.source_player[1] == 1;
  if (p1) word |= 1u << 30;
  if (p2) word |= 1u << 31;
  int n = player_seats();
  for (int s = 3; s <= n; ++s)
    RtlSetPadState(s - 1, (uint16_t)(g_seat_keys[s - 1] | g_seat_keymap[s - 1] | g_seat_pad[s - 1] |
                                     g_gamepad[s - 1].stick_dir));
  return word;
}
