// The commit before the game starts: the chosen image must be the catalog's
// target, the selection must validate, it is saved, plugin bindings are
// frozen and the MSU-1 expansion is pointed at the enabled MSU-1 pack.
#include <cstdlib>

#include "mods/content_variants.h"
#include "mods/mod_internal.h"
#include "mods/mod_runtime_host.h"

namespace RERIReriru {

static const char kMsu1Variable[] = "RERIRERIRU_MSU1";

bool mod_runtime_commit(const char* image_path, std::string* error) {
  Runtime& rt = state();
  if (!rt.initialized) return true;
  std::string image = image_path ? image_path : "";
  if (!image.empty()) {
    std::string digest;
    if (!sha256_file(image, digest, &rt.last_error)) return fail_runtime(rt, error, rt.last_error);
    if (digest != rt.rom_sha256)
      return fail_runtime(rt, error, "The selected ROM does not match this mod catalog target.");
  }
  ValidationResult v = validate(rt);
  rt.valid = v.ok;
  rt.diagnostics = std::move(v.diagnostics);
  rt.plugins = std::move(v.plugins);
  if (!rt.valid) return fail_runtime(rt, error, "Resolve the highlighted mod conflicts before Play.");
  if (!save_state(rt, &rt.last_error)) return fail_runtime(rt, error, rt.last_error);
  rt.committed_valid = rt.valid;
  rt.committed_diagnostics = rt.diagnostics;
  rt.committed_plugins = rt.plugins;

  std::string pack;
  for (const Package* p : selected_packages(rt)) {
    for (const Feature& f : p->features) {
      if (!feature_enabled(rt, *p, f)) continue;
      for (const Resource& r : p->resources) {
        if (r.feature != f.id || r.identity != "snes.msu1.pack") continue;
        std::string path = resource_path(rt, *p, f, r);
        std::string status;
        if (!validate_resource_file(r, path, &status)) return fail_runtime(rt, error, status);
        if (pack.empty()) pack = path;
      }
    }
  }
  if (!pack.empty()) {
    if (setenv(kMsu1Variable, pack.c_str(), 1) != 0)
      return fail_runtime(rt, error, "cannot set MSU-1 resource environment");
  } else if (unsetenv(kMsu1Variable) != 0) {  // removed, not left set to ""
    return fail_runtime(rt, error, "cannot clear MSU-1 resource environment");
  }
  publish_variants(rt);
  rt.last_error.clear();
  return true;
}

}  // namespace RERIReriru

int snes_mod_runtime_commit_c(const char* image_path) {
  return RERIReriru::mod_runtime_commit(image_path, nullptr) ? 1 : 0;
}
