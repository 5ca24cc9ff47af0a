// Opening and closing one launcher run's model. Start-up fills the model
// and sets up its media, devices and toolchain step; commit first stops the
// jobs. Both sit here, above the model, because they wire those together.
#pragma once

#include "launcher/model/launcher_model.h"

void launcher_model_init(LauncherModel* m, const TrovikLauncherCSettings* settings, const TrovikLauncherCConfig* config,
                         const char* startup_path);
void launcher_model_commit(LauncherModel* m, TrovikLauncherCSettings* out);

// Player 1's default key names, in the pad's button order.
extern const char* const kP1Defaults[12];
