// The PlayStation, SNES and N64 specs of the gamepad mapping store and the
// per-console wrappers the bind layer calls.
#pragma once

#include "launcher/binds/launcher_pad_store.h"

extern const PadBindsSpec kPsxPadSpec;
extern const PadBindsSpec kSnesPadSpec;
extern const PadBindsSpec kN64PadSpec;

#define VUI_PAD_FAMILY(fam, label_name)                                                                        \
  void vui_##fam##_pad_binds_init(const char* path);                                                          \
  void label_name(const char* path, const char* guid, int index, char* dst, int dst_size);                    \
  void vui_##fam##_pad_binds_set(const char* path, const char* guid, int index, int kind, int code, int sign); \
  void vui_##fam##_pad_binds_reset(const char* path, const char* guid);                                        \
  void vui_##fam##_pad_binds_remember(const char* path, const char* guid, const char* name, int deadzone);     \
  void vui_##fam##_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom,     \
                                          int deadzone);                                                       \
  void vui_##fam##_pad_binds_rename(const char* path, const char* guid, const char* name);                     \
  void vui_##fam##_pad_binds_delete(const char* path, const char* guid);                                       \
  int vui_##fam##_pad_binds_known_count(const char* path);                                                     \
  int vui_##fam##_pad_binds_known_at(const char* path, int i, char* guid_out, int guid_size, char* name_out,   \
                                     int name_size);                                                           \
  void vui_##fam##_pad_binds_name(const char* path, const char* guid, char* dst, int dst_size);                \
  int vui_##fam##_pad_binds_name_is_custom(const char* path, const char* guid);                                \
  int vui_##fam##_pad_binds_deadzone(const char* path, const char* guid);

VUI_PAD_FAMILY(psx, vui_psx_pad_binds_label)
VUI_PAD_FAMILY(snes, vui_snes_pad_binds_label)
VUI_PAD_FAMILY(n64, vui_n64_pad_binds_source)

// input.ini beside the N64 bind file.
void vui_n64_pad_binds_path(const char* ref_path, char* dst, int dst_size);
// The store source of a name of the launcher's config.ini gamepad map, or null.
const char* vui_snes_pad_binds_legacy_token(const char* name);
// Store input of an SNES UI position; -1 above 11.
int vui_snes_pad_binds_index_from_ui(int ui_index);
