// Mod-set agreement for online play: the canonical text of the selection's
// simulation-affecting features, the comparison with a host's set, its
// adoption, and the cosmetic allowlist that exempts presentation-only
// features. Output buffers get the complete text cut to size - 1 bytes plus a
// NUL (nothing for a null buffer or size 0); the functions return the length
// of the complete text unless stated otherwise.
#pragma once

#include <cstdint>

#include "mods/mod_runtime.h"

namespace RERIReriru {

// One row of the plan summary; every field zero-terminated, the row zeroed first.
struct ModPlanRow {
  char package_id[96];
  char version[32];
  char name[64];
  char features[192];  // enabled non-exempt feature ids joined by ","
};

// Whether the allowlist approves the package version (by digest when given).
bool cosmetic_allowed(Runtime& runtime, const Package& package);

}  // namespace RERIReriru

// Result codes of the check and the adoption.
enum : unsigned {
  kModSetSame = 0,
  kModSetMissingMod = 1,
  kModSetMissingVersion = 2,
  kModSetDiffers = 3,
  kModSetTooLarge = 4,
};

void snes_mod_runtime_set_cosmetic_allow_c(const char* allowlist);
uint64_t snes_mod_runtime_get_cosmetic_allow_c(char* buffer, uint32_t size);
int snes_mod_runtime_effective_set_c(char* buffer, uint32_t size);
unsigned snes_mod_runtime_unapproved_cosmetics_c(char* buffer, uint32_t size);
unsigned snes_mod_runtime_exempted_packages_c(char* buffer, uint32_t size);
unsigned snes_mod_runtime_check_set_c(const char* host_set, char* message, int message_size);
unsigned snes_mod_runtime_adopt_set_c(const char* host_set, char* message, unsigned message_size);
int snes_mod_runtime_plan_rows_c(RERIReriru::ModPlanRow* rows, int capacity);
