// The variant registry and the publication of package-declared variants.
#include "mods/content_variants.h"

#include <cstdio>
#include <cstring>

#include "mods/mod_runtime.h"
#include "mods/variant_internal.h"

namespace {

VariantSlot s_variants[kVariantSlots];
uint32_t s_count;
VariantSlot* s_active;

struct VariantBinding {
  char module[64];
  const GameInfo* info;
};
VariantBinding s_bound[16];
uint32_t s_bound_count;

void set_text(char* dst, size_t cap, const char* text) { std::snprintf(dst, cap, "%s", text ? text : ""); }

VariantSlot* append_slot(const char* id) {
  if (s_count == kVariantSlots) {
    std::fprintf(stderr, "[variant] registry full (%u); '%s' dropped\n", kVariantSlots, id);
    return nullptr;
  }
  VariantSlot* slot = &s_variants[s_count++];
  std::memset(slot, 0, sizeof *slot);
  return slot;
}

// 32 bytes from 64 hex digits of either case; false on any other text.
bool decode_digest(const std::string& hex, uint8_t out[32]) {
  if (hex.size() != 64) return false;
  for (int i = 0; i < 64; ++i) {
    char c = hex[i];
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) return false;
    out[i / 2] = static_cast<uint8_t>(i % 2 ? (out[i / 2] | v) : v << 4);
  }
  return true;
}

}  // namespace

VariantSlot* snes_variant_register_builtin(const char* id, const char* display_name, const char* module,
                                           const char* selector_group, int32_t selector_order, int has_selector_wram,
                                           uint32_t selector_wram_address, uint8_t selector_wram_value) {
  if (!id || !*id) return nullptr;
  if (snes_variant_find(id)) {
    std::fprintf(stderr, "[variant] duplicate builtin id '%s'\n", id);
    return nullptr;
  }
  VariantSlot* slot = append_slot(id);
  if (!slot) return nullptr;
  set_text(slot->id, sizeof slot->id, id);
  set_text(slot->display_name, sizeof slot->display_name, display_name && *display_name ? display_name : id);
  set_text(slot->module, sizeof slot->module, module && *module ? module : "main");
  set_text(slot->save_namespace, sizeof slot->save_namespace, id);
  set_text(slot->selector_group, sizeof slot->selector_group,
           selector_group && *selector_group ? selector_group : "default");
  slot->selector_order = selector_order;
  slot->has_selector_wram = has_selector_wram ? 1 : 0;
  slot->selector_wram_address = selector_wram_address;
  slot->selector_wram_value = selector_wram_value;
  slot->builtin = 1;
  slot->available = 1;
  if (!s_active) s_active = slot;
  return slot;
}

VariantSlot* snes_variant_register_declared(const VariantSlot* record) {
  if (!record || !record->id[0]) return nullptr;
  VariantSlot* slot = snes_variant_find(record->id);
  if (slot && slot->builtin) {
    std::fprintf(stderr, "[variant] package variant '%s' collides with the title's builtin variant; ignored\n",
                 record->id);
    return nullptr;
  }
  if (!slot && !(slot = append_slot(record->id))) return nullptr;
  // The declared part: every field up to and including the boot policy.
  std::memcpy(slot, record, offsetof(VariantSlot, builtin));
  if (!slot->display_name[0]) set_text(slot->display_name, sizeof slot->display_name, slot->id);
  if (!slot->save_namespace[0]) set_text(slot->save_namespace, sizeof slot->save_namespace, slot->id);
  if (!slot->selector_group[0]) set_text(slot->selector_group, sizeof slot->selector_group, "default");
  if (slot->boot_policy.poke_count > 8) slot->boot_policy.poke_count = 8;
  slot->builtin = 0;
  slot->available = 0;
  slot->program_module = nullptr;
  set_text(slot->status, sizeof slot->status, "not yet checked");
  return slot;
}

void snes_variant_clear_declared() {
  uint32_t kept = 0;
  VariantSlot* active = nullptr;
  for (uint32_t i = 0; i < s_count; ++i) {
    if (!s_variants[i].builtin) continue;
    if (&s_variants[i] == s_active) active = &s_variants[kept];
    if (kept != i) s_variants[kept] = s_variants[i];
    ++kept;
  }
  s_count = kept;
  s_active = active ? active : (s_count ? &s_variants[0] : nullptr);
}

uint32_t snes_variant_count() { return s_count; }
VariantSlot* snes_variant_at(uint32_t index) { return index < s_count ? &s_variants[index] : nullptr; }

VariantSlot* snes_variant_find(const char* id) {
  if (!id) return nullptr;
  for (uint32_t i = 0; i < s_count; ++i)
    if (std::strcmp(s_variants[i].id, id) == 0) return &s_variants[i];
  return nullptr;
}

VariantSlot* snes_variant_active() { return s_active; }
void variant_set_active(VariantSlot* slot) { s_active = slot; }

void snes_variant_bind_game_info(const char* module_id, const GameInfo* info) {
  if (!module_id || !*module_id) return;
  for (uint32_t i = 0; i < s_bound_count; ++i) {
    if (std::strcmp(s_bound[i].module, module_id) == 0) {
      s_bound[i].info = info;
      return;
    }
  }
  if (s_bound_count == 16) return;
  set_text(s_bound[s_bound_count].module, sizeof s_bound[s_bound_count].module, module_id);
  s_bound[s_bound_count++].info = info;
}

const GameInfo* snes_variant_game_info_for(const VariantSlot* slot) {
  if (!slot) return nullptr;
  for (uint32_t i = 0; i < s_bound_count; ++i)
    if (s_bound[i].info && std::strcmp(s_bound[i].module, slot->module) == 0) return s_bound[i].info;
  return snes_generic_frame_driver_game_info(slot->id);
}

namespace RERIReriru {

// False (with a line) for a text that would be cut: a cut id or namespace can
// make two variants share a registry entry or a save folder.
static bool fits(const std::string& text, size_t cap, const char* what, const std::string& id) {
  if (text.size() < cap) return true;
  std::fprintf(stderr, "[variant] package variant '%s' has a %s that does not fit; ignored\n", id.c_str(), what);
  return false;
}

void publish_variants(const Runtime& runtime) {
  snes_variant_clear_declared();
  for (const Package* pkg : selected_packages(runtime)) {
    for (const Variant& v : pkg->variants) {
      VariantSlot rec;
      std::memset(&rec, 0, sizeof rec);
      if (!fits(v.id, sizeof rec.id, "id", v.id) || !fits(v.save_namespace, sizeof rec.save_namespace, "save namespace", v.id))
        continue;
      set_text(rec.id, sizeof rec.id, v.id.c_str());
      set_text(rec.display_name, sizeof rec.display_name, v.display_name.c_str());
      set_text(rec.module, sizeof rec.module, v.module.c_str());
      set_text(rec.save_namespace, sizeof rec.save_namespace, v.save_namespace.c_str());
      set_text(rec.selector_group, sizeof rec.selector_group, v.selector_group.c_str());
      rec.selector_order = static_cast<int32_t>(static_cast<uint32_t>(v.selector_order));
      rec.has_selector_wram = v.has_selector_wram ? 1 : 0;
      rec.selector_wram_address = v.selector_wram_address;
      rec.selector_wram_value = v.selector_wram_value;
      set_text(rec.package_id, sizeof rec.package_id, pkg->id.c_str());
      set_text(rec.feature_id, sizeof rec.feature_id, v.feature.c_str());
      set_text(rec.source_rom, sizeof rec.source_rom, v.source_rom.c_str());
      for (const BootPoke& poke : v.boot_pokes) {
        if (rec.boot_policy.poke_count == 8) break;
        rec.boot_policy.pokes[rec.boot_policy.poke_count++] = {poke.address, poke.value};
      }
      rec.boot_policy.entry = v.boot_entry;
      if (!v.source_rom.empty()) {
        if (const Resource* r = find_resource(*pkg, v.feature, v.source_rom))
          rec.has_source_sha256 = decode_digest(r->sha256, rec.source_sha256) ? 1 : 0;
      }
      bool patch_ok = true;
      if (!v.patch.empty()) {
        for (const FeaturePatch& fp : pkg->patches) {
          if (fp.feature != v.feature || fp.id != v.patch) continue;
          std::string file = fp.file;
          for (char& c : file)
            if (c == '\\') c = '/';  // manifests may use either separator
          std::string path = (pkg->directory / file).string();
          patch_ok = fits(path, sizeof rec.patch_path, "patch path", v.id);
          set_text(rec.patch_path, sizeof rec.patch_path, path.c_str());
          rec.has_patched_sha256 = decode_digest(fp.target_sha256, rec.patched_sha256) ? 1 : 0;
        }
      }
      if (patch_ok) snes_variant_register_declared(&rec);
    }
  }
}

}  // namespace RERIReriru
