// The emulated console around the CPU: bus, B-bus, CPU I/O registers, beam
// timing, APU catch-up and the machine's save state.
#pragma once

#include <cstdint>

#include "snes/machine/cpu.h"

struct Apu;
struct Ppu;
struct Dma;
struct Cart;
struct StateStream;

// Master cycles per line and per frame; lines 0-224 carry the picture.
constexpr uint32_t kSnesMasterPerLine = 1364;
constexpr uint32_t kSnesLinesPerFrame = 262;
constexpr uint32_t kSnesMasterPerFrame = kSnesMasterPerLine * kSnesLinesPerFrame;  // 357,368

struct Snes {
  Cpu* cpu;
  Apu* apu;
  Ppu* ppu;
  Dma* dma;
  Cart* cart;
  uint16_t padInput1, padInput2;
  uint8_t joyStrobe;
  uint8_t joySerialIndex1, joySerialIndex2;
  uint16_t joyLatched1, joyLatched2;
  uint8_t skipDraw;
  uint32_t ramAdr;
  uint8_t* ram;
  uint8_t nmiFlag;
  uint64_t masterClock;
  // Timing block of the save state starts here.
  uint16_t hPos;
  uint16_t vPos;
  double apuCatchupCycles;
  uint8_t hIrqEnabled, vIrqEnabled, nmiEnabled;
  uint16_t hTimer, vTimer;
  uint8_t inNmi;
  uint8_t irqCondition;
  uint32_t irqFiredCount;
  uint32_t irqMissedFrames;
  uint16_t irqMissedVTimer;
  uint8_t irqFiredThisFrame;
  uint32_t irqLateCount;
  uint32_t irqLateKey;
  uint16_t irqLateLine, irqLateBy;
  uint32_t vTimerBehindCount;
  uint16_t vTimerBehindValue, vTimerBehindLine;
  uint8_t inVblank;
  uint8_t hdmaBeamOff;
  uint8_t autoJoyRead;
  uint16_t autoJoyTimer;
  uint8_t ppuLatch;
  uint8_t multiplyA;
  uint16_t multiplyResult;
  uint16_t divideA;
  uint16_t divideResult;
  // Owed APU time below one whole cycle, in 1/kSnesApuOweDen cycles: the
  // exact remainder of master cycles turned into APU cycles.
  uint32_t apuCatchupFraction;
};

// APU cycles per master cycle: 17,088 per 357,368, i.e. 2,136 per 44,671.
constexpr uint32_t kSnesApuOweNum = 2136;
constexpr uint32_t kSnesApuOweDen = 44671;
// The most APU cycles one catch-up pays; the rest stays in the budget.
constexpr uint32_t kSnesApuBurst = 10000;

// The short form of owing `master` cycles of APU time: with an empty
// catch-up budget and less than one burst owed, takes the remainder and
// sets *run to the whole cycles the call pays; else false, nothing changed.
inline bool snes_owe_apu_short(Snes* snes, uint64_t master, uint64_t* run) {
  const uint64_t num = master * kSnesApuOweNum + snes->apuCatchupFraction;
  const uint64_t whole = num / kSnesApuOweDen;
  if (snes->apuCatchupCycles != 0 || whole >= kSnesApuBurst) return false;
  snes->apuCatchupFraction = (uint32_t)(num % kSnesApuOweDen);
  *run = whole;
  return true;
}

// The one machine of the process (created by the runtime's start-up).
extern Snes* g_snes;
// Last value written to HDMAEN ($420C).
extern uint8_t g_rerireriru_last_hdmaen;
// Set by the runtime core while the interpreter bridge accounts APU time by
// master cycles: a $4212 read then moves the beam no further itself.
extern uint8_t g_interp_apu_driving;

// The CPU's way to the APU ports ($2140-$217F) on the B-bus. The runtime
// core installs its own (APU time accounting, port observers, the audio
// lock); without it the APU stays where it is, a read answers the APU's
// output byte and a write goes nowhere. The machine takes the audio lock
// around sync_locked and read_observers.
struct SnesApuPortPath {
  bool (*sync_locked)();  // brings the APU to the CPU's moment
  uint8_t (*read_observers)(uint16_t address, uint8_t value);
  void (*write)(uint16_t address, uint8_t value);
};
// Null restores the machine's own.
void snes_set_apu_port_path(const SnesApuPortPath* path);
// Battery-RAM size for cartridges whose header gives none (CX4), asked at
// each load; the mod runtime installs its request. 0 without a source.
void snes_set_synthetic_sram_source(uint32_t (*size)());

using SnesMasterClockChargeHook = void (*)(Snes* snes, uint64_t master_cycles);
using SnesWramWriteLogHook = void (*)(uint32_t wram_offset, uint8_t value, const char* tag);

// Construction and reset. snes_init returns null when memory runs out.
Snes* snes_init(uint8_t* wram);
void snes_free(Snes* snes);
void snes_reset(Snes* snes, int hard);

// The CPU's 24-bit bus (bank << 16 | offset).
uint8_t snes_read(Snes* snes, uint32_t addr);
void snes_write(Snes* snes, uint32_t addr, uint8_t value);
// The B-bus, reg = low byte of $21xx.
uint8_t snes_readBBus(Snes* snes, uint8_t reg);
void snes_writeBBus(Snes* snes, uint8_t reg, uint8_t value);
// CPU I/O registers $4016/$4017 and $4200-$421F (16-bit offset).
uint8_t snes_readReg(Snes* snes, uint16_t addr);
void snes_writeReg(Snes* snes, uint16_t addr, uint8_t value);

uint16_t SwapInputBits(uint16_t word);

// Beam timing.
uint64_t snes_sync_master_clock(Snes* snes, uint64_t target);
uint64_t snes_advance_master_cycles(Snes* snes, uint64_t n);
// The master clock below which a sync only moves the beam along its line:
// no line end, HDMA point or IRQ point lies before it, so one sync to a
// later target ends where a series of syncs to the targets between would.
uint64_t snes_beam_quiet_until(const Snes* snes);
// Where a sync to `at` would leave the beam, worked out without stepping
// it. True only where that sync would do nothing but move hPos along the
// line and count the auto-joypad busy time down: no event before `at`, no
// auto-joypad start due, no IRQ point behind the beam left to note late,
// the beam not held, inVblank already as the step leaves it. A lazy caller
// may then leave the sync for later.
struct SnesBeamPeek {
  uint16_t hPos;
  uint16_t autoJoyTimer;
};
bool snes_beam_peek(const Snes* snes, uint64_t at, SnesBeamPeek* out);
// $4212 as a read after a sync to `at` would see it, where snes_beam_peek
// holds (false elsewhere).
bool snes_peek_hvbjoy(const Snes* snes, uint64_t at, uint8_t* out);
// The same answer through snes_beam_peek, as the switch selects it for
// snes_peek_hvbjoy (off by default).
bool snes_peek_hvbjoy_literal(const Snes* snes, uint64_t at, uint8_t* out);
void snes_set_peek_literal(bool on);
uint32_t snes_master_clocks_until_line(const Snes* snes, uint32_t line);
uint32_t snes_master_clocks_until_irq(const Snes* snes);
bool snes_next_irq_master(const Snes* snes, uint64_t now, uint64_t* out);
void snes_set_hdma_beam_enabled(Snes* snes, int on);
void snes_set_raster_irq_beam_enabled(int on);
void snes_set_master_clock_charge_hook(SnesMasterClockChargeHook fn);
void snes_set_wram_write_log_hook(SnesWramWriteLogHook fn);
void snes_beam_hold(uint64_t value);

// APU catch-up: pays at most 10,000 APU cycles per call and carries the rest
// of the budget to the next call. The caller holds the audio lock.
double snes_catchupApu(Snes* snes);
// Adds master cycles of CPU time to the budget as whole APU cycles, the part
// below one cycle kept exactly in apuCatchupFraction.
void snes_owe_apu_master(Snes* snes, uint64_t master);
// The budget side of one snes_catchupApu: the cycles that call would run,
// taken from the budget and counted, without running them.
uint64_t snes_take_apu_catchup(Snes* snes);
// snes_owe_apu_master followed by snes_take_apu_catchup.
uint64_t snes_owe_and_take_apu(Snes* snes, uint64_t master);
// On: catch-up runs its cycles one call at a time, the literal form the
// run loop's reference mode compares against. Off (default): in batches.
void snes_set_apu_catchup_per_cycle(bool on);
void snes_catchup_stats(uint64_t* calls_out, uint64_t* cycles_out);
// Catch-up calls and cycles paid elsewhere in snes_owe_and_take_apu's
// empty-budget form, added to the statistics above.
void snes_count_apu_catchup(uint64_t calls, uint64_t cycles);

// Save state. Loading refuses (false, stream marked failed, machine left as
// it was) a state whose layout or cartridge does not match this machine.
bool snes_saveload(Snes* snes, StateStream* s);
// The bytes of machine blocks a load stream (with peek, at the version set)
// holds from its cursor on, by the same check: 0 when it does not fit this
// machine. Nothing is read or changed.
uint64_t snes_saveload_length(Snes* snes, StateStream* s);
// Whether a load stream that this machine refuses was saved by another
// cartridge (another kind, battery-RAM size, coprocessor or image: the
// check's words say "another"), rather than damaged. False when it fits.
bool snes_saveload_is_other_cartridge(Snes* snes, StateStream* s);
// Where the cartridge's battery RAM stands in a load stream of this
// machine's blocks (counted from its cursor), as the stream's own check
// finds it; 0 when the stream does not fit this machine or the cartridge has
// none. Nothing is read into the machine.
uint64_t snes_saveload_battery_ram_at(Snes* snes, StateStream* s);
// The block layout version saving writes.
inline constexpr int kSnesStateVersion = 11;
void snes_saveload_set_version(int v);
int snes_saveload_get_version();

// ROM loading (header detection, kind, mirroring, battery RAM size).
bool snes_loadRom(Snes* snes, const uint8_t* image, int size);
