#include "game/kavo_extras.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/player_files.h"
#include "runtime/core/cpu_state.h"

uint8_t g_kavo_cheats[4];

namespace {

struct CheatEngine {
  bool switches_read = false;
  bool trace_ready = false;
  std::FILE* trace = nullptr;
  size_t trace_bytes = 8192;
  int prev_game = -1;
  int prev_lives = 0;
  bool have_lives = false;
  int prev_time = -1;
  int since_tick = 8;
};
CheatEngine s;

uint8_t& ram(uint32_t a) { return g_ram[a & 0x1FFFF]; }

void setup_trace() {
  s.trace_ready = true;
  const char* path = std::getenv("KAVO_RAM_TRACE");
  if (!path || !*path) return;
  s.trace = CreatePlayerFileSaying("work RAM trace (KAVO_RAM_TRACE)", path);
  if (const char* n = std::getenv("KAVO_RAM_TRACE_BYTES"); n && *n) {
    long v = std::strtol(n, nullptr, 0);
    if (v > 0) s.trace_bytes = v > 0x20000 ? 0x20000 : (size_t)v;
  }
}

void read_switches() {
  s.switches_read = true;
  const char* v = std::getenv("KAVO_CHEATS");
  if (!v || !*v) return;
  char list[256];
  std::snprintf(list, sizeof list, "%s", v);
  static const char* kNames[4] = {"lives", "time", "health", "power"};
  for (char* tok = std::strtok(list, ","); tok; tok = std::strtok(nullptr, ",")) {
    bool known = false;
    for (int i = 0; i < 4; ++i)
      if (!std::strcmp(tok, kNames[i])) {
        g_kavo_cheats[i] = 1;
        known = true;
      }
    if (!known) std::fprintf(stderr, "[kavo cheats] unknown KAVO_CHEATS entry '%s'\n", tok);
  }
}

}  // namespace

void kavo_cheats_reset() {
  if (s.trace) std::fclose(s.trace);
  s = CheatEngine{};
}

void KavoCheatsApplyAfterFrame() {
  if (!s.trace_ready) setup_trace();
  if (s.trace) std::fwrite(g_ram, 1, s.trace_bytes, s.trace);
  if (!s.switches_read) read_switches();

  const int game = ram(0x1FF00);  // $7F:FF00
  if (game != s.prev_game) {
    s.prev_game = game;
    s.prev_time = -1;
    s.since_tick = 8;
    s.have_lives = false;
  }
  uint32_t lives_at, digits = 0;
  switch (game) {
    case 2:
    case 4: lives_at = 0x075A, digits = 0x07E9; break;
    case 6: lives_at = 0x04EE; break;
    case 8: lives_at = 0x0736, digits = 0x05EE; break;
    default: return;
  }

  int lives = ram(lives_at);
  if (g_kavo_cheats[kCheatLives] && s.have_lives && lives == s.prev_lives - 1) ram(lives_at) = (uint8_t)s.prev_lives;
  else s.prev_lives = lives;
  s.have_lives = true;

  if (game == 6 && g_kavo_cheats[kCheatHealth]) {
    int h = ram(0x04C4);
    if ((h + 2) % 256 <= 4) {
      int full = ((h + 1) * 16 + 15) % 256;
      uint8_t meter = ram(0x04C3);
      if ((meter & 0x0F) == 0x0F && meter < full) ram(0x04C3) = (uint8_t)full;
    }
  }
  if (!digits) return;
  uint8_t d0 = ram(digits), d1 = ram(digits + 1), d2 = ram(digits + 2);
  if (d0 > 9 || d1 > 9 || d2 > 9) return;
  int t = d0 * 100 + d1 * 10 + d2;
  if (s.prev_time >= 0 && t == s.prev_time - 1) {
    if (g_kavo_cheats[kCheatTime] && s.since_tick > 7) {
      ram(digits) = (uint8_t)(s.prev_time / 100);
      ram(digits + 1) = (uint8_t)(s.prev_time / 10 % 10);
      ram(digits + 2) = (uint8_t)(s.prev_time % 10);
      s.since_tick = 0;
      return;
    }
    s.since_tick = 0;
  } else if (s.since_tick <= 7) {
    ++s.since_tick;
  }
  if (g_kavo_cheats[kCheatPower] && s.prev_time + 1 < t) {
    if (game == 8) {
      if (ram(0x00BB) <= 2) ram(0x00BB) = 3;
    } else if (ram(0x0756) <= 1) {
      ram(0x0756) = 2;
      ram(0x0754) = 0;
    }
  }
  s.prev_time = t;
}
