// Interp816: a self-contained 65816 interpreter. It knows nothing of the
// machine around it: every memory access goes through the owner's bus
// callbacks, and each step returns the CPU cycles it took; the owner turns
// those into machine time. The main CPU's bridge and the SA-1 each own
// instances; this module depends on nothing else in the project.
#pragma once

#include <cstdint>

struct StateStream;
struct Interp816;

// Bus callbacks. Addresses are 24-bit (bank * $10000 + offset).
using Interp816ReadByteFn = uint8_t (*)(void* ctx, uint32_t addr);
using Interp816WriteByteFn = void (*)(void* ctx, uint32_t addr, uint8_t value);
// Optional 16-bit fast paths; true = handled. lo/hi name both byte addresses
// because the high byte does not always follow the low one linearly.
using Interp816ReadWordHookFn = bool (*)(void* ctx, uint32_t lo, uint32_t hi, uint16_t* out);
// rmw is 1 for read-modify-write instructions, 0 for plain stores.
using Interp816WriteWordHookFn = bool (*)(void* ctx, uint32_t lo, uint32_t hi, uint16_t value, int32_t rmw);
// Optional pre-opcode hook: runs after the opcode byte was fetched (PB:PC
// then addresses the first operand byte, g_interp816_cur_pc names the
// opcode) and before the instruction executes. It may change registers.
// It is how an owner attaches a title-specific patch to one instance (the
// main CPU's) without touching the generic executor; absent on a fresh
// instance. Reads through the instance's callbacks are real bus accesses,
// so a hook that only inspects code should read it from its own context.
using Interp816PreOpcodeHookFn = void (*)(void* hook_ctx, Interp816* cpu, uint8_t opcode);

struct Interp816 {
  void* bus_ctx;
  Interp816ReadByteFn read_byte;
  Interp816WriteByteFn write_byte;
  Interp816ReadWordHookFn read_word_hook;    // may be null
  Interp816WriteWordHookFn write_word_hook;  // may be null
  uint16_t a;   // C; in 8-bit mode only the low byte takes part
  uint16_t x;   // high byte 0 while flag_x is set
  uint16_t y;   // same rule as x
  uint16_t sp;
  uint16_t pc;  // within the program bank
  uint16_t dp;
  uint8_t pb;
  uint8_t db;
  uint8_t flag_c;  // every flag byte is 0 or 1
  uint8_t flag_z;
  uint8_t flag_v;
  uint8_t flag_n;
  uint8_t flag_i;
  uint8_t flag_d;
  uint8_t flag_x;
  uint8_t flag_m;
  uint8_t flag_e;
  uint8_t irq_pending;  // set by the owner; cleared when the IRQ is taken
  uint8_t nmi_pending;  // set by the owner; cleared when the NMI is taken
  uint8_t waiting;      // WAI executed
  uint8_t stopped;      // STP executed; only reset (or a state load) leaves it
  uint8_t brk_report;   // print a "[brk]" line when BRK executes
  uint8_t cycles;       // cycles of the current step
  // Not part of the saved register block.
  Interp816PreOpcodeHookFn pre_opcode_hook;  // may be null
  void* pre_opcode_ctx;
  // Set by an owner whose read word hook has exactly the side effects of the
  // two byte reads it stands for, in address order: the fast step may then
  // fetch 16-bit operands (and the first two bytes of 24-bit ones) through
  // it. Off on a fresh instance; the literal step always fetches bytes.
  uint8_t fetch_word_hook;
};

// Size of the saved register block moved by interp816_saveload.
inline constexpr int kInterp816StateBytes = 28;

// 24-bit address of the opcode being executed, published by every step that
// executes an instruction (not by interrupt or idle steps). Shared by all
// instances; the bus write path tags writes with it.
extern uint32_t g_interp816_cur_pc;

// Base cycle count per opcode (8-bit registers, no penalty).
extern const int32_t cyclesPerOpcode[256];
// Instruction length in bytes with immediates counted as one byte; a caller
// adds 1 for a 16-bit immediate itself.
extern const uint8_t k_interp_op_len[256];

// New instance with the given callbacks, no word hooks, registers and state
// 0, brk_report 1; not reset. Null when memory cannot be obtained.
Interp816* interp816_init(void* bus_ctx, Interp816ReadByteFn read_byte, Interp816WriteByteFn write_byte);
void interp816_free(Interp816* cpu);
// Power-on state, emulation mode, PC from the reset vector ($00FFFC, two byte
// reads). Keeps brk_report, the callbacks and the pre-opcode hook.
void interp816_reset(Interp816* cpu);
void interp816_set_brk_hook_enabled(Interp816* cpu, bool enabled);
// Moves the 28-byte register block through the stream in one move call
// (saves or loads by the stream's direction). A failed load changes nothing.
void interp816_saveload(Interp816* cpu, StateStream* s);
// One step: an interrupt entry, an idle step or one instruction. Returns its
// CPU cycles (at least 1). Every interrupt-type entry (NMI, IRQ, BRK, COP)
// pushes PB, PCH, PCL, P in both modes, and RTI always pulls all four; an
// owner that builds an interrupt frame itself must push PB in emulation
// mode too.
int32_t interp816_runOpcode(Interp816* cpu);
// Executes one instruction whose opcode byte was already fetched (PC at the
// first operand byte, cycles holding the base count).
void interp816_doOpcode(Interp816* cpu, uint8_t opcode);
// The literal form of the step: PC and the step's cycle count stay in the
// instance while an instruction runs and the statistics are counted on
// every step. Off (the default) keeps them in locals for the step and counts
// the statistics per run of steps in one page, with identical results.
// RERIRERIRU_INTERP_LITERAL or RERIRERIRU_BRIDGE_REFERENCE (any value not
// empty and not starting with "0") turns it on for the process, read once;
// the setter overrides either.
void interp816_set_literal(bool on);
bool interp816_literal();
uint8_t interp816_getFlags(const Interp816* cpu);
void interp816_setFlags(Interp816* cpu, uint8_t p);

// Statistics shared by all instances (always on) and optional profiles
// (switches RERIRERIRU_PHASE_MS and RERIRERIRU_INTERP_OPCODE_HIST).
uint64_t rerireriru_host_now_ns();
uint64_t interp816_insns_total();
uint64_t interp816_cycles_total();
uint64_t interp816_page_cycles(uint32_t page);
uint64_t interp816_page_insns(uint32_t page);
uint32_t interp816_page_count();
void interp816_perf_dump();
void interp816_opcode_hist_dump();
// Developer-tool and test helpers. interp816_stats_reset zeroes every
// counter and profile (and the BRK report quota) and reads the profile
// switches again on the next step. interp816_stats_set_clock replaces the
// host clock (null restores the real one; a clock returning 0 stands for a
// host without a high-resolution counter).
void interp816_stats_reset();
void interp816_stats_set_clock(uint64_t (*now_ns)());
