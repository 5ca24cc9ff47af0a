// CX4 (HG51B S169) coprocessor: 24-bit processor running cartridge ROM code
// through a two-page cache, with shared data RAM, data ROM, DMA and an IRQ.
#pragma once

#include <cstdint>

struct StateStream;

struct Cx4StartLogEntry {
  uint32_t sequence;
  uint16_t page;
  uint8_t pc;
  uint8_t reserved;
  uint32_t program_base;
};

constexpr uint32_t kCx4StartLogSize = 4096;
constexpr uint32_t kCx4StateBytes = 4337;
constexpr uint32_t kCx4DataRomFileBytes = 3072;

struct Cx4 {
  uint16_t cache[2][256];
  uint32_t data_rom[1024];
  uint8_t data_ram[3072];
  uint16_t pb;
  uint8_t pc;
  uint8_t n, z, cy, v, i;
  uint32_t a;
  uint64_t mul;
  uint32_t mdr;
  uint32_t rom_data, ram_data;
  uint32_t mar;
  uint32_t dpr;
  uint32_t r[16];
  uint16_t p;                 // next program page (internal register 0x28)
  uint8_t locked;
  uint8_t halted;
  uint8_t irq_disabled;
  uint8_t rom_config;
  uint8_t vectors[32];
  uint8_t rom_wait, ram_wait;
  uint8_t suspended, suspend_length;
  uint8_t cache_load_requested;
  uint8_t cache_page;
  uint8_t page_lock[2];
  uint32_t page_tag[2];
  uint32_t program_base;
  uint16_t start_page;
  uint8_t start_pc;
  uint8_t dma_active;
  uint32_t dma_source, dma_target;
  uint16_t dma_length;
  uint8_t bus_pending, bus_read_pending, bus_write_pending;
  uint8_t bus_countdown;
  uint32_t bus_address;
  uint32_t stack[8];
  const uint8_t* rom;
  uint32_t rom_size;
  uint8_t* ram;
  uint32_t ram_size;
  uint8_t bus_mapping_mode;
  uint8_t irq_line;
  uint8_t data_rom_ready;
  uint64_t last_sync;
  int64_t cycle_budget;
  uint32_t clock_remainder;
  uint32_t running;
  Cx4StartLogEntry start_log[kCx4StartLogSize];
  uint32_t start_count;
  uint64_t instructions;
  // data ROM read statistics
  uint32_t rdrom_reads;
  uint8_t rdrom_warned;
  uint8_t rdrom_bitmap[128];
  uint32_t rdrom_quarter[4];
  uint32_t rdrom_lowest, rdrom_highest;
  uint8_t rdrom_range_valid;
};

// Null when memory runs out. The ROM and RAM stay the cartridge's.
Cx4* cx4_create(const uint8_t* rom, uint32_t rom_size, uint8_t* ram, uint32_t ram_size);
void cx4_destroy(Cx4* cx4);
// Builds the data ROM and cross-checks it against a file when one is found.
int cx4_load_firmware(Cx4* cx4, const char* rom_path);
int cx4_verify_against_file(Cx4* cx4, const char* path);
void cx4_synthesize_data_rom(Cx4* cx4);
void cx4_reset(Cx4* cx4);
// Runs the chip up to a master-clock value (21,477,272 Hz cycles).
void cx4_sync(Cx4* cx4, uint64_t master_clock);
// CPU window, addresses $6000-$7FFF of banks $00-$3F/$80-$BF.
uint8_t cx4_read(Cx4* cx4, uint32_t address);
void cx4_write(Cx4* cx4, uint32_t address, uint8_t value);
// While true the CPU's reads of $00/$80:FFC0-FFFF come from cx4_read_vector_override.
bool cx4_owns_bus(const Cx4* cx4);
uint8_t cx4_read_vector_override(Cx4* cx4, uint32_t address);
// Direct pointer into the shared data RAM for $6000-$6BFF/$7000-$7BFF, else null.
uint8_t* cx4_ram_ptr(Cx4* cx4, uint32_t address);
bool cx4_irq_pending(const Cx4* cx4);
void cx4_irq_acknowledge(Cx4* cx4);
void cx4_saveload(Cx4* cx4, StateStream* stream);
// Moves the 8-byte clock anchor; nothing for a null record.
void cx4_saveload_clock(Cx4* cx4, StateStream* stream);

// Internal register file by number (24-bit values).
uint32_t cx4_read_register(Cx4* cx4, uint32_t number);
void cx4_write_register(Cx4* cx4, uint32_t number, uint32_t value);

// Diagnostics; 0 for a null record.
uint32_t cx4_firmware_loaded(const Cx4* cx4);
uint32_t cx4_locked(const Cx4* cx4);
uint64_t cx4_instructions_executed(const Cx4* cx4);
uint32_t cx4_run_ring_count(const Cx4* cx4);
uint32_t cx4_run_ring_copy(const Cx4* cx4, Cx4StartLogEntry* out, uint32_t max);
uint32_t cx4_rdrom_hits(const Cx4* cx4);
uint32_t cx4_rdrom_block_hits(const Cx4* cx4, uint32_t quarter);
uint32_t cx4_rdrom_distinct(const Cx4* cx4);
void cx4_rdrom_index_range(const Cx4* cx4, uint32_t* lowest, uint32_t* highest);
