// The title's settings-menu entries (voice mutes, cheats, About) and their
// persistence in "kavo.ini".
#pragma once

#include "host/base/host_contract.h"

constexpr int kKavoMenuItemCount = 18;
constexpr int kKavoLauncherItemCount = 12;
extern const GameMenuItem kKavoMenuItems[kKavoMenuItemCount];
extern const GameMenuCallbacks kKavoMenuCallbacks;
extern const char* const kKavoAboutText;

void KavoUiLoad();
// Rewrites kavo.ini; false (with a message) when it could not be written.
bool KavoUiSave();
void ConfigureLauncher(void* launcher_config);
