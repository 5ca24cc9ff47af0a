#include "snes/machine/joypad.h"

#include <cstring>

#include "base/state_stream.h"
#include "snes/machine/snes.h"

JoypadState g_jp = {};

static int default_pads(int taps) { return taps == 0 ? 2 : taps == 1 ? 5 : 8; }
static int tap_count() { return (g_jp.multitap[0] ? 1 : 0) + (g_jp.multitap[1] ? 1 : 0); }

static void connect_defaults() {
  int n = default_pads(tap_count());
  for (int i = 0; i < n; i++) g_jp.connected[i] = 1;
}

void joypad_reset_state() {
  uint8_t taps[2] = {g_jp.multitap[0], g_jp.multitap[1]};
  std::memset(&g_jp, 0, sizeof g_jp);
  g_jp.multitap[0] = taps[0];
  g_jp.multitap[1] = taps[1];
  connect_defaults();
}

int joypad_player_count() { return default_pads(tap_count()); }

void joypad_set_pad(int pad, uint16_t word) {
  if (pad >= 0 && pad < 8) g_jp.pads[pad] = word & 0x0FFF;
}
uint16_t joypad_get_pad(int pad) { return pad >= 0 && pad < 8 ? g_jp.pads[pad] : 0; }

void joypad_set_connected(int pad, int on) {
  if (pad >= 0 && pad < 8) g_jp.connected[pad] = on ? 1 : 0;
}
int joypad_get_connected(int pad) { return pad >= 0 && pad < 8 ? g_jp.connected[pad] : 0; }

void joypad_set_multitap(int port, int on) {
  if (port < 0 || port > 1) return;
  uint8_t v = on ? 1 : 0;
  if (g_jp.multitap[port] == v) return;
  g_jp.multitap[port] = v;
  connect_defaults();
}
int joypad_get_multitap(int port) { return port >= 0 && port < 2 ? g_jp.multitap[port] : 0; }

// Latching shared by the strobe and the auto-read.
static void latch_pads(Snes* snes) {
  if (!tap_count()) {
    g_jp.pads[0] = snes->padInput1 & 0x0FFF;
    g_jp.pads[1] = snes->padInput2 & 0x0FFF;
  }
  std::memcpy(g_jp.latched, g_jp.pads, sizeof g_jp.latched);
  std::memset(g_jp.serialCount, 0, sizeof g_jp.serialCount);
  snes->joyLatched1 = g_jp.pads[0];
  snes->joyLatched2 = g_jp.pads[1];
  snes->joySerialIndex1 = snes->joySerialIndex2 = 0;
}

void joypad_write_strobe(Snes* snes, uint8_t value) {
  if ((value & 1) || snes->joyStrobe) latch_pads(snes);
  snes->joyStrobe = value & 1;
}

void joypad_write_iobit(Snes*, uint8_t value) {
  g_jp.ioBit7 = (value >> 7) & 1;
  g_jp.ioBit6 = (value >> 6) & 1;
}

uint8_t joypad_read_iobit() { return (uint8_t)(g_jp.ioBit7 << 7 | g_jp.ioBit6 << 6); }

// The pad on a port without a multitap.
static int plain_pad(int port) { return port == 0 ? 0 : (g_jp.multitap[0] ? 4 : 1); }

// D0/D1 pads of a multitap port for a half (half 1 = I/O line at 0).
static void tap_pads(int port, int half, int* d0, int* d1) {
  int base = port == 0 ? 0 : (g_jp.multitap[0] ? 4 : 1);
  *d0 = base + 2 * half;
  *d1 = base + 2 * half + 1;
}

static int tap_half(int port) { return (port == 0 ? g_jp.ioBit6 : g_jp.ioBit7) ? 0 : 1; }

uint8_t joypad_read_port(Snes* snes, int port) {
  if (!snes || port < 0 || port > 1) return 1;
  if (!g_jp.multitap[port]) {
    int pad = plain_pad(port);
    if (snes->joyStrobe) {
      uint16_t word = tap_count() ? g_jp.pads[pad] : (port == 0 ? snes->padInput1 : snes->padInput2);
      return word & 1;
    }
    uint8_t& n = g_jp.serialCount[port * 2];
    uint8_t bit;
    if (n <= 15) {
      bit = (g_jp.latched[pad] >> n) & 1;
      n++;
    } else {
      bit = 1;
      if (n < 255) n++;
    }
    uint8_t& idx = port == 0 ? snes->joySerialIndex1 : snes->joySerialIndex2;
    if (idx < 16) idx++;
    return bit;
  }
  if (snes->joyStrobe) return 2;
  int half = tap_half(port), d0, d1;
  tap_pads(port, half, &d0, &d1);
  uint8_t& n = g_jp.serialCount[port * 2 + half];
  uint8_t v;
  if (n <= 15) {
    v = (uint8_t)(((g_jp.latched[d0] >> n) & 1) | ((g_jp.latched[d1] >> n) & 1) << 1);
    n++;
  } else if (n == 16) {
    v = (uint8_t)(g_jp.connected[d0] | g_jp.connected[d1] << 1);
    n++;
  } else {
    v = 3;
    if (n < 255) n++;
  }
  return v;
}

uint8_t joypad_read_serial(Snes* snes, int port) {
  if (!snes || port < 0 || port > 1) return 1;
  if (g_jp.multitap[port] && snes->joyStrobe) return 0;
  return joypad_read_port(snes, port) & 1;
}

uint16_t joypad_auto_read_word(uint32_t word) {
  uint32_t r = 0;
  for (int i = 0; i < 16; i++)
    if (word & (1u << i)) r |= 1u << (15 - i);
  return (uint16_t)r;
}

uint16_t joypad_auto_read_reg(uint16_t word, int which) {
  uint16_t r = joypad_auto_read_word(word);
  return (which & 1) ? (uint16_t)(r >> 8) : r;
}

void joypad_auto_read(Snes* snes) {
  latch_pads(snes);
  for (int port = 0; port < 2; port++) {
    int d0, d1, half = 0;
    if (g_jp.multitap[port]) {
      half = tap_half(port);
      tap_pads(port, half, &d0, &d1);
    } else {
      d0 = plain_pad(port);
      d1 = -1;
    }
    g_jp.autoRead[port] = joypad_auto_read_word(g_jp.latched[d0]);
    g_jp.autoRead[port + 2] = d1 >= 0 ? joypad_auto_read_word(g_jp.latched[d1]) : 0;
    g_jp.serialCount[port * 2 + half] = 16;
  }
  snes->joySerialIndex1 = snes->joySerialIndex2 = 16;
  g_jp.autoReadValid = 1;
}

uint8_t joypad_auto_read_reg_addr(Snes* snes, uint16_t addr) {
  if (addr < 0x4218 || addr > 0x421F) return 0;
  int k = (addr - 0x4218) >> 1;
  uint16_t word = 0;
  if (tap_count()) {
    word = g_jp.autoReadValid ? g_jp.autoRead[k] : 0;
  } else if (snes) {
    // Deliberately live: follows the host's input without waiting for V-blank.
    if (k == 0) word = joypad_auto_read_word(snes->padInput1);
    if (k == 1) word = joypad_auto_read_word(snes->padInput2);
  }
  return (addr & 1) ? (uint8_t)(word >> 8) : (uint8_t)word;
}

void joypad_saveload(StateStream* s) {
  uint8_t b[58] = {};
  if (s->save) {
    for (int i = 0; i < 8; i++) {
      b[2 * i] = (uint8_t)g_jp.pads[i];
      b[2 * i + 1] = (uint8_t)(g_jp.pads[i] >> 8);
      b[16 + i] = g_jp.connected[i];
      b[28 + 2 * i] = (uint8_t)g_jp.latched[i];
      b[29 + 2 * i] = (uint8_t)(g_jp.latched[i] >> 8);
    }
    b[24] = g_jp.multitap[0];
    b[25] = g_jp.multitap[1];
    b[26] = g_jp.ioBit6;
    b[27] = g_jp.ioBit7;
    for (int i = 0; i < 4; i++) {
      b[44 + i] = g_jp.serialCount[i];
      b[48 + 2 * i] = (uint8_t)g_jp.autoRead[i];
      b[49 + 2 * i] = (uint8_t)(g_jp.autoRead[i] >> 8);
    }
    b[56] = g_jp.autoReadValid;
  }
  state_move(s, b, sizeof b);
  if (s->save || s->fail) return;
  for (int i = 0; i < 8; i++) {
    g_jp.pads[i] = (uint16_t)((b[2 * i] | b[2 * i + 1] << 8) & 0x0FFF);
    g_jp.connected[i] = b[16 + i] ? 1 : 0;
    g_jp.latched[i] = (uint16_t)(b[28 + 2 * i] | b[29 + 2 * i] << 8);
  }
  g_jp.multitap[0] = b[24] ? 1 : 0;
  g_jp.multitap[1] = b[25] ? 1 : 0;
  g_jp.ioBit6 = b[26] & 1;
  g_jp.ioBit7 = b[27] & 1;
  for (int i = 0; i < 4; i++) {
    g_jp.serialCount[i] = b[44 + i];
    g_jp.autoRead[i] = (uint16_t)(b[48 + 2 * i] | b[49 + 2 * i] << 8);
  }
  g_jp.autoReadValid = b[56] ? 1 : 0;
}

const void* joypad_state_blob(uint32_t* size) {
  if (size) *size = 58;
  return &g_jp;
}
