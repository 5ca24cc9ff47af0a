// Settings the in-game launcher changed, applied while the game runs.
#pragma once

struct HostConfig;

// Applies what changed between `previous` (g_config when the launcher
// opened) and g_config now.
void ApplyLiveSettings(const HostConfig& previous);
