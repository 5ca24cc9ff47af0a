// The run loop's fast form against its literal per-step form: the same
// guest programs run frame by frame in both, and every frame ends with the
// same CPU registers, work RAM, video RAM, CGRAM, audio RAM, DSP registers,
// clocks and audio output, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "interp/interp816.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/program_module.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/machine/cart.h"
#include "snes/audio/dsp.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"
#include "tests/common/test_dir.h"
#include "tests/runtime/runtime_fixture.h"

namespace {

struct Program {
  const char* image;
  uint8_t mode;  // written to $7E:0040 before the first frame
  int frames;
  bool audible;  // the guest makes the DSP produce sound
  bool timer_irqs = false;  // the guest takes H/V timer IRQs, some set behind the beam
  // The main CPU's interpreter runs a pre-opcode hook: opcode_hook as a
  // general hook (1) or declared as changing registers only (2); eor_hook
  // declared as changing registers only and acting before EOR # alone (3).
  int hook = 0;
  // The host's extended frame timing: the anchored timeline alone moves APU time.
  bool extended_timing = false;
  // A bridge hook at the top of eq_quiet's lap moves the epochs on and back
  // by state loads (lap_hook).
  bool lap_hook = false;
};

std::string program_name(const ::testing::TestParamInfo<Program>& info) {
  return std::string(info.param.image) + "_mode" + std::to_string(info.param.mode) + (info.param.hook == 1 ? "_hook" : info.param.hook == 2 ? "_reghook" : info.param.hook == 3 ? "_eorhook" : "") + (info.param.extended_timing ? "_extended" : "") + (info.param.lap_hook ? "_statelap" : "");
}

// A pre-opcode hook that sees every instruction (the state it is called
// with goes into a CRC) and changes what the guest computes and how long it
// takes: EOR # works on A with its low bit flipped, one cycle longer.
uint32_t s_hook_crc = 0;
void opcode_hook(void*, Interp816* c, uint8_t op) {
  const uint32_t seen[] = {g_interp816_cur_pc, c->pb, c->pc, op, c->a, c->x, c->y, c->sp, c->cycles};
  s_hook_crc = crc32_update(s_hook_crc, seen, sizeof seen);
  if (op == 0x49) {
    c->a ^= 1;
    c->cycles++;
  }
}

// The same hook before EOR # only (the CRC then takes only those calls,
// since the fast form leaves the hook out before other opcodes).
void eor_hook(void* ctx, Interp816* c, uint8_t op) {
  if (op == 0x49) opcode_hook(ctx, c, op);
}

// A state load in the middle of a quiescent run: at the top of a lap the
// hook keeps the bridge's state, a lap later moves the write epoch on (as a
// write would), and a lap after that loads the state it is in with the
// epochs of the one it kept, so that both epochs go back to those of
// records still in the ring. The fast form then takes the plain scan,
// which must match those records as the reference does.
uint8_t s_kept_state[kInterpBridgeRbStateSize];
uint32_t s_lap_calls = 0;
void lap_hook(CpuState*, uint32_t) {
  switch (s_lap_calls++ % 4) {
    case 0:
      interp_bridge_rb_state_save(s_kept_state);
      break;
    case 1:
      g_interp_bridge_write_epoch += 3;
      break;
    case 2: {
      uint8_t now[kInterpBridgeRbStateSize];
      interp_bridge_rb_state_save(now);
      std::memcpy(now + 16, s_kept_state + 16, 24);  // the write, read and progress epochs
      interp_bridge_rb_state_load(now);
      break;
    }
    default:
      break;
  }
}

// Where a lap of eq_quiet starts in the image (LoROM bank 0): right after
// the `sta $7E0030` the mode's entry takes first, in mode 4 right after
// its `lda $50`.
uint32_t lap_address(const std::vector<uint8_t>& image, uint8_t mode) {
  static const uint8_t kStore[4] = {0x8F, 0x30, 0x00, 0x7E}, kRead[2] = {0xA5, 0x50};
  const uint8_t* key = mode == 4 ? kRead : kStore;
  const size_t len = mode == 4 ? 2 : 4;
  uint8_t seen = 0;
  for (size_t i = 0; i + len < 0x8000 && i + len < image.size(); i++) {
    if (std::memcmp(&image[i], key, len) != 0) continue;
    if (mode == 4 || seen++ == mode) return 0x8000 + (uint32_t)(i + len);
  }
  return 0;
}

// Per-frame digest of everything a guest can observe, in the form of the
// host's state trace (CPU registers and a work-RAM CRC) widened to video
// RAM, CGRAM, audio RAM, the DSP registers, the clocks and the samples the
// DSP produced during the frame.
struct FrameDigest {
  uint32_t wram, vram, cgram, aram, dsp, audio;
  uint32_t samples;
  uint16_t a, x, y, s, d;
  uint8_t db, pb, p, flags;
  uint64_t master, cycles, beam, apu_clock;
  uint32_t beam_pos;   // vPos << 16 | hPos
  uint32_t bus_address;  // the cartridge's last CPU bus address
  uint8_t open_bus;
  uint32_t irq_book[11];  // the beam's IRQ bookkeeping (kept in save states)
  // Where the CPU's runs ended during the frame: the sites and resume
  // addresses in order, the quiescent ones among them, and the steps run.
  uint32_t resumes, quiescent;
  uint64_t steps;
  // The diagnostics rings' notes of the frame: the edges (with the counts
  // of the last entries, which later notes may still add to) and the steps.
  uint32_t edges, itrace;
  // The interpreter's own view: its totals, its per-page counts and the
  // address of the last opcode it ran.
  uint64_t insns, insn_cycles;
  uint32_t pages;
  uint32_t cur_pc;
  uint32_t hook;  // the CRC of what the pre-opcode hook saw

  bool operator==(const FrameDigest&) const = default;
};

std::string describe(const FrameDigest& f) {
  char b[512];
  std::snprintf(b, sizeof b,
                "wram=%08x vram=%08x cgram=%08x aram=%08x dsp=%08x audio=%08x/%u A=%04x X=%04x Y=%04x S=%04x D=%04x "
                "DB=%02x PB=%02x P=%02x master=%llu cycles=%llu beam=%llu apu=%llu pos=%08x bus=%06x/%02x irq=%u/%u/%u/%u/%u/%x/%u/%u/"
                "%u/%u/%u resumes=%08x quiescent=%u steps=%llu edges=%08x itrace=%08x "
                "insns=%llu/%llu pages=%08x cur_pc=%06x hook=%08x",
                f.wram, f.vram, f.cgram, f.aram, f.dsp, f.audio, f.samples, f.a, f.x, f.y, f.s, f.d, f.db, f.pb, f.p,
                (unsigned long long)f.master, (unsigned long long)f.cycles, (unsigned long long)f.beam,
                (unsigned long long)f.apu_clock, f.beam_pos, f.bus_address, f.open_bus, f.irq_book[0], f.irq_book[1], f.irq_book[2], f.irq_book[3],
                f.irq_book[4], f.irq_book[5], f.irq_book[6], f.irq_book[7], f.irq_book[8], f.irq_book[9], f.irq_book[10], f.resumes, f.quiescent,
                (unsigned long long)f.steps, f.edges, f.itrace, (unsigned long long)f.insns,
                (unsigned long long)f.insn_cycles, f.pages, f.cur_pc, f.hook);
  return b;
}

// The resume records from index `from` on, the steps since `steps_from`,
// the edges from `edges_from` on and the step notes from `itrace_from` on.
void digest_runs(FrameDigest& f, uint64_t from, uint64_t steps_from, uint64_t edges_from, uint64_t itrace_from) {
  uint32_t crc = 0;
  for (uint64_t i = from; i < interp_bridge_resume_total(); i++) {
    ResumeRecord r;
    if (!interp_bridge_resume_get(i, &r)) continue;
    const uint32_t fields[] = {r.from, r.to, r.s, r.site, r.kind};
    crc = crc32_update(crc, fields, sizeof fields);
    if (r.site == kSiteQuiescent) f.quiescent++;
  }
  f.resumes = crc;
  f.steps = g_interp_bridge_steps - steps_from;
  crc = 0;
  for (uint64_t i = edges_from > 8 ? edges_from - 8 : 0; i < interp_bridge_edge_total(); i++) {
    InterpEdge e;
    if (!interp_bridge_edge_get(i, &e)) continue;
    const uint32_t fields[] = {e.from, e.to, e.first_frame, e.last_frame, e.count, e.s, e.kind, e.opcode};
    crc = crc32_update(crc, fields, sizeof fields);
  }
  f.edges = crc;
  crc = 0;
  const uint64_t n = g_itrace_recent_n;
  for (uint64_t i = n - itrace_from > kItraceRecentSize ? n - kItraceRecentSize : itrace_from; i < n; i++) {
    const ItraceRecord& r = g_itrace_recent[i % kItraceRecentSize];
    const uint32_t fields[] = {r.pc24, r.frame, r.s, r.opcode, r.zero};
    crc = crc32_update(crc, fields, sizeof fields);
  }
  f.itrace = crc;
}

// The interpreter's counts since its statistics were reset, and its PC.
void digest_interpreter(FrameDigest& f) {
  f.insns = interp816_insns_total();
  f.insn_cycles = interp816_cycles_total();
  uint32_t crc = 0;
  for (uint32_t page = 0; page < interp816_page_count(); page++) {
    const uint64_t counts[] = {page, interp816_page_insns(page), interp816_page_cycles(page)};
    if (counts[1] || counts[2]) crc = crc32_update(crc, counts, sizeof counts);
  }
  f.pages = crc;
  f.cur_pc = g_interp816_cur_pc;
  f.hook = s_hook_crc;
}

FrameDigest digest() {
  FrameDigest f{};
  f.wram = crc32_compute(g_ram, sizeof g_ram);
  Ppu* ppu = g_snes->ppu;
  f.vram = crc32_compute(ppu->vram, sizeof ppu->vram);
  f.cgram = crc32_compute(ppu->cgram, sizeof ppu->cgram);
  Apu* apu = g_snes->apu;
  f.aram = crc32_compute(apu->aram, sizeof apu->aram);
  uint8_t regs[128];
  for (int r = 0; r < 128; r++) regs[r] = dsp_read(apu->dsp, (uint8_t)r);
  f.dsp = crc32_compute(regs, sizeof regs);
  uint32_t crc = 0;
  int16_t chunk[512];
  for (;;) {
    int n = dsp_getSamples(apu->dsp, chunk, 256);
    if (n <= 0) break;
    crc = crc32_update(crc, chunk, (size_t)n * 2 * sizeof(int16_t));
    f.samples += (uint32_t)n;
  }
  f.audio = crc;
  f.a = g_cpu.A, f.x = g_cpu.X, f.y = g_cpu.Y, f.s = g_cpu.S, f.d = g_cpu.D;
  f.db = g_cpu.DB, f.pb = g_cpu.PB, f.p = g_cpu.P;
  f.flags = (uint8_t)(g_cpu.flag_e | g_cpu.stopped << 1 | g_cpu.waiting << 2);
  f.master = g_cpu.master_cycles;
  f.cycles = g_cpu.cycles;
  f.beam = g_snes->masterClock;
  f.apu_clock = apu->apuClock;
  const Snes* s = g_snes;
  f.beam_pos = (uint32_t)s->vPos << 16 | s->hPos;
  f.bus_address = s->cart ? s->cart->cpuBusAddress : 0;
  f.open_bus = g_cpu.open_bus;
  const uint32_t book[] = {s->irqCondition, s->irqFiredCount, s->irqMissedFrames, s->irqFiredThisFrame,
                           s->irqLateCount, s->irqLateKey, s->irqLateLine, s->irqLateBy,
                           s->autoJoyTimer, s->nmiFlag, s->inVblank};
  static_assert(sizeof book == sizeof f.irq_book);
  std::memcpy(f.irq_book, book, sizeof book);
  return f;
}

class BridgeEquivalence : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    info_ = GameInfo{};
    info_.id = "bridge-equivalence";
    info_.run_frame = snes_beam_frame_driver_run_frame;
    info_.draw_ppu_frame = snes_beam_frame_driver_draw_ppu_frame;
    info_.save_prefix = "save";
    RtlRegisterGame(&info_);
    rtl_apu_set_wallclock_fallback(false);
  }
  void TearDown() override {
    interp_bridge_set_reference_mode(false);
    interp_bridge_set_main_pre_opcode_hook(nullptr, nullptr);
    interp_bridge_set_pre_opcode_hook(0, nullptr);
    rtl_apu_set_wallclock_fallback(true);
    cpu_select_program(nullptr, 0, nullptr, 0);
  }

  struct Lazy {
    uint64_t apu, beam, batched;
  };
  static Lazy lazy_counts() {
    Lazy l{};
    interp_bridge_lazy_counts(&l.apu, &l.beam, &l.batched);
    return l;
  }

  std::vector<FrameDigest> run(const Program& p, bool reference, Lazy* lazy = nullptr) {
    std::vector<FrameDigest> out;
    std::vector<uint8_t> image = load_guest_image(p.image);
    EXPECT_FALSE(image.empty()) << "guest image " << p.image << " missing";
    if (image.empty()) return out;
    interp_bridge_set_reference_mode(reference);
    const bool extended_before = g_extended_frame_timing;
    g_extended_frame_timing = p.extended_timing;
    EXPECT_NE(SnesInit(image.data(), (int)image.size()), nullptr);
    RtlReset(1);
    // The beam's IRQ statistics outlive a reset; both runs start them at 0.
    Snes* s = g_snes;
    s->irqFiredCount = s->irqMissedFrames = s->irqLateCount = s->irqLateKey = 0;
    s->irqMissedVTimer = s->irqLateLine = s->irqLateBy = 0;
    s->irqFiredThisFrame = 0;
    cpu_select_interpreted_program();
    g_ram[0x40] = p.mode;
    // An edge adds to an entry of its kind among the last 8: eight others
    // first, so that this run's notes start as the other run's did.
    for (uint32_t i = 0; i < 8; i++) interp_note_edge(0xFF0000 + i, 0xFF0000 + i, kEdgeExternal, 0, 0);
    // The bridge's notes of dynamic reads outlive the machine: both runs
    // start without any, so that their first reads count as progress alike.
    interp_bridge_reset_dynamic_cache();
    Lazy before = lazy_counts();
    interp816_stats_reset();
    s_hook_crc = 0;
    if (p.hook == 3)
      interp_bridge_set_main_pre_opcode_hook(eor_hook, nullptr, true, 0x49);
    else
      interp_bridge_set_main_pre_opcode_hook(p.hook ? opcode_hook : nullptr, nullptr, p.hook == 2);
    if (p.lap_hook) {
      const uint32_t lap = lap_address(image, p.mode);
      EXPECT_NE(lap, 0u) << "no lap in " << p.image;
      interp_bridge_set_pre_opcode_hook(0, nullptr);
      EXPECT_TRUE(interp_bridge_add_pre_opcode_hook(lap, lap_hook));
      s_lap_calls = 0;
    }
    uint64_t port_from = 0, samples_from = 0;
    audio_trace_copy_port_events(UINT64_MAX, 0, nullptr, nullptr, &port_from);
    audio_trace_sample_clocks(&samples_from, nullptr);
    for (int i = 0; i < p.frames; i++) {
      const uint64_t resumes = interp_bridge_resume_total(), steps = g_interp_bridge_steps;
      const uint64_t edges = interp_bridge_edge_total(), itrace = g_itrace_recent_n;
      RtlRunFrame(0);
      if (cpu_port_events_) take_cpu_port_events(port_from, samples_from);
      snes_beam_frame_driver_draw_ppu_frame();
      out.push_back(digest());
      digest_runs(out.back(), resumes, steps, edges, itrace);
      digest_interpreter(out.back());
      EXPECT_EQ(interp_bridge_apu_owed_cycles(), 0u) << "the frame ended with APU cycles owed";
      EXPECT_EQ(interp_bridge_apu_batched_master(), 0u) << "the frame ended with hand-overs batched";
    }
    g_extended_frame_timing = extended_before;
    Lazy after = lazy_counts();
    if (lazy) *lazy = Lazy{after.apu - before.apu, after.beam - before.beam, after.batched - before.batched};
    return out;
  }

  // The audio trace's notes of the CPU's port accesses since `from` (moved
  // on), with their sample clocks from `samples_from` on.
  void take_cpu_port_events(uint64_t& from, uint64_t samples_from) {
    static AudioPortEvent chunk[4096];
    for (;;) {
      const uint32_t n = audio_trace_copy_port_events(from, 4096, chunk, nullptr, nullptr);
      if (!n) return;
      from += n;
      for (uint32_t i = 0; i < n; i++) {
        AudioPortEvent e = chunk[i];
        // The trace notes a port read when its value changed since the last
        // one noted, in this run or the one before: from the second frame on
        // each run has noted its own.
        if ((e.kind != kAudioEvCpuPortWrite && e.kind != kAudioEvCpuPortRead) || e.frame < 2) continue;
        e.sampleClock -= samples_from;
        cpu_port_events_->push_back(e);
      }
    }
  }

  std::vector<AudioPortEvent>* cpu_port_events_ = nullptr;
  static inline GameInfo info_;
};

TEST_P(BridgeEquivalence, FastFormEndsEveryFrameInTheReferenceState) {
  const Program& p = GetParam();
  Lazy ref_lazy{}, fast_lazy{};
  std::vector<FrameDigest> ref = run(p, true, &ref_lazy);
  std::vector<FrameDigest> fast = run(p, false, &fast_lazy);
  ASSERT_EQ(ref.size(), fast.size());
  ASSERT_FALSE(ref.empty());
  // The reference does every hand-over and beam sync; the fast form skips.
  EXPECT_EQ(ref_lazy.apu, 0u);
  EXPECT_EQ(ref_lazy.beam, 0u);
  EXPECT_EQ(ref_lazy.batched, 0u);
  EXPECT_GT(fast_lazy.apu, 0u);
  // A general pre-opcode hook may look at the beam: every step syncs it
  // then; one that changes registers only leaves the fast form as it is.
  if (p.hook != 1) {
    EXPECT_GT(fast_lazy.beam, 0u);
  }
  EXPECT_GT(fast_lazy.batched, 0u);
  if (p.timer_irqs) {
    EXPECT_GT(ref.back().irq_book[1], 20u) << "too few timer IRQs";
    EXPECT_GT(ref.back().irq_book[4], 0u) << "no IRQ point was set behind the beam";
  }
  // The guest moves: its state differs between the first and the last frame.
  EXPECT_NE(ref.front().wram, ref.back().wram);
  EXPECT_NE(ref.front().master, ref.back().master);
  if (p.audible) {
    EXPECT_NE(ref.back().audio, 0u) << "no sound in the last frame";
  }
  for (size_t i = 0; i < ref.size(); i++)
    ASSERT_EQ(ref[i], fast[i]) << p.image << " mode " << (int)p.mode << ": first difference at frame " << i
                               << "\n  reference " << describe(ref[i]) << "\n  fast      " << describe(fast[i]);
}

// The busy bench guest, the frame/WAI/IRQ modes of the runtime tests and
// their wait-loop shortcuts, a guest on the APU ports all frame, one on
// DMA and HDMA, one on moving timer IRQs and the beam counters, one polling
// $4212 and one on the multiply/divide registers, the boot ROM's upload
// handshake by bytes and by words, and two on
// code and data in several ROM banks (LoROM, and HiROM's $0000-$7FFF
// halves) and work RAM in every mirror; three of them again under a
// pre-opcode hook, general and declared as changing registers only; the
// upload handshake and the APU-port guest again under the extended frame
// timing; and one whose laps take more control transfers than the run's
// own note of recent edges holds.
INSTANTIATE_TEST_SUITE_P(Guests, BridgeEquivalence,
                         ::testing::Values(Program{"bench_busy", 0, 40, false}, Program{"rt_frames", 0, 30, false},
                                           Program{"rt_frames", 1, 30, false}, Program{"rt_frames", 2, 30, false},
                                           Program{"rt_frames", 3, 30, false}, Program{"rt_frames", 4, 30, false},
                                           Program{"rt_waits", 0, 30, false}, Program{"rt_waits", 1, 30, false},
                                           Program{"eq_apu", 0, 60, true}, Program{"eq_dma", 0, 40, false},
                                           Program{"eq_beam", 0, 40, false, true}, Program{"eq_banks", 0, 30, false},
                                           Program{"eq_hibanks", 0, 30, false},
                                           Program{"bench_poll", 0, 30, false}, Program{"bench_poll", 1, 30, false},
                                           Program{"bench_upload", 0, 40, false},
                                           Program{"bench_upload", 1, 40, false},
                                           Program{"bench_busy", 0, 20, false, false, 1},
                                           Program{"rt_frames", 2, 30, false, false, 1},
                                           Program{"eq_banks", 0, 30, false, false, 1},
                                           Program{"bench_busy", 0, 20, false, false, 2},
                                           Program{"rt_frames", 2, 30, false, false, 2},
                                           Program{"eq_banks", 0, 30, false, false, 2},
                                           Program{"bench_busy", 0, 20, false, false, 3},
                                           Program{"eq_dma", 0, 30, false, false, 3},
                                           Program{"bench_upload", 0, 40, false, false, 0, true},
                                           Program{"eq_apu", 0, 60, true, false, 0, true},
                                           Program{"eq_edges", 0, 20, false}),
                         program_name);

// The audio trace notes each CPU port access with the beam's line and dot
// and the sample clock: the fast form, which leaves the beam owed at the
// ports, notes the same as the reference form.
TEST_F(BridgeEquivalence, CpuPortNotesSeeTheBeamOfTheReference) {
  for (uint8_t mode : {0, 1}) {
    const Program p{"bench_upload", mode, 12, false};
    std::vector<AudioPortEvent> ref, fast;
    cpu_port_events_ = &ref;
    run(p, true);
    cpu_port_events_ = &fast;
    run(p, false);
    cpu_port_events_ = nullptr;
    ASSERT_GT(ref.size(), 1000u) << "mode " << (int)mode;
    ASSERT_EQ(ref.size(), fast.size()) << "mode " << (int)mode;
    size_t moved = 0;
    for (size_t i = 0; i < ref.size(); i++) {
      const AudioPortEvent &r = ref[i], &f = fast[i];
      moved += r.hclock != ref[0].hclock;
      ASSERT_TRUE(r.sampleClock == f.sampleClock && r.frame == f.frame && r.line == f.line && r.hclock == f.hclock &&
                  r.kind == f.kind && r.port == f.port && r.value == f.value)
          << "mode " << (int)mode << ", note " << i << ": reference " << r.frame << "/" << r.line << "/" << r.hclock
          << " kind " << (int)r.kind << " $" << (int)r.value << " samples " << r.sampleClock << ", fast " << f.frame
          << "/" << f.line << "/" << f.hclock << " kind " << (int)f.kind << " $" << (int)f.value << " samples "
          << f.sampleClock;
    }
    EXPECT_GT(moved, ref.size() / 2);
  }
}

// Idle loops whose state repeats just inside, right at and just past the
// quiescence records kept, one long run of equal epochs with laps that
// repeat every other pass, one whose run starts mid-count so that its laps
// wrap around the records, and two of them under state loads that send the
// epochs back mid-run: the fast form's record matching ends the same runs
// at the same steps as the plain scan, and all but the third do end
// quiescent.
class QuietEquivalence : public BridgeEquivalence {};

TEST_P(QuietEquivalence, QuiescentRunsEndAtTheReferenceSteps) {
  const Program& p = GetParam();
  std::vector<FrameDigest> ref = run(p, true);
  std::vector<FrameDigest> fast = run(p, false);
  ASSERT_EQ(ref.size(), fast.size());
  ASSERT_FALSE(ref.empty());
  uint32_t quiescent = 0;
  for (size_t i = 0; i < ref.size(); i++) {
    quiescent += ref[i].quiescent;
    ASSERT_EQ(ref[i], fast[i]) << p.image << " mode " << (int)p.mode << ": first difference at frame " << i
                               << "\n  reference " << describe(ref[i]) << "\n  fast      " << describe(fast[i]);
  }
  EXPECT_NE(ref.front().wram, ref.back().wram) << "the frame counter moves";
  if (p.mode != 2)
    EXPECT_GT(quiescent, 0u) << "a lap inside the records kept looks quiescent";
  else
    EXPECT_EQ(quiescent, 0u) << "a lap longer than the records kept never looks quiescent";
}

INSTANTIATE_TEST_SUITE_P(Laps, QuietEquivalence,
                         ::testing::Values(Program{"eq_quiet", 0, 12, false}, Program{"eq_quiet", 1, 12, false},
                                           Program{"eq_quiet", 2, 12, false}, Program{"eq_quiet", 3, 12, false},
                                           Program{"eq_quiet", 4, 12, false},
                                           Program{"eq_quiet", 0, 12, false, false, 0, false, true},
                                           Program{"eq_quiet", 4, 12, false, false, 0, false, true}),
                         program_name);

// With the interpreter's PC sampling on, its steps take the checked form
// (which samples): the frames still end as in the reference, and the
// samples cover the steps.
class BridgeProfiledSteps : public BridgeEquivalence {};

TEST_F(BridgeProfiledSteps, SampledStepsEndEveryFrameInTheReferenceState) {
  const Program p{"bench_busy", 0, 6, false};
  std::vector<FrameDigest> ref = run(p, true);
  std::vector<FrameDigest> fast;
  std::string dump;
  {
    testdir::ScopedEnv phase("RERIRERIRU_PHASE_MS", "1");
    fast = run(p, false);  // the run resets the statistics: the switch is read again
    ::testing::internal::CaptureStderr();
    interp816_perf_dump();
    dump = ::testing::internal::GetCapturedStderr();
  }
  interp816_stats_reset();  // the switch is read again, off
  ASSERT_EQ(ref.size(), fast.size());
  for (size_t i = 0; i < ref.size(); i++)
    ASSERT_EQ(ref[i], fast[i]) << "first difference at frame " << i << "\n  reference " << describe(ref[i])
                               << "\n  fast      " << describe(fast[i]);
  unsigned sampled = 0;
  ASSERT_EQ(std::sscanf(dump.c_str(), "[phase] top interp PCs (sampled %u)", &sampled), 1) << dump;
  // One step in eight is sampled.
  EXPECT_GE(sampled, fast.back().insns / 8 - 1) << dump;
}

// Coverage capture on the lean form against capture on the literal loop:
// the same frames, and the same records (call gaps with their counts and
// frames, RAM routines, every instruction's cost, the dropped samples) in
// the checkpoint and the journal each run leaves.
class CaptureEquivalence : public BridgeEquivalence {
 protected:
  struct Captured {
    std::vector<FrameDigest> frames;
    Lazy lazy;
    std::string checkpoint, journal;
  };
  // The capture identifier holds the time the identity was set.
  static std::string without_capture_id(std::string text) {
    return std::regex_replace(text, std::regex("\"capture_id\":\"[^\"]*\""), "");
  }
  // The clock stands still: no periodic checkpoint moves the sequence.
  static int64_t still_clock() { return 1700000000; }
  Captured capture_run(const Program& p, bool lean, const std::string& dir) {
    Captured c;
    std::filesystem::create_directories(dir);
    testdir::ScopedEnv cov("RERIRERIRU_COVERAGE_DIR", dir);
    testdir::ScopedEnv journal("RERIRERIRU_TIER2_JOURNAL", dir + "/journal.jsonl");
    testdir::ScopedEnv manifest("RERIRERIRU_TIER2_MANIFEST", nullptr);
    testdir::ScopedEnv on("RERIRERIRU_TIER2_CAPTURE", nullptr), on2("RERIRERIRU_TIER2", nullptr);
    tier2_capture_reset_for_test();
    tier2_capture_set_clock_for_test(still_clock);
    tier2_capture_configure(0, -1, 1);
    interp_bridge_set_lean_capture(lean);
    c.frames = run(p, false, &c.lazy);
    interp_bridge_set_lean_capture(true);
    Tier2CoverageWriteManifest((dir + "/checkpoint.json").c_str(), "bridge-equivalence");
    tier2_capture_close();
    c.checkpoint = without_capture_id(testdir::read_file(dir + "/checkpoint.json").value_or(""));
    c.journal = without_capture_id(testdir::read_file(dir + "/journal.jsonl").value_or(""));
    tier2_capture_reset_for_test();
    tier2_capture_set_clock_for_test(nullptr);
    return c;
  }
};

TEST_P(CaptureEquivalence, LeanCaptureRecordsWhatTheLiteralLoopRecords) {
  const Program& p = GetParam();
  testdir::TempDir dir;
  const Captured literal = capture_run(p, false, dir / "literal");
  const Captured lean = capture_run(p, true, dir / "lean");
  ASSERT_EQ(literal.frames.size(), lean.frames.size());
  ASSERT_FALSE(literal.frames.empty());
  // The literal loop syncs the beam after every step with capture on; the
  // lean form leaves it owed as without capture.
  EXPECT_EQ(literal.lazy.beam, 0u);
  EXPECT_GT(lean.lazy.beam, 0u);
  for (size_t i = 0; i < literal.frames.size(); i++)
    ASSERT_EQ(literal.frames[i], lean.frames[i]) << p.image << " mode " << (int)p.mode << ": first difference at frame "
                                                 << i << "\n  literal " << describe(literal.frames[i])
                                                 << "\n  lean    " << describe(lean.frames[i]);
  ASSERT_NE(literal.checkpoint.find("\"checkpoint_complete\":true"), std::string::npos) << literal.checkpoint;
  EXPECT_NE(literal.checkpoint.find("\"interpreted_instructions\""), std::string::npos);
  EXPECT_EQ(literal.checkpoint, lean.checkpoint);
  EXPECT_EQ(literal.journal, lean.journal);
}

// Guests with calls into ROM and work RAM (eq_ramcalls: routines in both
// banks, one rewritten now and then), indirect jumps, interrupts, WAI,
// quiescent runs and wait-loop shortcuts, the APU ports, DMA, timer IRQs and
// code in several banks.
INSTANTIATE_TEST_SUITE_P(Guests, CaptureEquivalence,
                         ::testing::Values(Program{"bench_busy", 0, 20, false}, Program{"rt_frames", 0, 20, false},
                                           Program{"rt_frames", 1, 20, false}, Program{"rt_frames", 2, 20, false},
                                           Program{"rt_frames", 3, 20, false}, Program{"rt_frames", 4, 20, false},
                                           Program{"rt_waits", 0, 20, false}, Program{"rt_waits", 1, 20, false},
                                           Program{"eq_apu", 0, 30, true}, Program{"eq_dma", 0, 20, false},
                                           Program{"eq_beam", 0, 20, false, true}, Program{"eq_banks", 0, 20, false},
                                           Program{"eq_hibanks", 0, 20, false}, Program{"bench_poll", 0, 20, false},
                                           Program{"bench_upload", 0, 20, false}, Program{"eq_edges", 0, 20, false},
                                           Program{"eq_quiet", 1, 12, false}, Program{"eq_quiet", 3, 12, false},
                                           Program{"eq_ramcalls", 0, 20, false},
                                           Program{"bench_busy", 0, 12, false, false, 2}),
                         program_name);

TEST(BridgeReferenceSwitch, SetterRoundTrips) {
  bool before = interp_bridge_reference_mode();
  interp_bridge_set_reference_mode(true);
  EXPECT_TRUE(interp_bridge_reference_mode());
  interp_bridge_set_reference_mode(false);
  EXPECT_FALSE(interp_bridge_reference_mode());
  interp_bridge_set_reference_mode(before);
}

}  // namespace
