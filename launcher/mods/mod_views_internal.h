// Editors the packages view and the feature option rows share.
#pragma once

#include <vector>

#include "mods/mod_provider.h"

// Forces a NUL at the end of every text field.
void mod_feature_terminate(RERIReriru::TrovikLauncherCModFeature* f);

// A checkbox ticked exactly when the value is "true"; true on a change.
bool mod_bool_editor(const char* label, char* value);
// The label, then a combo of the choices at the control column; the preview
// is the matching choice's label (its value when empty), else the raw value.
bool mod_choice_editor(const char* label, char* value, const std::vector<RERIReriru::TrovikLauncherCModChoice>& choices);
// The option's help after a hover of the last control.
void mod_help_tooltip(const char* description);

struct LauncherModel;
struct PickRequest;
// The mods views' way to the picker (a test's when one is in place).
void mod_pick(LauncherModel* m, PickRequest request);
