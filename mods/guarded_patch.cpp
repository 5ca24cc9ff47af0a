#include "mods/guarded_patch.h"

#include <cstring>

static GuardedPatch* s_registry[kGuardedPatchRegistrySize];
static uint32_t s_registered;
static uint32_t s_suspend_depth;

static bool patch_valid(const GuardedPatch* p) {
  return p && p->target && p->length >= 1 && p->length <= kGuardedPatchMaxLength;
}

// Compares memory with `bytes`; a difference is counted against the patch.
static bool memory_holds(GuardedPatch* p, const uint8_t* bytes) {
  if (std::memcmp(p->target, bytes, p->length) == 0) return true;
  ++p->mismatch_count;
  return false;
}

static int32_t find_registered(const GuardedPatch* p) {
  for (uint32_t i = 0; i < s_registered; ++i)
    if (s_registry[i] == p) return (int32_t)i;
  return -1;
}

int32_t guarded_patch_init(GuardedPatch* p, const char* name, uint8_t* target, uint64_t length,
                           const uint8_t* expected, const uint8_t* replacement) {
  if (!p) return GUARDED_PATCH_INVALID;
  std::memset(p, 0, sizeof *p);
  if (length < 1 || length > kGuardedPatchMaxLength || !target || !expected || !replacement) {
    p->last_status = GUARDED_PATCH_INVALID;
    return GUARDED_PATCH_INVALID;
  }
  p->name = name ? name : "guarded_patch";
  p->target = target;
  p->length = length;
  std::memcpy(p->expected, expected, length);
  std::memcpy(p->replacement, replacement, length);
  p->last_status = GUARDED_PATCH_OK;
  return GUARDED_PATCH_OK;
}

int32_t guarded_patch_apply(GuardedPatch* p) {
  if (!patch_valid(p)) return GUARDED_PATCH_INVALID;
  if (p->applied && !p->suspended) return p->last_status = GUARDED_PATCH_ALREADY_APPLIED;
  if (!memory_holds(p, p->expected)) return p->last_status = GUARDED_PATCH_EXPECTED_MISMATCH;
  std::memcpy(p->target, p->replacement, p->length);
  ++p->apply_count;
  p->applied = 1;
  p->suspended = 0;
  return p->last_status = GUARDED_PATCH_OK;
}

int32_t guarded_patch_revert(GuardedPatch* p) {
  if (!patch_valid(p)) return GUARDED_PATCH_INVALID;
  if (!p->applied || p->suspended) return p->last_status = GUARDED_PATCH_NOT_APPLIED;
  int32_t st = memory_holds(p, p->replacement) ? GUARDED_PATCH_OK : GUARDED_PATCH_PATCH_MISMATCH;
  std::memcpy(p->target, p->expected, p->length);
  p->applied = 0;
  p->suspended = 0;
  return p->last_status = st;
}

int32_t guarded_patch_verify(GuardedPatch* p) {
  if (!patch_valid(p)) return GUARDED_PATCH_INVALID;
  if (!p->applied || p->suspended)
    return p->last_status = memory_holds(p, p->expected) ? GUARDED_PATCH_OK : GUARDED_PATCH_EXPECTED_MISMATCH;
  return p->last_status = memory_holds(p, p->replacement) ? GUARDED_PATCH_OK : GUARDED_PATCH_PATCH_MISMATCH;
}

int32_t guarded_patch_register(GuardedPatch* p) {
  if (!patch_valid(p)) return GUARDED_PATCH_INVALID;
  if (find_registered(p) >= 0) return GUARDED_PATCH_OK;
  if (s_registered >= kGuardedPatchRegistrySize) return GUARDED_PATCH_REGISTRY_FULL;
  s_registry[s_registered++] = p;
  return GUARDED_PATCH_OK;
}

void guarded_patch_unregister(GuardedPatch* p) {
  int32_t i = find_registered(p);
  if (i < 0) return;
  s_registry[i] = s_registry[--s_registered];
  s_registry[s_registered] = nullptr;
}

void guarded_patch_suspend_all() {
  if (s_suspend_depth++ != 0) return;
  for (uint32_t i = 0; i < s_registered; ++i) {
    GuardedPatch* p = s_registry[i];
    if (!p->applied || p->suspended) continue;
    if (!memory_holds(p, p->replacement)) p->last_status = GUARDED_PATCH_PATCH_MISMATCH;
    std::memcpy(p->target, p->expected, p->length);
    p->suspended = 1;
  }
}

void guarded_patch_resume_all() {
  if (s_suspend_depth == 0 || --s_suspend_depth != 0) return;
  for (uint32_t i = 0; i < s_registered; ++i) {
    GuardedPatch* p = s_registry[i];
    if (!p->applied || !p->suspended) continue;
    if (!memory_holds(p, p->expected)) {
      // Something wrote there while the patch was out: never write over it.
      p->last_status = GUARDED_PATCH_EXPECTED_MISMATCH;
      p->applied = 0;
      p->suspended = 0;
      continue;
    }
    std::memcpy(p->target, p->replacement, p->length);
    p->suspended = 0;
    p->last_status = GUARDED_PATCH_OK;
  }
}

void guarded_patch_revert_all() {
  for (uint32_t i = 0; i < s_registered; ++i) {
    GuardedPatch* p = s_registry[i];
    if (p->applied && !p->suspended) {
      p->last_status = memory_holds(p, p->replacement) ? GUARDED_PATCH_OK : GUARDED_PATCH_PATCH_MISMATCH;
      std::memcpy(p->target, p->expected, p->length);
    }
    p->applied = 0;
    p->suspended = 0;
  }
  s_suspend_depth = 0;
}

uint32_t guarded_patch_registered_count() { return s_registered; }

GuardedPatch* guarded_patch_registered_at(uint32_t index) {
  return index < s_registered ? s_registry[index] : nullptr;
}

const char* guarded_patch_status_name(int32_t status) {
  static const char* const kNames[] = {"ok", "already-applied", "not-applied", "expected-mismatch",
                                       "patch-mismatch", "invalid", "registry-full"};
  return status >= 0 && status <= 6 ? kNames[status] : "unknown";
}
