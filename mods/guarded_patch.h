// Guarded byte patches: replace 1-256 bytes in memory only while memory still
// holds the bytes the patch expects, put the prior bytes back, and take a
// group of patches out and back temporarily. Records belong to the caller.
#pragma once

#include <cstdint>

enum GuardedPatchStatus : int32_t {
  GUARDED_PATCH_OK = 0,
  GUARDED_PATCH_ALREADY_APPLIED = 1,
  GUARDED_PATCH_NOT_APPLIED = 2,
  GUARDED_PATCH_EXPECTED_MISMATCH = 3,
  GUARDED_PATCH_PATCH_MISMATCH = 4,
  GUARDED_PATCH_INVALID = 5,
  GUARDED_PATCH_REGISTRY_FULL = 6,
};

constexpr uint64_t kGuardedPatchMaxLength = 256;
constexpr uint32_t kGuardedPatchRegistrySize = 64;

struct GuardedPatch {
  const char* name;
  uint8_t* target;
  uint64_t length;
  uint8_t expected[kGuardedPatchMaxLength];
  uint8_t replacement[kGuardedPatchMaxLength];
  uint32_t applied;
  uint32_t suspended;
  uint32_t apply_count;
  uint32_t mismatch_count;
  int32_t last_status;
};

int32_t guarded_patch_init(GuardedPatch* patch, const char* name, uint8_t* target, uint64_t length,
                           const uint8_t* expected, const uint8_t* replacement);
int32_t guarded_patch_apply(GuardedPatch* patch);
int32_t guarded_patch_revert(GuardedPatch* patch);
int32_t guarded_patch_verify(GuardedPatch* patch);
int32_t guarded_patch_register(GuardedPatch* patch);
void guarded_patch_unregister(GuardedPatch* patch);
void guarded_patch_suspend_all();
void guarded_patch_resume_all();
void guarded_patch_revert_all();
uint32_t guarded_patch_registered_count();
GuardedPatch* guarded_patch_registered_at(uint32_t index);
const char* guarded_patch_status_name(int32_t status);
