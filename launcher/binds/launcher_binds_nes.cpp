#include "launcher/binds/launcher_binds_nes.h"

#include <SDL3/SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/launcher_ini_writer.h"
#include "base/player_files.h"
#include "base/text_lines.h"

namespace {

const char* const kNesKbKeyName[8] = {"up", "down", "left", "right", "a", "b", "start", "select"};
const char* const kNesCameraKeyName[12] = {"look_up",   "look_down",      "look_left",     "look_right",
                                           "roll_left", "roll_right",     "zoom_in",       "zoom_out",
                                           "sprite_smaller", "sprite_larger", "reset",     "toggle"};
const uint32_t kNesDefaultsP1[8] = {82, 81, 80, 79, 29, 27, 40, 49};
const uint32_t kNesDefaultsP2[8] = {26, 22, 4, 7, 14, 15, 49, 229};
const uint32_t kNesCameraDefaults[12] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};
// The order the runtime's own file lists a player's keys in.
const int kRunnerOrder[8] = {4, 5, 7, 6, 0, 1, 2, 3};

uint32_t s_nes_binds[4][8];
uint32_t s_nes_camera_binds[12];
bool s_nes_camera_seen[12];
int s_nes_zapper_mouse = 1;
int s_nes_zapper_crosshair = 1;
bool s_nes_binds_init = false;

const char* file_of(const char* path) { return path && path[0] ? path : "keybinds.ini"; }

const char* key_name(uint32_t code) {
  const char* n = code && code < SDL_SCANCODE_COUNT ? SDL_GetScancodeName((SDL_Scancode)code) : nullptr;
  return n && n[0] ? n : "None";
}

void player_defaults(int p) {
  for (int b = 0; b < 8; ++b) s_nes_binds[p][b] = p == 0 ? kNesDefaultsP1[b] : p == 1 ? kNesDefaultsP2[b] : 0;
}

std::string lower(std::string s, size_t limit) {
  if (s.size() > limit) s.resize(limit);
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

void read_line(std::string_view raw, std::string* section) {
  const std::string line(text_trim(raw));
  if (line.empty() || line[0] == '#' || line[0] == ';') return;
  if (line[0] == '[') {
    size_t close = line.find(']');
    *section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    return;
  }
  std::string_view k, v;
  if (!text_split_key_value(line, &k, &v) || section->empty()) return;
  std::string key = lower(std::string(k), std::string::npos);
  std::string value(v);
  const std::string& s = *section;
  for (int p = 0; p < 4; ++p) {
    if (s != "player" + std::to_string(p + 1)) continue;
    for (int b = 0; b < 8; ++b)
      if (key == kNesKbKeyName[b]) s_nes_binds[p][b] = nes_kb_name_to_scancode(value.c_str());
    return;
  }
  if (s == "camera") {
    for (int a = 0; a < 12; ++a)
      if (key == kNesCameraKeyName[a]) {
        s_nes_camera_binds[a] = nes_kb_name_to_scancode(value.c_str());
        s_nes_camera_seen[a] = true;
      }
  } else if (s == "zapper") {
    std::string v = lower(value, 15);
    int on = v == "true" || v == "1" || v == "yes";
    if (key == "mouse") s_nes_zapper_mouse = on;
    if (key == "crosshair") s_nes_zapper_crosshair = on;
  }
}

bool read_file(const char* path) {
  FILE* f = OpenPlayerFileStream(path, kSettingsFileMaxBytes, nullptr);
  if (!f) return false;
  std::string section;
  char buf[256];
  while (ReadPlayerFileLine(f, buf, sizeof buf)) read_line(buf, &section);
  std::fclose(f);
  return true;
}

void add(std::string* out, const char* key, const char* value) {
  *out += key;
  *out += " = ";
  *out += value;
  *out += "\n";
}

void write_new_file(const char* path) {
  std::string t =
      "# NES Controller Keybinds\n"
      "# Edit key names to customize. Use SDL key names.\n"
      "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
      "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
      "\n";
  for (int p = 0; p < 2; ++p) {
    t += "[player" + std::to_string(p + 1) + "]\n";
    for (int b : kRunnerOrder) add(&t, kNesKbKeyName[b], key_name(s_nes_binds[p][b]));
    t += "\n";
  }
  t += "[zapper]\n# Mouse as the Zapper light gun (default on for Zapper games):\n"
       "# left click = trigger, mouse position = aim.  Set false to disable.\n";
  add(&t, "mouse", s_nes_zapper_mouse ? "true" : "false");
  t += "# Show a crosshair at the aim point (and hide the OS cursor).\n";
  add(&t, "crosshair", s_nes_zapper_crosshair ? "true" : "false");
  t += "\n[camera]\n# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n";
  for (int a = 0; a < 12; ++a) add(&t, kNesCameraKeyName[a], key_name(s_nes_camera_binds[a]));
  t += "\n"
       "# Gamepad bindings (SDL game-controller button names).\n"
       "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
       "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
       "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
       "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
       "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
       "\n";
  for (int g = 1; g <= 2; ++g) {
    t += "[gamepad" + std::to_string(g) + "]\n";
    t += "a = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\n"
         "right = dpright\ndeadzone = 16000\nanalog = true\n\n";
  }
  launcher_file_replace(path, t.data(), t.size());
}

// Several keys of the file in one rewrite; the other lines stay.
struct KeyEdit {
  std::string section, key, value;
};

void write_keys(const char* path, const KeyEdit* edits, int count) {
  LauncherIniDoc doc;
  if (!launcher_ini_doc_read(path, &doc)) return;
  bool changed = false;
  for (int i = 0; i < count; ++i)
    changed |= launcher_ini_doc_set(&doc, edits[i].section.c_str(), edits[i].key.c_str(), edits[i].value.c_str()) != 0;
  if (!changed) return;
  std::string text = launcher_ini_doc_text(doc);
  launcher_file_replace(path, text.data(), text.size());
}

void ensure(const char* path) {
  if (!s_nes_binds_init) vui_nes_binds_init(path);
}

std::string player_section(int p) { return "player" + std::to_string(p + 1); }

}  // namespace

uint32_t nes_kb_name_to_scancode(const char* name) {
  if (!name || !name[0]) return 0;
  SDL_Scancode sc = SDL_GetScancodeFromName(name);
  if (sc != SDL_SCANCODE_UNKNOWN) return (uint32_t)sc;
  static const struct {
    const char* name;
    uint32_t code;
  } kExtra[] = {{"enter", 40},  {"return", 40},    {"tab", 43},    {"space", 44}, {"lshift", 225},
                {"rshift", 229}, {"lctrl", 224},   {"rctrl", 228}, {"backslash", 49}, {"escape", 41},
                {"esc", 41},    {"backspace", 42}};
  std::string l = lower(name, 31);
  for (const auto& e : kExtra)
    if (l == e.name) return e.code;
  return 0;
}

void vui_nes_binds_init(const char* path) {
  const char* file = file_of(path);
  for (int p = 0; p < 4; ++p) player_defaults(p);
  std::memcpy(s_nes_camera_binds, kNesCameraDefaults, sizeof s_nes_camera_binds);
  std::memset(s_nes_camera_seen, 0, sizeof s_nes_camera_seen);
  s_nes_zapper_mouse = s_nes_zapper_crosshair = 1;
  if (read_file(file)) {
    // An older file gains the camera keys it lacks; everything else stays.
    KeyEdit edits[12];
    int n = 0;
    for (int a = 0; a < 12; ++a)
      if (!s_nes_camera_seen[a]) edits[n++] = {"camera", kNesCameraKeyName[a], key_name(s_nes_camera_binds[a])};
    if (n) write_keys(file, edits, n);
  } else {
    write_new_file(file);
  }
  s_nes_binds_init = true;
}

uint32_t vui_nes_binds_get(const char* path, int player, int button) {
  ensure(path);
  if (player < 0 || player > 3 || button < 0 || button > 7) return 0;
  return s_nes_binds[player][button];
}

void vui_nes_binds_set(const char* path, int player, int button, uint32_t code) {
  ensure(path);
  if (player < 0 || player > 3 || button < 0 || button > 7) return;
  s_nes_binds[player][button] = code;
  KeyEdit e{player_section(player), kNesKbKeyName[button], key_name(code)};
  write_keys(file_of(path), &e, 1);
}

void vui_nes_binds_reset(const char* path, int player) {
  ensure(path);
  if (player < 0 || player > 3) return;
  player_defaults(player);
  KeyEdit edits[8];
  for (int b = 0; b < 8; ++b) edits[b] = {player_section(player), kNesKbKeyName[b], key_name(s_nes_binds[player][b])};
  write_keys(file_of(path), edits, 8);
}

void vui_nes_zapper_get(const char* path, int* mouse_out, int* crosshair_out) {
  ensure(path);
  if (mouse_out) *mouse_out = s_nes_zapper_mouse ? 1 : 0;
  if (crosshair_out) *crosshair_out = s_nes_zapper_crosshair ? 1 : 0;
}

void vui_nes_zapper_set(const char* path, int mouse, int crosshair) {
  s_nes_zapper_mouse = mouse != 0;
  s_nes_zapper_crosshair = crosshair != 0;
  KeyEdit edits[2] = {{"zapper", "mouse", mouse ? "true" : "false"},
                      {"zapper", "crosshair", crosshair ? "true" : "false"}};
  write_keys(file_of(path), edits, 2);
}

uint32_t vui_nes_camera_bind_get(const char* path, int action) {
  ensure(path);
  return action >= 0 && action < 12 ? s_nes_camera_binds[action] : 0;
}

void vui_nes_camera_bind_set(const char* path, int action, uint32_t code) {
  ensure(path);
  if (action < 0 || action > 11) return;
  s_nes_camera_binds[action] = code;
  KeyEdit e{"camera", kNesCameraKeyName[action], key_name(code)};
  write_keys(file_of(path), &e, 1);
}

void vui_nes_camera_bind_reset(const char* path) {
  ensure(path);
  std::memcpy(s_nes_camera_binds, kNesCameraDefaults, sizeof s_nes_camera_binds);
  KeyEdit edits[12];
  for (int a = 0; a < 12; ++a) edits[a] = {"camera", kNesCameraKeyName[a], key_name(s_nes_camera_binds[a])};
  write_keys(file_of(path), edits, 12);
}

void vui_nes_binds_forget() {
  s_nes_binds_init = false;
  s_nes_zapper_mouse = s_nes_zapper_crosshair = 1;
}
