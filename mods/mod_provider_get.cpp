// The provider's counts and getters. Every list is rebuilt on each call;
// getters never change last_error, and on failure leave the record as it was.
#include <cstring>
#include <string>

#include "mods/mod_internal.h"
#include "mods/mod_provider.h"
#include "mods/mod_provider_internal.h"
#include "runtime/core/coverage/tier2_capture.h"

namespace RERIReriru {

namespace {

template <size_t N>
void put(char (&field)[N], const std::string& text) {
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

int32_t count_options(const Package& p, const std::string& feature_id) {
  int32_t n = 0;
  for (const Option& o : p.options) n += o.feature == feature_id;
  return n;
}

bool attention(const Runtime& rt, const std::string& package_id, const std::string* feature_id) {
  for (const Diagnostic& d : rt.diagnostics)
    if (d.package_id == package_id && (!feature_id || d.feature_id == *feature_id)) return true;
  return false;
}

std::vector<const Option*> feature_options(const Package& p, const char* feature_id) {
  std::vector<const Option*> out;
  for (const Option& o : p.options)
    if (o.feature == feature_id) out.push_back(&o);
  return out;
}

std::vector<const Resource*> feature_resources(const Package& p, const char* feature_id) {
  std::vector<const Resource*> out;
  for (const Resource& r : p.resources)
    if (r.feature == feature_id) out.push_back(&r);
  return out;
}

std::vector<const Diagnostic*> matching_diagnostics(const Runtime& rt, const char* package_id,
                                                    const char* feature_id) {
  std::vector<const Diagnostic*> out;
  for (const Diagnostic& d : rt.diagnostics)
    if (d.package_id == package_id && d.feature_id == feature_id) out.push_back(&d);
  return out;
}

}  // namespace

bool in_force(const char* package_id, const char* feature_id, const Package** pkg, const Feature** feature) {
  if (!package_id) return false;
  *pkg = selected_package(state(), package_id);
  if (!*pkg) return false;
  if (!feature) return true;
  if (!feature_id) return false;
  *feature = find_feature(**pkg, feature_id);
  return *feature != nullptr;
}

int32_t provider_package_count(void*) { return static_cast<int32_t>(visible_packages(state()).size()); }

int provider_package_get(void*, int32_t index, TrovikLauncherCModPackage* out) {
  Runtime& rt = state();
  std::vector<const Package*> list = visible_packages(rt);
  if (!out || index < 0 || static_cast<size_t>(index) >= list.size()) return 0;
  const Package& p = *list[static_cast<size_t>(index)];
  std::memset(out, 0, sizeof *out);
  put(out->package_id, p.id);
  put(out->version, p.version);
  put(out->name, p.name);
  put(out->author, p.author);
  put(out->description, p.description);
  put(out->license, p.license);
  for (const Feature& f : p.features) {
    if (feature_enabled(rt, p, f)) out->enabled = 1;
    out->option_count += count_options(p, f.id);
  }
  out->removable = p.builtin ? 0 : 1;
  out->needs_attention = attention(rt, p.id, nullptr) ? 1 : 0;
  put(out->status, out->needs_attention ? "Needs attention" : out->enabled ? "Enabled" : "Installed");
  return 1;
}

int32_t provider_version_count(void*, const char* package_id) {
  if (!package_id) return 0;
  auto it = state().packages.find(package_id);
  return it == state().packages.end() ? 0 : static_cast<int32_t>(it->second.size());
}

int provider_version_get(void*, const char* package_id, int32_t index, TrovikLauncherCModVersion* out) {
  Runtime& rt = state();
  if (!package_id || !out || index < 0) return 0;
  auto it = rt.packages.find(package_id);
  if (it == rt.packages.end() || static_cast<size_t>(index) >= it->second.size()) return 0;
  auto v = it->second.begin();
  std::advance(v, index);
  const Package& p = v->second;
  bool selected = selected_package(rt, package_id) == &p;
  bool any_on = false;
  if (selected)
    for (const Feature& f : p.features) any_on = feature_enabled(rt, p, f) || any_on;
  std::memset(out, 0, sizeof *out);
  put(out->version, p.version);
  out->selected = selected ? 1 : 0;
  out->removable = !selected || !any_on ? 1 : 0;
  return 1;
}

int32_t provider_feature_count(void*) { return static_cast<int32_t>(selected_features(state()).size()); }

int provider_feature_get(void*, int32_t index, TrovikLauncherCModFeature* out) {
  Runtime& rt = state();
  auto list = selected_features(rt);
  if (!out || index < 0 || static_cast<size_t>(index) >= list.size()) return 0;
  const Package& p = *list[static_cast<size_t>(index)].first;
  const Feature& f = *list[static_cast<size_t>(index)].second;
  std::memset(out, 0, sizeof *out);
  put(out->feature_id, f.id);
  put(out->package_id, p.id);
  put(out->package_version, p.version);
  put(out->package_name, p.name);
  put(out->feature_name, f.name);
  put(out->package_author, p.author);
  put(out->description, f.description);
  put(out->group, f.group);
  out->enabled = feature_enabled(rt, p, f) ? 1 : 0;
  out->concealed = p.builtin && !tier2_capture_exposed() ? 1 : 0;
  out->option_count = count_options(p, f.id);
  out->needs_attention = attention(rt, p.id, &f.id) ? 1 : 0;
  std::string status = out->needs_attention ? "Needs attention" : out->enabled ? "Enabled" : "Disabled";
  if (p.builtin)
    status = std::string(out->enabled ? "Capturing" : "Disabled") + " (" + tier2_capture_setting_source() + ")";
  put(out->status, status);
  return 1;
}

int provider_feature_option_get(void*, const char* package_id, const char* feature_id, int32_t index,
                                TrovikLauncherCModOption* out) {
  const Package* p = nullptr;
  const Feature* f = nullptr;
  if (!out || index < 0 || !in_force(package_id, feature_id, &p, &f)) return 0;
  auto list = feature_options(*p, feature_id);
  if (static_cast<size_t>(index) >= list.size()) return 0;
  const Option& o = *list[static_cast<size_t>(index)];
  std::string current = option_value(state(), *p, *f, o);
  std::memset(out, 0, sizeof *out);
  put(out->option_id, o.id);
  put(out->label, o.label);
  put(out->description, o.description);
  put(out->group, o.group);
  put(out->current_value, current);
  put(out->default_value, o.default_value);
  out->type = o.type == OptionType::boolean ? 0 : o.type == OptionType::choice ? 1 : 2;
  out->minimum = o.min;
  out->maximum = o.max;
  out->step = o.step;
  out->choice_count = static_cast<int32_t>(o.choices.size());
  return 1;
}

int provider_feature_choice_get(void*, const char* package_id, const char* feature_id, const char* option_id,
                                int32_t index, TrovikLauncherCModChoice* out) {
  const Package* p = nullptr;
  if (!out || index < 0 || !feature_id || !option_id || !in_force(package_id, nullptr, &p, nullptr)) return 0;
  const Option* o = find_option(*p, feature_id, option_id);
  if (!o || static_cast<size_t>(index) >= o->choices.size()) return 0;
  std::memset(out, 0, sizeof *out);
  put(out->value, o->choices[static_cast<size_t>(index)].value);
  put(out->label, o->choices[static_cast<size_t>(index)].label);
  return 1;
}

int32_t provider_feature_resource_count(void*, const char* package_id, const char* feature_id) {
  const Package* p = nullptr;
  const Feature* f = nullptr;
  if (!in_force(package_id, feature_id, &p, &f)) return 0;
  return static_cast<int32_t>(feature_resources(*p, feature_id).size());
}

int provider_feature_resource_get(void*, const char* package_id, const char* feature_id, int32_t index,
                                  TrovikLauncherCModResource* out) {
  const Package* p = nullptr;
  const Feature* f = nullptr;
  if (!out || index < 0 || !in_force(package_id, feature_id, &p, &f)) return 0;
  auto list = feature_resources(*p, feature_id);
  if (static_cast<size_t>(index) >= list.size()) return 0;
  const Resource& r = *list[static_cast<size_t>(index)];
  std::string path = resource_path(state(), *p, *f, r), message;
  bool valid = validate_resource_file(r, path, &message);
  std::memset(out, 0, sizeof *out);
  put(out->resource_id, r.id);
  put(out->label, r.label);
  put(out->description, r.description);
  put(out->chosen_path, path);
  put(out->status, message);
  put(out->file_patterns, r.file_patterns);
  put(out->file_description, r.file_description);
  out->required = r.required ? 1 : 0;
  out->valid = valid ? 1 : 0;
  put(out->format, r.format);
  return 1;
}

int32_t provider_diagnostic_count(void*, const char* package_id, const char* feature_id) {
  if (!package_id || !feature_id) return 0;
  return static_cast<int32_t>(matching_diagnostics(state(), package_id, feature_id).size());
}

int provider_diagnostic_get(void*, const char* package_id, const char* feature_id, int32_t index,
                            TrovikLauncherCModDiagnostic* out) {
  if (!package_id || !feature_id || !out || index < 0) return 0;
  auto list = matching_diagnostics(state(), package_id, feature_id);
  if (static_cast<size_t>(index) >= list.size()) return 0;
  const Diagnostic& d = *list[static_cast<size_t>(index)];
  std::memset(out, 0, sizeof *out);
  out->severity = 2;
  put(out->subject, d.subject);
  put(out->message, d.message);
  put(out->related_package_id, d.related_package_id);
  put(out->related_feature_id, d.related_feature_id);
  return 1;
}

const char* provider_error(void*) { return state().last_error.c_str(); }

int provider_option_get(void*, const char*, int32_t, TrovikLauncherCModOption*) { return 0; }

int provider_choice_get(void*, const char*, const char*, int32_t, TrovikLauncherCModChoice*) { return 0; }

}  // namespace RERIReriru
