// Checking a declared variant against its image, preparing a variant for
// play, its save folder, and the last choice.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/rom_image.h"
#include "base/sha256.h"
#include "base/text_lines.h"
#include "base/player_files.h"
#include "mods/content_variants.h"
#include "mods/mod_hooks.h"
#include "mods/mod_runtime_host.h"
#include "mods/rom_patch.h"
#include "mods/variant_internal.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/program_module.h"
#include "runtime/core/saves/save_slots.h"

namespace {

int s_active_profile = 1;
char s_base_root[96];

constexpr uint64_t kVariantFileLimit = 67108864;  // 64 MiB: far above any cartridge
constexpr uint64_t kPatchedSizeLimit = 16777216;

// The whole file, refused cleanly when it is missing or too large.
uint8_t* read_bounded(const char* path, uint64_t* length) {
  size_t n = 0;
  char* data = ReadPlayerFile(path, kVariantFileLimit, &n, nullptr);
  if (!data) return nullptr;
  *length = n;
  return reinterpret_cast<uint8_t*>(data);
}

int fail_status(VariantSlot* slot, const char* text) {
  std::snprintf(slot->status, sizeof slot->status, "%s", text);
  return 0;
}

bool digest_equals(const uint8_t* data, uint64_t length, const uint8_t want[32]) {
  uint8_t got[32];
  sha256_compute(data, static_cast<size_t>(length), got);
  return std::memcmp(got, want, 32) == 0;
}

// Every folder along the path, then the path itself.
void set_message(char* message, uint32_t capacity, const char* text) {
  if (message && capacity) std::snprintf(message, capacity, "%s", text);
}

}  // namespace

int snes_variant_active_profile() { return s_active_profile; }
void variant_set_active_profile(int profile) { s_active_profile = profile; }

int check_declared(VariantSlot* slot, const uint8_t* image, uint64_t length, uint8_t** out, uint64_t* out_length) {
  slot->program_module = snes_program_module_find(slot->module);
  if (out) *out = nullptr;
  char text[160];
  if (!snes_mod_runtime_feature_enabled_c(slot->package_id, slot->feature_id))
    return fail_status(slot, "enable it in Mods");
  if (!slot->program_module) {
    std::snprintf(text, sizeof text, "module '%s' is not part of this build", slot->module);
    return fail_status(slot, text);
  }
  uint8_t* file = nullptr;
  const uint8_t* source = image;
  uint64_t source_length = length;
  if (slot->source_rom[0]) {
    char path[1024];
    if (!snes_mod_runtime_resource_path_c(slot->package_id, slot->feature_id, slot->source_rom, path, sizeof path) ||
        !path[0])
      return fail_status(slot, "select the required ROM in Mods");
    uint64_t file_length = 0;
    file = read_bounded(path, &file_length);
    if (!file) return fail_status(slot, "ROM file not found");
    uint64_t skip = rom_copier_header_bytes(file_length);
    source = file + skip;
    source_length = file_length - skip;
  }
  struct Owned {
    uint8_t* p;
    ~Owned() { std::free(p); }
  } file_owner{file};
  if (!source || source_length == 0) return fail_status(slot, "no source ROM");
  if (slot->has_source_sha256 && !digest_equals(source, source_length, slot->source_sha256))
    return fail_status(slot, "ROM does not match the required image");
  uint8_t* result = nullptr;
  uint64_t result_length = 0;
  if (slot->patch_path[0]) {
    uint64_t patch_length = 0;
    uint8_t* patch = read_bounded(slot->patch_path, &patch_length);
    if (!patch) return fail_status(slot, "patch file missing");
    int status = snes_rom_patch_apply(source, source_length, patch, patch_length, kPatchedSizeLimit, &result,
                                      &result_length);
    std::free(patch);
    if (status != kRomPatchOk) return fail_status(slot, snes_rom_patch_status_text(status));
    if (slot->has_patched_sha256 && !digest_equals(result, result_length, slot->patched_sha256)) {
      std::free(result);
      return fail_status(slot, "patched ROM does not match its declared digest");
    }
  } else {
    result = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(source_length)));
    if (!result) return fail_status(slot, "out of memory");
    std::memcpy(result, source, static_cast<size_t>(source_length));
    result_length = source_length;
  }
  if (!snes_program_module_rom_matches(slot->program_module, result, result_length)) {
    std::free(result);
    std::snprintf(text, sizeof text, "image does not match module '%s'", slot->module);
    return fail_status(slot, text);
  }
  slot->status[0] = 0;
  if (out && out_length) {
    *out = result;
    *out_length = result_length;
  } else {
    std::free(result);
  }
  return 1;
}

void snes_variant_refresh(const uint8_t* image, uint64_t length) {
  for (uint32_t i = 0; i < snes_variant_count(); ++i) {
    VariantSlot* slot = snes_variant_at(i);
    if (slot->builtin) {
      slot->program_module = snes_program_module_find(slot->module);
      slot->available = 1;
      slot->status[0] = 0;
    } else {
      slot->available = check_declared(slot, image, length, nullptr, nullptr);
    }
  }
}

int snes_variant_save_root(const VariantSlot* slot, int profile, const char* base, char* buffer, uint32_t capacity) {
  const std::string b = base ? base : "";
  char folder[96];
  int n;
  if (!slot || (slot->builtin && profile <= 1)) {
    n = std::snprintf(folder, sizeof folder, "%s", rtl_variant_save_folder(b, "", 0).c_str());
  } else {
    // The namespace is one folder name; anything else could leave "saves".
    const char* ns = slot->save_namespace;
    if (!*ns || std::strchr(ns, '/') || std::strchr(ns, '\\') || std::strcmp(ns, ".") == 0 ||
        std::strcmp(ns, "..") == 0)
      return -1;
    n = std::snprintf(folder, sizeof folder, "%s", rtl_variant_save_folder(b, ns, profile).c_str());
  }
  if (n < 0 || static_cast<size_t>(n) >= sizeof folder) return -1;  // refused, not cut
  if (buffer && capacity) {
    if (static_cast<uint32_t>(n) >= capacity) return -1;
    std::memcpy(buffer, folder, static_cast<size_t>(n) + 1);
  }
  return n;
}

int snes_variant_store_last_selection(const char* base, const VariantSlot* slot, int profile) {
  const std::string text = std::string(slot ? slot->id : "") + "\n" + std::to_string(profile) + "\n";
  return rtl_saves_write_file(rtl_variant_selection_file(base ? base : ""), text, nullptr) ? 1 : 0;
}

int snes_variant_load_last_selection(const char* base, char* id_buffer, uint32_t capacity, int* out_profile) {
  std::FILE* f = OpenPlayerFileStream(rtl_variant_selection_file(base ? base : "").c_str(), 4096, nullptr);
  if (!f) return 0;
  char line[128] = "";
  char second[32] = "";
  bool have = ReadPlayerFileLine(f, line, sizeof line);  // the rest of an over-long first line dropped
  bool have_second = have && std::fgets(second, sizeof second, f) != nullptr;
  std::fclose(f);
  text_trim_right_in_place(line, "\r\n");
  if (!line[0]) return 0;
  if (id_buffer && capacity) std::snprintf(id_buffer, capacity, "%s", line);
  int profile = have_second ? std::atoi(second) : 1;
  if (profile < 1 || profile > 3) profile = 1;
  if (out_profile) *out_profile = profile;
  return id_buffer && snes_variant_find(line) ? 1 : 0;
}

int snes_variant_prepare(const char* id, int profile, const uint8_t* image, uint64_t length, uint8_t** out_image,
                         uint64_t* out_length, int* out_owned, char* message, uint32_t message_capacity) {
  if (message && message_capacity) message[0] = 0;
  if (!id || !out_image || !out_length || !out_owned) {
    set_message(message, message_capacity, "invalid variant request");
    return 0;
  }
  VariantSlot* slot = snes_variant_find(id);
  if (!slot) {
    set_message(message, message_capacity, "unknown variant");
    return 0;
  }
  const uint8_t* run = image;
  uint64_t run_length = length;
  uint8_t* owned = nullptr;
  if (slot->builtin) {
    slot->program_module = snes_program_module_find(slot->module);
    if (!image || length == 0) {
      set_message(message, message_capacity, "no launched ROM");
      return 0;
    }
  } else {
    if (!check_declared(slot, image, length, &owned, &run_length)) {
      slot->available = 0;
      set_message(message, message_capacity, slot->status);
      return 0;
    }
    run = owned;
  }
  profile = profile < 1 ? 1 : profile > 3 ? 3 : profile;
  if (!s_base_root[0]) {
    std::snprintf(s_base_root, sizeof s_base_root, "%s", RtlSaveRoot());
  }
  char folder[96];
  if (snes_variant_save_root(slot, profile, s_base_root, folder, sizeof folder) < 0) {
    std::free(owned);
    set_message(message, message_capacity, "variant save folder does not fit");
    return 0;
  }
  slot->available = 1;
  snes_program_module_select(slot->program_module);
  snes_generic_frame_driver_set_boot_policy(slot->builtin ? nullptr : &slot->boot_policy);
  snes_generic_frame_driver_reset();
  const GameInfo* info = snes_variant_game_info_for(slot);
  RtlRegisterGame(info);
  if (info && info->session_reset) info->session_reset();
  rtl_saves_make_folders_for((std::string(folder) + "/").c_str());
  RtlSetSaveRoot(folder);
  RtlEnsureSaveDir();
  variant_set_active(slot);
  s_active_profile = profile;
  snes_variant_store_last_selection(s_base_root, slot, profile);
  std::fprintf(stderr, "[variant] active '%s' (module %s) profile %d saves=%s\n", slot->id,
               slot->program_module && slot->program_module->id ? slot->program_module->id : "default", profile,
               folder);
  *out_image = const_cast<uint8_t*>(run);
  *out_length = run_length;
  *out_owned = owned ? 1 : 0;
  return 1;
}
