// The mod runtime: the catalog of installed mod packages, the player's
// selections, validation, the launch-time commit and plugin activation.
// Everything lives in one process-wide Runtime record; texts are byte strings
// compared byte by byte, and every map is ordered by plain byte order.
// Operations return true or false and put one message into an optional
// out-text; those that run against the process-wide record also leave it in
// Runtime::last_error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace RERIReriru {

struct Target {
  std::string game_id;
  std::string rom_sha256;
};

struct Feature {
  std::string id, name, description;
  std::string group = "General";
  bool default_enabled = false;
  bool presentation_only = false;
  std::vector<std::string> plugins;  // from the [[plugin]] sections naming this feature
};

enum class OptionType : int32_t { boolean = 0, choice = 1, integer = 2 };

struct Choice {
  std::string value, label;
};

struct Option {
  std::string feature, id, label, description, group;
  OptionType type = OptionType::boolean;
  std::string default_value = "false";
  int64_t min = 0, max = 1, step = 1;
  std::vector<Choice> choices;
};

// [[resource]] or, identically, [[external_rom]].
struct Resource {
  std::string feature, id, label, description, format, identity, normalized_sha1, normalized_sha256, shared_key,
      file_patterns, file_description;
  int64_t size = 0;  // 0 = not given
  bool required = true;
  std::string sha256;
};

struct BootPoke {
  uint32_t address = 0;  // 24-bit bus address
  uint8_t value = 0;
};

struct Variant {
  std::string feature, id, display_name, module, save_namespace, selector_group;
  int64_t selector_order = 0;
  bool has_selector_wram = false;
  uint32_t selector_wram_address = 0;  // offset into the 128 KiB work RAM
  uint8_t selector_wram_value = 0;
  std::string source_rom;  // a resource id of the same feature
  std::string patch;       // a patch id of the same feature
  std::vector<BootPoke> boot_pokes;  // at most 8
  uint32_t boot_entry = 0;           // 0 = not given
};

struct FeaturePatch {
  std::string feature, id;
  std::string file;  // relative to the package folder
  std::string target_sha256;
};

// One catalogued version of a package.
struct Package {
  bool builtin = false;
  int32_t format_version = 0;
  std::string id, version, name, author, description, license;
  std::filesystem::path directory;
  std::vector<Target> targets;
  std::vector<Feature> features;
  std::vector<Option> options;
  std::vector<Resource> resources;
  std::vector<Variant> variants;
  std::vector<FeaturePatch> patches;
};

struct FeatureSelection {
  bool enabled = false;
  bool explicit_ = false;  // enabled was set by the player, a rule or state.toml
  std::map<std::string, std::string> values;          // option id -> value
  std::map<std::string, std::string> resource_paths;  // resource id -> path
};

struct PackageSelection {
  std::string version;  // empty until a version is chosen
  std::map<std::string, FeatureSelection> features;
};

struct Diagnostic {
  std::string package_id, feature_id, related_package_id, related_feature_id;
  std::string subject;  // "target:", "resource:" or "plugin:" + id
  std::string message;
};

struct ResolvedPlugin {
  std::string plugin_id, package_id, feature_id;
  void (*activate)() = nullptr;
};

using PackageVersions = std::map<std::string, Package>;

struct Runtime {
  std::filesystem::path root;
  std::string game_id;
  std::string rom_sha256;
  std::map<std::string, PackageVersions> packages;
  std::map<std::string, PackageSelection> selections;
  std::map<std::string, PackageSelection> saved_selections;
  bool temporary = false;
  std::map<std::string, std::string> shared_resources;
  bool valid = true;
  std::vector<Diagnostic> diagnostics;
  std::vector<ResolvedPlugin> plugins;
  bool committed_valid = true;
  std::vector<Diagnostic> committed_diagnostics;
  std::vector<ResolvedPlugin> committed_plugins;
  std::string last_error;
  // Why the last commit refused the plan, for a player who has no Mods view:
  // the mod, the feature and what of it is wrong. Empty after a success.
  std::string refusal;
  // The file under the root whose fault turned the mods off: a manifest the
  // scan could not read or that does not match its folders
  // ("packages/<id>/<version>/manifest.toml"), the packages folder it could
  // not list, or state.toml it could not read; empty when none did.
  std::string failed_file;
  bool initialized = false;
  std::string cosmetic_allow;
  std::map<std::pair<std::string, std::string>, std::string> digest_memo;
  std::map<std::string, bool> claim_memo;  // "id@version"
};

// The process-wide record, created on first use.
Runtime& state();

// 1-96 bytes of a-z, 0-9, '.', '_', '-', not beginning or ending with '.'.
bool valid_id(std::string_view text);
bool is_lower_hex(std::string_view text, size_t digits);

// ---- manifest reader and the shared line grammar ----

std::string trim(std::string_view text);
// Comment removal outside double-quoted strings, then trim.
std::string clean_line(std::string_view raw);
bool parse_int(std::string_view text, int64_t& out);
bool parse_bool(std::string_view text, bool& out);
bool parse_string(std::string_view text, std::string& out);
bool parse_hex_u32(std::string_view text, uint32_t& out);
std::string quote_toml(std::string_view text);
// A package's text as a refusal quotes it: printable ASCII as it is, every
// other byte as \xNN (a control byte or a right-to-left override would
// garble the message), at most 80 bytes of it, then "...".
std::string shown_text(std::string_view text);
bool read_manifest(const std::filesystem::path& path, Package& package, std::string* error);
bool validate_option_value(const Option& option, const std::string& value, std::string* message);

// ---- catalog ----

bool scan(Runtime& runtime, std::string* error);
constexpr uint64_t kModReadFileLimit = 268435456;  // 256 MiB
bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string* error);
// The same as text.
bool read_text_file(const std::filesystem::path& path, std::string& text, std::string* error);
// Lowercase hex SHA-256, past a 512-byte copier header when there is one.
bool sha256_file(const std::filesystem::path& path, std::string& hex, std::string* error);
std::string sha256_hex(const uint8_t* data, size_t length);

// ---- state.toml ----

bool save_state(const Runtime& runtime, std::string* error);
// Fills selections and shared_resources; false only when the file exists
// but cannot be opened.
bool read_state(Runtime& runtime, std::string* error);

// ---- initialisation ----

bool mod_runtime_initialize(const std::filesystem::path& root, const std::string& game_id,
                            const std::string& rom_sha256, std::string* error);
void refresh_validation();

// ---- validation ----

struct ValidationResult {
  bool ok = true;
  std::vector<Diagnostic> diagnostics;
  std::vector<ResolvedPlugin> plugins;  // ascending plugin id
};
ValidationResult validate(Runtime& runtime);
// The message, when given, always receives a status line.
bool validate_resource_file(const Resource& resource, const std::string& path, std::string* message);

// ---- selection queries and feature rules ----

const Feature* find_feature(const Package& package, std::string_view feature_id);
const Resource* find_resource(const Package& package, std::string_view feature_id, std::string_view resource_id);
const Option* find_option(const Package& package, std::string_view feature_id, std::string_view option_id);
bool resource_is_directory(const Resource& resource);
const Package* selected_package(const Runtime& runtime, const std::string& package_id);
std::vector<const Package*> selected_packages(const Runtime& runtime);
std::vector<std::pair<const Package*, const Feature*>> selected_features(const Runtime& runtime);
std::vector<const Package*> visible_packages(const Runtime& runtime);
bool feature_enabled(Runtime& runtime, const Package& package, const Feature& feature);
// Enabled features of the packages in force: a mod is selected when above 0.
int enabled_feature_count(Runtime& runtime);
std::string option_value(Runtime& runtime, const Package& package, const Feature& feature, const Option& option);
std::string resource_path(Runtime& runtime, const Package& package, const Feature& feature, const Resource& resource);
bool claim_admissible(Runtime& runtime, const Package& package, const Feature& feature);
void deselect_plugin_rivals(Runtime& runtime, const Package& package, const Feature& feature);

// ---- commit and activation ----

// A null image path counts as an empty one (no digest comparison); with no
// feature enabled the image is not compared either.
bool mod_runtime_commit(const char* image_path, std::string* error);
void mod_runtime_activate_plugins();

}  // namespace RERIReriru
