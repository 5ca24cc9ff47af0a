// DSP-1 maths coprocessor: a uPD77C25 interpreter over a player-supplied
// firmware, or the firmware-free command set (snes/coproc/dsp1_hle.h) without one.
#pragma once

#include <cstdint>

#include "snes/coproc/dsp1_hle.h"

struct StateStream;

// One data-port access of the firmware-free mode, kept for the stop dump.
struct Dsp1HostAccess {
  uint64_t master;
  uint8_t value;
  uint8_t write;
  uint8_t status;       // bit 7 RQM, bit 4 DRS, bit 2 DRC
  uint8_t phase;
  uint8_t command;
  uint8_t input_byte;
  uint8_t output_byte;
};

struct Dsp1Flags {
  uint8_t ov0, ov1, z, c, s0, s1;
};

struct Dsp1 {
  uint32_t program_rom[2048];   // 24-bit words
  uint16_t data_rom[1024];
  uint16_t data_ram[256];
  uint16_t stack[16];
  uint16_t pc, rp, dp;
  uint8_t sp;
  uint16_t si, so;
  int16_t k, l, m, n;
  uint16_t a, b, tr, trb, dr;
  uint8_t p0, p1, ei, sic, soc, drc, dma, drs, usf0, usf1, rqm, siak, soak;
  Dsp1Flags fa, fb;
  uint32_t firmware_loaded;
  uint32_t hle_mode;
  uint32_t missing_firmware_reports;
  uint32_t running;
  uint64_t last_sync;
  uint32_t clock_remainder;
  int64_t cycle_budget;
  uint64_t instructions;
  uint64_t host_reads, host_writes;
  uint64_t command_counts[256];
  uint64_t trace_stage_start;
  uint8_t trace_command;
  uint16_t trace_stage;
  uint16_t trace_inputs[7];
  uint8_t trace_input_count;
  Dsp1HostAccess ring[32];
  uint64_t ring_index;
  Dsp1HleBlock hle;
};

// Size of the chip's save-state block.
constexpr uint32_t kDsp1StateBytes = 716;
constexpr uint32_t kDsp1FirmwareBytes = 8192;

Dsp1* dsp1_create();
void dsp1_destroy(Dsp1* dsp1);
// Searches for the firmware; 1 when a file was accepted, 0 in firmware-free mode.
int dsp1_load_firmware(Dsp1* dsp1, const char* rom_path);
// Tries one file: 1 on success, 0 when it cannot be opened or has the wrong size.
int dsp1_load_firmware_file(Dsp1* dsp1, const char* path);
// Installs an 8,192-byte image already in memory (name is for the message).
int dsp1_load_firmware_bytes(Dsp1* dsp1, const uint8_t* bytes, uint32_t size, const char* name);
void dsp1_reset(Dsp1* dsp1);
// Runs the chip up to a master-clock value (21,477,272 Hz cycles).
void dsp1_sync(Dsp1* dsp1, uint64_t master_clock);
// Port 0 is the data register, port 1 the status register.
uint8_t dsp1_read(Dsp1* dsp1, int port);
void dsp1_write(Dsp1* dsp1, int port, uint8_t value);
void dsp1_saveload(Dsp1* dsp1, StateStream* stream);

// Register window decode, the same on LoROM and HiROM boards: the port
// (0 DR, 1 SR) that a CPU address reaches, or -1 outside the window. Banks
// $00-$1F/$80-$9F: $6000-$6FFF DR, $7000-$7FFF SR.
int dsp1_window_port(uint8_t bank, uint16_t offset);

// Diagnostics; each returns 0 for a null record. The firmware-free ports
// stamp each access with the master clock of the latest dsp1_sync.
uint32_t dsp1_firmware_loaded(const Dsp1* dsp1);
uint32_t dsp1_hle_active(const Dsp1* dsp1);
uint32_t dsp1_hle_failed(const Dsp1* dsp1);
uint32_t dsp1_hle_failed_command(const Dsp1* dsp1);
uint64_t dsp1_instructions_executed(const Dsp1* dsp1);
uint64_t dsp1_host_reads(const Dsp1* dsp1);
uint64_t dsp1_host_writes(const Dsp1* dsp1);
uint64_t dsp1_command_count(const Dsp1* dsp1, uint8_t command);
uint8_t dsp1_read_data_ram(const Dsp1* dsp1, uint32_t address);
void dsp1_write_data_ram(Dsp1* dsp1, uint32_t address, uint8_t value);
// Status register as the chip holds it (16 bits).
uint16_t dsp1_status(const Dsp1* dsp1);
