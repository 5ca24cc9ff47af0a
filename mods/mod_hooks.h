// Compiled-in plugins and the mod runtime's hooks on the live path. Mods
// cannot bring code: every plugin is part of the executable, registered under
// an id that features name. Activation runs the plugins the last commit bound;
// their callbacks can install per-frame callbacks and APU-port write filters
// and ask for battery RAM on cartridges that have none.
#pragma once

#include <cstdint>

using ModCallback = void (*)();
// Non-zero consumes the write.
using ModApuWriteFilter = int (*)(uint16_t address, uint8_t value);

// 1 on success; 0 for a null or invalid id, a null callback, or an id already
// registered with another callback.
int snes_mod_register_activation_plugin(const char* plugin_id, ModCallback activate);
// The same, and marks the plugin as presentation-only (never cleared).
int snes_mod_register_presentation_plugin(const char* plugin_id, ModCallback activate);
// 0 for null; 1 when added or already present.
int snes_mod_register_reset_callback(ModCallback callback);
int snes_mod_register_frame_callback(ModCallback callback);
int snes_mod_register_apu_write_callback(ModApuWriteFilter filter);
// A power of two from 1,024 to 131,072 bytes; one size per process run.
int snes_mod_request_synthetic_sram_c(unsigned size);

// Once per non-speculative frame.
void snes_mod_runtime_frame_tick_c();
// Every guest write to $2140-$217F; non-zero when a filter consumed it.
int snes_mod_runtime_filter_apu_write_c(unsigned address, unsigned value);
// Battery-RAM size a plugin asked for (0 = none).
uint32_t snes_mod_runtime_synthetic_sram_size_c();
