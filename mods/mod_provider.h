// The mod runtime's table for a launcher's mods view: counts, getters that
// fill fixed-size records, and mutators of the selection. Texts in records
// are NUL-terminated and cut byte-wise to their capacity minus one; the
// context pointer is passed back to every operation and ignored.
#pragma once

#include <cstdint>

namespace RERIReriru {

struct TrovikLauncherCModAuthorLink {
  char name[64];
  char url[256];
};

struct TrovikLauncherCModPackage {
  char package_id[96];
  char version[32];
  char name[128];
  char author[96];
  TrovikLauncherCModAuthorLink author_links[8];
  int32_t author_link_count;
  char description[512];
  char license[64];
  char source_label[128];
  char source_url[256];
  char status[256];
  int32_t enabled;
  int32_t option_count;
  int32_t removable;
  int32_t needs_attention;
};

struct TrovikLauncherCModVersion {
  char version[32];
  int32_t selected;
  int32_t removable;
};

struct TrovikLauncherCModFeature {
  char feature_id[96];
  char package_id[96];
  char package_version[32];
  char package_name[128];
  char feature_name[128];
  char package_author[96];
  TrovikLauncherCModAuthorLink author_links[8];
  int32_t author_link_count;
  char description[512];
  char source_label[128];
  char source_url[256];
  char group[96];
  char status[256];
  int32_t enabled;
  int32_t option_count;
  int32_t needs_attention;
  int32_t camera_controls;
  int32_t concealed;
  int32_t maturity;  // 0 ordinary, 1 experimental, 2 developer-only
};

struct TrovikLauncherCModOption {
  char option_id[96];
  char label[128];
  char description[512];
  char group[96];
  char current_value[128];
  char default_value[128];
  int32_t type;  // 0 boolean, 1 choice, 2 integer, 3 free text
  int64_t minimum;
  int64_t maximum;
  int64_t step;
  int32_t choice_count;
  int32_t read_only;
};

struct TrovikLauncherCModChoice {
  char value[128];
  char label[128];
};

struct TrovikLauncherCModResource {
  char resource_id[96];
  char label[128];
  char description[512];
  char chosen_path[1024];
  char status[256];
  char file_patterns[128];
  char file_description[128];
  int32_t required;
  int32_t valid;
  char format[64];
};

struct TrovikLauncherCModDiagnostic {
  int32_t severity;  // 2 = error
  char subject[192];
  char message[512];
  char related_package_id[96];
  char related_feature_id[96];
};

// One element of snes_mod_runtime_installed_rows_c, 384 bytes.
struct TrovikLauncherCModInstalledRow {
  char package_id[96];
  char version[32];
  char display_name[64];
  uint8_t reserved[192];
};

struct TrovikLauncherCModProvider {
  void* context;
  int32_t (*package_count)(void* context);
  int (*package_get)(void* context, int32_t index, TrovikLauncherCModPackage* out);
  int (*option_get)(void* context, const char* package_id, int32_t index, TrovikLauncherCModOption* out);
  int (*choice_get)(void* context, const char* package_id, const char* option_id, int32_t index,
                    TrovikLauncherCModChoice* out);
  int32_t (*version_count)(void* context, const char* package_id);
  int (*version_get)(void* context, const char* package_id, int32_t index, TrovikLauncherCModVersion* out);
  int (*install)(void* context, const char* archive_path);
  int (*remove)(void* context, const char* package_id, const char* version);
  int (*enable)(void* context, const char* package_id, int enable);
  int (*select)(void* context, const char* package_id, const char* version);
  int (*set_option)(void* context, const char* package_id, const char* option_id, const char* value);
  int (*commit)(void* context, const char* image_path);
  const char* (*error)(void* context);
  int32_t (*feature_count)(void* context);
  int (*feature_get)(void* context, int32_t index, TrovikLauncherCModFeature* out);
  int (*feature_option_get)(void* context, const char* package_id, const char* feature_id, int32_t index,
                            TrovikLauncherCModOption* out);
  int (*feature_choice_get)(void* context, const char* package_id, const char* feature_id, const char* option_id,
                            int32_t index, TrovikLauncherCModChoice* out);
  int (*feature_enable)(void* context, const char* package_id, const char* feature_id, int enable);
  int (*feature_set_option)(void* context, const char* package_id, const char* feature_id, const char* option_id,
                            const char* value);
  int32_t (*diagnostic_count)(void* context, const char* package_id, const char* feature_id);
  int (*diagnostic_get)(void* context, const char* package_id, const char* feature_id, int32_t index,
                        TrovikLauncherCModDiagnostic* out);
  const char* archive_extension;
  const char* picker_label;
  int (*apply_lobby_mods)(void* context, const char* image_path);
  int32_t (*feature_resource_count)(void* context, const char* package_id, const char* feature_id);
  int (*feature_resource_get)(void* context, const char* package_id, const char* feature_id, int32_t index,
                              TrovikLauncherCModResource* out);
  int (*feature_resource_set_path)(void* context, const char* package_id, const char* feature_id,
                                   const char* resource_id, const char* path);
  int32_t (*unloadable_count)(void* context);
  int (*unloadable_get)(void* context, int32_t index, TrovikLauncherCModDiagnostic* out);
  int32_t conceal_all;
  // The launch-time preparation: whether the launcher should ask before play
  // (1 ready, 0 commit needed, else failure), the selection's revision, and
  // the clearing before an online match. This program's table offers none.
  int32_t launch_check_offered;
  int (*launch_check)(void* context, const char* image_path);
  uint64_t (*selection_revision)(void* context);
  int (*clear_for_match)(void* context, const char* image_path);
};

// The table, always.
const TrovikLauncherCModProvider* mod_runtime_launcher_provider();

// Operations the mod-set adoption calls directly (context may be null).
int provider_feature_enable(void* context, const char* package_id, const char* feature_id, int enable);
int provider_feature_set_option(void* context, const char* package_id, const char* feature_id,
                                const char* option_id, const char* value);

}  // namespace RERIReriru

// The table once the runtime is initialised, else null.
const RERIReriru::TrovikLauncherCModProvider* snes_mod_runtime_launcher_provider_c();
// -1 when the id has no installed version; else 1 when the version is null,
// empty or installed, 0 when it is not. The display name goes to the buffer.
int snes_mod_runtime_have_package_c(const char* package_id, const char* version, char* name_buffer,
                                    uint32_t name_size);
// The version's folder (empty = the version in force), only when it fits.
int snes_mod_runtime_package_root_c(const char* package_id, const char* version, char* buffer, uint32_t size);
// Installed versions by id and version, the engine-owned package left out.
int snes_mod_runtime_installed_rows_c(RERIReriru::TrovikLauncherCModInstalledRow* rows, int max_rows);
