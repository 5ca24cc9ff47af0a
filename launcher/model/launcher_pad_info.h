// One connected gamepad as the platform layer reports it; the bind layer
// matches players' pads by its GUID and name.
#pragma once

#include <cstdint>

struct LauncherPadInfo {
  uint32_t id;
  char name[64];
  char guid[40];
  int gyro_valid;
  float gyro_rate;
};
