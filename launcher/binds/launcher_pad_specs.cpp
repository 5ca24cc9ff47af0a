#include "launcher/binds/launcher_pad_specs.h"

#include <cctype>
#include <cstring>

namespace {

const char* const kPsxPadKeyName[24] = {"up",    "down",     "left",    "right",   "triangle", "circle",
                                        "cross", "square",   "l1",      "l2",      "r1",       "r2",
                                        "l3",    "r3",       "start",   "select",  "ls_up",    "ls_down",
                                        "ls_left", "ls_right", "rs_up", "rs_down", "rs_left",  "rs_right"};
const char* const kPsxPadDefaults[24] = {"dpup",   "dpdown", "dpleft",       "dpright",      "y",
                                         "b",      "a",      "x",            "leftshoulder", "lefttrigger",
                                         "rightshoulder", "righttrigger", "leftstick", "rightstick", "start",
                                         "back",   "lefty-", "lefty+",       "leftx-",       "leftx+",
                                         "righty-", "righty+", "rightx-",    "rightx+"};
const char* const kPsxLegacyProbe[] = {"ls_", "rs_", nullptr};
const char kPsxSeed[] =
    "; PSXTrovik input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";

const char* const kSnesPadKeyName[12] = {"up", "down", "left", "right", "select", "start",
                                         "a",  "b",    "x",    "y",     "l",      "r"};
const char* const kSnesPadDefaults[12] = {"dpup", "dpdown", "dpleft", "dpright", "back",         "start",
                                          "b",    "a",      "y",      "x",       "leftshoulder", "rightshoulder"};
const char kSnesSeed[] =
    "; rerireriru input mapping. A SNES button is active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
    "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n";

const char* const kN64PadKeyName[18] = {"a",       "b",         "z",          "start",     "dpad_up",   "dpad_down",
                                        "dpad_left", "dpad_right", "l",       "r",         "c_up",      "c_down",
                                        "c_left",  "c_right",   "stick_up",   "stick_down", "stick_left", "stick_right"};
const char* const kN64PadDefaults[18] = {"a",       "b",       "lefttrigger+", "start",  "dpup",   "dpdown",
                                         "dpleft",  "dpright", "leftshoulder", "rightshoulder", "righty-", "righty+",
                                         "rightx-", "rightx+", "lefty-",       "lefty+", "leftx-", "leftx+"};
const char kN64Seed[] =
    "; n64dorn input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \u2014 they stay in the runners' own input.cfg.\n"
    "\n";

struct LegacyToken {
  const char* name;
  const char* source;
};
const LegacyToken kLegacyToken[19] = {
    {"dpadup", "dpup"},     {"dpaddown", "dpdown"},   {"dpadleft", "dpleft"},   {"dpadright", "dpright"},
    {"a", "a"},             {"b", "b"},               {"x", "x"},               {"y", "y"},
    {"back", "back"},       {"start", "start"},       {"guide", "guide"},       {"l1", "leftshoulder"},
    {"lb", "leftshoulder"}, {"r1", "rightshoulder"},  {"rb", "rightshoulder"},  {"l2", "lefttrigger"},
    {"r2", "righttrigger"}, {"l3", "leftstick"},      {"r3", "rightstick"}};

const int kUiToStore[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

}  // namespace

const PadBindsSpec kPsxPadSpec = {kPsxPadKeyName, kPsxPadDefaults, 24, 4, 10, 9, kPsxSeed, kPsxLegacyProbe, 0};
const PadBindsSpec kSnesPadSpec = {kSnesPadKeyName, kSnesPadDefaults, 12, 4, 10, 0, kSnesSeed, nullptr, 0};
const PadBindsSpec kN64PadSpec = {kN64PadKeyName, kN64PadDefaults, 18, 4, 15, 0, kN64Seed, nullptr, 4};

#define VUI_PAD_FAMILY_DEF(fam, label_name, spec)                                                               \
  void vui_##fam##_pad_binds_init(const char* path) { vui_pad_binds_init(&spec, path); }                       \
  void label_name(const char* path, const char* guid, int index, char* dst, int dst_size) {                    \
    vui_pad_binds_label(&spec, path, guid, index, dst, dst_size);                                               \
  }                                                                                                             \
  void vui_##fam##_pad_binds_set(const char* path, const char* guid, int index, int kind, int code, int sign) { \
    vui_pad_binds_set(&spec, path, guid, index, kind, code, sign);                                              \
  }                                                                                                             \
  void vui_##fam##_pad_binds_reset(const char* path, const char* guid) { vui_pad_binds_reset(&spec, path, guid); } \
  void vui_##fam##_pad_binds_remember(const char* path, const char* guid, const char* name, int deadzone) {     \
    vui_pad_binds_remember(&spec, path, guid, name, deadzone);                                                  \
  }                                                                                                             \
  void vui_##fam##_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom,     \
                                          int deadzone) {                                                       \
    vui_pad_binds_save_profile(&spec, path, guid, name, custom, deadzone);                                      \
  }                                                                                                             \
  void vui_##fam##_pad_binds_rename(const char* path, const char* guid, const char* name) {                     \
    vui_pad_binds_rename(&spec, path, guid, name);                                                              \
  }                                                                                                             \
  void vui_##fam##_pad_binds_delete(const char* path, const char* guid) { vui_pad_binds_delete(&spec, path, guid); } \
  int vui_##fam##_pad_binds_known_count(const char* path) { return vui_pad_binds_known_count(&spec, path); }    \
  int vui_##fam##_pad_binds_known_at(const char* path, int i, char* guid_out, int guid_size, char* name_out,   \
                                     int name_size) {                                                           \
    return vui_pad_binds_known_at(&spec, path, i, guid_out, guid_size, name_out, name_size);                    \
  }                                                                                                             \
  void vui_##fam##_pad_binds_name(const char* path, const char* guid, char* dst, int dst_size) {                \
    vui_pad_binds_name(&spec, path, guid, dst, dst_size);                                                       \
  }                                                                                                             \
  int vui_##fam##_pad_binds_name_is_custom(const char* path, const char* guid) {                                \
    return vui_pad_binds_name_is_custom(&spec, path, guid);                                                     \
  }                                                                                                             \
  int vui_##fam##_pad_binds_deadzone(const char* path, const char* guid) {                                      \
    return vui_pad_binds_deadzone(&spec, path, guid);                                                           \
  }

VUI_PAD_FAMILY_DEF(psx, vui_psx_pad_binds_label, kPsxPadSpec)
VUI_PAD_FAMILY_DEF(snes, vui_snes_pad_binds_label, kSnesPadSpec)
VUI_PAD_FAMILY_DEF(n64, vui_n64_pad_binds_source, kN64PadSpec)

void vui_n64_pad_binds_path(const char* ref_path, char* dst, int dst_size) {
  vui_pad_binds_sibling_path(ref_path, "input.ini", dst, dst_size);
}

const char* vui_snes_pad_binds_legacy_token(const char* name) {
  if (!name || !name[0] || std::strlen(name) > 23) return nullptr;
  char low[24];
  size_t i = 0;
  for (; name[i]; ++i) low[i] = (char)std::tolower((unsigned char)name[i]);
  low[i] = 0;
  for (const LegacyToken& t : kLegacyToken)
    if (!std::strcmp(t.name, low)) return t.source;
  return nullptr;
}

int vui_snes_pad_binds_index_from_ui(int ui_index) {
  return ui_index >= 0 && ui_index < 12 ? kUiToStore[ui_index] : -1;
}
