// The provider's members, for the table in mod_provider_ops.cpp.
#pragma once

#include "mods/mod_provider.h"
#include "mods/mod_runtime.h"

namespace RERIReriru {

// The version in force of the id and, when feature is given, its feature.
bool in_force(const char* package_id, const char* feature_id, const Package** pkg, const Feature** feature);

int32_t provider_package_count(void* context);
int provider_package_get(void* context, int32_t index, TrovikLauncherCModPackage* out);
int32_t provider_version_count(void* context, const char* package_id);
int provider_version_get(void* context, const char* package_id, int32_t index, TrovikLauncherCModVersion* out);
int32_t provider_feature_count(void* context);
int provider_feature_get(void* context, int32_t index, TrovikLauncherCModFeature* out);
int provider_feature_option_get(void* context, const char* package_id, const char* feature_id, int32_t index,
                                TrovikLauncherCModOption* out);
int provider_feature_choice_get(void* context, const char* package_id, const char* feature_id, const char* option_id,
                                int32_t index, TrovikLauncherCModChoice* out);
int32_t provider_feature_resource_count(void* context, const char* package_id, const char* feature_id);
int provider_feature_resource_get(void* context, const char* package_id, const char* feature_id, int32_t index,
                                  TrovikLauncherCModResource* out);
int32_t provider_diagnostic_count(void* context, const char* package_id, const char* feature_id);
int provider_diagnostic_get(void* context, const char* package_id, const char* feature_id, int32_t index,
                            TrovikLauncherCModDiagnostic* out);
const char* provider_error(void* context);
int provider_option_get(void* context, const char* package_id, int32_t index, TrovikLauncherCModOption* out);
int provider_choice_get(void* context, const char* package_id, const char* option_id, int32_t index,
                        TrovikLauncherCModChoice* out);

}  // namespace RERIReriru
