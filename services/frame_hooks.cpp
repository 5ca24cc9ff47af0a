#include "services/frame_hooks.h"

FrameDumpFn g_framedump_callback;
