// Shared internals of the GSU core, its instruction set and its
// enhancement machinery. Not part of the public surface.
#pragma once

#include "snes/coproc/superfx.h"

constexpr uint32_t kSfxMaxSyncSteps = 2000000;
constexpr uint32_t kSfxMaxReplaySteps = 20000000;

inline uint32_t sfx_access(const SuperFx* s) { return (s->clsr & 1) ? 5u : 6u; }

// Charges master cycles; the ROM and RAM buffers progress in parallel.
void sfx_step_clocks(SuperFx* s, uint32_t n);
void sfx_wait_rom_buffer(SuperFx* s);
void sfx_wait_ram_buffer(SuperFx* s);
void sfx_start_rom_fetch(SuperFx* s);
// GSU memory map (24-bit address). Reads outside the mapped banks give 0.
uint8_t sfx_mem_read(const SuperFx* s, uint32_t addr);
bool sfx_ram_index(const SuperFx* s, uint32_t addr, uint32_t* index);
uint8_t sfx_read_opcode(SuperFx* s, uint16_t addr);
// Takes the pipeline byte as an operand and fetches the next one.
uint8_t sfx_fetch_operand(SuperFx* s);
uint8_t sfx_ram_load(SuperFx* s, uint16_t addr);
void sfx_ram_store_byte(SuperFx* s, uint16_t addr, uint8_t v);
void sfx_ram_store_word(SuperFx* s, uint16_t addr, uint16_t v);
void sfx_invalidate_cache(SuperFx* s);
void sfx_set_reg(SuperFx* s, int n, uint16_t v);

void sfx_instruction(SuperFx* s, uint8_t opcode);
void sfx_flush_pixel(SuperFx* s, int cache);
// Reads a pixel back from RAM as RPIX does (no cache flush).
uint8_t sfx_read_pixel(SuperFx* s, uint32_t x, uint32_t y);
void sfx_run_one(SuperFx* s);
// Job log stop stamp and IRQ of STOP.
void sfx_on_stop(SuperFx* s);

// Enhancement hooks into the core (all inert while the mode is 0 and no
// hooks are installed).
bool sfx_offer_hooks(SuperFx* s);   // true: the step was consumed by a redirect
void sfx_enh_on_start(SuperFx* s);  // $301F written
void sfx_enh_on_stop(SuperFx* s);
void sfx_enh_after_step(SuperFx* s);
void sfx_enh_free(SuperFx* s);
void sfx_enh_on_reset(SuperFx* s);  // disarms a replay
// Runs a private copy until GO clears; false when the guard ran out.
bool sfx_run_until_stop(SuperFx* s, uint32_t max_steps);
