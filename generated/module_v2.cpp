// Registration of the generated program module "main". The image, program
// and build digests are build settings (empty by default: no digest).
#include <array>

#include "generated/dispatch_v2.h"

#ifndef KAVOSET_IMAGE_SHA256
#define KAVOSET_IMAGE_SHA256 ""
#endif
#ifndef KAVOSET_PROGRAM_DIGEST
#define KAVOSET_PROGRAM_DIGEST ""
#endif
#ifndef KAVOSET_BUILD_DIGEST
#define KAVOSET_BUILD_DIGEST ""
#endif

extern const RoutineProofWindow* const g_routine_proof_windows[];
extern const uint32_t g_routine_proof_window_count;
// The image check's slot flags hold every slot of the table.
static_assert(kDispatchRowsV2 * 4 <= kRoutineProofSlots,
              "the image check's slot flags are too few for the table");
// The RAM-routine guards: none, only the list's end.
extern const RamRoutineGuard g_ram_routine_guards[] = {{0xFFFFFFFFu, 0, 0}};
extern const uint32_t g_ram_routine_guard_count = kGuardRowsV2;

namespace {
constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr int text_length(const char* s) {
  int n = 0;
  while (s[n]) n++;
  return n;
}
constexpr bool digest_text_ok(const char* s) {
  int n = text_length(s);
  if (n == 0) return true;
  if (n != 64) return false;
  for (int i = 0; i < n; i++)
    if (hex_digit(s[i]) < 0) return false;
  return true;
}
constexpr std::array<uint8_t, 32> digest_bytes(const char* s) {
  std::array<uint8_t, 32> out{};
  if (text_length(s) == 64)
    for (int i = 0; i < 32; i++) out[i] = (uint8_t)(hex_digit(s[2 * i]) << 4 | hex_digit(s[2 * i + 1]));
  return out;
}

static_assert(digest_text_ok(KAVOSET_IMAGE_SHA256), "KAVOSET_IMAGE_SHA256 must be empty or 64 hex digits");
static_assert(digest_text_ok(KAVOSET_PROGRAM_DIGEST), "KAVOSET_PROGRAM_DIGEST must be empty or 64 hex digits");
static_assert(digest_text_ok(KAVOSET_BUILD_DIGEST), "KAVOSET_BUILD_DIGEST must be empty or 64 hex digits");

constexpr std::array<uint8_t, 32> kImageSha256 = digest_bytes(KAVOSET_IMAGE_SHA256);
constexpr uint32_t kImageSize = 0x200000;

constexpr ProgramModule make_module() {
  ProgramModule m{"main", "", g_dispatch_table, kDispatchRowsV2, g_ram_routine_guards, kGuardRowsV2, kImageSize, {}, KAVOSET_PROGRAM_DIGEST,
                  KAVOSET_BUILD_DIGEST, g_routine_proof_windows, 0};
  for (int i = 0; i < 32; i++) m.image_sha256[i] = kImageSha256[i];
  return m;
}
}  // namespace

constinit ProgramModule g_program_module = make_module();

int snes_program_module_register_generated() {
  g_program_module.id = "main";
  g_program_module.note = "";
  g_program_module.dispatch = g_dispatch_table;
  g_program_module.dispatch_count = g_dispatch_table_count;
  g_program_module.guards = g_ram_routine_guards;
  g_program_module.guard_count = g_ram_routine_guard_count;
  g_program_module.image_size = kImageSize;
  for (int i = 0; i < 32; i++) g_program_module.image_sha256[i] = kImageSha256[i];
  g_program_module.program_digest = KAVOSET_PROGRAM_DIGEST;
  g_program_module.build_digest = KAVOSET_BUILD_DIGEST;
  g_program_module.proof_windows = g_routine_proof_windows;
  g_program_module.proof_window_count = g_routine_proof_window_count;
  return snes_program_module_register(&g_program_module);
}

// The registry is zero-initialised data, so this may run before or after any
// other static constructor. The archive is linked whole (generated/CMakeLists.txt),
// so this object is never dropped.
__attribute__((constructor)) static void register_generated_module() {
  snes_program_module_register_generated();
}
