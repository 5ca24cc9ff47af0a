// Empty dispatch and guard tables for programs linked without generated code.
// They live apart from the lookups so the compiler cannot fold their sizes
// into the readers; the generated module's definitions replace them.
#include "runtime/core/program_module.h"

__attribute__((weak)) extern const DispatchEntry g_dispatch_table[] = {{0xFFFFFFFFu, {}, 0}};
__attribute__((weak)) extern const uint32_t g_dispatch_table_count = 0;
__attribute__((weak)) extern const RamRoutineGuard g_ram_routine_guards[] = {{0xFFFFFFFFu, 0, 0}};
__attribute__((weak)) extern const uint32_t g_ram_routine_guard_count = 1;
