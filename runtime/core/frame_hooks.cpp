#include "runtime/core/frame_hooks.h"

FrameDumpFn g_framedump_callback;
