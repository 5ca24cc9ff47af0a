// Content variants: bootable editions of the game (a program module, the
// image it runs on, its own save folder and a boot policy). The title may
// register built-in variants; mod packages declare more in their manifests,
// which the mod runtime publishes after initialisation and every commit.
#pragma once

#include <cstdint>

#include "runtime/core/frames/generic_frame_driver.h"

struct GameInfo;
struct ProgramModule;

using BootPolicy = GenericBootPolicy;

constexpr uint32_t kVariantSlots = 32;

// Text fields hold zero-terminated text cut to their size - 1.
struct VariantSlot {
  char id[64];
  char display_name[64];
  char module[64];
  char save_namespace[64];
  char selector_group[64];
  int32_t selector_order;
  int32_t has_selector_wram;
  uint32_t selector_wram_address;
  uint8_t selector_wram_value;
  char package_id[64];
  char feature_id[64];
  char source_rom[64];
  uint8_t source_sha256[32];
  int32_t has_source_sha256;
  char patch_path[1024];
  uint8_t patched_sha256[32];
  int32_t has_patched_sha256;
  BootPolicy boot_policy;
  // Set by the registry.
  int32_t builtin;
  int32_t available;
  char status[160];
  const ProgramModule* program_module;
};

VariantSlot* snes_variant_register_builtin(const char* id, const char* display_name, const char* module,
                                           const char* selector_group, int32_t selector_order, int has_selector_wram,
                                           uint32_t selector_wram_address, uint8_t selector_wram_value);
VariantSlot* snes_variant_register_declared(const VariantSlot* record);
void snes_variant_clear_declared();
uint32_t snes_variant_count();
VariantSlot* snes_variant_at(uint32_t index);
VariantSlot* snes_variant_find(const char* id);
VariantSlot* snes_variant_active();
int snes_variant_active_profile();
void snes_variant_bind_game_info(const char* module_id, const GameInfo* info);
const GameInfo* snes_variant_game_info_for(const VariantSlot* slot);

// 1 when the declared variant can run; 0 with its status set. With out
// given, the final image goes to the caller (free), else it is dropped.
int check_declared(VariantSlot* slot, const uint8_t* image, uint64_t length, uint8_t** out, uint64_t* out_length);
void snes_variant_refresh(const uint8_t* image, uint64_t length);
int snes_variant_prepare(const char* id, int profile, const uint8_t* image, uint64_t length, uint8_t** out_image,
                         uint64_t* out_length, int* out_owned, char* message, uint32_t message_capacity);
// The slot's save folder under base ("saves" when empty): its length, or -1
// when the folder does not fit the buffer or the 95-character limit.
int snes_variant_save_root(const VariantSlot* slot, int profile, const char* base, char* buffer, uint32_t capacity);
int snes_variant_store_last_selection(const char* base, const VariantSlot* slot, int profile);
int snes_variant_load_last_selection(const char* base, char* id_buffer, uint32_t capacity, int* out_profile);

namespace RERIReriru {
struct Runtime;
// Replaces the declared variants by those of every installed package's
// version in force.
void publish_variants(const Runtime& runtime);
}  // namespace RERIReriru
