// Validation: for every enabled feature of every package version in force,
// the title's image must be a target, required resources must be present and
// genuine, and every plugin must be provided and claimed only once.
#include <cstring>
#include <system_error>

#include "mods/mod_internal.h"
#include "mods/mod_runtime_host.h"

namespace fs = std::filesystem;

namespace RERIReriru {

namespace {

struct HashMemoEntry {
  uint64_t size;
  fs::file_time_type time;
  std::string digest;
};

// Digests by path text, reused while size and write time are unchanged.
std::map<std::string, HashMemoEntry>& hash_memo() {
  static std::map<std::string, HashMemoEntry> s_memo;
  return s_memo;
}

constexpr uint64_t kDigestFileLimit = 67108864;  // 64 MiB

}  // namespace

bool validate_resource_file(const Resource& resource, const std::string& path, std::string* message) {
  auto result = [&](const char* text, bool ok) {
    if (message) *message = text;
    return ok;
  };
  bool folder = resource_is_directory(resource);
  if (path.empty()) {
    if (!resource.required) return result("Not selected", true);
    return result(folder ? "Required: select a folder" : "Required: select a file", false);
  }
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (folder && st.type() != fs::file_type::directory) return result("Folder not found", false);
  if (!folder && st.type() != fs::file_type::regular) return result("File not found", false);
  if (resource.size > 0 && !folder) {
    uint64_t size = fs::file_size(path, ec);
    if (ec || size != static_cast<uint64_t>(resource.size)) return result("File size does not match", false);
  }
  if (resource.normalized_sha256.empty())
    return result(resource.normalized_sha1.empty() ? "Selected" : "Selected; identity verified at launch", true);
  uint64_t size = fs::file_size(path, ec);
  if (ec || size > kDigestFileLimit) return result("ROM size is invalid", false);
  fs::file_time_type time = fs::last_write_time(path, ec);
  if (ec) return result("Cannot read ROM", false);
  auto& memo = hash_memo();
  auto it = memo.find(path);
  std::string digest;
  if (it != memo.end() && it->second.size == size && it->second.time == time) {
    digest = it->second.digest;
  } else {
    if (!sha256_file(path, digest, nullptr)) return result("Cannot read ROM", false);
    memo[path] = {size, time, digest};
  }
  if (digest == resource.normalized_sha256) return result("ROM verified", true);
  return result("Wrong ROM: select the original supported version", false);
}

ValidationResult validate(Runtime& runtime) {
  ValidationResult out;
  std::map<std::string, ResolvedPlugin> bound;
  auto add = [&](const Package& p, const Feature& f, std::string subject, const char* message) {
    out.diagnostics.push_back({p.id, f.id, "", "", std::move(subject), message});
    out.ok = false;
  };
  for (const Package* p : selected_packages(runtime)) {
    for (const Feature& f : p->features) {
      if (!feature_enabled(runtime, *p, f)) continue;
      bool target = false;
      for (const Target& t : p->targets) target = target || (t.game_id == runtime.game_id && t.rom_sha256 == runtime.rom_sha256);
      if (!target) {
        add(*p, f, "target:" + runtime.game_id, "This feature does not support the selected stock ROM.");
        continue;
      }
      for (const Resource& r : p->resources) {
        if (r.feature != f.id || !r.required) continue;
        std::string status;
        if (!validate_resource_file(r, resource_path(runtime, *p, f, r), &status)) {
          out.diagnostics.push_back({p->id, f.id, "", "", "resource:" + r.id, status});
          out.ok = false;
        }
      }
      for (const std::string& id : f.plugins) {
        const RegisteredPlugin* plugin = registered_plugin(id);
        if (!plugin || !plugin->activate) {
          add(*p, f, "plugin:" + id, "The executable does not provide this trusted plugin.");
          continue;
        }
        auto it = bound.find(id);
        if (it == bound.end()) {
          bound[id] = {id, p->id, f.id, plugin->activate};
          continue;
        }
        const char* twice = "Two enabled features claim the same trusted plugin.";
        out.diagnostics.push_back({p->id, f.id, it->second.package_id, it->second.feature_id, "plugin:" + id, twice});
        out.diagnostics.push_back({it->second.package_id, it->second.feature_id, p->id, f.id, "plugin:" + id, twice});
        out.ok = false;
      }
    }
  }
  for (auto& entry : bound) out.plugins.push_back(entry.second);
  return out;
}

}  // namespace RERIReriru

using namespace RERIReriru;

int snes_mod_runtime_missing_files_c(const char* package_id, char* buffer, unsigned size) {
  bool write = buffer && size;
  if (write) buffer[0] = 0;
  Runtime& rt = state();
  if (!rt.initialized || !package_id) return 0;
  const Package* pkg = selected_package(rt, package_id);
  if (!pkg) return 0;
  int count = 0;
  size_t length = 0;
  for (const Feature& f : pkg->features) {
    bool missing = false;
    for (const Resource& r : pkg->resources) {
      if (r.feature != f.id || !r.required) continue;
      if (!validate_resource_file(r, resource_path(rt, *pkg, f, r), nullptr)) {
        missing = true;
        break;
      }
    }
    if (!missing) continue;
    ++count;
    if (!write) continue;
    size_t n = f.id.size();
    if (length == 0 && buffer[0] == 0 && n + 1 <= size) {
      std::memcpy(buffer, f.id.c_str(), n + 1);
      length = n;
    } else if (length > 0 && length + n + 2 <= size) {
      buffer[length] = ',';
      std::memcpy(buffer + length + 1, f.id.c_str(), n + 1);
      length += n + 1;
    }
  }
  return count;
}
