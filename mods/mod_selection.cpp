// Which version of each package is in force, which features are on, option
// values and resource paths; the plugin-rival and presentation-only rules.
#include <cstdio>
#include <cstring>
#include <system_error>

#include "mods/mod_internal.h"
#include "mods/mod_runtime_host.h"
#include "runtime/core/coverage/tier2_capture.h"

namespace fs = std::filesystem;

namespace RERIReriru {

const Feature* find_feature(const Package& package, std::string_view feature_id) {
  for (const Feature& f : package.features)
    if (f.id == feature_id) return &f;
  return nullptr;
}

const Resource* find_resource(const Package& package, std::string_view feature_id, std::string_view resource_id) {
  for (const Resource& r : package.resources)
    if (r.feature == feature_id && r.id == resource_id) return &r;
  return nullptr;
}

const Option* find_option(const Package& package, std::string_view feature_id, std::string_view option_id) {
  for (const Option& o : package.options)
    if (o.feature == feature_id && o.id == option_id) return &o;
  return nullptr;
}

bool resource_is_directory(const Resource& resource) {
  return resource.format == "directory" || resource.format == "folder";
}

const Package* selected_package(const Runtime& runtime, const std::string& package_id) {
  auto it = runtime.packages.find(package_id);
  if (it == runtime.packages.end() || it->second.empty()) return nullptr;
  auto sel = runtime.selections.find(package_id);
  if (sel != runtime.selections.end() && !sel->second.version.empty()) {
    auto chosen = it->second.find(sel->second.version);
    if (chosen != it->second.end()) return &chosen->second;
  }
  return &it->second.rbegin()->second;  // the last version in byte order
}

std::vector<const Package*> selected_packages(const Runtime& runtime) {
  std::vector<const Package*> out;
  for (const auto& entry : runtime.packages)
    if (const Package* p = selected_package(runtime, entry.first)) out.push_back(p);
  return out;
}

std::vector<std::pair<const Package*, const Feature*>> selected_features(const Runtime& runtime) {
  std::vector<std::pair<const Package*, const Feature*>> out;
  for (const Package* p : selected_packages(runtime))
    for (const Feature& f : p->features) out.emplace_back(p, &f);
  return out;
}

std::vector<const Package*> visible_packages(const Runtime& runtime) {
  bool coverage = tier2_capture_exposed() || tier2_capture_enabled();
  std::vector<const Package*> out;
  for (const Package* p : selected_packages(runtime))
    if (!p->builtin || coverage) out.push_back(p);
  return out;
}

FeatureSelection& feature_selection(Runtime& runtime, const Package& package, const std::string& feature_id) {
  PackageSelection& ps = runtime.selections[package.id];
  if (ps.version.empty()) ps.version = package.version;
  return ps.features[feature_id];
}

bool feature_enabled(Runtime& runtime, const Package& package, const Feature& feature) {
  FeatureSelection& sel = feature_selection(runtime, package, feature.id);
  if (!sel.explicit_) sel.enabled = feature.default_enabled;
  if (!package.builtin) return sel.enabled;
  tier2_capture_set_selection(sel.enabled ? 1 : 0);
  return tier2_capture_enabled();
}

int enabled_feature_count(Runtime& runtime) {
  int n = 0;
  for (const Package* p : selected_packages(runtime))
    for (const Feature& f : p->features) n += feature_enabled(runtime, *p, f) ? 1 : 0;
  return n;
}

std::string option_value(Runtime& runtime, const Package& package, const Feature& feature, const Option& option) {
  FeatureSelection& sel = feature_selection(runtime, package, feature.id);
  auto it = sel.values.find(option.id);
  return it != sel.values.end() ? it->second : option.default_value;
}

std::string resource_path(Runtime& runtime, const Package& package, const Feature& feature,
                          const Resource& resource) {
  if (resource.shared_key.empty()) {
    FeatureSelection& sel = feature_selection(runtime, package, feature.id);
    auto it = sel.resource_paths.find(resource.id);
    return it != sel.resource_paths.end() ? it->second : std::string();
  }
  auto shared = runtime.shared_resources.find(resource.shared_key);
  if (shared != runtime.shared_resources.end()) return shared->second;
  for (const Package* p : selected_packages(runtime)) {
    for (const Resource& r : p->resources) {
      if (r.shared_key != resource.shared_key) continue;
      FeatureSelection& sel = feature_selection(runtime, *p, r.feature);
      auto it = sel.resource_paths.find(r.id);
      if (it != sel.resource_paths.end() && !it->second.empty()) {
        std::string path = it->second;
        runtime.shared_resources[resource.shared_key] = path;
        return path;
      }
    }
  }
  return std::string();
}

// Only "manifest.toml" files anywhere in the folder; links to folders are not followed.
static bool ships_only_manifests(const fs::path& directory) {
  std::error_code ec;
  fs::recursive_directory_iterator it(directory, fs::directory_options::none, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    std::error_code q;
    bool regular = it->is_symlink(q) ? it->is_regular_file(q) : it->symlink_status(q).type() == fs::file_type::regular;
    if (regular && it->path().filename() != "manifest.toml") return false;
  }
  return !ec;
}

bool claim_admissible(Runtime& runtime, const Package& package, const Feature& feature) {
  for (const std::string& id : feature.plugins) {
    const RegisteredPlugin* plugin = registered_plugin(id);
    if (!plugin || !plugin->activate || !plugin->presentation) {
      std::fprintf(stderr,
                   "mods: %s/%s claims presentation_only, but this build does not classify plugin '%s' as "
                   "presentation -- the claim is refused and the feature is treated as simulation-affecting\n",
                   package.id.c_str(), feature.id.c_str(), id.c_str());
      return false;
    }
  }
  std::string key = package.id + "@" + package.version;
  auto memo = runtime.claim_memo.find(key);
  bool answer = memo != runtime.claim_memo.end() ? memo->second : ships_only_manifests(package.directory);
  runtime.claim_memo[key] = answer;
  if (!answer)
    std::fprintf(stderr, "mods: %s claims presentation_only but ships files beyond its manifest -- the claim is refused\n",
                 package.id.c_str());
  return answer;
}

void deselect_plugin_rivals(Runtime& runtime, const Package& package, const Feature& feature) {
  for (const Package* p : selected_packages(runtime)) {
    for (const Feature& f : p->features) {
      if ((p->id == package.id && f.id == feature.id) || f.plugins.empty()) continue;
      bool shares = false;
      for (const std::string& id : f.plugins)
        for (const std::string& mine : feature.plugins) shares = shares || id == mine;
      if (!shares || !feature_enabled(runtime, *p, f)) continue;
      FeatureSelection& sel = feature_selection(runtime, *p, f.id);
      sel.enabled = false;
      sel.explicit_ = true;
      if (p->builtin) tier2_capture_set_selection(0);
    }
  }
}

}  // namespace RERIReriru

using namespace RERIReriru;

// The package's version in force and its feature, for the flat entries.
static bool lookup(const char* package_id, const char* feature_id, const Package** pkg, const Feature** feature) {
  Runtime& rt = state();
  if (!rt.initialized || !package_id || !feature_id) return false;
  *pkg = selected_package(rt, package_id);
  if (!*pkg) return false;
  *feature = find_feature(**pkg, feature_id);
  return *feature != nullptr;
}

int snes_mod_runtime_feature_enabled_c(const char* package_id, const char* feature_id) {
  const Package* pkg = nullptr;
  const Feature* feature = nullptr;
  if (!lookup(package_id, feature_id, &pkg, &feature)) return 0;
  return feature_enabled(state(), *pkg, *feature) ? 1 : 0;
}

int snes_mod_runtime_feature_option_value_c(const char* package_id, const char* feature_id, const char* option_id,
                                            char* buffer, unsigned size) {
  const Package* pkg = nullptr;
  const Feature* feature = nullptr;
  if (!option_id || !buffer || size == 0 || !lookup(package_id, feature_id, &pkg, &feature)) return 0;
  const Option* option = find_option(*pkg, feature_id, option_id);
  if (!option) return 0;
  std::string value = option_value(state(), *pkg, *feature, *option);
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), n);
  buffer[n] = 0;
  return 1;
}

int snes_mod_runtime_resource_path_c(const char* package_id, const char* feature_id, const char* resource_id,
                                     char* buffer, unsigned size) {
  if (buffer && size) buffer[0] = 0;
  const Package* pkg = nullptr;
  const Feature* feature = nullptr;
  if (!resource_id || !buffer || size == 0 || !lookup(package_id, feature_id, &pkg, &feature)) return 0;
  const Resource* resource = find_resource(*pkg, feature_id, resource_id);
  if (!resource) return 0;
  std::string path = resource_path(state(), *pkg, *feature, *resource);
  if (path.empty() || path.size() >= size) return 0;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 1;
}
