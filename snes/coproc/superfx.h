// SuperFX (GSU): the RISC graphics coprocessor of SuperFX boards. It runs
// lazily: it executes only when somebody syncs it to the master clock.
#pragma once

#include <cstdint>

struct StateStream;
struct SuperFx;

// One general register: value and a written-marker (consumed for R14/R15).
struct SuperFxReg {
  uint16_t value;
  uint8_t written;
  uint8_t reserved;
};

// Pixel cache: one 8-pixel row group of the plot surface.
struct SuperFxPixelCache {
  uint16_t group;  // y * 32 + (x & 0xFF) / 8; 0xFFFF = none
  uint8_t mask;    // bit k: pixel at column 7 - k is set
  uint8_t colour[8];
  uint8_t reserved;
};

struct SuperFxRingEntry {
  uint64_t count;
  uint16_t r15;
  uint16_t sfr;
  uint8_t pbr;
  uint8_t opcode;
};

// PC hook: called at the start of a step whose fetch address matches.
using SuperFxPcHookFn = void (*)(SuperFx* sfx, uint32_t address, void* user);
struct SuperFxPcHook {
  uint32_t address;  // 24-bit PBR:R15
  SuperFxPcHookFn callback;
  void* user;
};

// Presentation replay callbacks (enhancement mode 2).
using SuperFxCaptureFn = int (*)(void* user, SuperFx* live, uint8_t* ram_copy);
using SuperFxDoneFn = void (*)(void* user, SuperFx* copy);
struct SuperFxReplay;

// SFR bits.
enum : uint16_t {
  kSfrZ = 1u << 1,
  kSfrCy = 1u << 2,
  kSfrS = 1u << 3,
  kSfrOv = 1u << 4,
  kSfrGo = 1u << 5,
  kSfrR = 1u << 6,
  kSfrAlt1 = 1u << 8,
  kSfrAlt2 = 1u << 9,
  kSfrIl = 1u << 10,
  kSfrIh = 1u << 11,
  kSfrB = 1u << 12,
  kSfrIrq = 1u << 15,
};

constexpr uint32_t kSuperFxStateBytes = 696;
constexpr uint32_t kSuperFxJobLogSize = 4096;
constexpr int kSuperFxWideMaxWidth = 800;
constexpr int kSuperFxWideMaxHeight = 192;
constexpr int kSuperFxWideMaxExtra = 288;

struct SuperFx {
  uint8_t* rom;
  uint32_t rom_size;
  uint32_t rom_mask;
  uint8_t* ram;
  uint32_t ram_size;
  uint32_t ram_mask;
  // ---- saved state (R0 through the IRQ line) ----
  SuperFxReg r[16];
  uint16_t sfr;
  uint8_t pbr, rombr, rambr;
  uint16_t cbr;
  uint8_t scbr, scmr, colr, por;
  uint8_t bramr, vcr, cfgr, clsr;
  uint8_t pipeline;
  uint16_t ram_addr_latch;
  uint8_t sreg, dreg;
  uint32_t rom_buffer_countdown;
  uint8_t rom_buffer;
  uint32_t ram_buffer_countdown;
  uint16_t ram_buffer_addr;
  uint8_t ram_buffer;
  uint8_t cache[512];
  uint8_t cache_valid[32];
  SuperFxPixelCache pixel_cache[2];  // 0 primary, 1 secondary
  uint64_t last_sync;
  int64_t cycle_budget;
  uint8_t irq_line;
  // ---- not saved ----
  uint64_t instructions;
  SuperFxRingEntry ring[256];
  uint32_t fetch_address;  // PBR:R15 of the last fetch; all ones when stopped
  // PC hooks
  SuperFxPcHook* hooks;
  uint16_t hook_count, hook_capacity;
  uint8_t redirect_requested;
  uint16_t redirect_pc;
  // Enhancement modes (inactive unless a caller selects one)
  uint32_t enhancement_mode;  // 0 off, 1 widescreen, 2 presentation replay
  uint8_t* wide_colour_front;
  uint8_t* wide_coverage_front;
  uint8_t* wide_colour_back;
  uint8_t* wide_coverage_back;
  SuperFx* snapshot;
  uint8_t* snapshot_ram;
  uint16_t wide_width;
  uint16_t wide_extra;
  uint8_t wide_height;
  uint8_t snapshot_pending, render_requested, capture_active, frame_ready, frame_rendered;
  uint8_t zero_word_count;
  uint16_t zero_words[8];
  uint16_t left_value, right_value;
  uint16_t start_r15;
  uint16_t trigger_r15;
  uint16_t left_offset, right_offset;
  uint8_t trigger_pbr;
  SuperFxReplay* replay;
};

// Job log entry as copied out by superfx_job_log (24 bytes).
struct SuperFxJob {
  uint64_t start_master;
  uint64_t stop_master;  // 0 while running
  uint32_t pc24;
  uint32_t reserved;
};

// ---- lifecycle and clock ----
// Null when memory runs out. ROM and RAM stay the caller's.
SuperFx* superfx_create(uint8_t* rom, uint32_t rom_size, uint8_t* ram, uint32_t ram_size);
void superfx_destroy(SuperFx* sfx);  // null accepted
void superfx_reset(SuperFx* sfx);    // null accepted
// Runs the GSU up to a master-clock value; an earlier value re-anchors.
void superfx_sync(SuperFx* sfx, uint64_t master_clock);  // null accepted

// ---- CPU side (require a record) ----
uint8_t superfx_cpu_read_io(SuperFx* sfx, uint16_t address);  // modulo 0x400
void superfx_cpu_write_io(SuperFx* sfx, uint16_t address, uint8_t value);
uint8_t superfx_cpu_read_rom(SuperFx* sfx, uint32_t rom_offset);
uint8_t superfx_cpu_read_ram(SuperFx* sfx, uint32_t ram_offset, uint8_t open_bus);
// Ignored while the GSU owns the RAM (GO and RAN set).
void superfx_cpu_write_ram(SuperFx* sfx, uint32_t ram_offset, uint8_t value);
// IRQ line raised by STOP (unless masked); reading $3031 lowers it.
bool superfx_irq_pending(const SuperFx* sfx);  // null accepted

// 696-byte block; a failed load changes nothing.
void superfx_saveload(SuperFx* sfx, StateStream* s);

// Copies the min(jobs, 4096, max) newest jobs, oldest first; returns the count.
int superfx_job_log(SuperFxJob* out, int max);

// ---- inspection (null accepted) ----
bool superfx_is_running(const SuperFx* sfx);
uint16_t superfx_reg(const SuperFx* sfx, int n);
void superfx_set_reg(SuperFx* sfx, int n, uint16_t value);  // R14 starts a ROM buffer fetch
uint8_t superfx_ram_peek(const SuperFx* sfx, uint32_t offset);

// ---- plot engine (used by the core and by tests) ----
uint32_t superfx_pixel_address(uint8_t scbr, uint8_t scmr, uint8_t por, uint32_t x, uint32_t y);

// ---- enhancement modes, replays and PC hooks (no caller in this title) ----
void superfx_set_enhancement_mode(SuperFx* sfx, uint32_t mode);
uint32_t superfx_get_enhancement_mode(const SuperFx* sfx);
void superfx_set_widescreen(SuperFx* sfx, int extra, uint8_t trigger_pbr, uint16_t trigger_r15,
                            uint16_t left_offset, uint16_t right_offset, int height);
void superfx_set_widescreen_replay_zero_words(SuperFx* sfx, const uint16_t* words, int n);
void superfx_latch_widescreen_frame(SuperFx* sfx);
int superfx_get_widescreen_frame(SuperFx* sfx, const uint8_t** colour, const uint8_t** coverage, int* width,
                                 int* height);
int superfx_set_presentation_replay(SuperFx* sfx, uint8_t trigger_pbr, uint16_t trigger_r15,
                                    SuperFxCaptureFn capture, SuperFxDoneFn done, void* user);
// out must be a caller-owned record (e.g. from superfx_create); ram_copy must
// not be the live RAM and must hold ram_size bytes.
int superfx_replay_snapshot(SuperFx* sfx, uint8_t* ram_copy, SuperFx* out);
int superfx_replay_snapshot_with_hooks(SuperFx* sfx, uint8_t* ram_copy, SuperFx* out,
                                       const SuperFxPcHook* hooks, int count);
int superfx_set_pc_hook(SuperFx* sfx, uint32_t address, SuperFxPcHookFn callback, void* user);
void superfx_clear_pc_hooks(SuperFx* sfx);
void superfx_hook_redirect(SuperFx* sfx, uint16_t pc);
