// Controller ports, multitap and the auto-joypad read.
#pragma once

#include <cstdint>

struct Snes;
struct StateStream;

struct JoypadState {
  uint16_t pads[8];
  uint8_t connected[8];
  uint8_t multitap[2];
  uint8_t ioBit6, ioBit7;
  uint16_t latched[8];
  uint8_t serialCount[4];
  uint16_t autoRead[4];
  uint8_t autoReadValid;
};

extern JoypadState g_jp;

void joypad_reset_state();
int joypad_player_count();
void joypad_set_pad(int pad, uint16_t word);
uint16_t joypad_get_pad(int pad);
void joypad_set_connected(int pad, int on);
int joypad_get_connected(int pad);
void joypad_set_multitap(int port, int on);
int joypad_get_multitap(int port);
void joypad_write_strobe(Snes* snes, uint8_t value);
void joypad_write_iobit(Snes* snes, uint8_t value);
uint8_t joypad_read_iobit();
uint8_t joypad_read_port(Snes* snes, int port);
void joypad_auto_read(Snes* snes);
uint8_t joypad_auto_read_reg_addr(Snes* snes, uint16_t addr);
void joypad_saveload(StateStream* s);
const void* joypad_state_blob(uint32_t* size);
uint16_t joypad_auto_read_word(uint32_t word);  // low 16 bits bit-reversed
uint16_t joypad_auto_read_reg(uint16_t word, int which);
uint8_t joypad_read_serial(Snes* snes, int port);
