#include "host/input/input_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/host_contract.h"
#include "host/video/frame_present.h"
#include "host/base/host_globals.h"
#include "host/input/host_input.h"
#include "host/base/host_report.h"
#include "host/base/util.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/saves/save_slots.h"
#include "services/play/play_services.h"
#include "services/diag/state_dump.h"

std::vector<ScriptEntry> g_script_entries;
int g_script_index = 0, g_script_phase = 0, g_script_counter = 0;
uint32_t g_script_controllers = 0;
int g_script_quit = 0, g_script_failed = 0;
std::vector<ScriptPoke> g_script_force_pokes;

constexpr uint32_t kWramSize = 0x20000;

void ResetInputScript() {
  g_script_entries.clear();
  g_script_index = g_script_phase = g_script_counter = 0;
  g_script_controllers = 0;
  g_script_quit = g_script_failed = 0;
  g_script_force_pokes.clear();
}

static uint32_t button_bits(const char* name) {
  static const struct {
    const char* n;
    uint32_t b;
  } kNames[] = {{"b", 0x001},    {"y", 0x002},     {"select", 0x004}, {"start", 0x008},
                {"up", 0x010},   {"down", 0x020},  {"left", 0x040},   {"right", 0x080},
                {"a", 0x100},    {"x", 0x200},     {"l", 0x400},      {"r", 0x800}};
  for (const auto& k : kNames)
    if (std::strcmp(k.n, name) == 0) return k.b;
  std::fprintf(stderr, "script: unknown button '%s'\n", name);
  return 0;
}

static uint32_t parse_piece(const char* piece) {
  if (piece[0] == 'p' && (piece[1] == '1' || piece[1] == '2') && piece[2] == ':') {
    uint32_t b = button_bits(piece + 3) & 0xFFF;
    return piece[1] == '2' ? b << 12 : b;
  }
  return button_bits(piece);
}

uint32_t ParseButtonMask(const char* text) {
  if (!std::strpbrk(text, "+,|")) return parse_piece(text);
  uint32_t bits = 0;
  const char* p = text;
  while (*p) {
    const char* end = std::strpbrk(p, "+,|");
    size_t n = end ? (size_t)(end - p) : std::strlen(p);
    if (n == 0 || n > 31) return 0;
    char piece[32];
    std::memcpy(piece, p, n);
    piece[n] = 0;
    bits |= parse_piece(piece);
    if (!end) break;
    p = end + 1;  // a trailing separator ends the list
  }
  return bits;
}

static int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHexBytes(uint32_t address, const char* text, std::vector<uint8_t>* out) {
  size_t n = std::strlen(text);
  if (n == 0 || n % 2) return false;
  if ((uint64_t)address + n / 2 > kWramSize) return false;
  out->clear();
  for (size_t i = 0; i < n; i += 2) {
    int h = hexval(text[i]), l = hexval(text[i + 1]);
    if (h < 0 || l < 0) return false;
    out->push_back((uint8_t)(h << 4 | l));
  }
  return true;
}

static bool parse_hex_number(const char* s, uint32_t* out) {
  if (!*s) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(s, &end, 16);
  if (*end) return false;
  *out = (uint32_t)v;
  return true;
}

// A decimal count for a frame field: within lo..hi, fallback when the text
// holds no number at all.
static int32_t parse_count(const char* text, long long lo, long long hi, int32_t fallback) {
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (end == text) return fallback;
  return (int32_t)(v < lo ? lo : v > hi ? hi : v);
}

// A slot by the number the player sees (1 is the first, as the keys and the
// browser count it) or "quick": its index, or -1 for anything else.
static int script_slot(const char* text) {
  if (!std::strcmp(text, "quick")) return kQuickSlot;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  return end != text && !*end && n >= 1 && n <= kSaveSlotCount ? (int)n - 1 : -1;
}

bool LoadInputScript(const char* path) {
  std::string why;
  size_t size = 0;
  char* text = ReadPlayerFile(path, kScriptFileMaxBytes, &size, &why);
  if (!text) {
    std::fprintf(stderr, "script: cannot open '%s': %s\n", path, why.c_str());
    return false;
  }
  ResetInputScript();
  // Waits add up in 64 bits and are capped, so no sum of wait lines wraps.
  int64_t wait_total = 0;
  bool wait_capped = false;
  auto add = [&](ScriptEntry e) {
    e.wait = (int32_t)wait_total;
    wait_total = 0;
    g_script_entries.push_back(std::move(e));
  };
  int lineno = 0;
  for (size_t pos = 0; pos < size;) {
    size_t end = pos;
    while (end < size && text[end] != '\n') ++end;
    size_t n = end - pos;
    const char* start = text + pos;
    pos = end + 1;
    ++lineno;
    if (n && start[n - 1] == '\r') --n;
    // A line longer than the reader takes is refused whole: its tail never
    // runs as a command of its own.
    if (n > kScriptMaxLine) {
      std::fprintf(stderr, "script: line %d is longer than %d characters; ignored\n", lineno, (int)kScriptMaxLine);
      continue;
    }
    char line[kScriptMaxLine + 2];
    std::memcpy(line, start, n);
    line[n] = '\n';
    line[n + 1] = 0;
    if (char* hash = std::strchr(line, '#')) *hash = 0;
    char full[kScriptMaxLine + 2];
    std::snprintf(full, sizeof full, "%s", line);
    char cmd[64] = "", arg[64] = "", num[64] = "", f4[64] = "", f5[64] = "";
    int fields = std::sscanf(line, "%63s %63s %63s %63s %63s", cmd, arg, num, f4, f5);
    if (fields < 1) continue;
    ScriptEntry e{};
    e.timeout = 36000;
    if (!std::strcmp(cmd, "wait")) {
      char* end = nullptr;
      long long w = fields >= 2 ? std::strtoll(arg, &end, 10) : 0;
      if (fields >= 2 && end != arg && !*end && w > 0) {
        wait_total += w > kScriptMaxWait ? kScriptMaxWait : w;
        if (wait_total > kScriptMaxWait) {
          wait_total = kScriptMaxWait;
          if (!wait_capped) std::fprintf(stderr, "script: waits capped at %d frames\n", (int)kScriptMaxWait);
          wait_capped = true;
        }
      }
    } else if (!std::strcmp(cmd, "press")) {
      e.kind = ParseButtonMask(fields >= 2 ? arg : "");
      e.frames = fields >= 3 ? parse_count(num, 0, kScriptMaxWait, 0) : 1;
      if (e.kind & 0xFFF) g_script_controllers |= 1;
      if (e.kind & 0xFFF000) g_script_controllers |= 2;
      add(e);
    } else if (!std::strcmp(cmd, "turbo")) {
      if (fields >= 2 && (!std::strcmp(arg, "on") || !std::strcmp(arg, "off"))) {
        e.kind = kScriptTurbo | (!std::strcmp(arg, "on") ? 1u : 0u);
        add(e);
      } else {
        std::fprintf(stderr, "script: expected 'turbo on' or 'turbo off': %s", full);
        g_script_failed = g_script_quit = 1;
      }
    } else if (!std::strcmp(cmd, "loadstate")) {
      const int slot = fields >= 2 ? script_slot(arg) : 0;
      if (slot < 0) {
        std::fprintf(stderr, "script: bad %s line (slots are 1-%d or quick): %s", cmd, kSaveSlotCount, full);
        continue;
      }
      e.kind = kScriptLoadState | (uint32_t)slot;
      e.frames = 1;
      add(e);
    } else if (!std::strcmp(cmd, "reset")) {
      e.kind = kScriptReset;
      e.frames = 1;
      add(e);
    } else if (!std::strcmp(cmd, "poke") || !std::strcmp(cmd, "pokefor") || !std::strcmp(cmd, "forcepoke")) {
      if (fields < 3 || !parse_hex_number(arg, &e.address) || !ParseHexBytes(e.address, num, &e.bytes)) continue;
      e.kind = !std::strcmp(cmd, "forcepoke") ? kScriptForcePoke : kScriptPoke;
      e.frames = 1;
      if (!std::strcmp(cmd, "pokefor") && fields >= 4) {
        int32_t n = parse_count(f4, 0, kScriptMaxWait, 0);
        e.frames = n > 0 ? n : 1;
      }
      add(e);
    } else if (!std::strcmp(cmd, "until") || !std::strcmp(cmd, "until16")) {
      e.width = !std::strcmp(cmd, "until16") ? 2 : 1;
      uint32_t value = 0;
      bool ok = fields >= 4 && parse_hex_number(arg, &e.address) && (uint64_t)e.address + e.width <= kWramSize &&
                (!std::strcmp(num, "==") || !std::strcmp(num, "!=")) && parse_hex_number(f4, &value);
      if (!ok) {
        std::fprintf(stderr, "script: bad %s line: %s", cmd, full);
        continue;
      }
      e.kind = kScriptUntil;
      e.negate = !std::strcmp(num, "!=");
      e.value = (uint16_t)value;
      if (fields >= 5) e.timeout = parse_count(f5, INT32_MIN, kScriptMaxWait, 0);
      add(e);
    } else if (!std::strcmp(cmd, "dump")) {
      if (fields < 2) continue;
      // The name becomes part of file paths in the dump folder: a plain name only.
      if (std::strpbrk(arg, "/\\") || std::strstr(arg, "..")) {
        std::fprintf(stderr, "script: refusing dump name '%s' (no folders or '..')\n", arg);
        continue;
      }
      e.kind = kScriptDump;
      e.name = arg;
      add(e);
    } else if (!std::strcmp(cmd, "quit")) {
      e.kind = kScriptQuit;
      add(e);
    } else {
      std::fprintf(stderr, "script: unknown command '%s'\n", cmd);
    }
  }
  std::free(text);
  if (!g_script_entries.empty()) {
    g_script_index = 0;
    g_script_phase = 1;
    g_script_counter = g_script_entries[0].wait;
    std::fprintf(stderr, "script: loaded %d entries from '%s'\n", (int)g_script_entries.size(), path);
  }
  return true;
}

static void write_wram(uint32_t address, const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || (uint64_t)address + bytes.size() > kWramSize) return;
  std::memcpy(g_ram + address, bytes.data(), bytes.size());
}

void ScriptApplyForcePokes() {
  for (const auto& p : g_script_force_pokes) write_wram(p.address, p.bytes);
}

static void move_on() {
  ++g_script_index;
  if (g_script_index < (int)g_script_entries.size()) {
    g_script_phase = 1;
    g_script_counter = g_script_entries[g_script_index].wait;
  }
}

uint32_t TickScript() {
  ScriptApplyForcePokes();
  for (;;) {
    if (g_script_quit || g_script_index >= (int)g_script_entries.size()) return 0;
    ScriptEntry& e = g_script_entries[g_script_index];
    if (g_script_phase == 1) {
      if (g_script_counter > 0) {
        --g_script_counter;
        return 0;
      }
      g_script_phase = 0;
      g_script_counter = e.frames;
    }
    const uint32_t f = (uint32_t)snes_frame_counter;
    if (e.kind == kScriptUntil) {
      uint32_t cell = g_ram[e.address];
      if (e.width == 2) cell |= (uint32_t)g_ram[e.address + 1] << 8;
      bool holds = e.negate ? cell != e.value : cell == e.value;
      if (holds) {
        std::fprintf(stderr, "script f=%u until %05X ok after %d frames\n", f, e.address, e.elapsed);
        move_on();
        continue;
      }
      if (++e.elapsed > e.timeout) {
        std::fprintf(stderr, "script f=%u until %05X timed out after %d frames\n", f, e.address, e.timeout);
        g_script_failed = g_script_quit = 1;
      }
      return 0;
    }
    if (e.kind == kScriptDump) {
      const char* dir = std::getenv("RERIRERIRU_DUMP_DIR");
      int pitch = g_game && g_game->widescreen ? 4 * g_snes_width : 1024;
      int r = snes_state_dump(dir ? dir : "", e.name.c_str(), g_my_pixels, pitch, g_ws_extra, g_snes_height, f);
      std::fprintf(stderr, "script f=%u dump %s %s\n", f, e.name.c_str(), r == 0 ? "ok" : "partial");
      move_on();
      continue;
    }
    if ((e.kind & 0xFF000000u) == kScriptTurbo) {
      g_turbo = (e.kind & 1) != 0;
      std::fprintf(stderr, "script f=%u turbo %s\n", f, g_turbo ? "on" : "off");
      move_on();
      continue;
    }
    if (e.kind == kScriptQuit) {
      std::fprintf(stderr, "script f=%u quit\n", f);
      g_script_quit = 1;
      move_on();
      return 0;
    }
    // Frame entries.
    if (g_script_counter == 0) {
      move_on();
      return 0;
    }
    --g_script_counter;
    if (e.kind & kScriptLoadState) {
      host_load_slot((int)(e.kind & 15));
      return 0;
    }
    if (e.kind == kScriptReset) {
      ConsoleReset();
      return 0;
    }
    if (e.kind == kScriptPoke) {
      write_wram(e.address, e.bytes);
      return 0;
    }
    if (e.kind == kScriptForcePoke) {
      g_script_force_pokes.push_back(ScriptPoke{e.address, e.bytes});
      return 0;
    }
    return e.kind;  // a press
  }
}
