// "state.toml": the player's mod choices between runs. The writer's output
// depends only on the records, and it publishes through a temporary file of
// its own and a rename (base/file_replace.h); the reader keeps what it can
// use and passes over the rest.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "mods/mod_internal.h"
#include "base/file_replace.h"
#include "base/player_files.h"
#include "base/text_lines.h"

namespace fs = std::filesystem;

namespace RERIReriru {

void merge_resource_paths(const SelectionMap& from, SelectionMap& into) {
  for (const auto& [package_id, package] : from) {
    PackageSelection& target = into[package_id];
    for (const auto& [feature_id, feature] : package.features)
      target.features[feature_id].resource_paths = feature.resource_paths;
  }
}

bool fail_runtime(Runtime& runtime, std::string* error, std::string message) {
  runtime.last_error = message;
  if (error && error != &runtime.last_error) *error = std::move(message);
  return false;
}

static std::string state_text(const Runtime& runtime) {
  SelectionMap chosen;
  if (runtime.temporary) {
    chosen = runtime.saved_selections;
    merge_resource_paths(runtime.selections, chosen);
  } else {
    chosen = runtime.selections;
  }
  std::string out = "format_version = 1\n";
  for (const auto& [key, path] : runtime.shared_resources)
    out += "\n[[shared_resource]]\nid = " + quote_toml(key) + "\npath = " + quote_toml(path) + "\n";
  for (const auto& [id, sel] : chosen)
    out += "\n[[package]]\nid = " + quote_toml(id) + "\nversion = " + quote_toml(sel.version) + "\n";
  for (const auto& [id, sel] : chosen) {
    for (const auto& [fid, feature] : sel.features) {
      out += "\n[[feature]]\npackage_id = " + quote_toml(id) + "\nid = " + quote_toml(fid) +
             "\nenabled = " + (feature.enabled ? "true" : "false") + "\n";
      if (!feature.values.empty()) {
        out += "\n[feature.values]\n";
        for (const auto& [oid, value] : feature.values) out += oid + " = " + quote_toml(value) + "\n";
      }
      for (const auto& [rid, path] : feature.resource_paths) {
        if (path.empty()) continue;
        out += "\n[[resource]]\npackage_id = " + quote_toml(id) + "\nfeature_id = " + quote_toml(fid) +
               "\nid = " + quote_toml(rid) + "\npath = " + quote_toml(path) + "\n";
      }
    }
  }
  return out;
}

bool save_state(const Runtime& runtime, std::string* error) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  std::string text = state_text(runtime);
  std::error_code ec;
  fs::create_directories(runtime.root, ec);  // a failure shows at the creation
  // A temporary file of its own: two copies started together never share one.
  const fs::path dest = runtime.root / "state.toml";
  file_replace_sweep(dest.c_str());
  FileReplaceTemp t;
  std::string why;
  // Each failure keeps its reason: the player sees it in the launcher's
  // footer or the refusal's box.
  if (!file_replace_begin(dest.c_str(), &t, &why))
    return fail("cannot write mod state: " + dest.string() + ": " + why);
  if (!file_replace_write(&t, text.data(), text.size(), &why)) {
    file_replace_abandon(&t);
    return fail("cannot finish writing mod state: " + why);
  }
  // A failure at the disk's commit is the write's, not the rename's.
  if (!file_replace_sync(&t, &why)) return fail("cannot finish writing mod state: " + why);
  if (!file_replace_commit(&t, &why)) return fail("cannot publish mod state: " + why);
  return true;
}

namespace {

enum class StateSection { none, shared, package, feature, values, resource };

struct StateReader {
  Runtime& rt;
  StateSection section = StateSection::none;
  std::optional<std::string> shared_key, package, feature, resource;

  FeatureSelection* feature_selection() {
    if (!package || !feature) return nullptr;
    return &rt.selections[*package].features[*feature];
  }

  // A [[resource]] id without a feature: the first feature of the selected
  // version that declares a resource with this id.
  bool attribute_resource(const std::string& id) {
    const Package* pkg = selected_package(rt, *package);
    if (!pkg) return false;
    for (const Feature& f : pkg->features) {
      if (find_resource(*pkg, f.id, id)) {
        feature = f.id;
        return true;
      }
    }
    return false;
  }

  void key(const std::string& k, const std::string& v) {
    std::string s;
    bool b = false;
    switch (section) {
      case StateSection::none: return;
      case StateSection::shared:
        if (k == "id" && parse_string(v, s)) shared_key = s;
        else if (k == "path" && shared_key && parse_string(v, s)) rt.shared_resources[*shared_key] = s;
        return;
      case StateSection::package:
        if (k == "id" && parse_string(v, s)) {
          package = s;
          rt.selections[s];
        } else if (k == "version" && package && parse_string(v, s)) {
          rt.selections[*package].version = s;
        }
        return;
      case StateSection::feature:
        if (k == "package_id" && parse_string(v, s)) {
          package = s;
          rt.selections[s];
        } else if (k == "id" && parse_string(v, s)) {
          feature = s;
          if (package) rt.selections[*package].features[s];
        } else if (k == "enabled" && parse_bool(v, b)) {
          if (FeatureSelection* sel = feature_selection()) {
            sel->enabled = b;
            sel->explicit_ = true;
          }
        }
        return;
      case StateSection::values:
        if (parse_string(v, s))
          if (FeatureSelection* sel = feature_selection()) sel->values[k] = s;
        return;
      case StateSection::resource:
        if (k == "package_id" && parse_string(v, s)) {
          package = s;
          rt.selections[s];
          if (feature) rt.selections[s].features[*feature];
        } else if (k == "feature_id" && parse_string(v, s)) {
          feature = s;
          if (package) rt.selections[*package].features[s];
        } else if (k == "id" && parse_string(v, s)) {
          resource = s;
          if (package && !feature && !attribute_resource(s)) return;
          if (FeatureSelection* sel = feature_selection()) sel->resource_paths[s];
        } else if (k == "path" && resource && parse_string(v, s)) {
          if (FeatureSelection* sel = feature_selection()) sel->resource_paths[*resource] = s;
        }
        return;
    }
  }

  void line(const std::string& l) {
    if (l == "[[shared_resource]]") {
      section = StateSection::shared;
      shared_key.reset();
      return;
    }
    if (l == "[[package]]" || l == "[[feature]]" || l == "[[resource]]") {
      section = l == "[[package]]" ? StateSection::package
                : l == "[[feature]]" ? StateSection::feature
                                     : StateSection::resource;
      package.reset();
      feature.reset();
      resource.reset();
      return;
    }
    if (l == "[feature.values]") {
      section = StateSection::values;
      return;
    }
    std::string_view k, v;
    if (text_split_key_value(l, &k, &v)) key(std::string(k), std::string(v));
  }
};

}  // namespace

bool read_state(Runtime& runtime, std::string* error) {
  fs::path path = runtime.root / "state.toml";
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) return true;
  std::string text;
  if (ec || !read_text_file(path, text, nullptr)) {
    runtime.failed_file = "state.toml";
    return fail_runtime(runtime, error, "cannot read mod state");
  }
  std::istringstream in(text);
  StateReader reader{runtime, StateSection::none, {}, {}, {}, {}};
  std::string raw;
  while (std::getline(in, raw)) {
    std::string l = clean_line(raw);
    if (!l.empty()) reader.line(l);
  }
  return true;
}

}  // namespace RERIReriru
