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

// Adds a build's own launcher callbacks to the configuration (the source-tree
// rebuild host's), given the title's display name.
using LauncherAutowireFn = void (*)(TrovikLauncherCConfig* config, const char* display_name);

// Fills both records from g_config and the running title's descriptor, then
// (not in-game) lets `autowire` add its callbacks, and last calls the title's
// launcher hook, which may change anything set before it. `config_path` must
// outlive the launcher run.
void BuildLauncherConfig(TrovikLauncherCSettings* settings, TrovikLauncherCConfig* config, const char* config_path,
                         int in_game, LauncherAutowireFn autowire = nullptr);
// Takes the edited settings back into g_config, rewrites config.ini and
// reloads the key and gamepad maps from it. With `built`, the record as
// BuildLauncherConfig filled it, only the fields that differ from it are
// taken: what the player left alone keeps config.ini's own value.
void ApplyLauncherSettings(const TrovikLauncherCSettings* settings, const char* config_path,
                           const TrovikLauncherCSettings* built = nullptr);
