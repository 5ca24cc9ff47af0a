// The lobby room's per-frame snapshot and the mod files players still need.
#pragma once

#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "launcher/online/lobby_records.h"
#include "launcher/model/netplay_table.h"

void np_lobby_snapshot(LauncherModel* m, const TrovikLauncherCNetplayCallbacks* table, LobbySnapshot* snap);
std::vector<LobbyMissingFile> lobby_local_missing_files(const LauncherModel* m,
                                                        const TrovikLauncherCNetplayCallbacks* table);
std::string lobby_files_labels(const LauncherModel* m, const char* text);
