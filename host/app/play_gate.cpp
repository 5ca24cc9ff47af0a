#include "host/app/play_gate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/host_globals.h"
#include "mods/mod_runtime_host.h"
#include "runtime/base/player_files.h"
#include "runtime/base/rom_image.h"
#include "runtime/core/save_slots.h"
#include "snes/machine/rom_loader.h"

bool host_play_read_image(const char* path, bool interpret, HostPlayImage* out, char* why, size_t size) {
  *out = HostPlayImage{};
  std::string reason;
  size_t n = 0;
  char* bytes = ReadPlayerFile(path, kRomImageMaxBytes, &n, &reason);
  if (!bytes) {
    std::snprintf(why, size, "%s", reason.c_str());
    return false;
  }
  if (n < (size_t)kRomImageMinBytes) {
    std::snprintf(why, size, "the file holds %zu bytes, too few for a cartridge header and vectors (at least %d)", n,
                  kRomImageMinBytes);
    std::free(bytes);
    return false;
  }
  RomLoadPlan load;
  if (!snes_plan_rom(reinterpret_cast<const uint8_t*>(bytes), (int)n, &load)) {
    std::snprintf(why, size, "%s", snes_rom_load_error());
    std::free(bytes);
    return false;
  }
  uint8_t digest[32];
  host_image_sha256(reinterpret_cast<const uint8_t*>(bytes), n, digest);
  out->bytes = bytes;
  out->size = n;
  out->plan = host_image_plan(g_rom_identity_ok != 0, digest, g_rom_sha256, interpret);
  out->sram_bytes = load.sramSize;
  return true;
}

int32_t host_play_sram_file(const char* path, char* out, uint32_t size, uint32_t* sram_bytes) {
  HostPlayImage image;
  char why[640];
  if (!out || !size || !host_play_read_image(path, false, &image, why, sizeof why)) return 0;
  // The collection's image, as start-up would find it.
  const bool collection = image.plan.check_decides
                              ? host_image_holds_program(reinterpret_cast<const uint8_t*>(image.bytes), image.size)
                              : image.plan.collection;
  std::free(image.bytes);
  const std::string root = RtlSaveRootForImage(image.plan.saves_folder, image.plan.sha256_hex, collection);
  const std::string file = RtlSramPathIn(root, image.sram_bytes);
  if (file.size() + 1 > size) return 0;
  std::memcpy(out, file.c_str(), file.size() + 1);
  if (sram_bytes) *sram_bytes = image.sram_bytes;
  return 1;
}

bool host_play_commit_mods(const HostImagePlan& plan, const char* path, char* why, size_t size) {
  if (!g_mods_ready) return true;
  if (plan.foreign) {
    // The mods are made for the title's image: another image plays without.
    if (snes_mod_runtime_enabled_feature_count_c() > 0)
      std::fprintf(stderr, "mods: not applied: the selected mods are for the title's image; this one runs without them\n");
    return true;
  }
  if (snes_mod_runtime_commit_c(path)) return true;
  const char* cause = snes_mod_runtime_refusal_c();
  if (!cause || !*cause) cause = snes_mod_runtime_last_error_c();
  std::fprintf(stderr, "mods: plan rejected: %s\n", cause);
  std::snprintf(why, size, "The selected mods cannot run: %s", cause);
  return false;
}

int32_t host_play_check(void*, const char* path, char* why, uint32_t size) {
  HostPlayImage image;
  char reason[640];
  if (!host_play_read_image(path, false, &image, reason, sizeof reason)) {
    std::snprintf(why, size, "Cannot load the cartridge image: %s", reason);
    return 0;
  }
  std::free(image.bytes);
  // Start-up says once that another image plays without the mods.
  if (image.plan.foreign) return 1;
  return host_play_commit_mods(image.plan, path, why, size) ? 1 : 0;
}
