// A console's per-device gamepad mapping file (input.ini): the source of
// each console input for all pads ([mapping]), an override per physical pad
// keyed by its SDL joystick GUID ([mapping.<guid>], with name, custom-name
// flag and deadzone) and the pads seen before ([gamepads]). What differs
// between consoles comes from a read-only PadBindsSpec. Other lines of the
// file are kept; the file is replaced through a temporary file.
#pragma once

#include <cstddef>

struct PadBindsSpec {
  const char* const* keys;
  const char* const* defaults;
  int count;
  int cardinal_count;
  int default_deadzone;
  int key_width;
  const char* seed_text;
  const char* const* legacy_probes;  // null-ended, or null
  int cardinal_start;
};

constexpr int VUI_PAD_MAX_STORES = 4;

// A null path means "input.ini" in the working folder (and reloads).
void vui_pad_binds_init(const PadBindsSpec* spec, const char* path);
void vui_pad_binds_set(const PadBindsSpec* spec, const char* path, const char* guid, int index, int kind, int code,
                       int sign);
void vui_pad_binds_reset(const PadBindsSpec* spec, const char* path, const char* guid);
void vui_pad_binds_remember(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                            int deadzone);
void vui_pad_binds_save_profile(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                                int custom, int deadzone);
void vui_pad_binds_rename(const PadBindsSpec* spec, const char* path, const char* guid, const char* name);
void vui_pad_binds_delete(const PadBindsSpec* spec, const char* path, const char* guid);
void vui_pad_binds_label(const PadBindsSpec* spec, const char* path, const char* guid, int index, char* dst,
                         int dst_size);
int vui_pad_binds_known_count(const PadBindsSpec* spec, const char* path);
int vui_pad_binds_known_at(const PadBindsSpec* spec, const char* path, int i, char* guid_out, int guid_size,
                           char* name_out, int name_size);
void vui_pad_binds_name(const PadBindsSpec* spec, const char* path, const char* guid, char* dst, int dst_size);
int vui_pad_binds_name_is_custom(const PadBindsSpec* spec, const char* path, const char* guid);
int vui_pad_binds_deadzone(const PadBindsSpec* spec, const char* path, const char* guid);
void vui_pad_binds_sibling_path(const char* ref_path, const char* file_name, char* dst, int dst_size);

// The display name of a pad with no usable name: "Controller …<last 8>" for
// a GUID of 8 or more characters, else "Controller".
void vui_pad_binds_generated_name(const char* guid, char* dst, int dst_size);
// Forgets every store (tests).
void vui_pad_binds_forget_all();
