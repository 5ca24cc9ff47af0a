// DSP-1 firmware-free command set: the fixed-point commands the chip serves
// when no firmware file was found, and the host protocol around them.
#pragma once

#include <cstddef>
#include <cstdint>

struct Dsp1;

// Projection state shared by commands 0x02, 0x06 and 0x0A.
struct Dsp1HleProjection {
  int16_t s[18];
  uint8_t ready;     // 1 after a successful command 0x02
  uint8_t reserved;
};

// Firmware-free block inside Dsp1; also the last 104 bytes of its save state.
struct Dsp1HleBlock {
  Dsp1HleProjection proj;        // 0
  uint16_t params[7];            // 38
  uint16_t results[4];           // 52
  uint8_t phase;                 // 60: 0 idle, 1 receiving, 2 sending, 3 stopped
  uint8_t command;               // 61
  uint8_t param_count;           // 62 (words)
  uint8_t result_count;          // 63 (words)
  uint8_t param_index;           // 64 (bytes)
  uint8_t result_index;          // 65 (bytes)
  uint8_t host_wrote;            // 66: host wrote during the result phase
  uint8_t failed_command;        // 67
  uint32_t busy;                 // 68: DSP cycles until RQM rises
  uint16_t saved_params[7];      // 72: parameters of the last command 0x02
  uint16_t reserved0;            // 86
  uint64_t last_access_master;   // 88
  uint8_t last_access_valid;     // 96
  uint8_t reserved1[7];          // 97
};

enum : uint8_t { kDsp1HleIdle = 0, kDsp1HleReceiving = 1, kDsp1HleSending = 2, kDsp1HleStopped = 3 };

// Shape of a supported command; either output may be null. False otherwise.
bool dsp1_hle_command_shape(uint8_t command, int* parameter_count, int* result_count);
// Computes one command against a projection state (null: no state).
bool dsp1_hle_execute_state(Dsp1HleProjection* state, uint8_t command, const int16_t* parameters,
                            int parameter_count, int16_t* results, int result_capacity,
                            int* result_count);
bool dsp1_hle_execute(uint8_t command, const int16_t* parameters, int parameter_count,
                      int16_t* results, int result_capacity, int* result_count);
void dsp1_hle_state_reset(Dsp1HleProjection* state);

// Busy time after the last parameter of a command, in DSP cycles.
uint32_t dsp1_hle_latency(const Dsp1HleBlock* block);

// Fixed-point primitives, exposed for tests.
int16_t dsp1_hle_sin(int16_t a);
int16_t dsp1_hle_cos(int16_t a);
void dsp1_hle_inverse(int16_t a, int16_t b, int16_t* coefficient, int16_t* exponent);

// Used by the Dsp1 ports (dsp1.cpp).
void dsp1_hle_block_reset(Dsp1* dsp1);
void dsp1_hle_run_command(Dsp1* dsp1);
void dsp1_hle_fail(Dsp1* dsp1);
void dsp1_hle_elapse(Dsp1* dsp1, uint64_t dsp_cycles);
uint8_t dsp1_hle_read_data(Dsp1* dsp1, uint64_t master);
void dsp1_hle_write_data(Dsp1* dsp1, uint8_t value, uint64_t master);
