// The title's settings-menu entries (voice mutes, cheats, About) and their
// persistence in "kavo.ini".
#pragma once

#include <string>

#include "host/base/host_contract.h"

constexpr int kKavoMenuItemCount = 18;
constexpr int kKavoLauncherItemCount = 12;
extern const GameMenuItem kKavoMenuItems[kKavoMenuItemCount];
extern const GameMenuCallbacks kKavoMenuCallbacks;
extern const char* const kKavoAboutText;

void KavoUiLoad();
// Rewrites kavo.ini; false (said on standard error, the reason in why when
// given: "cannot write kavo.ini: <reason>") when it could not be written.
bool KavoUiSave(std::string* why = nullptr);
void ConfigureLauncher(void* launcher_config);
