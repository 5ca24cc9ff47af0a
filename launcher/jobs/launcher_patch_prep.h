// Patched images before play: a player-chosen IPS, IPS32 or BPS patch
// applied to the verified image and published into a cache named by both
// digests, and the title's MSU-1 IPS patch written beside the image.
#pragma once

#include <cstddef>

#include "launcher/model/launcher_model.h"

void launcher_model_set_rom_patch(LauncherModel* m, const char* path);
void launcher_model_clear_rom_patch(LauncherModel* m);
void launcher_model_toggle_rom_patch(LauncherModel* m);
// Builds and publishes the patched image when the feature is on; true when
// play may proceed, false with rom_patch_message set.
bool launcher_model_prepare_rom_patch(LauncherModel* m);
void launcher_model_apply_msu1_patch(LauncherModel* m);
void launcher_model_skip_msu1_patch(LauncherModel* m);

// "<dir>/<source sha1>-<patch sha1><ext>"; false when it does not fit.
bool lm_rom_patch_cache_name(const char* dir, const char* source_sha1, const char* patch_sha1,
                             const char* source_path, char* out, size_t size);
// "<folder><name>.msu1<ext>" beside the source image; false when it does
// not fit 600 bytes.
bool lm_msu1_image_name(const char* source_path, char* out, size_t size);
