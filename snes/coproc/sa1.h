// SA-1 board: a second 65816 (an Interp816 instance) at one CPU cycle per two
// master cycles, 2 KiB I-RAM, BW-RAM with a bitmap view and write protection,
// a ROM memory controller, DMA with character conversion, an arithmetic unit,
// a variable-length bit reader, an H/V timer and interrupts both ways.
#pragma once

#include <cstddef>
#include <cstdint>

struct StateStream;
struct Interp816;

// Register state, saved as one raw 128-byte block (little-endian, flags 0/1).
struct Sa1Regs {
  // main CPU side
  uint8_t ccnt_irq, ccnt_wait, ccnt_reset, ccnt_nmi, ccnt_message;  // 0-4
  uint8_t sie_irq, sie_chdma;                                       // 5-6
  uint8_t reserved7;
  uint16_t crv, cnv, civ;  // 8, 10, 12
  // SA-1 side
  uint8_t scnt_irq, scnt_irq_vector_select, scnt_nmi_vector_select, scnt_message;  // 14-17
  uint8_t cie_irq, cie_timer, cie_dma, cie_nmi;                                    // 18-21
  uint16_t snv, siv;                                                               // 22, 24
  uint8_t tmc_linear, tmc_ven, tmc_hen;                                            // 26-28
  uint8_t nmi_line;     // 29: edge detector of the SA-1 NMI (internal)
  uint16_t hcnt, vcnt;  // 30, 32
  // memory controller
  uint8_t use_register[4];               // 34-37 CXB..FXB bit 7
  uint8_t block[4];                      // 38-41 CXB..FXB bits 0-2
  uint8_t bmaps;                         // 42
  uint8_t bmap_bitmap;                   // 43
  uint8_t bmap_block;                    // 44
  uint8_t sbwe, cbwe, bwpa, siwp, ciwp;  // 45-49
  // DMA
  uint8_t dcnt_enable, dcnt_priority, dcnt_conversion, dcnt_type, dcnt_destination, dcnt_source;  // 50-55
  uint8_t cdma_end, cdma_width, cdma_depth;                                                       // 56-58
  uint8_t reserved59;
  uint32_t sda, dda;  // 60, 64
  uint16_t dtc;       // 68
  uint8_t bbf;        // 70
  uint8_t brf[16];    // 71-86
  // arithmetic
  uint8_t mcnt_cumulative, mcnt_divide;  // 87, 88
  uint8_t reserved89;
  uint16_t ma, mb;  // 90, 92
  uint8_t reserved94[2];
  uint64_t mr;  // 96 (40 bits)
  uint8_t of;   // 104
  // variable-length data
  uint8_t vbd_auto, vbd_length, bit_position;  // 105-107
  uint32_t vda;                                // 108
  // interrupt flags
  uint8_t cpu_irq_flag, cpu_chdma_flag;                              // 112-113
  uint8_t sa1_irq_flag, sa1_timer_flag, sa1_dma_flag, sa1_nmi_flag;  // 114-117
  uint16_t hcr, vcr;                                                 // 118, 120
  uint8_t reserved122[6];
};
static_assert(sizeof(Sa1Regs) == 128, "SA-1 register block is 128 bytes");
static_assert(offsetof(Sa1Regs, hcnt) == 30 && offsetof(Sa1Regs, sda) == 60 && offsetof(Sa1Regs, mr) == 96 &&
                  offsetof(Sa1Regs, vda) == 108 && offsetof(Sa1Regs, hcr) == 118,
              "SA-1 register block layout");

// What the instruction observer sees before an observed instruction.
struct Sa1ObserverInfo {
  uint32_t address;  // 24-bit PB:PC
  uint64_t sa1_clock;
  uint8_t* iram;
  uint8_t* bwram;
  uint32_t bwram_size;
  uint32_t iram_size;  // 2,048
  uint16_t x;
};
using Sa1ObserverFn = void (*)(void* user, const Sa1ObserverInfo* info);

struct Sa1 {
  uint8_t* rom;
  uint32_t rom_size;
  uint8_t* bwram;  // null / size 0: no BW-RAM
  uint32_t bwram_size;
  uint8_t iram[2048];
  Interp816* cpu;
  Sa1Regs reg;
  uint64_t master_clock;
  uint64_t instructions;
  uint32_t timer_h;
  uint16_t timer_v;
  uint8_t type2_line;
  uint8_t type1_active;
  uint8_t open_bus;
  uint8_t interrupt_kind;  // 0 none, 1 NMI, 2 IRQ
  uint32_t extra_wait;
  uint32_t cpu_bus_address;
  Sa1ObserverFn observer;
  void* observer_user;
  uint32_t observer_addresses[4];
  int observer_count;
};

// Null when the record or its CPU cannot be allocated.
Sa1* sa1_create(uint8_t* rom, uint32_t rom_size, uint8_t* bwram, uint32_t bwram_size);
void sa1_destroy(Sa1* sa1);  // null accepted
void sa1_reset(Sa1* sa1);    // null accepted
// Runs the SA-1 until its master clock reaches `master`.
void sa1_sync(Sa1* sa1, uint64_t master);
void sa1_set_cpu_bus_address(Sa1* sa1, uint32_t address);

// Main CPU's view. A null record reads open_bus and drops writes.
uint8_t sa1_cpu_read(Sa1* sa1, uint8_t bank, uint16_t offset, uint8_t open_bus);
void sa1_cpu_write(Sa1* sa1, uint8_t bank, uint16_t offset, uint8_t value);
uint8_t* sa1_cpu_memory_ptr(Sa1* sa1, uint8_t bank, uint16_t offset);

// SA-1 CPU's view (the interpreter's bus).
uint8_t sa1_bus_read(Sa1* sa1, uint32_t address);
void sa1_bus_write(Sa1* sa1, uint32_t address, uint8_t value);

// IRQ from the SA-1 to the main CPU (level).
bool sa1_cpu_irq_pending(const Sa1* sa1);

uint64_t sa1_instructions_executed(const Sa1* sa1);
uint64_t sa1_master_clock(const Sa1* sa1);
// count 0-4, addresses below $1000000; a null callback clears the observer.
bool sa1_set_observer(Sa1* sa1, const uint32_t* addresses, int count, Sa1ObserverFn callback,
                      void* user_data);

// Every SA-1 instruction after it ran, process-wide: the address it started
// at, the entry flags (m * 2 + x), E and its cycles (at least 1). Coverage
// capture installs one while it records; null (the default) reports nothing.
using Sa1StepReportFn = void (*)(uint32_t pc24, uint32_t flags, uint32_t e, uint32_t cycles);
void sa1_set_step_report(Sa1StepReportFn report);

void sa1_saveload(Sa1* sa1, StateStream* s);
