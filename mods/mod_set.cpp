// The mod set and the cosmetic allowlist. The engine-owned package never
// takes part in the set; exempt features (presentation-only, admissible and
// approved by the allowlist) are left out of it.
#include "mods/mod_set.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/text_lines.h"
#include "mods/mod_archive.h"
#include "mods/mod_archive_internal.h"
#include "mods/mod_provider.h"

namespace RERIReriru {

namespace {

bool is_space(char c) { return kTextSpace.find(c) != std::string_view::npos; }

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool exempt(Runtime& rt, const Package& p, const Feature& f) {
  return f.presentation_only && claim_admissible(rt, p, f) && cosmetic_allowed(rt, p);
}

// The version in force of every package with a selection entry, in id
// order; over a snapshot of the ids, because the queries insert entries.
template <typename Fn>
void each_in_force(Runtime& rt, Fn fn) {
  std::vector<std::string> ids;
  for (const auto& entry : rt.selections) ids.push_back(entry.first);
  for (const std::string& id : ids)
    if (const Package* p = selected_package(rt, id)) fn(*p);
}

std::string selection_version(Runtime& rt, const Package& p) {
  PackageSelection& ps = rt.selections[p.id];
  if (ps.version.empty()) ps.version = p.version;
  return ps.version;
}

std::string effective_set(Runtime& rt) {
  std::string out;
  each_in_force(rt, [&](const Package& p) {
    if (p.builtin) return;
    for (const Feature& f : p.features) {
      if (!feature_enabled(rt, p, f) || exempt(rt, p, f)) continue;
      out += p.id + "@" + selection_version(rt, p) + "/" + f.id;
      std::vector<const Option*> options;
      for (const Option& o : p.options)
        if (o.feature == f.id) options.push_back(&o);
      std::sort(options.begin(), options.end(), [](const Option* a, const Option* b) { return a->id < b->id; });
      for (const Option* o : options) out += " " + o->id + "=" + option_value(rt, p, f, *o);
      out += "\n";
    }
  });
  return out.empty() ? std::string("(none)\n") : out;
}

struct HostLine {
  std::string package_id, version, feature_id;
  std::vector<std::string> tokens;  // the text after the feature id, split at white space
};

std::vector<HostLine> host_lines(const std::string& set) {
  std::vector<HostLine> out;
  size_t start = 0;
  while (start <= set.size()) {
    size_t end = set.find('\n', start);
    if (end == std::string::npos) end = set.size();
    std::string line = set.substr(start, end - start);
    start = end + 1;
    size_t at = line.find('@');
    if (line.empty() || line == "(none)" || at == std::string::npos) continue;
    size_t slash = line.find('/', at + 1);
    if (slash == std::string::npos) continue;
    HostLine h;
    h.package_id = line.substr(0, at);
    h.version = line.substr(at + 1, slash - at - 1);
    std::string rest = line.substr(slash + 1);
    size_t blank = rest.find(' ');
    h.feature_id = rest.substr(0, blank);
    if (blank != std::string::npos) {
      std::string tail = rest.substr(blank + 1);
      size_t i = 0;
      while (i < tail.size()) {
        while (i < tail.size() && is_space(tail[i])) ++i;
        size_t j = i;
        while (j < tail.size() && !is_space(tail[j])) ++j;
        if (j > i) h.tokens.push_back(tail.substr(i, j - i));
        i = j;
      }
    }
    out.push_back(std::move(h));
  }
  return out;
}

unsigned check_set(Runtime& rt, const char* host, std::string& message) {
  message.clear();
  if (!host) {
    message = "no set supplied";
    return kModSetDiffers;
  }
  std::string local = effective_set(rt);
  if (local.size() > 4095) {
    message = "local mod set too large to compare";
    return kModSetTooLarge;
  }
  if (local == host) return kModSetSame;
  for (const HostLine& h : host_lines(host)) {
    auto id = rt.packages.find(h.package_id);
    if (id == rt.packages.end() || id->second.empty()) {
      message = "missing mod: " + h.package_id;
      return kModSetMissingMod;
    }
    auto ver = id->second.find(h.version);
    if (ver == id->second.end()) {
      message = h.package_id + " needs version " + h.version;
      return kModSetMissingVersion;
    }
    const Package& p = ver->second;
    if (!find_feature(p, h.feature_id)) {
      message = h.package_id + " has no feature " + h.feature_id;
      return kModSetDiffers;
    }
    for (const std::string& token : h.tokens) {
      std::string_view k, v;
      if (!text_split_key_value(token, &k, &v, "")) continue;
      std::string option_id(k), value(v);
      const Option* o = find_option(p, h.feature_id, option_id);
      if (!o) {
        message = h.package_id + " has no option " + option_id;
        return kModSetDiffers;
      }
      if (!validate_option_value(*o, value, nullptr)) {
        message = option_id + "=" + value + " not available here";
        return kModSetDiffers;
      }
    }
  }
  message = "your selection differs; match the host's";
  return kModSetDiffers;
}

unsigned adopt_set(Runtime& rt, const char* host, std::string& message) {
  if (!host) {
    message = "no set supplied";
    return kModSetDiffers;
  }
  unsigned code = check_set(rt, host, message);
  if (message.size() > 95) message.resize(95);  // the check ran with a 96-byte buffer
  if (code != kModSetDiffers) return code;
  message.clear();
  each_in_force(rt, [&](const Package& p) {
    if (p.builtin) return;
    for (const Feature& f : p.features)
      if (!exempt(rt, p, f)) provider_feature_enable(nullptr, p.id.c_str(), f.id.c_str(), 0);
  });
  for (const HostLine& h : host_lines(host)) {
    auto id = rt.packages.find(h.package_id);
    if (id == rt.packages.end() || !id->second.count(h.version)) continue;
    rt.selections[h.package_id].version = h.version;
    if (!provider_feature_enable(nullptr, h.package_id.c_str(), h.feature_id.c_str(), 1)) {
      message = "could not enable " + h.package_id + "/" + h.feature_id;
      return kModSetDiffers;
    }
    for (const std::string& token : h.tokens) {
      std::string_view k, v;
      if (!text_split_key_value(token, &k, &v, "")) continue;
      std::string option_id(k), value(v);
      if (!provider_feature_set_option(nullptr, h.package_id.c_str(), h.feature_id.c_str(), option_id.c_str(),
                                       value.c_str())) {
        message = "could not set " + token;
        return kModSetDiffers;
      }
    }
  }
  std::string error;
  if (!save_state(rt, &error)) {
    message = !error.empty() ? error : !rt.last_error.empty() ? rt.last_error : "could not save the adopted settings";
    return kModSetDiffers;
  }
  return kModSetSame;
}

}  // namespace

bool cosmetic_allowed(Runtime& runtime, const Package& package) {
  if (runtime.cosmetic_allow.empty() || package.id.empty() || package.version.empty()) return false;
  const std::string key = package.id + "@" + package.version;
  std::string_view list = runtime.cosmetic_allow;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string item = std::string(text_trim(list.substr(start, end - start)));
    start = end + 1;
    if (item.empty()) continue;
    size_t hash = item.find('#');
    std::string name = hash == std::string::npos ? item : std::string(text_trim(std::string_view(item).substr(0, hash)));
    std::string digest = hash == std::string::npos ? std::string() : std::string(text_trim(std::string_view(item).substr(hash + 1)));
    if (name != key) continue;
    if (digest.empty()) return true;
    std::string actual;
    if (!package_digest(runtime, package.id, package.version, actual)) return false;
    if (same_ignoring_case(actual, digest)) return true;
  }
  return false;
}

}  // namespace RERIReriru

using namespace RERIReriru;

namespace {

uint32_t fill(char* buffer, uint32_t size, const std::string& text) {
  copy_text(buffer, size, text);
  return static_cast<uint32_t>(text.size());
}

}  // namespace

void snes_mod_runtime_set_cosmetic_allow_c(const char* allowlist) {
  std::string text = allowlist ? allowlist : "";
  Runtime& rt = state();
  if (text == rt.cosmetic_allow) return;
  rt.cosmetic_allow = text;
  std::fprintf(stderr, "mods: cosmetic allowlist = %s\n", text.empty() ? "(nothing exempt)" : text.c_str());
}

uint64_t snes_mod_runtime_get_cosmetic_allow_c(char* buffer, uint32_t size) {
  return fill(buffer, size, state().cosmetic_allow);
}

int snes_mod_runtime_effective_set_c(char* buffer, uint32_t size) {
  Runtime& rt = state();
  return static_cast<int>(fill(buffer, size, rt.initialized ? effective_set(rt) : std::string("(none)\n")));
}

unsigned snes_mod_runtime_unapproved_cosmetics_c(char* buffer, uint32_t size) {
  Runtime& rt = state();
  std::string out;
  if (rt.initialized) {
    each_in_force(rt, [&](const Package& p) {
      for (const Feature& f : p.features)
        if (feature_enabled(rt, p, f) && f.presentation_only && claim_admissible(rt, p, f) && !cosmetic_allowed(rt, p))
          out += p.id + "@" + selection_version(rt, p) + "/" + f.id + "\n";
    });
  }
  return fill(buffer, size, out);
}

unsigned snes_mod_runtime_exempted_packages_c(char* buffer, uint32_t size) {
  Runtime& rt = state();
  std::string out;
  if (rt.initialized) {
    each_in_force(rt, [&](const Package& p) {
      bool listed = false;
      for (const Feature& f : p.features)
        listed = listed || (feature_enabled(rt, p, f) && (p.builtin || exempt(rt, p, f)));
      if (!listed) return;
      std::string digest;
      if (!package_digest(rt, p.id, p.version, digest)) digest.clear();
      out += p.id + "@" + p.version + "#" + digest + "\n";
    });
  }
  return fill(buffer, size, out);
}

unsigned snes_mod_runtime_check_set_c(const char* host_set, char* message, int message_size) {
  std::string text;
  unsigned code = check_set(state(), host_set, text);
  if (message_size > 0) copy_text(message, static_cast<uint32_t>(message_size), text);
  return code;
}

unsigned snes_mod_runtime_adopt_set_c(const char* host_set, char* message, unsigned message_size) {
  std::string text;
  unsigned code = adopt_set(state(), host_set, text);
  copy_text(message, message_size, text);
  return code;
}

int snes_mod_runtime_plan_rows_c(ModPlanRow* rows, int capacity) {
  Runtime& rt = state();
  if (!rows || capacity <= 0 || !rt.initialized) return 0;
  int written = 0;
  each_in_force(rt, [&](const Package& p) {
    if (written >= capacity || p.builtin) return;
    std::string features;
    for (const Feature& f : p.features)
      if (feature_enabled(rt, p, f) && !exempt(rt, p, f)) features += (features.empty() ? "" : ",") + f.id;
    if (features.empty()) return;
    std::string version = selection_version(rt, p);
    if (p.id.size() >= 96 || version.size() >= 32) return;
    ModPlanRow& row = rows[written++];
    std::memset(&row, 0, sizeof row);
    std::memcpy(row.package_id, p.id.data(), p.id.size());
    std::memcpy(row.version, version.data(), version.size());
    const std::string& name = p.name.empty() ? p.id : p.name;
    if (name.size() < 64) std::memcpy(row.name, name.data(), name.size());
    copy_text(row.features, sizeof row.features, features);
  });
  return written;
}
