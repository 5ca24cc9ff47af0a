// Until the mod runtime is built, starting it reports that mods are off.
#include "mods/mod_runtime_host.h"

int snes_mod_runtime_initialize_c(const char*, const char*, const char*) { return 0; }
const char* snes_mod_runtime_last_error_c() { return "mod packages are not supported by this build"; }
int snes_mod_runtime_commit_c(const char*) { return 1; }
void snes_mod_runtime_activate_plugins_c() {}
