// The launcher's two records as the host fills them from its settings and
// takes the edited settings back: before play and from the running game.
#pragma once

#include <cstdint>

struct TrovikLauncherCSettings;
struct TrovikLauncherCConfig;

// Settings record <-> config.ini values of the bridged rows.
int32_t launcher_bridge_vsync_to_launcher(int config_vsync);  // 1 on, 2 off, 3 adaptive
uint8_t launcher_bridge_vsync_from_launcher(int32_t launcher_vsync);
int32_t launcher_bridge_deadzone_percent(int32_t units);
int32_t launcher_bridge_deadzone_units(int32_t percent);

// Fills both records from g_config and the running title's descriptor.
// `config_path` must outlive the launcher run.
void BuildLauncherConfig(TrovikLauncherCSettings* settings, TrovikLauncherCConfig* config, const char* config_path,
                         int in_game);
// Takes the edited settings back into g_config, rewrites config.ini and
// reloads the key and gamepad maps from it.
void ApplyLauncherSettings(const TrovikLauncherCSettings* settings, const char* config_path);
