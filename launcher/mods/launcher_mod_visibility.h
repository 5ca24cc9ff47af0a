// Which mod packages and features the Mods view lists, given features a title
// marks concealed and its wish to hide concealed features altogether. The
// records are the mod runtime's own.
#pragma once

#include <cstdint>

#include "mods/mod_provider.h"

using RERIReriru::TrovikLauncherCModFeature;
using RERIReriru::TrovikLauncherCModProvider;

int launcher_mod_feature_concealed(const TrovikLauncherCModProvider* provider, const TrovikLauncherCModFeature* f);
int launcher_mod_feature_listed(const TrovikLauncherCModProvider* provider, const TrovikLauncherCModFeature* f);
int launcher_mod_package_listed(const TrovikLauncherCModProvider* provider, const char* package_id);
int launcher_mod_listed_feature_count(const TrovikLauncherCModProvider* provider);
