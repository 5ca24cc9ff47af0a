#include "launcher/binds/launcher_binds_n64.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/model/launcher_ini_writer.h"
#include "base/player_files.h"
#include "base/text_lines.h"

namespace {

struct N64Bind {
  int kind;
  int code;
};

constexpr int kInputs = 18;

const char* const kN64InputKey[kInputs] = {"A",         "B",          "Z",         "START",    "DPAD_UP",
                                           "DPAD_DOWN", "DPAD_LEFT",  "DPAD_RIGHT", "L",       "R",
                                           "C_UP",      "C_DOWN",     "C_LEFT",    "C_RIGHT",  "STICK_UP",
                                           "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT"};
const char* const kDevice[2] = {"kb", "pad"};
const char* const kField[8] = {nullptr, "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};

// Slot 0 and slot 1 of each input.
const N64Bind kN64DefaultsKb[kInputs][2] = {
    {{1, 27}, {0, -1}}, {{1, 29}, {0, -1}}, {{1, 225}, {1, 44}}, {{1, 40}, {1, 88}}, {{1, 82}, {0, -1}},
    {{1, 81}, {0, -1}}, {{1, 80}, {0, -1}}, {{1, 79}, {0, -1}},  {{1, 20}, {0, -1}}, {{1, 8}, {0, -1}},
    {{1, 12}, {0, -1}}, {{1, 14}, {0, -1}}, {{1, 13}, {0, -1}},  {{1, 15}, {0, -1}}, {{1, 26}, {0, -1}},
    {{1, 22}, {0, -1}}, {{1, 4}, {0, -1}},  {{1, 7}, {0, -1}}};
const N64Bind kN64DefaultsPad[kInputs][2] = {
    {{2, 0}, {0, -1}},  {{2, 1}, {0, -1}},  {{3, 4}, {3, 5}},   {{2, 6}, {0, -1}},  {{2, 11}, {0, -1}},
    {{2, 12}, {0, -1}}, {{2, 13}, {0, -1}}, {{2, 14}, {0, -1}}, {{2, 9}, {0, -1}},  {{2, 10}, {0, -1}},
    {{4, 3}, {0, -1}},  {{3, 3}, {0, -1}},  {{4, 2}, {0, -1}},  {{3, 2}, {0, -1}},  {{4, 1}, {0, -1}},
    {{3, 1}, {0, -1}},  {{4, 0}, {0, -1}},  {{3, 0}, {0, -1}}};

N64Bind s_binds[2][kInputs][2];
bool s_init = false;

const char* file_of(const char* path) { return path && path[0] ? path : "input.cfg"; }

void defaults(int device) {
  std::memcpy(s_binds[device], device ? kN64DefaultsPad : kN64DefaultsKb, sizeof s_binds[device]);
}

bool decimal(const char* s, int* out) {
  if (!*s) return false;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (*end || v < -0x7fffffffL || v > 0x7fffffffL) return false;
  *out = (int)v;
  return true;
}

bool parse_field(const char* f, N64Bind* out) {
  if (!std::strcmp(f, "none")) {
    *out = {0, -1};
    return true;
  }
  const char* colon = std::strchr(f, ':');
  if (!colon) return false;
  std::string name(f, (size_t)(colon - f));
  for (int k = 1; k < 8; ++k) {
    if (name != kField[k]) continue;
    int code;
    if (!decimal(colon + 1, &code)) return false;
    *out = {k, code};
    return true;
  }
  return false;
}

// "kb.<input>.<slot>=<field>", nothing trimmed.
void parse_line(char* text) {
  char* line;
  char* field;
  if (!text_cut_key_value(text, &line, &field, "")) return;
  char* first = std::strchr(line, '.');
  char* last = std::strrchr(line, '.');
  if (!first || first == last) return;
  *first = 0;
  *last = 0;
  int device = !std::strcmp(line, "kb") ? 0 : !std::strcmp(line, "pad") ? 1 : -1;
  if (device < 0) return;
  int input = -1;
  for (int i = 0; i < kInputs; ++i)
    if (!std::strcmp(first + 1, kN64InputKey[i])) input = i;
  int slot;
  if (input < 0 || !decimal(last + 1, &slot) || slot < 0 || slot > 1) return;
  N64Bind b;
  if (!parse_field(field, &b)) return;
  s_binds[device][input][slot] = b;
  // A slot 0 line stands for the whole input: a second source needs its own line after it.
  if (slot == 0) s_binds[device][input][1] = {0, -1};
}

void load_file(const char* path) {
  defaults(0);
  defaults(1);
  FILE* f = OpenPlayerFileStream(file_of(path), kSettingsFileMaxBytes, nullptr);
  if (!f) return;
  char line[256];
  while (ReadPlayerFileLine(f, line, sizeof line)) {
    text_trim_right_in_place(line, "\r\n");
    if (!line[0] || line[0] == '#') continue;
    parse_line(line);
  }
  std::fclose(f);
}

void ensure(const char* path) {
  if (s_init) return;
  load_file(path);
  s_init = true;
}

void save_file(const char* path) {
  std::string out =
      "# QuellbarnTrovik input bindings - managed by the launcher's\n"
      "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
      "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
      "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";
  char line[96];
  for (int d = 0; d < 2; ++d)
    for (int i = 0; i < kInputs; ++i)
      for (int s = 0; s < 2; ++s) {
        const N64Bind& b = s_binds[d][i][s];
        if (b.kind == 0) continue;
        if (b.kind >= 1 && b.kind <= 7)
          std::snprintf(line, sizeof line, "%s.%s.%d=%s:%d\n", kDevice[d], kN64InputKey[i], s, kField[b.kind], b.code);
        else
          std::snprintf(line, sizeof line, "%s.%s.%d=none\n", kDevice[d], kN64InputKey[i], s);
        out += line;
      }
  // The runtime reads this file at start: never leave it cut.
  launcher_file_replace(file_of(path), out.data(), out.size());
}

bool in_range(int device, int input, int slot) {
  return device >= 0 && device < 2 && input >= 0 && input < kInputs && slot >= 0 && slot < 2;
}

}  // namespace

void vui_n64_binds_init(const char* path) {
  load_file(path);
  s_init = true;
}

void vui_n64_binds_get(const char* path, int device, int input, int slot, int* kind_out, int* code_out) {
  if (kind_out) *kind_out = 0;
  if (code_out) *code_out = -1;
  ensure(path);
  if (!in_range(device, input, slot)) return;
  if (kind_out) *kind_out = s_binds[device][input][slot].kind;
  if (code_out) *code_out = s_binds[device][input][slot].code;
}

void vui_n64_binds_set(const char* path, int device, int input, int slot, int kind, int code) {
  ensure(path);
  if (!in_range(device, input, slot)) return;
  s_binds[device][input][slot] = {kind, code};
  save_file(path);
}

void vui_n64_binds_reset_device(const char* path, int device) {
  ensure(path);
  if (device < 0 || device > 1) return;
  defaults(device);
  save_file(path);
}

void vui_n64_binds_label(int kind, int code, char* buf, size_t buf_size) {
  if (!buf || !buf_size) return;
  static const char* const kButtons[15] = {"A",     "B",  "X",  "Y",        "Back",       "Guide",      "Start",
                                           "L3",    "R3", "LB", "RB",       "D-Pad Up",   "D-Pad Down", "D-Pad Left",
                                           "D-Pad Right"};
  static const char* const kAxisPlus[6] = {"L-Stick Right", "L-Stick Down", "R-Stick Right", "R-Stick Down", "LT", "RT"};
  static const char* const kAxisMinus[6] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};
  char text[64];
  switch (kind) {
    case 1: {
      const char* n = code > 0 && code < SDL_SCANCODE_COUNT ? SDL_GetScancodeName((SDL_Scancode)code) : nullptr;
      if (n && n[0])
        std::snprintf(text, sizeof text, "%s", n);
      else
        std::snprintf(text, sizeof text, "Key %d", code);
      break;
    }
    case 2:
      std::snprintf(text, sizeof text, "%s", code >= 0 && code < 15 ? kButtons[code] : "Button");
      break;
    case 3:
      std::snprintf(text, sizeof text, "%s", code >= 0 && code < 6 ? kAxisPlus[code] : "Axis+");
      break;
    case 4:
      std::snprintf(text, sizeof text, "%s", code >= 0 && code < 6 ? kAxisMinus[code] : "Axis-");
      break;
    case 5:
      std::snprintf(text, sizeof text, "Btn %d", code);
      break;
    case 6:
      std::snprintf(text, sizeof text, "Axis %d+", code);
      break;
    case 7:
      std::snprintf(text, sizeof text, "Axis %d-", code);
      break;
    default:
      std::snprintf(text, sizeof text, "%s", "\xE2\x80\x94");
      break;
  }
  std::snprintf(buf, buf_size, "%s", text);
}

void vui_n64_binds_forget() { s_init = false; }
