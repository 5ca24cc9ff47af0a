// "manifest.toml": one package version's declaration, read line by line and
// then checked as a whole. The first failed rule refuses the manifest.
#include <sstream>

#include "mods/mod_runtime.h"
#include "base/text_lines.h"

namespace RERIReriru {

namespace {

enum class Section { package, target, feature, option, choice, plugin, resource, variant, patch };

struct Reader {
  Package& pkg;
  Section section = Section::package;
  std::string pending_feature, pending_id;
};

bool parse_pair(std::string_view text, uint32_t max_address, uint32_t& address, uint32_t& value) {
  std::string_view a, v;
  if (!text_split_key_value(text, &a, &v, "")) return false;
  if (!parse_hex_u32(a, address) || !parse_hex_u32(v, value)) return false;
  return address <= max_address && value <= 255;
}

bool set_string(const std::string& value, std::string& field) { return parse_string(value, field); }

// A key line of the current section; false refuses the field.
bool apply_key(Reader& r, const std::string& key, const std::string& value) {
  Package& p = r.pkg;
  std::string s;
  switch (r.section) {
    case Section::package: {
      if (key == "format_version") {
        int64_t v = 0;
        if (!parse_int(value, v) || v != 1) return false;
        p.format_version = 1;
        return true;
      }
      if (key == "id") return set_string(value, p.id);
      if (key == "version") return set_string(value, p.version);
      if (key == "name") return set_string(value, p.name);
      if (key == "author") return set_string(value, p.author);
      if (key == "description") return set_string(value, p.description);
      if (key == "license") return set_string(value, p.license);
      if (key == "resolver") return parse_string(value, s) && s == "declarative";
      if (key == "save_compatibility") return parse_string(value, s);
      return false;
    }
    case Section::target: {
      Target& t = p.targets.back();
      if (key == "game_id") return set_string(value, t.game_id);
      if (key == "rom_sha256") return set_string(value, t.rom_sha256);
      return false;
    }
    case Section::feature: {
      Feature& f = p.features.back();
      if (key == "id") return set_string(value, f.id);
      if (key == "name") return set_string(value, f.name);
      if (key == "description") return set_string(value, f.description);
      if (key == "group") return set_string(value, f.group);
      if (key == "default_enabled") return parse_bool(value, f.default_enabled);
      if (key == "presentation_only") return parse_bool(value, f.presentation_only);
      return false;
    }
    case Section::option: {
      Option& o = p.options.back();
      if (key == "feature") return set_string(value, o.feature);
      if (key == "id") return set_string(value, o.id);
      if (key == "label") return set_string(value, o.label);
      if (key == "description") return set_string(value, o.description);
      if (key == "group") return set_string(value, o.group);
      if (key == "type") {
        if (!parse_string(value, s)) return false;
        if (s == "boolean") o.type = OptionType::boolean;
        else if (s == "choice") o.type = OptionType::choice;
        else if (s == "integer") o.type = OptionType::integer;
        else return false;
        return true;
      }
      if (key == "default") {
        bool b = false;
        int64_t i = 0;
        if (parse_string(value, s)) o.default_value = s;
        else if (parse_bool(value, b)) o.default_value = b ? "true" : "false";
        else if (parse_int(value, i)) o.default_value = std::to_string(i);
        else return false;
        return true;
      }
      if (key == "min") return parse_int(value, o.min);
      if (key == "max") return parse_int(value, o.max);
      if (key == "step") return parse_int(value, o.step);
      return false;
    }
    case Section::choice: {
      Choice& c = p.options.back().choices.back();
      if (key == "value") return set_string(value, c.value);
      if (key == "label") return set_string(value, c.label);
      return false;
    }
    case Section::plugin:
      if (key == "feature") return set_string(value, r.pending_feature);
      if (key == "id") return set_string(value, r.pending_id);
      return false;
    case Section::resource: {
      Resource& res = p.resources.back();
      std::string* field = nullptr;
      if (key == "feature") field = &res.feature;
      else if (key == "id") field = &res.id;
      else if (key == "label") field = &res.label;
      else if (key == "description") field = &res.description;
      else if (key == "format") field = &res.format;
      else if (key == "identity") field = &res.identity;
      else if (key == "normalized_sha1") field = &res.normalized_sha1;
      else if (key == "sha256") field = &res.sha256;
      else if (key == "normalized_sha256") field = &res.normalized_sha256;
      else if (key == "shared_key") field = &res.shared_key;
      else if (key == "file_patterns") field = &res.file_patterns;
      else if (key == "file_description") field = &res.file_description;
      if (field) return set_string(value, *field);
      if (key == "size") {
        int64_t v = 0;
        if (!parse_int(value, v) || v <= 0) return false;
        res.size = v;
        return true;
      }
      if (key == "required") return parse_bool(value, res.required);
      return false;
    }
    case Section::variant: {
      Variant& v = p.variants.back();
      std::string* field = nullptr;
      if (key == "feature") field = &v.feature;
      else if (key == "id") field = &v.id;
      else if (key == "display_name") field = &v.display_name;
      else if (key == "module") field = &v.module;
      else if (key == "save_namespace") field = &v.save_namespace;
      else if (key == "selector_group") field = &v.selector_group;
      else if (key == "source_rom") field = &v.source_rom;
      else if (key == "patch") field = &v.patch;
      if (field) return set_string(value, *field);
      if (key == "selector_order") return parse_int(value, v.selector_order);
      if (key == "selector_wram") {
        uint32_t a = 0, b = 0;
        if (!parse_string(value, s) || !parse_pair(s, 0x1FFFF, a, b)) return false;
        v.has_selector_wram = true;
        v.selector_wram_address = a;
        v.selector_wram_value = static_cast<uint8_t>(b);
        return true;
      }
      if (key == "boot_pokes") {
        if (!parse_string(value, s)) return false;
        std::vector<BootPoke> pokes;
        size_t start = 0;
        while (start <= s.size()) {
          size_t comma = s.find(',', start);
          if (comma == std::string::npos) comma = s.size();
          std::string item = trim(std::string_view(s).substr(start, comma - start));
          start = comma + 1;
          if (item.empty()) continue;
          uint32_t a = 0, b = 0;
          if (!parse_pair(item, 0xFFFFFF, a, b) || pokes.size() == 8) return false;
          pokes.push_back({a, static_cast<uint8_t>(b)});
        }
        v.boot_pokes = std::move(pokes);
        return true;
      }
      if (key == "boot_entry") {
        uint32_t a = 0;
        if (!parse_hex_u32(value, a) || a >= 0x1000000) return false;
        v.boot_entry = a;
        return true;
      }
      return false;
    }
    case Section::patch: {
      FeaturePatch& fp = p.patches.back();
      if (key == "feature") return set_string(value, fp.feature);
      if (key == "id") return set_string(value, fp.id);
      if (key == "file") return set_string(value, fp.file);
      if (key == "target_sha256") return set_string(value, fp.target_sha256);
      return false;
    }
  }
  return false;
}

bool has_feature(const Package& p, const std::string& id) {
  for (const Feature& f : p.features)
    if (f.id == id) return true;
  return false;
}

bool finish_plugin(Reader& r, std::string& error) {
  if (r.pending_feature.empty() && r.pending_id.empty()) return true;
  for (Feature& f : r.pkg.features) {
    if (f.id == r.pending_feature && valid_id(r.pending_id)) {
      f.plugins.push_back(r.pending_id);
      r.pending_feature.clear();
      r.pending_id.clear();
      return true;
    }
  }
  error = "plugin has an invalid feature or id";
  return false;
}

bool start_section(Reader& r, const std::string& name, std::string& error) {
  Package& p = r.pkg;
  if (name == "target") p.targets.emplace_back(), r.section = Section::target;
  else if (name == "feature") p.features.emplace_back(), r.section = Section::feature;
  else if (name == "option") p.options.emplace_back(), r.section = Section::option;
  else if (name == "resource" || name == "external_rom") p.resources.emplace_back(), r.section = Section::resource;
  else if (name == "variant") p.variants.emplace_back(), r.section = Section::variant;
  else if (name == "patch") p.patches.emplace_back(), r.section = Section::patch;
  else if (name == "plugin") r.section = Section::plugin;
  else if (name == "option.choice") {
    if (p.options.empty()) {
      error = "option.choice appears before option";
      return false;
    }
    p.options.back().choices.emplace_back();
    r.section = Section::choice;
  } else {
    error = "unsupported manifest section [[" + shown_text(name) + "]]";
    return false;
  }
  return true;
}

bool hex_or_empty(const std::string& text, size_t digits) { return text.empty() || is_lower_hex(text, digits); }

bool check_package(Package& p, std::string& error) {
  if (p.format_version != 1 || !valid_id(p.id) || p.version.empty() || p.name.empty() || p.targets.empty() ||
      p.features.empty()) {
    error = "manifest is missing required package fields";
    return false;
  }
  for (const Target& t : p.targets) {
    if (t.game_id.empty() || !is_lower_hex(t.rom_sha256, 64)) {
      error = "manifest has an invalid target";
      return false;
    }
  }
  for (size_t i = 0; i < p.features.size(); ++i) {
    const Feature& f = p.features[i];
    bool dup = false;
    for (size_t j = 0; j < i; ++j) dup = dup || p.features[j].id == f.id;
    if (!valid_id(f.id) || f.name.empty() || dup) {
      error = "manifest has an invalid or duplicate feature";
      return false;
    }
  }
  for (size_t i = 0; i < p.options.size(); ++i) {
    const Option& o = p.options[i];
    bool dup = false;
    for (size_t j = 0; j < i; ++j) dup = dup || (p.options[j].feature == o.feature && p.options[j].id == o.id);
    if (!has_feature(p, o.feature) || !valid_id(o.id) || o.label.empty() || dup) {
      error = "manifest has an invalid option";
      return false;
    }
    if (!validate_option_value(o, o.default_value, nullptr)) {
      Option quoted = o;  // the label as the refusal quotes it
      quoted.label = shown_text(o.label);
      validate_option_value(quoted, o.default_value, &error);
      return false;
    }
    if (o.type == OptionType::choice) {
      bool ok = !o.choices.empty();
      for (const Choice& c : o.choices) ok = ok && !c.value.empty() && !c.label.empty();
      if (!ok) {
        error = "choice option has no valid choices";
        return false;
      }
    }
  }
  for (size_t i = 0; i < p.resources.size(); ++i) {
    Resource& r = p.resources[i];
    if ((!r.shared_key.empty() && !valid_id(r.shared_key)) || !hex_or_empty(r.normalized_sha256, 64)) {
      error = "manifest has an invalid shared resource key or sha256";
      return false;
    }
    bool dup = false;
    for (size_t j = 0; j < i; ++j) dup = dup || (p.resources[j].feature == r.feature && p.resources[j].id == r.id);
    if (!has_feature(p, r.feature) || !valid_id(r.id) || r.label.empty() || dup) {
      error = "manifest has an invalid resource";
      return false;
    }
    if (!hex_or_empty(r.normalized_sha1, 40)) {
      error = "manifest has an invalid resource sha1";
      return false;
    }
    if (!hex_or_empty(r.sha256, 64)) {
      error = "manifest has an invalid resource sha256";
      return false;
    }
    if (r.format == "n64") {
      if (r.file_patterns.empty()) r.file_patterns = "*.z64,*.v64,*.n64";
      if (r.file_description.empty()) r.file_description = "N64 ROM image";
    }
    if (!resource_is_directory(r)) {
      if (r.file_patterns.empty()) r.file_patterns = "*";
      if (r.file_description.empty()) r.file_description = "Owner resource";
    }
  }
  for (size_t i = 0; i < p.patches.size(); ++i) {
    const FeaturePatch& fp = p.patches[i];
    bool dup = false;
    for (size_t j = 0; j < i; ++j) dup = dup || (p.patches[j].feature == fp.feature && p.patches[j].id == fp.id);
    bool file_ok = !fp.file.empty() && fp.file.find("..") == std::string::npos && fp.file.front() != '/' &&
                   fp.file.front() != '\\' && fp.file.find(':') == std::string::npos;
    if (!file_ok || !has_feature(p, fp.feature) || !valid_id(fp.id) || dup) {
      error = "manifest has an invalid patch";
      return false;
    }
    if (!hex_or_empty(fp.target_sha256, 64)) {
      error = "manifest has an invalid patch target_sha256";
      return false;
    }
  }
  for (size_t i = 0; i < p.variants.size(); ++i) {
    Variant& v = p.variants[i];
    bool dup = false;
    for (size_t j = 0; j < i; ++j) dup = dup || p.variants[j].id == v.id;
    if (!has_feature(p, v.feature) || !valid_id(v.id) || v.module.empty() || dup) {
      error = "manifest has an invalid or duplicate variant";
      return false;
    }
    if (v.display_name.empty()) v.display_name = v.id;
    if (v.save_namespace.empty()) v.save_namespace = v.id;
    // The namespace becomes a folder name under "saves/variants".
    if (!valid_id(v.save_namespace)) {
      error = "variant '" + v.id + "' has an invalid save_namespace";
      return false;
    }
    if (!v.source_rom.empty() && !find_resource(p, v.feature, v.source_rom)) {
      error = "variant '" + v.id + "' names a source_rom that is not an external_rom of its feature";
      return false;
    }
    if (!v.patch.empty()) {
      bool found = false;
      for (const FeaturePatch& fp : p.patches) found = found || (fp.feature == v.feature && fp.id == v.patch);
      if (!found) {
        error = "variant '" + v.id + "' names a patch that is not declared by its feature";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool read_manifest(const std::filesystem::path& path, Package& package, std::string* error) {
  std::string message;
  auto fail = [&]() {
    if (error) *error = message;
    return false;
  };
  std::string text, why;
  if (!read_text_file(path, text, &why)) {
    message = "cannot open manifest: " + path.string();
    if (why.find(" (") != std::string::npos) message += why.substr(why.find(" ("));
    return fail();
  }
  std::istringstream in(text);
  Reader r{package, Section::package, {}, {}};
  std::string raw;
  uint64_t number = 0;
  while (std::getline(in, raw)) {
    ++number;
    std::string line = clean_line(raw);
    if (line.empty()) continue;
    if (line.size() > 3 && line.compare(0, 2, "[[") == 0 && line.compare(line.size() - 2, 2, "]]") == 0) {
      if (r.section == Section::plugin && !finish_plugin(r, message)) return fail();
      if (!start_section(r, trim(std::string_view(line).substr(2, line.size() - 4)), message)) return fail();
      continue;
    }
    std::string_view k, v;
    if (!text_split_key_value(line, &k, &v)) {
      message = "invalid manifest line " + std::to_string(number);
      return fail();
    }
    std::string key(k), value(v);
    if (!apply_key(r, key, value)) {
      message = "invalid or unsupported manifest field '" + shown_text(key) + "' on line " + std::to_string(number);
      return fail();
    }
  }
  if (r.section == Section::plugin && !finish_plugin(r, message)) return fail();
  if (!check_package(package, message)) return fail();
  return true;
}

}  // namespace RERIReriru
