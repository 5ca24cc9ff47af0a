#include "runtime/core/frames/frame_hooks.h"

FrameDumpFn g_framedump_callback;
