// The play services as the desktop host drives them: run-ahead, rewind, the
// save-state browser, the on-screen display and machine-state dumps.
#pragma once

#include <cstdint>

#include "runtime/core/frames/frame_hooks.h"
#include "services/overlay/osd.h"
#include "services/play/rewind.h"
#include "services/play/runahead.h"
#include "services/play/savestate_menu.h"

int snes_state_dump(const char* folder, const char* name, const uint32_t* pixels, int pitch, int column, int height,
                    uint32_t frame);
