// Helpers shared by the mod runtime's own source files; not part of its
// public surface.
#pragma once

#include <map>
#include <string>

#include "mods/mod_runtime.h"

namespace RERIReriru {

using SelectionMap = std::map<std::string, PackageSelection>;

// Copies every feature's resource paths from one selection set over the
// other, creating missing package entries (no version) and feature entries
// (disabled, not explicit).
void merge_resource_paths(const SelectionMap& from, SelectionMap& into);

// Sets the out-text and, for the process-wide record, its last error.
bool fail_runtime(Runtime& runtime, std::string* error, std::string message);

}  // namespace RERIReriru

namespace RERIReriru {

struct RegisteredPlugin {
  void (*activate)() = nullptr;
  bool presentation = false;
};
// The plugin the executable registered under this id, or null.
const RegisteredPlugin* registered_plugin(const std::string& id);

// Insert-on-access: the selection of a feature, creating the package entry
// (its empty version filled with the package's) and the feature entry.
FeatureSelection& feature_selection(Runtime& runtime, const Package& package, const std::string& feature_id);

}  // namespace RERIReriru
