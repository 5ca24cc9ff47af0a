// Which mod packages and features the Mods view lists, given features a title
// marks concealed and its wish to hide concealed features altogether.
#pragma once

#include <cstdint>

struct TrovikLauncherCModFeature {
  char package_id[96];
  int32_t enabled;
  int32_t concealed;
  int32_t uses_camera_input;
};

// The mod runtime's launcher provider table; context is passed first to every operation.
struct TrovikLauncherCModProvider {
  void* context;
  int32_t (*feature_count)(void* context);
  int (*feature_get)(void* context, int32_t index, TrovikLauncherCModFeature* out);
  uint32_t conceal_all;
  int (*commit)(void* context, const char* cartridge_path);
  const char* (*last_error)(void* context);
  uint32_t launch_check_offered;
  int (*launch_check)(void* context, const char* cartridge_path);
  uint64_t (*selection_revision)(void* context);
  int (*clear_for_match)(void* context, const char* cartridge_path);
};

int launcher_mod_feature_concealed(const TrovikLauncherCModProvider* provider, const TrovikLauncherCModFeature* f);
int launcher_mod_feature_listed(const TrovikLauncherCModProvider* provider, const TrovikLauncherCModFeature* f);
int launcher_mod_package_listed(const TrovikLauncherCModProvider* provider, const char* package_id);
int launcher_mod_listed_feature_count(const TrovikLauncherCModProvider* provider);
