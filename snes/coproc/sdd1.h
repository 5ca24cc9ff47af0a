// S-DD1: memory controller that banks 1 MiB ROM blocks into $C0-$FF, and a
// decompressor that expands graphics while the console reads them (through
// an armed DMA channel or a CPU read of the armed source address).
#pragma once

#include <cstdint>

struct StateStream;

struct Sdd1DmaChannel {
  uint8_t active;
  uint32_t start_address;    // 24-bit
  uint32_t current_address;  // input position of the stream
  uint32_t bytes_remaining;
  uint8_t buffer_valid;
  uint8_t* buffer;  // owned
  uint32_t buffer_size;
  uint32_t read_pos;
};

// Shadows the console's DMA channel registers for CPU-read interception.
struct Sdd1CpuSlot {
  uint32_t address;  // $43x2-$43x4
  uint16_t count;    // $43x5/$43x6; 0 = 65,536
  uint8_t active;
  uint8_t* buffer;  // owned
  uint32_t buffer_size;
  uint32_t read_pos;
};

struct Sdd1 {
  uint8_t r4800, r4801, r4804, r4805, r4806, r4807;
  uint8_t* rom;
  uint32_t rom_size;
  Sdd1DmaChannel channel[8];
  Sdd1CpuSlot slot[8];
};

// The battery RAM is not used by the chip.
Sdd1* sdd1_create(uint8_t* rom, uint32_t rom_size, uint8_t* sram, uint32_t sram_size);
void sdd1_destroy(Sdd1* sdd1);  // null accepted
void sdd1_reset(Sdd1* sdd1);    // null accepted
void sdd1_sync();               // nothing to run

// Registers $4800-$4807 (offset is the CPU address; upper bits ignored).
uint8_t sdd1_read(Sdd1* sdd1, uint16_t offset);
void sdd1_write(Sdd1* sdd1, uint16_t offset, uint8_t value);

// Memory controller. address is 24-bit bank:offset.
int32_t sdd1_mmc_offset(Sdd1* sdd1, uint32_t address);  // -1 when not ROM
uint8_t sdd1_mmc_read(Sdd1* sdd1, uint32_t address);    // 0 beyond the ROM
int32_t sdd1_lorom_window_offset(Sdd1* sdd1, uint8_t bank, uint16_t offset);

// The machine copies every $4300-$437F write here.
void sdd1_dma_channel_write(Sdd1* sdd1, uint16_t reg, uint8_t value);
// DMA interception; count 0 = 65,536.
void sdd1_dma_init(Sdd1* sdd1, int channel, uint32_t source, uint16_t count);
bool sdd1_dma_active(Sdd1* sdd1, int channel);
uint8_t sdd1_dma_get_byte(Sdd1* sdd1, int channel);
uint32_t sdd1_dma_src_addr(Sdd1* sdd1, int channel);
// CPU interception for $C0-$FF:$8000-$FFFF: true when a byte was delivered.
bool sdd1_cpu_read(Sdd1* sdd1, uint32_t address, uint8_t* out);

// Registers, channel states, their buffers and the CPU read slots. A failed
// or malformed load leaves the chip reset rather than half-loaded.
void sdd1_saveload(Sdd1* sdd1, StateStream* s);

// Whole-block decompression. The source buffer form is bounded by its size
// (bytes past it read as 0); the ROM forms read through the controller.
// Each returns the bytes produced (min(length, capacity) or 0).
uint32_t sdd1_decompress(uint8_t* output, const uint8_t* source, uint32_t source_size, uint32_t length);
uint32_t sdd1_decompress_to_buf(Sdd1* sdd1, uint32_t address, uint32_t capacity, uint8_t* output,
                                uint32_t length);
uint32_t sdd1_test_decompress(Sdd1* sdd1, uint32_t address, uint32_t capacity, uint8_t* output,
                              uint32_t length);
