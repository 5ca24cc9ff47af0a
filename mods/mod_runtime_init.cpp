// Start-up of the mod runtime over the mod folder, and temporary mode.
#include "mods/content_variants.h"
#include "mods/mod_internal.h"
#include "mods/mod_runtime_host.h"

namespace RERIReriru {

static void store_validation(Runtime& rt) {
  ValidationResult v = validate(rt);
  rt.valid = v.ok;
  rt.diagnostics = std::move(v.diagnostics);
  rt.plugins = std::move(v.plugins);
}

bool mod_runtime_initialize(const std::filesystem::path& root, const std::string& game_id,
                            const std::string& rom_sha256, std::string* error) {
  Runtime& rt = state();
  rt = Runtime{};
  rt.root = root;
  rt.game_id = game_id;
  rt.rom_sha256 = rom_sha256;
  if (game_id.empty() || !is_lower_hex(rom_sha256, 64))
    return fail_runtime(rt, error, "invalid SNES mod target identity");
  if (!scan(rt, &rt.last_error)) return fail_runtime(rt, error, rt.last_error);
  rt.selections.clear();
  rt.shared_resources.clear();
  if (!read_state(rt, &rt.last_error)) return fail_runtime(rt, error, rt.last_error);
  store_validation(rt);
  publish_variants(rt);
  rt.initialized = true;
  rt.last_error.clear();
  return true;
}

void refresh_validation() { store_validation(state()); }

}  // namespace RERIReriru

using namespace RERIReriru;

int snes_mod_runtime_initialize_c(const char* mod_folder, const char* game_id, const char* image_sha256_hex) {
  std::filesystem::path root = mod_folder ? std::filesystem::path(mod_folder) : std::filesystem::path("mods");
  return mod_runtime_initialize(root, game_id ? game_id : "", image_sha256_hex ? image_sha256_hex : "", nullptr) ? 1
                                                                                                               : 0;
}

const char* snes_mod_runtime_last_error_c() { return state().last_error.c_str(); }

const char* snes_mod_runtime_failed_file_c() { return state().failed_file.c_str(); }

int snes_mod_runtime_begin_temporary_c() {
  Runtime& rt = state();
  if (!rt.initialized) return 0;
  if (!rt.temporary) {
    rt.saved_selections = rt.selections;
    rt.temporary = true;
  }
  return 1;
}

void snes_mod_runtime_end_temporary_c() {
  Runtime& rt = state();
  if (!rt.temporary) return;
  merge_resource_paths(rt.selections, rt.saved_selections);
  rt.selections = std::move(rt.saved_selections);
  rt.saved_selections.clear();
  rt.temporary = false;
  rt.committed_valid = true;
  rt.committed_diagnostics.clear();
  rt.committed_plugins.clear();
  rt.cosmetic_allow.clear();
  refresh_validation();
}

int snes_mod_runtime_folder_has_packages_c(const char* mod_folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path packages = fs::path(mod_folder ? mod_folder : "mods") / "packages";
  for (fs::directory_iterator id(packages, ec), end; !ec && id != end; id.increment(ec)) {
    std::error_code q;
    for (fs::directory_iterator version(id->path(), q); !q && version != end; version.increment(q)) {
      std::error_code probe;
      if (fs::is_regular_file(version->path() / "manifest.toml", probe)) return 1;
    }
  }
  return 0;
}
