// The commit before the game starts: the chosen image must be the catalog's
// target, the selection must validate, it is saved, plugin bindings are
// frozen and the MSU-1 expansion is pointed at the enabled MSU-1 pack.
#include <cstdlib>

#include "mods/content_variants.h"
#include "mods/mod_internal.h"
#include "mods/mod_runtime_host.h"

namespace RERIReriru {

static const char kMsu1Variable[] = "RERIRERIRU_MSU1";

// "mod "Name" (id version), feature "Name"" for the refusal text.
static std::string mod_and_feature(const Runtime& rt, const std::string& package_id, const std::string& feature_id) {
  const Package* p = selected_package(rt, package_id);
  std::string text = p ? "mod \"" + p->name + "\" (" + p->id + " " + p->version + ")" : "mod " + package_id;
  const Feature* f = p ? find_feature(*p, feature_id) : nullptr;
  return text + ", feature \"" + (f ? f->name : feature_id) + "\"";
}

// What the player can do about a finding without a Mods view: the mod
// folder's state.toml names a resource's path and a feature's state, and
// removing the package's folder takes the mod away.
static std::string what_to_do(const Runtime& rt, const Diagnostic& d) {
  const std::string folder = (rt.root.parent_path().filename() / rt.root.filename()).generic_string();
  const std::string remove = " or remove " + folder + "/packages/" + d.package_id;
  if (d.subject.rfind("resource:", 0) == 0)
    return ". Give its path in " + folder + "/state.toml ([[resource]] with package_id = \"" + d.package_id +
           "\", feature_id = \"" + d.feature_id + "\", id = \"" + d.subject.substr(9) + "\", path = \"...\")," + remove;
  return ". Turn it off in " + folder + "/state.toml ([[feature]] with package_id = \"" + d.package_id +
         "\", id = \"" + d.feature_id + "\", enabled = false)," + remove;
}

// Why a package's [[target]] rows leave out this program: another game id,
// or the right one with another image's digest.
static std::string target_cause(const Runtime& rt, const Package* p) {
  std::string ids;
  bool same_game = false;
  for (const Target& t : p ? p->targets : std::vector<Target>{}) {
    same_game = same_game || t.game_id == rt.game_id;
    if (ids.find("\"" + t.game_id + "\"") == std::string::npos) ids += (ids.empty() ? "\"" : ", \"") + t.game_id + "\"";
  }
  if (same_game)
    return "its [[target]] for game_id \"" + rt.game_id + "\" names another image (rom_sha256), not this one";
  if (ids.empty()) return "it names no [[target]]";
  return "its [[target]] names game_id " + ids + ", not this program's \"" + rt.game_id + "\"";
}

// The first finding by name, and how many more there are, and what to do.
static std::string describe_findings(const Runtime& rt) {
  if (rt.diagnostics.empty()) return "the mod selection is not valid";
  const Diagnostic& d = rt.diagnostics.front();
  std::string text = mod_and_feature(rt, d.package_id, d.feature_id) + ": ";
  const Package* p = selected_package(rt, d.package_id);
  if (d.subject.rfind("resource:", 0) == 0) {
    const Resource* r = p ? find_resource(*p, d.feature_id, d.subject.substr(9)) : nullptr;
    text += (r && !r->label.empty() ? r->label : d.subject.substr(9)) + ": ";
  } else if (d.subject.rfind("plugin:", 0) == 0) {
    text += "plugin " + d.subject.substr(7) + ": ";
  }
  // The Mods view's words ("Required: select a folder") name a choice that
  // no screen of this title offers.
  std::string cause = d.message;
  if (d.subject.rfind("target:", 0) == 0) cause = target_cause(rt, p);
  else if (d.message == "Required: select a folder") cause = "no folder is set";
  else if (d.message == "Required: select a file") cause = "no file is set";
  // What to do follows as a sentence of its own: one full stop between.
  while (!cause.empty() && cause.back() == '.') cause.pop_back();
  text += cause;
  if (rt.diagnostics.size() > 1) text += " (and " + std::to_string(rt.diagnostics.size() - 1) + " more)";
  return text + what_to_do(rt, d);
}

static bool refuse(Runtime& rt, std::string* error, std::string message, std::string refusal) {
  rt.refusal = std::move(refusal);
  return fail_runtime(rt, error, std::move(message));
}

bool mod_runtime_commit(const char* image_path, std::string* error) {
  Runtime& rt = state();
  if (!rt.initialized) return true;
  rt.refusal.clear();
  std::string image = image_path ? image_path : "";
  // The image matters only to a selected mod: with none, any image commits.
  if (!image.empty() && enabled_feature_count(rt) > 0) {
    std::string digest;
    if (!sha256_file(image, digest, &rt.last_error)) return refuse(rt, error, rt.last_error, rt.last_error);
    if (digest != rt.rom_sha256)
      return refuse(rt, error, "The selected ROM does not match this mod catalog target.",
                    "the selected mods are made for another image than " + image);
  }
  ValidationResult v = validate(rt);
  rt.valid = v.ok;
  rt.diagnostics = std::move(v.diagnostics);
  rt.plugins = std::move(v.plugins);
  if (!rt.valid) return refuse(rt, error, "Resolve the highlighted mod conflicts before Play.", describe_findings(rt));
  if (!save_state(rt, &rt.last_error)) return refuse(rt, error, rt.last_error, rt.last_error);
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
        if (!validate_resource_file(r, path, &status))
          return refuse(rt, error, status,
                        mod_and_feature(rt, p->id, f.id) + ": " + (r.label.empty() ? r.id : r.label) + ": " + status);
        if (pack.empty()) pack = path;
      }
    }
  }
  if (!pack.empty()) {
    if (setenv(kMsu1Variable, pack.c_str(), 1) != 0)
      return refuse(rt, error, "cannot set MSU-1 resource environment", "cannot set MSU-1 resource environment");
  } else if (unsetenv(kMsu1Variable) != 0) {  // removed, not left set to ""
    return refuse(rt, error, "cannot clear MSU-1 resource environment", "cannot clear MSU-1 resource environment");
  }
  publish_variants(rt);
  rt.last_error.clear();
  return true;
}

}  // namespace RERIReriru

int snes_mod_runtime_commit_c(const char* image_path) {
  return RERIReriru::mod_runtime_commit(image_path, nullptr) ? 1 : 0;
}

const char* snes_mod_runtime_refusal_c() { return RERIReriru::state().refusal.c_str(); }

int snes_mod_runtime_enabled_feature_count_c() {
  RERIReriru::Runtime& rt = RERIReriru::state();
  return rt.initialized ? RERIReriru::enabled_feature_count(rt) : 0;
}
