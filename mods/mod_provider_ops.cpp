// The provider's mutators, its table and the small flat entries beside it.
// A successful mutator re-validates and clears last_error.
#include <cstring>
#include <system_error>

#include "mods/mod_archive.h"
#include "mods/mod_archive_internal.h"
#include "mods/mod_internal.h"
#include "mods/mod_provider_internal.h"
#include "runtime/core/coverage/tier2_capture.h"

namespace fs = std::filesystem;

namespace RERIReriru {

namespace {

int succeed() {
  refresh_validation();
  state().last_error.clear();
  return 1;
}

int provider_enable(void*, const char* package_id, int enable) {
  const Package* p = nullptr;
  if (!in_force(package_id, nullptr, &p, nullptr)) return 0;
  Runtime& rt = state();
  for (const Feature& f : p->features) {
    FeatureSelection& sel = feature_selection(rt, *p, f.id);
    sel.explicit_ = true;
    sel.enabled = enable != 0;
    if (enable) deselect_plugin_rivals(rt, *p, f);
  }
  return succeed();
}

int provider_select(void*, const char* package_id, const char* version) {
  if (!package_id || !version) return 0;
  Runtime& rt = state();
  auto it = rt.packages.find(package_id);
  if (it == rt.packages.end() || !it->second.count(version)) {
    rt.last_error = "Unknown package version.";
    return 0;
  }
  rt.selections[package_id].version = version;
  return succeed();
}

int provider_set_option(void*, const char*, const char*, const char*) {
  state().last_error = "Package-level options are not used; edit the feature.";
  return 0;
}

int provider_feature_resource_set_path(void*, const char* package_id, const char* feature_id,
                                       const char* resource_id, const char* path) {
  const Package* p = nullptr;
  const Feature* f = nullptr;
  if (!resource_id || !path || !in_force(package_id, feature_id, &p, &f)) return 0;
  const Resource* r = find_resource(*p, feature_id, resource_id);
  if (!r) return 0;
  Runtime& rt = state();
  if (!r->shared_key.empty()) rt.shared_resources[r->shared_key] = path;
  else feature_selection(rt, *p, f->id).resource_paths[resource_id] = path;
  return succeed();
}

int provider_remove(void*, const char* package_id, const char* version) {
  if (!package_id || !version) return 0;
  Runtime& rt = state();
  if (const Package* p = selected_package(rt, package_id)) {
    if (p->builtin) return 0;
    if (p->version == version) {
      bool any_on = false;
      for (const Feature& f : p->features) any_on = feature_enabled(rt, *p, f) || any_on;
      if (any_on) {
        rt.last_error = "Disable this package's features before removing it.";
        return 0;
      }
    }
  }
  auto it = rt.packages.find(package_id);
  if (it != rt.packages.end() && it->second.count(version)) {
    fs::path folder = rt.root / "packages" / package_id / version;
    std::error_code ec;
    if (fs::exists(folder, ec) && fs::remove_all(folder, ec) != static_cast<std::uintmax_t>(-1) && !ec) {
      rt.digest_memo.erase({package_id, version});
      std::string error;
      if (!scan(rt, &error)) {
        rt.last_error = error;
        return 0;
      }
      return succeed();
    }
  }
  rt.last_error = "Cannot remove package version.";
  return 0;
}

int provider_commit(void*, const char* image_path) {
  std::string error;
  if (!mod_runtime_commit(image_path ? image_path : "", &error)) {
    state().last_error = error;
    return 0;
  }
  state().last_error.clear();
  return 1;
}

const TrovikLauncherCModProvider provider = {
    nullptr,
    provider_package_count,
    provider_package_get,
    provider_option_get,
    provider_choice_get,
    provider_version_count,
    provider_version_get,
    provider_install,
    provider_remove,
    provider_enable,
    provider_select,
    provider_set_option,
    provider_commit,
    provider_error,
    provider_feature_count,
    provider_feature_get,
    provider_feature_option_get,
    provider_feature_choice_get,
    provider_feature_enable,
    provider_feature_set_option,
    provider_diagnostic_count,
    provider_diagnostic_get,
    ".snesmod",
    "RERIReriru mod package (.snesmod)",
    nullptr,
    provider_feature_resource_count,
    provider_feature_resource_get,
    provider_feature_resource_set_path,
    nullptr,
    nullptr,
    0,
    0,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

int provider_feature_enable(void*, const char* package_id, const char* feature_id, int enable) {
  const Package* p = nullptr;
  const Feature* f = nullptr;
  if (!in_force(package_id, feature_id, &p, &f)) return 0;
  Runtime& rt = state();
  FeatureSelection& sel = feature_selection(rt, *p, f->id);
  sel.explicit_ = true;
  sel.enabled = enable != 0;
  if (p->builtin) tier2_capture_set_selection(enable ? 1 : 0);
  if (enable) deselect_plugin_rivals(rt, *p, *f);
  return succeed();
}

int provider_feature_set_option(void*, const char* package_id, const char* feature_id, const char* option_id,
                                const char* value) {
  const Package* p = nullptr;
  const Feature* f = nullptr;
  if (!option_id || !value || !in_force(package_id, feature_id, &p, &f)) return 0;
  const Option* o = find_option(*p, feature_id, option_id);
  if (!o) return 0;
  std::string message;
  if (!validate_option_value(*o, value, &message)) {
    state().last_error = message;
    return 0;
  }
  feature_selection(state(), *p, f->id).values[option_id] = value;
  return succeed();
}

const TrovikLauncherCModProvider* mod_runtime_launcher_provider() { return &provider; }

}  // namespace RERIReriru

using namespace RERIReriru;

const TrovikLauncherCModProvider* snes_mod_runtime_launcher_provider_c() {
  return state().initialized ? &provider : nullptr;
}

int snes_mod_runtime_have_package_c(const char* package_id, const char* version, char* name_buffer,
                                    uint32_t name_size) {
  clear_text(name_buffer, name_size);
  if (!package_id) return -1;
  const Runtime& rt = state();
  auto it = rt.packages.find(package_id);
  if (it == rt.packages.end() || it->second.empty()) return -1;
  const Package& first = it->second.begin()->second;
  copy_text(name_buffer, name_size, first.name.empty() ? first.id : first.name);
  if (!version || !*version) return 1;
  return it->second.count(version) ? 1 : 0;
}

int snes_mod_runtime_package_root_c(const char* package_id, const char* version, char* buffer, uint32_t size) {
  clear_text(buffer, size);
  Runtime& rt = state();
  if (!buffer || size == 0 || !package_id || !rt.initialized) return 0;
  const Package* p = nullptr;
  if (version && *version) {
    auto it = rt.packages.find(package_id);
    if (it == rt.packages.end()) return 0;
    auto v = it->second.find(version);
    if (v == it->second.end()) return 0;
    p = &v->second;
  } else {
    p = selected_package(rt, package_id);
    if (!p) return 0;
  }
  std::string text = p->directory.string();
  if (text.size() + 1 > size) return 0;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

int snes_mod_runtime_installed_rows_c(TrovikLauncherCModInstalledRow* rows, int max_rows) {
  const Runtime& rt = state();
  if (!rows || max_rows <= 0 || !rt.initialized) return 0;
  int written = 0;
  for (const auto& id : rt.packages) {
    for (const auto& v : id.second) {
      const Package& p = v.second;
      if (p.builtin || p.id.size() > 95 || p.version.size() > 31) continue;
      if (written == max_rows) return written;
      TrovikLauncherCModInstalledRow& row = rows[written++];
      std::memset(&row, 0, sizeof row);
      std::memcpy(row.package_id, p.id.data(), p.id.size());
      std::memcpy(row.version, p.version.data(), p.version.size());
      const std::string& name = p.name.empty() ? p.id : p.name;
      if (name.size() <= 63) std::memcpy(row.display_name, name.data(), name.size());
    }
  }
  return written;
}
