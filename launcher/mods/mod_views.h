// The mods views and their shared parts: search and order of packages and
// features, the selection repair, "Disable all", the option editors and the
// choice of a feature's files. Everything goes through the model's mod
// provider.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "launcher/mods/launcher_mod_visibility.h"
#include "launcher/platform/launcher_pick.h"
#include "mods/mod_provider.h"

using RERIReriru::TrovikLauncherCModOption;
using RERIReriru::TrovikLauncherCModPackage;
using RERIReriru::TrovikLauncherCModResource;

struct LauncherTheme;

// Mods views (4): nothing without a provider.
void draw_mod_packages(LauncherModel* m, const LauncherTheme& theme);
void draw_mod_features(LauncherModel* m, const LauncherTheme& theme);
// "by: " and the author text, its linked pieces opening their pages.
void draw_linkified_mod_author(const char* text, const RERIReriru::TrovikLauncherCModAuthorLink* links, int count,
                               const LauncherTheme& theme);

// Writes the provider's error text, or "The mod operation failed.", to mod_status.
void mod_status_failure(LauncherModel* m);
void mod_status_set(LauncherModel* m, const char* text);

// Search: the whole text, without ASCII case, inside the record's fields
// joined by single blanks; the empty text matches everything.
bool mod_text_matches(const char* text, const TrovikLauncherCModPackage& package);
bool mod_feature_text_matches(const char* text, const TrovikLauncherCModFeature& feature);
// List order: group, name, package id, feature id (byte-wise).
bool mod_feature_less(const TrovikLauncherCModFeature& a, const TrovikLauncherCModFeature& b);

struct ModFeatureListItem {
  int32_t index;  // the provider's
  TrovikLauncherCModFeature feature;
};
// The features list of one frame: listed and matching, sorted, with the
// selection repaired. listed_count receives how many features are listed.
std::vector<ModFeatureListItem> mod_feature_list(LauncherModel* m, int32_t count, int* listed_count);
// The packages' selection repair: the first listed index when the selected
// one is not listed (the search plays no part).
void mod_package_selection_repair(LauncherModel* m);

// Switches off every enabled feature the player can see; on a failure the
// ones already switched off go back on, the last first.
void mod_disable_all(LauncherModel* m);

// Installs an archive chosen in the picker (Install button of both views).
void mod_install_button(LauncherModel* m);

// Option editors: the value text is the caller's 128-byte buffer.
void draw_mod_feature_option(LauncherModel* m, const TrovikLauncherCModFeature& feature,
                             const TrovikLauncherCModOption& option);
bool draw_mod_integer_option(const TrovikLauncherCModOption& option, char* value);
bool draw_mod_text_option(const TrovikLauncherCModOption& option, char* value);
// Parses an option's value text as the integer editor shows it.
int64_t mod_integer_parse(const char* text, int64_t min);
// The committed value: limited to max, raised to min, snapped down onto the
// grid min + k * step (a step below 1 counts as 1).
int64_t mod_integer_snap(int64_t value, int64_t min, int64_t max, int64_t step);

// File and folder choice for a feature's resource, and the chain that asks
// for every required one still without a path.
bool mod_resource_is_folder(const TrovikLauncherCModResource& r);
// The pieces of a list between separators, empty pieces dropped and blanks kept.
std::vector<std::string> mod_split_list(const char* text, char separator);
std::vector<std::string> mod_resource_patterns(const char* file_patterns);
void pick_mod_feature_resource(LauncherModel* m, const char* package_id, const char* feature_id,
                               const TrovikLauncherCModResource& resource,
                               std::function<void(const char* path, bool ok)> done);
void prompt_missing_mod_resources(LauncherModel* m, const char* package_id, const char* feature_id, int start);
// Where picks go: the launcher's picker unless a test puts its own in place
// (null restores it).
using ModPickFn = void (*)(LauncherModel* m, PickRequest request);
void mod_resource_set_picker(ModPickFn pick);
