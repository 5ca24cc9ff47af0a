// The differential harness: machine, start states, the native run and the
// interpreter run over the listing.
#include "runtime/core/audio/rtl_apu.h"
#include "harness.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

#include "generated/dispatch_v2.h"
#include "generated/routine_kit.h"
#include "runtime/core/step/common_rtl.h"
#include "interp/interp816.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "snes/machine/cart.h"
#include "snes/machine/dma.h"
#include "snes/machine/joypad.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"
#include "tests/common/guest_run_budget.h"

extern const KitgenWindow kKitgenWindow_bank3E_kit_ops;

uint32_t harness_window_count() { return kKitgenWindowCount + 1; }
const KitgenWindow* harness_window(uint32_t i) {
  return i < kKitgenWindowCount ? kKitgenWindows[i] : &kKitgenWindow_bank3E_kit_ops;
}

namespace {

constexpr uint32_t kImageSize = 0x200000;  // 2 MiB LoROM, banks $00-$3F
constexpr uint8_t kLoggerBank = 0x3F;      // the stand-ins' register logger
constexpr uint32_t kLoggerBytes = 128;     // each logger's room in $3F:8000-$FFFF
constexpr uint32_t kLogBase = 0x1E000;     // $7F:E000, 16 bytes per external
// $7F:D000, 8 bytes per external: the A, X and Y its stand-in hands back
// and the flags (n v d i z c) of P; from the seed, as all work RAM.
constexpr uint32_t kHandBase = 0x1D000;
constexpr uint32_t kMaxStandins = 0x8000 / kLoggerBytes;
// The direct page a stand-in hands back: page $1C of work RAM (no start
// state names a cell there, and the stack lies above it), with the
// caller's low byte, for a caller whose page lies below $1B00.
constexpr uint16_t kHandPage = 0x1C00, kHandPageBelow = 0x1B00;
constexpr uint64_t kStartMaster = 1000000;
constexpr uint32_t kStepLimit = 400000;

std::vector<uint8_t> s_image;
GameInfo s_info;
Interp816* s_in = nullptr;
std::vector<const KitgenExternal*> s_externals;  // those given a stand-in
std::map<uint32_t, uint32_t> s_standin_at;       // a stand-in's return -> its number k
// Block starts per window: code that two listings carry (each as its own
// routines' code) may start blocks at other addresses in each.
std::vector<std::map<uint32_t, const KitgenBlock*>> s_blocks;
std::map<uint32_t, uint32_t> s_tables;           // addr24 -> known entries
std::map<uint32_t, bool> s_handovers;
std::set<uint32_t> s_uncounted;  // BRAs the listings mark as charged 2 cycles

// The guest's own deliberate block charges, from the routines'
// descriptions: blocks whose count leaves out the taken cycle of the BRA
// that ends them. The listing run charges what the interpreter charges,
// holds the block's difference to its printed count to the one given here
// and gives that much back, as the translation charges the printed count.
constexpr HarnessDescribedCharge kDescribedCharges[] = {
    // $0D:DBEC's block $DC84: three instructions of 9 cycles and the
    // always-taken branch at $DC8A counted 2; 11, not 12.
    {0x0DDC8A, 0x0DDC84, 11, 12},
    // $0D:DD7D's block $DEC0-$DED9: 37 cycles plus its direct-page
    // penalty, one less than its instructions cost with the BRA taken.
    {0x0DDED8, 0x0DDEC0, 37, 38},
    // $03:F08A's block $F0BE: LDX and the two-byte transfer at $F0C0 to
    // $F0DD, 4 in all with no taken-branch cycle.
    {0x03F0C0, 0x03F0BE, 4, 5},
    // $0D:F043's block $F053: LDX #$B4 and the always-taken branch at
    // $F055, 4 (the path to $F072 23 in all).
    {0x0DF055, 0x0DF053, 4, 5},
    // The mirrored rows of $0D:F2FE and $0D:F2E7: $FF6C and $FFB4 charge
    // 17 each, the branch at $FF76 and $FFBE counted 2 (17, not 18).
    {0x0DFF76, 0x0DFF6C, 17, 18},
    {0x0DFFBE, 0x0DFFB4, 17, 18},
};
std::set<uint32_t> s_waits;      // wait loops on cells only interrupt code changes
std::set<uint32_t> s_tail_sites;  // transfers that stay tail calls to a row carried inline
std::map<uint32_t, uint8_t> s_plp_after;  // addr24 << 2 | widths before -> widths the translation keeps after
std::map<uint32_t, const KitgenEntry*> s_entries;  // addr24 << 2 | state
std::map<uint32_t, uint32_t> s_entry_window;       // the same key -> the window declaring it
std::vector<HarnessIoWrite> s_io_log;             // the running case's hardware writes
uint8_t s_data_reach = 0;  // how far the listing run's accesses through DB reached
std::vector<HarnessBlockStop>* s_block_trace = nullptr;  // deadline tests of the listing run
std::set<uint64_t>* s_reached = nullptr;  // the body copies the listing runs reach
std::vector<HarnessCallOut>* s_calls_out = nullptr;  // the transfers the listing runs hand to the interpreter
std::vector<const KitgenEntry*> s_entry_list;        // by the number a copy key holds
std::map<const KitgenEntry*, uint32_t> s_entry_ids;
std::set<uint64_t> s_body_copies;  // every body copy the generator wrote

const HarnessCase* s_case = nullptr;  // the running case, for the VRAM events

// A cell scoped to some entries is set only for those (a memory or
// direct-page cell is drawn for every entry, so the others' draws stay).
bool in_scope(uint16_t lo, uint16_t hi, const KitgenEntry& e) {
  const uint16_t a = (uint16_t)e.addr24;
  return hi == 0 || (a >= lo && a <= hi);
}

void on_vram_transfer(uint8_t, uint16_t, uint16_t vram_addr, uint16_t) {
  if (!s_case) return;
  for (uint32_t i = 0; i < s_case->window->vram_event_count; i++) {
    const KitgenVramEvent& ev = s_case->window->vram_events[i];
    if (ev.vram_word == vram_addr && in_scope(ev.scope_lo, ev.scope_hi, *s_case->entry))
      g_ram[(ev.addr24 - 0x7E0000) & 0x1FFFF] = ev.value;
  }
}

// An endless routine (a frame loop) ends where the frame watchdog cuts it
// off. Its clock here is the guest's master clock, so that both runs are
// cut off at the same block: the first check after the watchdog's count
// of block starts, past the guest time it allows.
uint64_t guest_clock() { return g_cpu.master_cycles; }
struct WatchdogState {
  int32_t frame, enabled;
};
WatchdogState s_watchdog_before{0, 0};

// The sound CPU ports a start state names: each reads its value for the
// whole run, in both runs alike.
uint8_t s_apu_port[4];
uint8_t s_apu_port_set = 0;  // a bit per port
int read_apu_port(uint16_t address, uint8_t* value) {
  const int port = address & 3;
  if (!s_case || (address & 0xFFFC) != 0x2140 || !(s_apu_port_set >> port & 1)) return 0;
  *value = s_apu_port[port];
  return 1;
}

void log_io_write(uint8_t bank, uint16_t addr, uint8_t value) {
  s_io_log.push_back({(uint32_t)bank << 16 | addr, value, g_cpu.block_start_master});
}

uint32_t rom_offset(uint32_t a24) { return ((a24 >> 16) & 0x3F) << 15 | (a24 & 0x7FFF); }

// A REP or SEP of both widths at a24 (in the image): the path after it
// runs in the widths it sets, whatever came before.
bool sets_both_widths(uint32_t a24) {
  const uint8_t op = s_image[rom_offset(a24)];
  return (op == 0xC2 || op == 0xE2) && (s_image[rom_offset(a24 + 1)] & 0x30) == 0x30;
}

bool covered(uint32_t a24) {
  for (uint32_t w = 0; w < harness_window_count(); w++) {
    const KitgenWindow* win = harness_window(w);
    for (uint32_t c = 0; c < win->chunk_count; c++)
      if (a24 >= win->chunks[c].addr24 && a24 < win->chunks[c].addr24 + win->chunks[c].size) return true;
  }
  return false;
}

void put(uint32_t a24, std::initializer_list<uint8_t> bytes) {
  uint32_t at = rom_offset(a24);
  for (uint8_t b : bytes) s_image[at++] = b;
}

// $3F:8000 + 128k: PHP; REP #$30; STA log; TXA; STA log+2; TYA; STA log+4;
// TSC; STA log+6; TDC; STA log+8; then the hand-back: SEP #$20; LDA $01,S;
// AND #$30; ORA hand+6; STA $01,S (the caller's widths, the other flags
// handed back); the data bank's mirror (bank XOR $80) where the caller's
// is a system bank, which maps every offset alike; a direct page below
// $1B00 moved to page $1C (MVN of its 256 bytes, so that what the caller
// reads through it stays); REP #$20; LDA hand+2; TAX; LDA hand+4; TAY;
// LDA hand; PLP; RTL. A callee on the interpreter changes what it likes; a
// call site that kept a register, a flag, its data bank or its direct page
// of its own across the call shows (in what it writes through them, and
// in the registers it ends with).
void put_logger(uint32_t k) {
  uint32_t log = 0x7E0000 + kLogBase + 16 * k;
  const uint32_t hand = 0x7E0000 + kHandBase + 8 * k;
  std::vector<uint8_t> code = {0x08, 0xC2, 0x30};
  auto add = [&](std::initializer_list<uint8_t> b) { code.insert(code.end(), b); };
  auto st = [&](uint32_t off) {
    uint32_t a = log + off;
    add({0x8F, (uint8_t)a, (uint8_t)(a >> 8), (uint8_t)(a >> 16)});
  };
  st(0);
  add({0x8A});
  st(2);
  add({0x98});
  st(4);
  add({0x3B});
  st(6);
  add({0x7B});
  st(8);
  auto ld = [&](uint32_t off) {
    uint32_t a = hand + off;
    add({0xAF, (uint8_t)a, (uint8_t)(a >> 8), (uint8_t)(a >> 16)});
  };
  add({0xE2, 0x20, 0xA3, 0x01, 0x29, 0x30});
  add({0x0F, (uint8_t)(hand + 6), (uint8_t)((hand + 6) >> 8), (uint8_t)((hand + 6) >> 16)});
  add({0x83, 0x01});
  // PHB; PLA; BIT #$40; BNE +2; EOR #$80; PHA (set after the move, which
  // leaves DB at its target bank).
  add({0x8B, 0x68, 0x89, 0x40, 0xD0, 0x02, 0x49, 0x80, 0x48});
  // REP #$20; TDC; CMP #below; BCS +16; TAX; AND #$00FF; ORA #page; TAY;
  // PHY; LDA #$00FF; MVN $00,$00; PLD; then PLB.
  add({0xC2, 0x20, 0x7B, 0xC9, (uint8_t)kHandPageBelow, (uint8_t)(kHandPageBelow >> 8), 0xB0, 0x10, 0xAA, 0x29, 0xFF,
       0x00, 0x09, (uint8_t)kHandPage, (uint8_t)(kHandPage >> 8), 0xA8, 0x5A, 0xA9, 0xFF, 0x00, 0x54, 0x00, 0x00,
       0x2B, 0xAB});
  ld(2);
  add({0xAA});
  ld(4);
  add({0xA8});
  ld(0);
  add({0x28, 0x6B});
  if (code.size() > kLoggerBytes) throw std::length_error("a logger outgrows its room");
  uint32_t at = rom_offset((uint32_t)kLoggerBank << 16 | (0x8000 + kLoggerBytes * k));
  std::memcpy(&s_image[at], code.data(), code.size());
}

void build_image() {
  // Cartridge data the listings do not hold reads as $FF, so that a callee
  // reading a table or a $FF-terminated stream of the image stops at once.
  s_image.assign(kImageSize, 0xFF);
  const char title[] = "KAVOSET KIT HARNESS  ";
  std::memcpy(&s_image[0x7FC0], title, 21);
  s_image[0x7FD5] = 0x20;  // LoROM
  s_image[0x7FD6] = 0x02;  // ROM, RAM, battery
  s_image[0x7FD7] = 0x0B;  // 2 MiB
  s_image[0x7FD8] = 0x03;  // 8 KiB battery RAM
  s_image[0x7FDA] = 0x33;
  for (uint32_t w = 0; w < harness_window_count(); w++) {
    const KitgenWindow* win = harness_window(w);
    for (uint32_t c = 0; c < win->chunk_count; c++)
      std::memcpy(&s_image[rom_offset(win->chunks[c].addr24)], win->chunks[c].bytes, win->chunks[c].size);
    s_blocks.emplace_back();
    for (uint32_t b = 0; b < win->block_count; b++) s_blocks[w][win->blocks[b].addr24] = &win->blocks[b];
    for (uint32_t t = 0; t < win->table_count; t++) s_tables[win->tables[t].addr24] = win->tables[t].known;
    for (uint32_t h = 0; h < win->handover_count; h++) s_handovers[win->handovers[h]] = true;
    for (uint32_t u = 0; u < win->uncounted_count; u++) s_uncounted.insert(win->uncounted[u]);
    for (uint32_t i = 0; i < win->wait_count; i++) s_waits.insert(win->waits[i]);
    for (uint32_t i = 0; i < win->tail_site_count; i++) s_tail_sites.insert(win->tail_sites[i]);
    for (uint32_t p = 0; p < win->plp_count; p++) s_plp_after[win->plps[p].addr24 << 2 | win->plps[p].before] = win->plps[p].after;
    for (uint32_t e = 0; e < win->entry_count; e++) {
      s_entries[win->entries[e].addr24 << 2 | win->entries[e].state] = &win->entries[e];
      s_entry_ids[&win->entries[e]] = (uint32_t)s_entry_list.size();
      s_entry_list.push_back(&win->entries[e]);
      for (uint32_t k = 0; k < win->entries[e].body_count; k++) {
        const uint32_t b = win->body_blocks[win->entries[e].body_first + k];
        s_body_copies.insert(harness_copy_key(&win->entries[e], b >> 2, (uint8_t)(b & 3)));
      }
      s_entry_window[win->entries[e].addr24 << 2 | win->entries[e].state] = w;
    }
  }
  // The cartridge bytes the listings give for tables outside them.
  for (uint32_t w = 0; w < harness_window_count(); w++)
    for (uint32_t b = 0; b < harness_window(w)->rom_byte_count; b++) {
      const KitgenRomByte& rb = harness_window(w)->rom_bytes[b];
      if (!covered(rb.addr24)) s_image[rom_offset(rb.addr24)] = rb.value;
    }
  // Stand-ins: JSL to the logger, then the return the callers expect.
  std::map<uint32_t, const KitgenExternal*> ext;
  for (uint32_t w = 0; w < harness_window_count(); w++)
    for (uint32_t e = 0; e < harness_window(w)->external_count; e++) {
      const KitgenExternal& x = harness_window(w)->externals[e];
      if (!covered(x.addr24)) ext.emplace(x.addr24, &x);
    }
  uint32_t last = 0;
  for (auto& [a24, x] : ext) {
    if (last && a24 < last + 5) continue;  // a neighbour's stand-in already covers it
    uint32_t k = (uint32_t)s_externals.size();
    // The loggers fill $3F:8000-$FFFF and their logs $7F:E000 on.
    if (k == kMaxStandins) throw std::length_error("more externals than the harness has loggers for");
    uint16_t lo = (uint16_t)(0x8000 + kLoggerBytes * k);
    uint8_t ret = x->ret == kKitgenReturn_jsl ? 0x6B : (x->ret == kKitgenReturn_irq ? 0x40 : 0x60);
    put(a24, {0x22, (uint8_t)lo, (uint8_t)(lo >> 8), kLoggerBank, ret});
    put_logger(k);
    s_standin_at[a24 + 4] = k;
    s_externals.push_back(x);
    last = a24;
  }
  put(0x00FFFC, {0x00, 0xFF});
  put(0x00FF00, {0xDB});  // STP at the reset vector
  // BRK and COP (native mode) return at once, past their signature byte.
  put(0x00FFE4, {0x10, 0xFF});
  put(0x00FFE6, {0x10, 0xFF});
  put(0x00FF10, {0x40});
  // The callers' code after the call the harness makes (return address
  // $9002 in the caller's bank, $9003 after the call; $9002 itself after an
  // interrupt routine's RTI the interpreter runs, after a hand-over in it):
  // a return the runtime hands on to the interpreter there (from an entry
  // whose frame holds more than its return address) stops at once instead
  // of running the image's filler. No caller returns into the loggers'
  // bank, and there a logger spans $9003.
  for (uint32_t bank = 0; bank < 0x40; bank++)
    for (uint16_t at : {0x9002, 0x9003})
      if (bank != kLoggerBank && !covered(bank << 16 | at)) put(bank << 16 | at, {0xDB});
  uint32_t sum = 0;
  s_image[0x7FDC] = s_image[0x7FDD] = 0xFF;
  for (uint8_t b : s_image) sum += b;
  s_image[0x7FDE] = (uint8_t)sum;
  s_image[0x7FDF] = (uint8_t)(sum >> 8);
  s_image[0x7FDC] = (uint8_t)~sum;
  s_image[0x7FDD] = (uint8_t)(~sum >> 8);
}

uint8_t bus_read(void*, uint32_t a) { return cpu_read8(&g_cpu, (uint8_t)(a >> 16), (uint16_t)a); }
void bus_write(void*, uint32_t a, uint8_t v) { cpu_write8(&g_cpu, (uint8_t)(a >> 16), (uint16_t)a, v); }

// ---- start states ----------------------------------------------------------

void push8(uint8_t v) {
  cpu_write8(&g_cpu, 0, g_cpu.S, v);
  g_cpu.S = (uint16_t)(g_cpu.S - 1);
}

bool cell_applies(const KitgenCell& cell, const KitgenEntry& e) { return in_scope(cell.scope_lo, cell.scope_hi, e); }

// A cell's value in a start state, drawn from the seed, the entry and the
// cell alone: a cell added to a window leaves the others' draws (and the
// rest of the start state) as they were.
uint64_t mix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
uint8_t cell_value(const HarnessCase& c, const KitgenCell& cell) {
  const uint64_t h = mix64(mix64(mix64(c.seed) ^ (c.entry->addr24 << 2 | c.entry->state)) ^ cell.addr24);
  return c.window->cell_values[cell.first + h % cell.count];
}

// Where the running case's entry runs: S as its frame leaves it.
uint16_t s_case_frame_s;

// A run on the interpreter that reaches the bridge's step cap fails the
// case on either side: the cap ends the run as if its routine had returned,
// which both sides would do alike. Only an endless routine's own run may
// end there (its wait handed over outside a slice, its tail transfer to a
// routine kept on the interpreter: a run at the routine's own frame, which
// no caller waits for): it has no end but a cut, and is cut as the frame
// watchdog cuts the routine natively.
void case_step_cap(uint32_t entry24, uint32_t pc24) {
  if (s_case && s_case->entry->endless && g_br.owner_exit_s == s_case_frame_s) throw WatchdogCutoff{};
  guest_run_step_cap(entry24, pc24);
}

// ---- changed hand-backs -------------------------------------------------------

const HarnessHandBackPlan* s_plan = nullptr;  // null: no hand-back changed
std::vector<HarnessHandBack>* s_hand_backs = nullptr;
std::set<uint32_t> s_given;  // the sites whose first return of the running case took their kind
// Widths handed back turned round, put back where the caller goes on on
// the interpreter: the return address, S there and the widths turned.
struct TurnedWidths {
  uint32_t at24;
  uint16_t s;
  uint8_t widths;  // 0: none pending
} s_turned{0, 0, 0};
// Emulation mode handed back, put back the same way: native mode and the
// caller's widths and index registers.
struct TurnedMode {
  uint32_t at24;
  uint16_t s;
  uint8_t mx;  // P's m and x bits before
  uint16_t x, y;
  bool pending;
} s_turned_mode{0, 0, 0, 0, 0, false};
std::vector<uint8_t> s_dp_pages;  // the pages the running case's listing names for its direct page

// Another direct page for a caller's dp, its 256 bytes copied there, or dp
// itself where none serves alike: where the listing names the pages the
// direct page starts in, the next of them; else page $1C for one below
// $1B00, page $1B for one a hand-back moved to page $1C, and back (no start
// state names a cell in either).
uint16_t other_direct_page(uint16_t dp) {
  const uint8_t page = (uint8_t)(dp >> 8), hand = (uint8_t)(kHandPage >> 8);
  if (page == hand || page == hand - 1)
    return (uint16_t)((page == hand ? hand - 1 : hand) << 8 | (dp & 0xFF));
  if (dp >= kHandPageBelow) return dp;
  auto named = std::find(s_dp_pages.begin(), s_dp_pages.end(), page);
  if (named != s_dp_pages.end() && s_dp_pages.size() > 1) {
    const uint8_t to = ++named == s_dp_pages.end() ? s_dp_pages.front() : *named;
    return (uint16_t)(to << 8 | (dp & 0xFF));
  }
  return (uint16_t)(kHandPage | (dp & 0xFF));
}

// Before each step of an interpreter run while the hand-backs change: the
// return that ends a call's run (at the S the run started from, an RTS
// after a JSR of a listing, an RTL after a JSL) hands the caller another
// data bank and direct page where one serves it alike, as the stand-ins
// hand back theirs (a stand-in mirrored its own bank and moved a direct
// page below $1B00 itself). At a site the plan names, its first such
// return of the run hands back other widths (x, m or both turned), or
// emulation mode where the caller's stack lies in page 1 (the only page a
// return in emulation mode reaches it from), instead, and nothing else.
// The call site must go on on the interpreter then; there its first step
// takes the caller's widths and mode back, so that the rest runs the code
// it was written for.
void change_hand_back(void*, Interp816* in, uint8_t op) {
  if (s_turned.widths && in->sp == s_turned.s && g_interp816_cur_pc == s_turned.at24) {
    interp816_setFlags(in, (uint8_t)(interp816_getFlags(in) ^ s_turned.widths << 4));
    s_turned.widths = 0;
  }
  if (s_turned_mode.pending && in->sp == s_turned_mode.s && g_interp816_cur_pc == s_turned_mode.at24) {
    in->flag_e = 0;
    interp816_setFlags(in, (uint8_t)((interp816_getFlags(in) & 0xCF) | s_turned_mode.mx));
    in->x = s_turned_mode.x;
    in->y = s_turned_mode.y;
    s_turned_mode.pending = false;
  }
  if ((op != 0x60 && op != 0x6B) || in->sp != g_br.owner_exit_s || !s_case || in->sp >= 0x1FFD) return;
  const bool long_return = op == 0x6B;
  const uint16_t s = in->sp;
  const uint8_t n = long_return ? 3 : 2;
  const uint8_t bank = long_return ? g_ram[s + 3] : in->pb;
  const uint16_t back = (uint16_t)((g_ram[s + 2] << 8 | g_ram[s + 1]) + 1);
  const uint32_t site24 = (uint32_t)bank << 16 | (uint16_t)(back - (long_return ? 4 : 3));
  if (!covered(site24)) return;
  const uint8_t call = s_image[rom_offset(site24)];
  if (long_return ? call != 0x22 : (call != 0x20 && call != 0xFC)) return;
  const uint32_t back24 = (uint32_t)bank << 16 | back;
  HarnessHandBack h{site24, false, false, 0, false, in->db, in->dp, s};
  const bool first = !s_given.count(site24);
  if (first && s_plan->mode_at.count(site24) && !in->flag_e && (s & 0xFF00) == 0x0100 && s + n <= 0x01FF) {
    s_turned_mode = {back24, (uint16_t)(s + n), (uint8_t)(interp816_getFlags(in) & 0x30), in->x, in->y, true};
    in->flag_e = 1;
    interp816_setFlags(in, interp816_getFlags(in));  // m and x set, the index high bytes cleared
    h.mode = true;
    s_given.insert(site24);
  } else if (first && s_plan->widths_at.count(site24)) {
    const uint64_t pick = mix64(mix64(s_case->seed) ^ (uint64_t)site24 << 20);
    h.widths = (uint8_t)(1 + pick % 3);  // x, m or both
    interp816_setFlags(in, (uint8_t)(interp816_getFlags(in) ^ h.widths << 4));
    if (!sets_both_widths(back24)) s_turned = {back24, (uint16_t)(s + n), h.widths};
    s_given.insert(site24);
  } else {
    // A stand-in mirrored a system bank and moved a direct page below $1B00
    // itself; the rest is done here.
    auto k = s_standin_at.find(g_interp816_cur_pc);
    const bool standin = !covered(g_interp816_cur_pc) && k != s_standin_at.end();
    if (standin) {
      const uint32_t log = kLogBase + 16 * k->second;
      h.db = !(in->db & 0x40);
      h.d = (uint16_t)(g_ram[log + 8] | g_ram[log + 9] << 8) < kHandPageBelow;
    } else if (!(in->db & 0x40)) {
      in->db ^= 0x80;
      h.db = true;
    }
    const uint16_t to = h.d || s_plan->keep_d_at.count(site24) ? in->dp : other_direct_page(in->dp);
    if (to != in->dp) {
      for (uint32_t i = 0; i < 256; i++) g_ram[to + i] = g_ram[in->dp + i];
      in->dp = to;
      h.d = true;
    }
  }
  if (s_hand_backs) s_hand_backs->push_back(h);
}

void prepare(const HarnessCase& c) {
  s_watchdog_before = {snes_frame_counter, g_watchdog_enabled};
  if (c.entry->endless) {
    watchdog_set_clock(guest_clock);
    g_cpu.master_cycles = kStartMaster;
    WatchdogFrameStart();
    if (snes_frame_counter == 0) snes_frame_counter = 1;
  } else {
    // Any other routine returns: one that loops in a start state runs out
    // of the routines' tests' step budget, which names the routine and the
    // block it was in, and the test ends there.
    guest_run_budget_start();
  }
  g_interp_bridge_step_cap_hook = case_step_cap;
  std::mt19937 rng(c.seed * 2654435761u + c.entry->addr24 + c.entry->state);
  auto r8 = [&] { return (uint8_t)rng(); };
  for (uint32_t i = 0; i < 0x20000; i += 4) {
    uint32_t v = rng();
    std::memcpy(&g_ram[i], &v, 4);
  }
  // The stand-ins' hand-back flags leave m and x to the caller.
  for (uint32_t k = 0; k < s_externals.size(); k++) g_ram[kHandBase + 8 * k + 6] &= 0xCF;
  Cart* cart = g_snes->cart;
  for (uint32_t i = 0; i < cart->sramSize; i++) cart->ram[i] = r8();
  for (uint16_t a = 0x4300; a < 0x4380; a++) cpu_write8(&g_cpu, 0, a, 0);
  for (uint16_t a : {0x4200, 0x4207, 0x4208, 0x4209, 0x420A, 0x420C}) cpu_write8(&g_cpu, 0, a, 0);
  // The work-RAM port address is machine state the run before would
  // otherwise hand on: a write through $2180 must reach the same cell in
  // both runs.
  for (uint16_t a : {0x2181, 0x2182, 0x2183}) cpu_write8(&g_cpu, 0, a, 0);
  // So are the controller ports: a read of $4016/$4017 (a DMA's too) steps
  // their serial position, which would reach the next run.
  joypad_reset_state();
  g_snes->joyStrobe = 0;
  g_snes->joySerialIndex1 = g_snes->joySerialIndex2 = 0;
  g_snes->joyLatched1 = g_snes->joyLatched2 = 0;
  s_apu_port_set = 0;
  s_given.clear();
  s_turned.widths = 0;
  s_turned_mode.pending = false;
  s_dp_pages.clear();
  uint16_t pad = 0;  // pad 1's automatic read, $4219 << 8 | $4218
  for (uint32_t i = 0; i < c.window->cell_count; i++) {
    const KitgenCell& cell = c.window->cells[i];
    uint8_t v = cell_value(c, cell);
    uint8_t bank = (uint8_t)(cell.addr24 >> 16);
    // The registers, the direct page, the stack's page and the pushed byte: below.
    if (bank >= 0xFC || bank == 0xFA || bank == 0xF8 || bank == 0xF7 || !cell_applies(cell, *c.entry)) continue;
    if (bank == 0xFB) {
      s_apu_port[cell.addr24 & 3] = v;
      s_apu_port_set |= (uint8_t)(1 << (cell.addr24 & 3));
      continue;
    }
    if (bank == 0xF9) {
      pad = (cell.addr24 & 1) ? (uint16_t)((pad & 0x00FF) | v << 8) : (uint16_t)((pad & 0xFF00) | v);
      continue;
    }
    if (bank == 0x7E || bank == 0x7F) g_ram[cell.addr24 - 0x7E0000] = v;
    else cpu_write8(&g_cpu, bank, (uint16_t)cell.addr24, v);
  }
  // Video memory from the seed too: a run must not start from what the
  // one before it drew.
  for (uint16_t& w : g_ppu->vram) w = (uint16_t)rng();
  for (uint16_t& w : g_ppu->cgram) w = (uint16_t)(rng() & 0x7FFF);
  for (uint16_t& w : g_ppu->oam) w = (uint16_t)rng();
  for (uint8_t& b : g_ppu->high_oam) b = r8();
  // The PPU's ports start where no run leaves them: the address registers,
  // the VRAM step and the read latch the address write refills.
  for (uint8_t reg : {0x15, 0x16, 0x17, 0x21, 0x02, 0x03}) ppu_write(g_ppu, reg, 0);
  // The pad as the host hands it over: the automatic read reverses its bits.
  g_snes->padInput1 = joypad_auto_read_word(pad);
  g_snes->padInput2 = 0;
  g_snes->nmiFlag = g_snes->inNmi = 0;
  g_snes->masterClock = kStartMaster;
  g_snes->autoJoyTimer = 0;
  g_snes->vPos = 100;
  // In horizontal blank at once, or a wait of some lines' worth of polls.
  g_snes->hPos = (rng() & 1) ? (uint16_t)(1030 + rng() % 64) : (uint16_t)(rng() % 1024);
  g_snes->irqCondition = (rng() & 3) != 0;

  const KitgenEntry& e = *c.entry;
  g_cpu.flag_e = 0;
  g_cpu.call_e = 0;
  g_cpu.stopped = 0;  // neither run may start halted by the one before it
  g_cpu.waiting = 0;
  g_cpu.flag_m = (e.state >> 1) & 1;
  g_cpu.flag_x = e.state & 1;
  g_cpu.flag_c = rng() & 1;
  g_cpu.flag_z = rng() & 1;
  g_cpu.flag_v = rng() & 1;
  g_cpu.flag_n = rng() & 1;
  g_cpu.flag_i = rng() & 1;
  g_cpu.flag_d = (rng() % 4) == 0 && !e.binary;  // decimal mode now and then
  g_cpu.A = (uint16_t)rng();
  for (uint32_t i = 0; i < c.window->cell_count; i++) {
    const KitgenCell& cell = c.window->cells[i];
    if (cell.addr24 == 0xFD0000 && cell_applies(cell, e))
      g_cpu.A = (uint16_t)((g_cpu.A & 0xFF00) | cell_value(c, cell));
  }
  g_cpu.X = (uint16_t)rng();
  for (uint32_t i = 0; i < c.window->cell_count; i++) {
    const KitgenCell& cell = c.window->cells[i];
    if (cell.addr24 == 0xFC0000 && cell_applies(cell, e))
      g_cpu.X = (uint16_t)((g_cpu.X & 0xFF00) | cell_value(c, cell));
  }
  g_cpu.Y = (uint16_t)rng();
  if (g_cpu.flag_x) {
    g_cpu.X &= 0xFF;
    g_cpu.Y &= 0xFF;
  }
  if (e.y_below) g_cpu.Y = (uint16_t)(g_cpu.Y % e.y_below);
  if (e.x_below) g_cpu.X = (uint16_t)(g_cpu.X % e.x_below);
  // The direct page in low work RAM, its low byte zero half of the time, so
  // that no direct-page cell reaches the I/O range: open bus there holds the
  // last byte fetched, which only the interpreter fetches. A listing may pin
  // the page.
  g_cpu.D = (rng() & 1) ? (uint16_t)(rng() & 0x0F00) : (uint16_t)(rng() & 0x0FFF);
  for (uint32_t i = 0; i < c.window->cell_count; i++) {
    const KitgenCell& cell = c.window->cells[i];
    if (cell.addr24 == 0xFE0000 && cell_applies(cell, e)) {
      g_cpu.D = (uint16_t)(cell_value(c, cell) << 8 | (g_cpu.D & 0xFF));
      s_dp_pages.clear();
      for (uint32_t k = 0; k < cell.count; k++) {
        const uint8_t page = c.window->cell_values[cell.first + k];
        if (std::find(s_dp_pages.begin(), s_dp_pages.end(), page) == s_dp_pages.end())
          s_dp_pages.push_back(page);
      }
    }
  }
  // A stack in page 1 keeps the direct page off its $0180-$01FF.
  if (c.stack_page == 1 && g_cpu.D < 0x0200 && g_cpu.D + 0xFF >= 0x0180)
    g_cpu.D = s_dp_pages.empty() ? (uint16_t)(g_cpu.D + 0x0200) : (uint16_t)(g_cpu.D & 0xFF00);
  for (uint32_t i = 0; i < c.window->cell_count; i++) {
    const KitgenCell& cell = c.window->cells[i];
    if (cell.addr24 >> 16 != 0xFF) continue;  // a direct-page cell
    uint8_t v = cell_value(c, cell);
    if (!cell_applies(cell, e)) continue;
    cpu_write8(&g_cpu, 0, (uint16_t)(g_cpu.D + (cell.addr24 & 0xFF)), v);
  }
  for (uint32_t i = 0; i < c.window->cell_count; i++) {
    const KitgenCell& cell = c.window->cells[i];
    if (cell.addr24 >> 16 == 0xF7 && cell_applies(cell, e))
      cpu_write8(&g_cpu, 0, (uint16_t)(g_cpu.D + (cell.addr24 & 0xFF)), (uint8_t)g_cpu.X);
  }
  g_cpu.DB = c.data_bank >= 0 ? (uint8_t)c.data_bank : c.window->data_bank;
  s_data_reach = 0;
  g_cpu.PB = (uint8_t)(e.addr24 >> 16);
  g_cpu.S = (uint16_t)(0x1E80 + (rng() & 0x7F));
  for (uint32_t i = 0; i < c.window->cell_count; i++) {
    const KitgenCell& cell = c.window->cells[i];
    if (cell.addr24 == 0xFA0000 && cell_applies(cell, e))
      g_cpu.S = (uint16_t)(cell_value(c, cell) << 8 | (g_cpu.S & 0xFF));
  }
  if (c.stack_page == 1)
    g_cpu.S = (uint16_t)(0x01C0 | (g_cpu.S & 0x3F));  // the pushes below stay above $0180
  g_cpu.host_return_valid = 0;
  switch (e.how) {
    case kKitgenReturn_jsl:
      push8(0x00);
      [[fallthrough]];
    case kKitgenReturn_jsr:
      push8(0x90);
      push8(0x02);
      g_cpu.host_return_valid = e.how == kKitgenReturn_jsl ? 3 : 2;
      break;
    case kKitgenReturn_irq:
      push8(g_cpu.PB);
      push8(0x90);
      push8(0x02);
      push8(cpu_mirrors_to_p(&g_cpu));
      break;
    case kKitgenReturn_jmp:
      break;
  }
  if (e.dpdb) {
    // The handler's head pushed the data bank, then its direct page.
    push8(g_cpu.DB);
    uint16_t d = g_cpu.D;
    push8((uint8_t)(d >> 8));
    push8((uint8_t)d);
    g_cpu.D = 0x2100;
  }
  cpu_mirrors_to_p(&g_cpu);
  g_cpu.cycles = 1000;
  g_cpu.master_cycles = kStartMaster;
  g_cpu.block_start_master = kStartMaster;
  snes_refresh_state_set(0, kStartMaster);
  g_trovik_stack_top = 0;
  g_memsel = (rng() % 3) == 0 ? 1 : 0;
  cpu_tailcall_inherit_return_context(0, 0);
  uint16_t s;
  uint8_t k;
  cpu_take_tailcall_return_context(&s, &k);  // no tail-call context left over
  if (e.pushed) {
    // As the routine holding the entry leaves it: its caller's data bank
    // (then X, Y and A when it pushed more) above the frame, and that
    // routine's frame as the entry's.
    uint16_t frame_s = g_cpu.S;
    uint8_t first = g_cpu.DB;
    for (uint32_t i = 0; i < c.window->cell_count; i++) {
      const KitgenCell& cell = c.window->cells[i];
      if (cell.addr24 == 0xF80000 && cell_applies(cell, e)) first = cell_value(c, cell);
    }
    push8(first);
    if (e.pushed > 1) push8((uint8_t)g_cpu.X);
    if (e.pushed > 2) push8((uint8_t)g_cpu.Y);
    if (e.pushed > 3) push8((uint8_t)g_cpu.A);
    cpu_tailcall_inherit_return_context(frame_s, g_cpu.host_return_valid);
  }
  s_case_frame_s = (uint16_t)(g_cpu.S + e.pushed);
  interp_bridge_reset_scheduling_state();
  interp_bridge_set_master_deadline(0);
  if (c.deadline) {
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(c.deadline);
  }
  ppu_rasterReset();
  ppu_rasterBegin(g_ppu);
  s_io_log.clear();
  cpu_set_io_write_hook(log_io_write);
  s_case = &c;
  dma_set_vram_notify_hook(on_vram_transfer);
}

// The process state a case changed for itself goes back.
void finish_case() {
  dma_set_vram_notify_hook(nullptr);
  g_snes->padInput1 = 0;
  s_case = nullptr;
  guest_run_budget_end();
  watchdog_set_clock(nullptr);
  snes_frame_counter = s_watchdog_before.frame;
  g_watchdog_enabled = s_watchdog_before.enabled;
  s_watchdog_before = {0, 0};
}

HarnessOutcome capture(uint32_t result) {
  cpu_set_io_write_hook(nullptr);
  finish_case();
  HarnessOutcome o;
  o.writes = s_io_log;
  o.result = result;
  o.data_reach = s_data_reach;
  o.A = g_cpu.A;
  o.X = g_cpu.X;
  o.Y = g_cpu.Y;
  o.S = g_cpu.S;
  o.D = g_cpu.D;
  o.DB = g_cpu.DB;
  o.PB = g_cpu.PB;
  o.P = cpu_mirrors_to_p(&g_cpu);
  const uint8_t fl[9] = {g_cpu.flag_c, g_cpu.flag_z, g_cpu.flag_v, g_cpu.flag_n, g_cpu.flag_i,
                         g_cpu.flag_d, g_cpu.flag_x, g_cpu.flag_m, g_cpu.flag_e};
  std::memcpy(o.flags, fl, 9);
  o.call_e = g_cpu.call_e;
  o.cycles = g_cpu.cycles;
  o.master = g_cpu.master_cycles;
  o.name_depth = g_trovik_stack_top;
  o.resume = g_br.unwind_active ? g_br.unwind_pc24 : 0;
  o.ram.assign(g_ram, g_ram + 0x20000);
  o.sram.assign(g_snes->cart->ram, g_snes->cart->ram + g_snes->cart->sramSize);
  o.vram.assign(g_ppu->vram, g_ppu->vram + 0x8000);
  o.cgram.assign(g_ppu->cgram, g_ppu->cgram + 256);
  o.oam.assign(g_ppu->oam, g_ppu->oam + 256);
  o.oam.insert(o.oam.end(), g_ppu->high_oam, g_ppu->high_oam + 32);
  PpuRasterFieldInfo info = ppu_rasterFieldInfo(1);
  // The beam where the run's clock ends, not where its last bus access
  // left it (a translated read pays an extra cycle before its access, the
  // interpreter after it).
  snes_sync_master_clock(g_snes, g_cpu.master_cycles);
  for (int i = 0; i < info.count; i++) o.ppu.emplace_back(info.entries[i].addr, info.entries[i].value);
  const Snes* s = g_snes;
  o.io = {s->hIrqEnabled, s->vIrqEnabled, s->nmiEnabled, (uint8_t)s->hTimer, (uint8_t)(s->hTimer >> 8),
          (uint8_t)s->vTimer, (uint8_t)(s->vTimer >> 8), s->irqCondition, s->autoJoyRead, s->nmiFlag,
          (uint8_t)s->hPos, (uint8_t)(s->hPos >> 8), (uint8_t)s->vPos};
  for (const DmaChannel& ch : s->dma->channel) {
    const uint8_t b[] = {ch.bAdr, (uint8_t)ch.aAdr, (uint8_t)(ch.aAdr >> 8), ch.aBank, (uint8_t)ch.size,
                         (uint8_t)(ch.size >> 8), ch.mode, ch.fixed, ch.decrement, ch.fromB, ch.hdmaActive};
    o.io.insert(o.io.end(), b, b + sizeof b);
  }
  return o;
}

// ---- the interpreter side ----------------------------------------------------

void to_interp() {
  Interp816* in = s_in;
  in->a = g_cpu.A;
  in->x = g_cpu.X;
  in->y = g_cpu.Y;
  in->sp = g_cpu.S;
  in->dp = g_cpu.D;
  in->pb = g_cpu.PB;
  in->db = g_cpu.DB;
  in->flag_c = g_cpu.flag_c;
  in->flag_z = g_cpu.flag_z;
  in->flag_v = g_cpu.flag_v;
  in->flag_n = g_cpu.flag_n;
  in->flag_i = g_cpu.flag_i;
  in->flag_d = g_cpu.flag_d;
  in->flag_x = g_cpu.flag_x;
  in->flag_m = g_cpu.flag_m;
  in->flag_e = g_cpu.flag_e;
  in->irq_pending = in->nmi_pending = in->waiting = in->stopped = 0;
}

uint32_t rate() { return (g_memsel != 0 && s_in->pb >= 0x80) ? 6u : 8u; }

uint8_t live_state() { return (uint8_t)((s_in->flag_m ? 2 : 0) | (s_in->flag_x ? 1 : 0)); }

const DispatchEntry* row_of(uint32_t a24) {
  uint32_t lo = 0, hi = g_dispatch_table_count;
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (g_dispatch_table[mid].addr < a24) lo = mid + 1;
    else hi = mid;
  }
  return lo < g_dispatch_table_count && g_dispatch_table[lo].addr == a24 ? &g_dispatch_table[lo] : nullptr;
}

// The variant a translated call or tail call takes for the live widths:
// none where the image check keeps that slot on the interpreter, as the
// generated call sites test it.
TrovikEntryFn variant_of(const DispatchEntry* row) {
  return kit_gate((uint32_t)(row - g_dispatch_table) * 4 + live_state(), row->fn[live_state()]);
}

// One translated activation the stepper is inside: its entry S and call
// kind, its entry, and where its caller continues.
constexpr uint8_t kNoCall = 0xFF;  // a frame no call of the listing made
struct Activation {
  uint16_t v;
  uint8_t k;
  uint32_t entry24;
  uint32_t ret24;
  int names;           // names it holds on the call-name stack (one more per tail call)
  uint32_t window = 0;  // whose listing's blocks it runs by
  const KitgenEntry* entry = nullptr;  // whose body the translation runs it in
  uint8_t call_widths = kNoCall;       // the call that made the frame: its widths, 4 in emulation mode
};

class Stepper {
 public:
  explicit Stepper(const KitgenEntry& e) {
    to_interp();
    s_in->pc = (uint16_t)e.addr24;
    frames_.push_back({(uint16_t)(g_cpu.S + e.pushed), g_cpu.host_return_valid, e.addr24, 0, 0});
    enter(e.addr24);
  }

  HarnessOutcome run() {
    for (uint32_t step = 0; step < kStepLimit; step++) {
      uint32_t pc24 = (uint32_t)s_in->pb << 16 | s_in->pc;
      uint32_t r;
      const uint8_t op = cpu_read8(&g_cpu, (uint8_t)(pc24 >> 16), (uint16_t)pc24);
      // BRK, COP, WAI and STP run on the interpreter, as the translation
      // hands them over; so does the path after an exchange into emulation
      // mode.
      const bool handoff_op = op == 0x00 || op == 0x02 || op == 0xCB || op == 0xDB;
      if (s_handovers.count(pc24) || handoff_op || handover_next_) {
        handover_next_ = false;
        // As the translated hand-over: the routine's name leaves the
        // call-name stack before the interpreter takes over.
        if (frames_.back().names > 0) {
          TrovikStackPop();
          frames_.back().names--;
        }
        sync();
        r = interp_tier_dispatch_balanced(&g_cpu, pc24, pc24, frames_.back().v, frames_.back().k, 1);
        load();
        if (end_activation(r, true)) return capture(result_);
        continue;
      }
      const auto& blocks = s_blocks[frames_.back().window];
      auto blk = blocks.find(pc24);
      if (blk != blocks.end()) {
        settle();
        block_ = pc24;
        if (!failure_.empty()) {
          HarnessOutcome o = capture(0);
          o.failure = failure_;
          return o;
        }
        if (entering_) {
          entering_ = false;
          if (interp_bridge_lle_master_deadline_reached(&g_cpu) || (sched_ && interp_bridge_in_lle_scheduler()))
            return yield(pc24);
        }
        try {
          WatchdogCheck();
        } catch (const WatchdogCutoff&) {
          sync();  // the registers as the cut-off leaves them
          throw;
        }
        // The widths of the path: the live ones, or the caller's after a
        // call whose callee left others where the block sets both.
        const uint8_t widths = path_widths_ != kNoCall ? path_widths_ : live_state();
        path_widths_ = kNoCall;
        const uint64_t copy = harness_copy_key(frames_.back().entry, pc24, widths);
        if (frames_.back().entry && !s_body_copies.count(copy)) {
          HarnessOutcome o = capture(0);
          char where[64];
          std::snprintf(where, sizeof where, " does not hold: $%06X in m%dx%d", pc24, widths >> 1, widths & 1);
          o.failure = std::string("the listing run reached a block the body of ") + frames_.back().entry->name + where;
          return o;
        }
        if (s_reached && frames_.back().entry) s_reached->insert(copy);
        if (!blk->second->quiet && s_block_trace)
          s_block_trace->push_back({frames_.back().window, pc24, g_cpu.master_cycles, copy});
        if (!blk->second->quiet && interp_bridge_lle_master_deadline_reached(&g_cpu)) return yield(pc24);
        const uint16_t n = blk->second->charge[widths];
        if (n == 0xFFFF) {
          HarnessOutcome o = capture(0);
          o.failure = "the listing run reached a block in a state the translation never reaches it in";
          return o;
        }
        open_block(n);
      }
      if (!execute(pc24)) return capture(result_);
    }
    HarnessOutcome o = capture(0);
    char what[160];
    std::snprintf(what, sizeof what, "the listing run did not finish: %s ran past %u instructions, at the block $%06X",
                  frames_.back().entry ? frames_.back().entry->name : "(no listing routine)", kStepLimit, block_);
    o.failure = what;
    return o;
  }

 private:
  // The clocks. A translated block charges its base count before it runs
  // and its extras where they happen; the writes inside it see the clocks
  // so. This side follows that within a block, but at every block start and
  // before anything outside the listing looks at the clocks it puts them
  // where the interpreter's own counts of the block's instructions put
  // them: a block whose generated count is wrong shows there.
  void open_block(uint16_t charge) {
    settle();
    g_cpu.block_start_master = g_cpu.master_cycles;
    const uint64_t m = (uint64_t)charge * rate();
    g_cpu.cycles += charge;
    g_cpu.master_cycles += m;
    owed_ = {charge, m, 0, 0, true, charge, block_, 0};
  }
  void spend(uint32_t base, uint32_t n, uint32_t rate_before) {
    if (!owed_.open) {
      g_cpu.cycles += n;
      g_cpu.master_cycles += (uint64_t)n * rate_before;
      return;
    }
    owed_.spent += n;
    owed_.spent_master += (uint64_t)n * rate_before;
    if (n > base) {
      g_cpu.cycles += n - base;
      g_cpu.master_cycles += (uint64_t)(n - base) * rate_before;
      owed_.charged += n - base;
      owed_.charged_master += (uint64_t)(n - base) * rate_before;
    }
  }
  void settle() {
    if (!owed_.open) return;
    if (owed_.uncounted) described_charge();
    g_cpu.cycles += owed_.spent - owed_.charged;
    g_cpu.master_cycles += owed_.spent_master - owed_.charged_master;
    owed_.open = false;
  }
  void sync() {
    settle();
    sync_interp_to_cpu(s_in, &g_cpu);
  }
  void load() { to_interp(); }

  HarnessOutcome yield(uint32_t pc24) {
    // Each JSL on the way out puts its caller's bank back.
    for (size_t i = frames_.size() - 1; i > 0; i--)
      if (frames_[i].k == 3) s_in->pb = (uint8_t)(frames_[i].ret24 >> 16);
    sync();
    for (const Activation& a : frames_)
      for (int i = 0; i < a.names; i++) TrovikStackPopYield();
    uint32_t r = interp_bridge_lle_yield_unwind(&g_cpu, pc24);
    return capture(r - (uint32_t)(frames_.size() - 1));
  }

  // The running activation ends with r. Returns true when the run is over;
  // otherwise its caller goes on (at its return address when resume_caller,
  // because the runtime ran the return) or ends in turn with r - 1.
  bool end_activation(uint32_t r, bool resume_caller) {
    for (;;) {
      Activation done = frames_.back();
      frames_.pop_back();
      for (int i = 0; i < done.names; i++) TrovikStackPop();
      if (frames_.empty()) {
        result_ = r;
        sync();
        return true;
      }
      if (r == 0) {
        if (resume_caller) {
          s_in->pc = (uint16_t)done.ret24;
          s_in->pb = (uint8_t)(done.ret24 >> 16);
        }
        if (done.call_widths != kNoCall) back_from_call(done.call_widths);
        return false;
      }
      if (done.k == 3) s_in->pb = (uint8_t)(done.ret24 >> 16);
      r -= 1;
    }
  }

  // The widths of a call about to be made, 4 in emulation mode.
  uint8_t call_state() const { return (uint8_t)(live_state() | (s_in->flag_e ? 4 : 0)); }
  // A call made so (call_state) has returned to the caller's pc: in other
  // widths or the other mode the caller goes on on the interpreter from
  // there, as the translated call site hands over, unless it sets both
  // widths there and only they differ.
  void back_from_call(uint8_t call) {
    const bool mode = !s_in->flag_e != !(call & 4);
    if (!mode && live_state() == (call & 3)) return;
    if (mode || !sets_both_widths((uint32_t)s_in->pb << 16 | s_in->pc)) handover_next_ = true;
    else path_widths_ = call & 3;
  }

  // A translated activation starts (or a tail call goes on in it): its name
  // goes on the call-name stack with its entry S, as the variant entry and
  // the body prologue do it.
  void enter(uint32_t target24) {
    entering_ = true;
    auto it = s_entries.find(target24 << 2 | live_state());
    sched_ = it != s_entries.end() && it->second->sched;
    sync();
    g_cpu.host_return_valid = frames_.back().k;
    TrovikStackPush(it != s_entries.end() ? it->second->name : "listing");
    auto w = s_entry_window.find(target24 << 2 | live_state());
    if (w != s_entry_window.end()) frames_.back().window = w->second;
    frames_.back().entry = it != s_entries.end() ? it->second : nullptr;
    if (g_trovik_stack_top > 0) g_cpu_entry_s[g_trovik_stack_top - 1] = frames_.back().v;
    frames_.back().names++;
  }

  // An indexed table's known entry is entry index >> 1 (the translation's
  // rule, so an odd index takes the entry below it); true when the index is
  // beyond the known entries.
  bool table_target(uint8_t pb, uint16_t table, uint16_t index) {
    auto t = s_tables.find((uint32_t)pb << 16 | table);
    if (t == s_tables.end() || index >= 2 * t->second) return true;
    uint16_t at = (uint16_t)(table + (index & ~1u));
    s_in->pc = (uint16_t)(cpu_read8(&g_cpu, pb, at) | cpu_read8(&g_cpu, pb, (uint16_t)(at + 1)) << 8);
    return false;
  }

  // How far an instruction's access through DB reaches (offsets from
  // DB:0000, the access's second byte included): what another data bank
  // must map alike.
  void note_data_bank(uint8_t form, uint16_t operand) {
    const uint8_t dp = (uint8_t)operand;
    uint32_t ea = 0;
    bool known = true;
    // A pointer in low work RAM (elsewhere the reach is not worked out).
    auto pointer = [&](uint16_t at) {
      if (at >= 0x1FFF) {
        known = false;
        return 0u;
      }
      return (uint32_t)(g_ram[at] | g_ram[at + 1] << 8);
    };
    switch (form) {
      case 1: ea = operand; break;
      case 2: ea = (uint32_t)operand + s_in->x; break;
      case 3: ea = (uint32_t)operand + s_in->y; break;
      case 4: ea = pointer((uint16_t)(s_in->dp + dp)); break;
      case 5: ea = pointer((uint16_t)(s_in->dp + dp + s_in->x)); break;
      case 6: ea = pointer((uint16_t)(s_in->dp + dp)) + s_in->y; break;
      default: ea = pointer((uint16_t)(s_in->sp + dp)) + s_in->y; break;
    }
    const uint8_t reach = !known || ea + 1 >= 0x6000 ? 3 : ea + 1 >= 0x2000 ? 2 : 1;
    if (reach > s_data_reach) s_data_reach = reach;
  }

  // One instruction and the transfer rules around it; false ends the run.
  bool execute(uint32_t pc24) {
    const uint8_t op = cpu_read8(&g_cpu, (uint8_t)(pc24 >> 16), (uint16_t)pc24);
    const uint16_t x_before = s_in->x;
    const uint8_t pb_before = s_in->pb;
    uint32_t len = k_interp_op_len[op];
    if ((op & 0x1F) == 0x09 && !s_in->flag_m) len++;
    if ((op == 0xA0 || op == 0xA2 || op == 0xC0 || op == 0xE0) && !s_in->flag_x) len++;
    const uint32_t fall24 = (pc24 & 0xFF0000) | ((pc24 + len) & 0xFFFF);
    const uint16_t operand = (uint16_t)(cpu_read8(&g_cpu, pb_before, (uint16_t)(pc24 + 1)) |
                                        cpu_read8(&g_cpu, pb_before, (uint16_t)(pc24 + 2)) << 8);
    if ((op == 0x60 || op == 0x6B) && frames_.size() == 1 && s_in->sp != frames_.back().v) {
      // A return from another S than the entry's (a routine entered with
      // bytes above its return address): the runtime's return decision, as
      // the translated return takes it.
      Activation& a = frames_.back();
      // The runtime takes the return instead of the interpreter, so the
      // return's cycles are the interpreter's count of it.
      spend(kit_op_cycles(op, s_in->flag_m, s_in->flag_x), (uint32_t)cyclesPerOpcode[op], rate());
      sync();
      KitFrame f{&g_cpu, a.v, a.k, kKitNoReturn};
      if (a.k == 2 || a.k == 3) {
        uint8_t lo = cpu_read8(&g_cpu, 0, (uint16_t)(a.v + 1));
        uint8_t hi = cpu_read8(&g_cpu, 0, (uint16_t)(a.v + 2));
        uint8_t bank = a.k == 3 ? cpu_read8(&g_cpu, 0, (uint16_t)(a.v + 3)) : g_cpu.PB;
        f.E = (uint32_t)bank << 16 | (uint16_t)((hi << 8 | lo) + 1);
      }
      for (int i = 1; i < a.names; i++) TrovikStackPop();
      result_ = kit_return(f, (uint16_t)pc24, op == 0x6B);
      frames_.pop_back();
      return false;
    }
    const uint32_t rate_before = rate();
    const uint32_t base = kit_op_cycles(op, s_in->flag_m, s_in->flag_x);
    const uint8_t widths_before = live_state();
    const uint8_t call_before = call_state();
    if (const uint8_t form = kKitgenOpDataBankForm[op]) note_data_bank(form, operand);
    int32_t n = interp816_runOpcode(s_in);
    if (op == 0x80 && s_uncounted.count(pc24)) owed_.uncounted = pc24;
    spend(base, (uint32_t)n, rate_before);
    bool forced = false;
    if (op == 0xFC || op == 0x7C) forced = table_target(pb_before, operand, x_before);
    const uint32_t to24 = (uint32_t)s_in->pb << 16 | s_in->pc;

    if (op == 0x20 || op == 0xFC || op == 0x22) {
      const uint8_t kind = op == 0x22 ? 3 : 2;
      const DispatchEntry* row = forced ? nullptr : row_of(to24);
      TrovikEntryFn fn = row ? variant_of(row) : nullptr;
      if (fn && covered(to24)) {
        frames_.push_back({s_in->sp, kind, to24, fall24, 0, frames_.back().window, nullptr, call_before});
        enter(to24);
        return true;
      }
      sync();
      g_cpu.host_return_valid = kind;
      const uint64_t before = g_cpu.master_cycles;
      uint32_t r = fn ? fn(&g_cpu) : interp_tier_run_call_frame(&g_cpu, to24, pc24, kind, nullptr);
      if (!fn && s_calls_out) s_calls_out->push_back({pc24, to24, kind, before, g_cpu.master_cycles});
      load();
      s_in->pb = pb_before;
      if (r == 0) {
        s_in->pc = (uint16_t)fall24;
        back_from_call(call_before);
        return true;
      }
      return !end_activation(r - 1, false);
    }
    const bool branch = (op & 0x1F) == 0x10 && to24 != fall24;
    const bool indirect = op == 0x6C || op == 0xDC;  // JMP (abs), JML [abs]: a run-time target
    const bool jump = op == 0x4C || op == 0x80 || op == 0x82 || op == 0x5C || op == 0x7C || indirect || branch;
    if (jump) {
      // A wait's loop-back outside a scheduler slice, where no deadline can
      // end it: the translation hands over at the loop head.
      if (branch && to24 == block_ && s_waits.count(to24) && !interp_bridge_in_lle_scheduler()) {
        handover_next_ = true;
        return true;
      }
      if (s_handovers.count(to24)) return true;  // the hand-over runs at the top of the loop
      const DispatchEntry* row = row_of(to24);
      const auto& blocks = s_blocks[frames_.back().window];
      auto blk = blocks.find(to24);
      const bool carried = blk != blocks.end() && blk->second->carried && !s_tail_sites.count(pc24);
      bool tail = forced || indirect || op == 0x5C || (row && to24 != frames_.back().entry24 && !carried);
      if (!tail) return true;
      TrovikEntryFn fn = (row && !forced) ? variant_of(row) : nullptr;
      if (fn && covered(to24)) {
        frames_.back().entry24 = to24;
        enter(to24);
        return true;
      }
      sync();
      const Activation& a = frames_.back();
      g_cpu.host_return_valid = a.k;
      uint32_t r;
      if (fn) {
        cpu_tailcall_inherit_return_context(a.v, a.k);
        r = fn(&g_cpu);
      } else {
        const uint64_t before = g_cpu.master_cycles;
        r = interp_tier_dispatch_tail(&g_cpu, to24, pc24, a.v, a.k);
        if (s_calls_out) s_calls_out->push_back({pc24, to24, 0, before, g_cpu.master_cycles});
      }
      load();
      return !end_activation(r, true);
    }
    if (op == 0x60 || op == 0x6B || op == 0x40) return !end_activation(0, false);
    if (op == 0xFB && s_in->flag_e) handover_next_ = true;
    if (op == 0x28) {
      // A PLP into other widths than the translation keeps after it: the
      // rest goes on on the interpreter, as the translated PLP hands over.
      auto it = s_plp_after.find(pc24 << 2 | widths_before);
      if (it != s_plp_after.end() && it->second != live_state()) handover_next_ = true;
    }
    return true;
  }

  // The open block ran a BRA the listing marks uncounted: its count and the
  // interpreter's must be the description's, and the translation charges
  // the printed one.
  void described_charge() {
    const uint32_t site = owed_.uncounted;
    owed_.uncounted = 0;
    char buf[200];
    for (const HarnessDescribedCharge& d : kDescribedCharges) {
      if (d.branch24 != site) continue;
      // The interpreter's base cycles of the block: all it took less the
      // extras (direct-page penalties) the block pays where they fall.
      const uint64_t interp = owed_.spent - (owed_.charged - owed_.base);
      if (owed_.block != d.block24 || owed_.base != d.printed || interp != d.interpreter) {
        std::snprintf(buf, sizeof buf,
                      "the block $%06X with the uncounted branch $%06X charges %u and takes %llu on the interpreter; "
                      "its description: the block $%06X, %u and %u",
                      owed_.block, site, owed_.base, (unsigned long long)interp, d.block24, d.printed, d.interpreter);
        failure_ = buf;
        return;
      }
      const uint32_t back = d.interpreter - d.printed;
      owed_.spent -= back;
      owed_.spent_master -= (uint64_t)back * rate();
      return;
    }
    std::snprintf(buf, sizeof buf, "the branch $%06X is marked uncounted, and no routine's description charges it so",
                  site);
    failure_ = buf;
  }

  struct Owed {
    uint64_t charged, charged_master;  // what the clocks got for the open block
    uint64_t spent, spent_master;      // what the interpreter took in it
    bool open;
    uint32_t base = 0;       // its base count, as the translation charges it
    uint32_t block = 0;      // its start
    uint32_t uncounted = 0;  // a BRA the listing marks uncounted it ran
  } owed_{0, 0, 0, 0, false};
  std::string failure_;  // the listing run broke a rule of the harness
  std::vector<Activation> frames_;
  bool handover_next_ = false;
  uint8_t path_widths_ = kNoCall;  // the next block's widths where the live ones are not the path's
  uint32_t block_ = 0;  // the block start the run passed last
  bool entering_ = false;
  bool sched_ = false;
  uint32_t result_ = 0;
};

}  // namespace

void harness_boot() {
  if (s_image.empty()) build_image();
  s_info = GameInfo{};
  s_info.id = "kit-harness";
  s_info.save_prefix = "save";
  RtlRegisterGame(&s_info);
  SnesInit(s_image.data(), (int)s_image.size());
  // APU time follows guest time alone: both runs must see the same ports.
  rtl_apu_set_wallclock_fallback(false);
  RtlReset(1);
  snes_program_module_select(&g_program_module);
  if (!s_in) {
    s_in = interp816_init(nullptr, bus_read, bus_write);
    RtlAddApuPortReadObserver(read_apu_port);
  }
  interp816_set_brk_hook_enabled(s_in, false);
}

uint64_t harness_start_master() { return kStartMaster; }

uint32_t harness_standin_log(uint32_t k) { return kLogBase + 16 * k; }
uint32_t harness_standin_hand(uint32_t k) { return kHandBase + 8 * k; }

const HarnessDescribedCharge* harness_described_charges(uint32_t* count) {
  *count = sizeof kDescribedCharges / sizeof kDescribedCharges[0];
  return kDescribedCharges;
}
std::set<uint32_t> harness_uncounted_branches() { return s_uncounted; }

uint32_t harness_standin_count() { return (uint32_t)s_externals.size(); }
const KitgenExternal& harness_standin(uint32_t k) { return *s_externals[k]; }

HarnessOutcome harness_run_native(const HarnessCase& c) {
  prepare(c);
  uint32_t r;
  try {
    r = c.entry->fn(&g_cpu);
  } catch (const WatchdogCutoff&) {
    return capture(kHarnessCutOff);
  } catch (const std::runtime_error&) {
    capture(kHarnessCutOff);  // the machine and the process state back as a case leaves them
    throw;                    // the budget's report names the routine and the block
  }
  // After a JSL the caller puts its own bank back (the RTL leaves PB alone).
  if (c.entry->how == kKitgenReturn_jsl && r == 0) g_cpu.PB = 0x00;
  return capture(r);
}

HarnessOutcome harness_run_listing(const HarnessCase& c) {
  prepare(c);
  Stepper st(*c.entry);
  HarnessOutcome o;
  try {
    o = st.run();
  } catch (const WatchdogCutoff&) {
    return capture(kHarnessCutOff);
  } catch (const std::runtime_error&) {
    capture(kHarnessCutOff);
    throw;
  }
  // The caller's side of a JSL, as for the native run: an RTL the stepper
  // ran has set PB already, one run natively has not.
  if (c.entry->how == kKitgenReturn_jsl && o.result == 0) o.PB = 0x00;
  return o;
}

void harness_record_reached(std::set<uint64_t>* sink) { s_reached = sink; }
void harness_record_calls_out(std::vector<HarnessCallOut>* sink) { s_calls_out = sink; }
void harness_change_hand_backs(const HarnessHandBackPlan* plan) {
  s_plan = plan;
  interp_bridge_set_main_pre_opcode_hook(plan ? change_hand_back : nullptr, nullptr);
}
void harness_record_hand_backs(std::vector<HarnessHandBack>* sink) { s_hand_backs = sink; }

// Each body copy's block decoded as the generator decodes it, in the widths
// of its path, up to the call that ends it (a call ends its block), a
// transfer, a hand-over or the next block.
std::vector<uint32_t> harness_call_sites(uint32_t w, int entry) {
  const KitgenWindow* win = harness_window(w);
  const std::map<uint32_t, const KitgenBlock*>& blocks = s_blocks[w];
  std::set<uint32_t> sites;
  for (uint32_t e = 0; e < win->entry_count; e++)
    if (entry < 0 || (uint32_t)entry == e)
      for (uint32_t k = 0; k < win->entries[e].body_count; k++) {
        const uint32_t b = win->body_blocks[win->entries[e].body_first + k];
        uint32_t a = b >> 2;
        uint8_t st = (uint8_t)(b & 3);
        for (int n = 0; n < 256; n++) {
          const uint8_t op = s_image[rom_offset(a)];
          const uint8_t operand = s_image[rom_offset(a + 1)];
          if (op == 0x20 || op == 0x22 || op == 0xFC) {
            sites.insert(a);
            break;
          }
          if (op == 0xC2) st = (uint8_t)(st & ~(operand >> 4 & 3));
          if (op == 0xE2) st = (uint8_t)(st | (operand >> 4 & 3));
          if (op == 0x28) {
            auto it = s_plp_after.find(a << 2 | st);
            if (it != s_plp_after.end()) st = it->second;
          }
          if (op == 0x80) {  // forward over $FF filler to code that starts no block, the block goes on
            const uint32_t to = (a & 0xFF0000) | ((a + 2 + (int8_t)operand) & 0xFFFF);
            bool filler = (int8_t)operand > 0 && !blocks.count(to) && !s_handovers.count(to);
            for (uint32_t at = a + 2; filler && at < to; at++)
              filler = covered(at) && s_image[rom_offset(at)] == 0xFF;
            if (!filler) break;
            a = to;
            continue;
          }
          const bool transfer = (op & 0x1F) == 0x10 || op == 0x60 || op == 0x6B || op == 0x40 || op == 0x4C ||
                                op == 0x5C || op == 0x6C || op == 0x7C || op == 0xDC || op == 0x82 ||
                                op == 0x00 || op == 0x02 || op == 0xCB || op == 0xDB;
          if (transfer) break;
          const uint32_t next = (a & 0xFF0000) | ((a + kKitgenOpLength[st][op]) & 0xFFFF);
          if (blocks.count(next) || s_handovers.count(next)) break;
          a = next;
        }
      }
  return {sites.begin(), sites.end()};
}

int harness_other_data_bank(const HarnessCase& c, uint8_t reach) {
  const uint8_t own = c.window->data_bank, pb = (uint8_t)(c.entry->addr24 >> 16);
  auto system = [](uint8_t b) { return !(b & 0x40); };  // $00-$3F, $80-$BF
  std::vector<uint8_t> good, mirror;
  for (int b = 0; b < 256; b++) {
    const uint8_t bank = (uint8_t)b;
    if (bank == own || bank == pb) continue;
    bool alike;
    if (reach == 0) alike = bank < 0xC0;  // nothing read through DB: any bank the image maps
    else if (reach == 1) alike = (system(own) || own == 0x7E) && (system(bank) || bank == 0x7E);
    else if (reach == 2) alike = system(own) && system(bank);
    else alike = system(own) && bank == (own ^ 0x80);
    if (!alike) continue;
    // A bank mapping the program bank's ROM alike hides a read through the
    // wrong one of the two.
    ((system(bank) && system(pb) && (bank & 0x3F) == (pb & 0x3F)) ? mirror : good).push_back(bank);
  }
  const std::vector<uint8_t>& from = good.empty() ? mirror : good;
  if (from.empty()) return -1;
  return from[mix64(c.seed * 0x9E37u + c.entry->addr24) % from.size()];
}

uint64_t harness_copy_key(const KitgenEntry* e, uint32_t pc24, uint8_t state) {
  auto it = s_entry_ids.find(e);
  const uint64_t id = it == s_entry_ids.end() ? 0xFFFFFFFFull : it->second;
  return id << 32 | (uint64_t)(pc24 & 0xFFFFFF) << 2 | (state & 3);
}
bool harness_sched_entry(uint32_t addr24) {
  for (const KitgenEntry* e : s_entry_list)
    if (e->addr24 == addr24 && e->sched) return true;
  return false;
}
const KitgenEntry* harness_copy_entry(uint64_t key) {
  const uint32_t id = (uint32_t)(key >> 32);
  return id < s_entry_list.size() ? s_entry_list[id] : nullptr;
}

std::vector<HarnessBlockStop> harness_listing_blocks(const HarnessCase& c, HarnessOutcome* outcome) {
  std::vector<HarnessBlockStop> trace;
  s_block_trace = &trace;
  HarnessOutcome o = harness_run_listing(c);
  s_block_trace = nullptr;
  if (outcome) *outcome = std::move(o);
  return trace;
}

std::string harness_compare(const HarnessOutcome& n, const HarnessOutcome& l) {
  char buf[320];
  if (!l.failure.empty()) return l.failure;
#define CMP(field)                                                                                   \
  if (n.field != l.field) {                                                                          \
    std::snprintf(buf, sizeof buf, #field ": native $%llX, listing $%llX", (unsigned long long)n.field, \
                  (unsigned long long)l.field);                                                      \
    return buf;                                                                                      \
  }
  if (n.result != l.result) {
    std::snprintf(buf, sizeof buf, "result: native $%X (resume $%06X), listing $%X (resume $%06X)", n.result,
                  n.resume, l.result, l.resume);
    return buf;
  }
  CMP(A)
  CMP(X)
  CMP(Y)
  CMP(S)
  CMP(D)
  CMP(DB)
  CMP(PB)
  CMP(P)
  CMP(cycles)
  CMP(master)
  CMP(name_depth)
#undef CMP
  if (n.result == kTrovikYield || l.result >= 0x3FFFFF00u) {
    if (n.resume != l.resume) {
      std::snprintf(buf, sizeof buf, "yield resume: native $%06X, listing $%06X", n.resume, l.resume);
      return buf;
    }
  }
  for (int i = 0; i < 9; i++)
    if (n.flags[i] != l.flags[i]) return std::string("flag byte ") + "czvnidxme"[i];
  if (n.call_e || l.call_e) {
    std::snprintf(buf, sizeof buf, "a call's mode byte left set: native %u, listing %u", n.call_e, l.call_e);
    return buf;
  }
  for (size_t i = 0; i < n.ram.size(); i++)
    if (n.ram[i] != l.ram[i]) {
      std::snprintf(buf, sizeof buf, "work RAM $%02X:%04X: native $%02X, listing $%02X", 0x7E + (int)(i >> 16),
                    (unsigned)(i & 0xFFFF), n.ram[i], l.ram[i]);
      return buf;
    }
  if (n.sram != l.sram) return "battery RAM";
  const struct {
    const char* what;
    const std::vector<uint16_t>& a;
    const std::vector<uint16_t>& b;
  } video[] = {{"VRAM", n.vram, l.vram}, {"CGRAM", n.cgram, l.cgram}, {"OAM", n.oam, l.oam}};
  for (const auto& v : video)
    for (size_t i = 0; i < v.a.size() && i < v.b.size(); i++)
      if (v.a[i] != v.b[i]) {
        std::snprintf(buf, sizeof buf, "%s word $%04zX: native $%04X, listing $%04X", v.what, i, v.a[i], v.b[i]);
        return buf;
      }
  for (size_t i = 0; i < n.writes.size() || i < l.writes.size(); i++) {
    const HarnessIoWrite none{0, 0, 0};
    const HarnessIoWrite& a = i < n.writes.size() ? n.writes[i] : none;
    const HarnessIoWrite& b = i < l.writes.size() ? l.writes[i] : none;
    if (a.addr24 != b.addr24 || a.value != b.value || a.block_master != b.block_master) {
      std::snprintf(buf, sizeof buf,
                    "hardware write %zu of %zu/%zu: native $%06X <- $%02X in the block from master %llu, listing "
                    "$%06X <- $%02X in the block from master %llu",
                    i, n.writes.size(), l.writes.size(), a.addr24, a.value, (unsigned long long)a.block_master,
                    b.addr24, b.value, (unsigned long long)b.block_master);
      return buf;
    }
  }
  if (n.ppu != l.ppu) {
    std::snprintf(buf, sizeof buf, "PPU writes: native %zu, listing %zu", n.ppu.size(), l.ppu.size());
    return buf;
  }
  for (size_t i = 0; i < n.io.size() && i < l.io.size(); i++)
    if (n.io[i] != l.io[i]) {
      std::snprintf(buf, sizeof buf, "CPU I/O or DMA register byte %zu: native $%02X, listing $%02X", i, n.io[i],
                    l.io[i]);
      return buf;
    }
  return "";
}
