// The bind layer's per-console stores behind one table: the profiles other
// than SNES (and GBA, which shares the SNES keybinds store) each name the
// operations of their store. Internal to the bind layer.
#pragma once

#include <cstdint>

struct LauncherModel;

struct BindFamily {
  const char* id;
  const char* default_file;
  void (*init)(LauncherModel* m);
  void (*reload)(LauncherModel* m, int player);  // player 1-8, checked by the family
  void (*set_button)(LauncherModel* m, int player, int button, uint32_t code);
  void (*set_slot)(LauncherModel* m, int player, int button, int slot, uint32_t code);  // may be null
  void (*set_field)(LauncherModel* m, int player, int button, int slot, int kind, int value);  // may be null
  void (*set_pad)(LauncherModel* m, int player, int button, int kind, int code, int sign);  // may be null
  void (*reset)(LauncherModel* m, int player);
};

// The family of the model's profile; null for SNES, GBA, other ids and no profile.
const BindFamily* launcher_binds_family(const LauncherModel* m);
// The bind file of the model's family (the layer's bind path or the
// family's default name).
const char* launcher_binds_family_file(const BindFamily* f);
