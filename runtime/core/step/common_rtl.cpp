// Machine start-up, reset, pad input and the frame step.
#include "runtime/core/step/common_rtl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/audio_lock.h"
#include "base/image_digest.h"
#include "base/hex_text.h"
#include "base/player_files.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/coverage/coverage_seam.h"
#include "runtime/core/frames/generic_frame_driver.h"
#include "runtime/core/cpu_state.h"
#include "interp/interp816.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/program_module.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/frames/frame_hooks.h"
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/machine/cart.h"
#include "snes/machine/dma.h"
#include "snes/audio/dsp.h"
#include "snes/machine/joypad.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"
#include "snes/audio/msu1.h"

const GameInfo* g_rtl_game_info;
uint32_t g_rtl_state_generation;

// The host's SPC player object (null in this title); its third operation resets it.
struct SpcPlayerOps;
struct SpcPlayer {
  const SpcPlayerOps* ops;
};
struct SpcPlayerOps {
  void (*op0)(SpcPlayer*);
  void (*op1)(SpcPlayer*);
  void (*reset)(SpcPlayer*);
};
SpcPlayer* g_spc_player;

// The id is kept by value: the at-exit coverage manifest asks for it after the
// registered record may be gone (a record owned by a test, a content variant).
static char s_game_title[64] = "unknown";

void RtlRegisterGame(const GameInfo* info) {
  g_rtl_game_info = info;
  std::snprintf(s_game_title, sizeof s_game_title, "%s", info && info->id ? info->id : "unknown");
  tier2_capture_set_title(s_game_title);
  tier2_capture_set_default_enabled(info && info->tier2_default ? 1 : 0);
  msu1_init();
}

const char* rtl_game_title() { return s_game_title; }

void rtl_write_tier2_coverage_manifest() { Tier2CoverageWriteDefaultManifest(rtl_game_title()); }

void snes_beam_probe_for_audio_trace(int* out_line, int* out_dot) { interp_bridge_beam_view(out_line, out_dot); }

void SnesEnterNativeMode() {
  if (!g_snes_cpu) return;
  g_snes_cpu->flag_e = 0;
  g_snes_cpu->S = 0x01FF;
  g_snes_cpu->D = 0;
  g_snes_cpu->flag_i = 1;
  g_snes_cpu->flag_d = g_snes_cpu->flag_x = g_snes_cpu->flag_m = 0;
}

// The PPU and audio telemetry stamp their records with the frame step's
// counter wherever the frame step is part of the program, machine or not.
static int32_t ppu_frame() { return snes_frame_counter; }
static const PpuMachineLink k_ppu_frame = {nullptr, nullptr, ppu_frame, nullptr};
[[maybe_unused]] static const bool s_ppu_frame = (ppu_set_machine_defaults(&k_ppu_frame), true);

// The CPU's way to the APU ports through the machine's B-bus.
static const SnesApuPortPath k_apu_port_path = {rtl_sync_apu_to_cpu_locked, rtl_apu_port_observers_read, RtlApuWrite};
[[maybe_unused]] static const bool s_apu_port_path = (snes_set_apu_port_path(&k_apu_port_path), true);

static uint32_t audio_frame() { return (uint32_t)snes_frame_counter; }
[[maybe_unused]] static const bool s_audio_frame_probe = (audio_trace_set_frame_probe(audio_frame), true);

static void (*s_frame_tick)();

void rtl_set_frame_tick(void (*tick)()) { s_frame_tick = tick; }

static const char* const k_mappers[] = {"unknown", "lorom", "hirom", "superfx", "cx4",
                                        "dsp1",    "dsp1_hirom", "sa1", "sdd1"};

static void at_exit_manifest() { rtl_write_tier2_coverage_manifest(); }

Snes* SnesInit(const uint8_t* image, int size) {
  interp_bridge_apu_settle();
  if (!g_snes) g_snes = snes_init(g_ram);
  Snes* snes = g_snes;
  if (!snes) return nullptr;
  snes_set_master_clock_charge_hook(rtl_snes_charge_master_cycles);
  snes_set_wram_write_log_hook(wlog_addr_note_direct);
  cpu_state_init(&g_cpu, g_ram);
  cart_set_master_clock_source(snes->cart, &g_cpu.block_start_master);
  g_snes_cpu = snes->cpu;
  g_dma = snes->dma;
  g_ppu = snes->ppu;
  ppu_set_machine_link(nullptr);  // a test's link does not outlive a new machine
  audio_trace_set_beam_probe(interp_bridge_beam_view);
  if (size != 0 && image) {
    if (!snes_loadRom(snes, image, size)) return nullptr;
    g_rom = snes->cart->rom;
    tier2_capture_set_entry_probe(cpu_dispatch_entry_reason);
    tier2_capture_set_checkpoint_hook(rtl_write_tier2_coverage_manifest);
    static bool exit_registered = false;
    if (!exit_registered) {
      exit_registered = true;
      std::atexit(at_exit_manifest);
    }
    Tier2CoverageReset();
    uint8_t digest[32];
    // The identity names the image as the loader kept it: a copier header
    // in front is not part of it. The digest of an image booted before is
    // the kept one.
    uint32_t hashed = snes->cart->romImageSize ? snes->cart->romImageSize : (uint32_t)size;
    if (hashed > (uint32_t)size) hashed = (uint32_t)size;
    image_digest_sha256(image + ((uint32_t)size - hashed), hashed, digest);
    char hex[65];
    hex_encode(digest, 32, hex);
    const ProgramModule* mod = snes_program_module_active();
    if (!mod) mod = snes_program_module_find("main");
    uint8_t kind = snes->cart->type;
    tier2_capture_set_identity(hex, mod ? mod->id : "main", mod && mod->program_digest ? mod->program_digest : "",
                               kind <= 8 ? k_mappers[kind] : "unknown");
    tier2_capture_set_build_digest(mod && mod->build_digest ? mod->build_digest : "");
    if (g_rtl_game_info && g_rtl_game_info->on_load) g_rtl_game_info->on_load();
    snes_reset(snes, 1);
    rtl_reset_host_pacing();
    snes->masterClock = g_cpu.master_cycles;
    SnesEnterNativeMode();
  } else {
    // No image: a plain machine with 2 KiB of battery RAM, for tools and tests.
    cart_load(snes->cart, kCartUnknown, nullptr, 0, 2048);
    if (g_rtl_game_info && g_rtl_game_info->on_load) g_rtl_game_info->on_load();
    ppu_reset(snes->ppu);
    dma_reset(snes->dma);
  }
  g_rom = snes->cart->rom;  // never a pointer into an image loaded before
  g_sram = snes->cart->ram;
  g_sram_size = snes->cart->sramSize;
  return snes;
}

void SnesFree() {
  interp_bridge_forget_owed();
  snes_free(g_snes);
  g_snes = nullptr;
  g_snes_cpu = nullptr;
  g_dma = nullptr;
  g_ppu = nullptr;
  g_rom = nullptr;
  g_sram = nullptr;
  g_sram_size = 0;
}

// Frames run before the console's last reset: frame dumps number on across
// a reset rather than start again at 0 over the files already written.
static uint32_t s_frames_before_reset = 0;

uint32_t RtlFrameSerial() { return s_frames_before_reset + (uint32_t)snes_frame_counter; }

void RtlReset(int flags) {
  s_frames_before_reset += (uint32_t)snes_frame_counter;
  interp_bridge_apu_settle();
  for (uint64_t& v : g_apu_frame_clock) v = 0;
  g_apu_frame_time_valid = false;
  g_apu_frame_start_master = g_cpu.master_cycles;
  g_apu_last_sync_master = g_cpu.master_cycles;
  g_apu_last_sync_cycles = 0;
  snes_frame_counter = 0;
  g_rtl_state_generation++;
  g_main_cpu_cycles_estimate = 0;
  g_apu_pace_cycles_estimate = 0;
  rtl_audio_overlay_stop_all();
  snes_refresh_state_set(0, g_cpu.master_cycles);
  if (g_snes) {
    snes_reset(g_snes, 1);
    g_snes->masterClock = g_cpu.master_cycles;
  }
  SnesEnterNativeMode();
  if (g_snes) ppu_reset(g_snes->ppu);
  if (!(flags & 1) && g_sram && g_sram_size) std::memset(g_sram, 0, g_sram_size);
  // The live CPU restarts from its reset state (the clocks run on), and the
  // scheduler forgets where the old session was.
  uint64_t cycles = g_cpu.cycles, master = g_cpu.master_cycles, block = g_cpu.block_start_master;
  cpu_state_init(&g_cpu, g_ram);
  g_cpu.cycles = cycles;
  g_cpu.master_cycles = master;
  g_cpu.block_start_master = block;
  interp_bridge_reset_scheduling_state();
  interp_bridge_set_lle_resume_pc(0);
  snes_beam_frame_driver_reset();
  snes_generic_frame_driver_reset();
  RtlApuLock();
  rtl_audio_render_reset();
  if (g_spc_player && g_spc_player->ops && g_spc_player->ops->reset) g_spc_player->ops->reset(g_spc_player);
  RtlApuUnlock();
  if (g_rtl_game_info && g_rtl_game_info->reset_hook) g_rtl_game_info->reset_hook();
  routine_proof_watch(flags & 1 ? "a reset" : "a power cycle");
}

// ---- pads ----

static uint16_t release_opposites(uint16_t w) {
  if ((w & 0x30) == 0x30) w &= (uint16_t)~0x30;
  if ((w & 0xC0) == 0xC0) w &= (uint16_t)~0xC0;
  return w;
}

void RtlSetPadState(int pad, uint16_t word) {
  word = release_opposites((uint16_t)(word & 0xFFF));
  joypad_set_pad(pad, word);
  if (g_snes && pad == 0) g_snes->padInput1 = word;
  if (g_snes && pad == 1) g_snes->padInput2 = word;
}
uint16_t RtlGetPadState(int pad) { return joypad_get_pad(pad); }
void RtlSetPadConnected(int pad, int on) { joypad_set_connected(pad, on); }
int RtlGetPadConnected(int pad) { return joypad_get_connected(pad); }
void RtlSetMultitap(int port, int on) { joypad_set_multitap(port, on); }
int RtlGetMultitap(int port) { return joypad_get_multitap(port); }
int RtlPlayerCount() { return joypad_player_count(); }

static void multitap_from_env() {
  static bool read = false;
  if (read) return;
  read = true;
  const char* v = std::getenv("SNES_MULTITAP");
  if (!v || !*v) return;
  int p1, p2;
  if (!std::strcmp(v, "off") || !std::strcmp(v, "none") || !std::strcmp(v, "0")) {
    p1 = 0, p2 = 0;
  } else if (!std::strcmp(v, "port1") || !std::strcmp(v, "1")) {
    p1 = 1, p2 = 0;
  } else if (!std::strcmp(v, "port2") || !std::strcmp(v, "2")) {
    p1 = 0, p2 = 1;
  } else if (!std::strcmp(v, "both") || !std::strcmp(v, "8")) {
    p1 = 1, p2 = 1;
  } else {
    std::fprintf(stderr, "SNES_MULTITAP=%s not understood (expected port1, port2, both, or off) — ignoring\n", v);
    return;
  }
  joypad_set_multitap(0, p1);
  joypad_set_multitap(1, p2);
  std::fprintf(stderr, "rerireriru: multitap port1=%d port2=%d (%d seats)\n", p1, p2, joypad_player_count());
}

// ---- per-frame traces ----

namespace {
struct ByteTrace {
  int enabled = -1;
  FILE* f = nullptr;
  uint32_t frame = 0;
  bool primed = false;
  uint8_t* prev = nullptr;
};
}  // namespace

static ByteTrace s_wram_trace, s_apuram_trace, s_dspreg_trace;

static void byte_trace(ByteTrace& t, const char* env_name, const uint8_t* data, uint32_t n) {
  if (t.enabled < 0) {
    const char* path = std::getenv(env_name);
    t.enabled = 0;
    if (path && *path) {
      t.f = CreatePlayerFileSaying(env_name, path, true);
      t.prev = static_cast<uint8_t*>(std::calloc(n, 1));
      t.enabled = (t.f && t.prev) ? 1 : 0;
    }
  }
  if (t.enabled != 1 || !data) return;
  t.frame++;
  for (uint32_t i = 0; i < n; i++) {
    if (!t.primed) {
      std::fprintf(t.f, "{\"f\":%u,\"adr\":\"0x%05x\",\"old\":\"0x00\",\"val\":\"0x%02x\"}\n", t.frame, i, data[i]);
    } else if (data[i] != t.prev[i]) {
      std::fprintf(t.f, "{\"f\":%u,\"adr\":\"0x%05x\",\"old\":\"0x%02x\",\"val\":\"0x%02x\"}\n", t.frame, i, t.prev[i],
                   data[i]);
    }
    t.prev[i] = data[i];
  }
  t.primed = true;
  if (t.frame % 30 == 0) std::fflush(t.f);
}

static void dspout_trace() {
  static int enabled = -1;
  static FILE* f = nullptr;
  static bool primed = false;
  static uint32_t cursor = 0;
  if (enabled < 0) {
    const char* path = std::getenv("RERIRERIRU_DSPOUT");
    enabled = 0;
    if (path && *path) {
      f = CreatePlayerFileSaying("RERIRERIRU_DSPOUT", path);
      enabled = f ? 1 : 0;
    }
  }
  Apu* apu = g_snes ? g_snes->apu : nullptr;
  if (enabled != 1 || !apu || !apu->dsp) return;
  RtlApuLock();
  uint32_t now = apu->dsp->ringWrite;
  if (primed) {
    // At most one ring's worth: older frames are gone already.
    uint32_t count = now - cursor;
    if (count > kDspRingFrames) cursor = now - kDspRingFrames;
    for (; cursor != now; cursor++) {
      const int16_t* fr = apu->dsp->outRing[cursor % kDspRingFrames];
      uint8_t b[4] = {(uint8_t)fr[0], (uint8_t)((uint16_t)fr[0] >> 8), (uint8_t)fr[1], (uint8_t)((uint16_t)fr[1] >> 8)};
      std::fwrite(b, 1, 4, f);
    }
  }
  primed = true;
  cursor = now;
  RtlApuUnlock();
}

static void frame_traces() {
  byte_trace(s_wram_trace, "RERIRERIRU_WRAM_TRACE_FILE", g_ram, 8192);
  Apu* apu = g_snes ? g_snes->apu : nullptr;
  if (apu) {
    byte_trace(s_apuram_trace, "RERIRERIRU_APURAM_TRACE_FILE", apu->aram, 65536);
    if (apu->dsp) {
      uint8_t regs[128];
      RtlApuLock();
      for (int i = 0; i < 128; i++) regs[i] = dsp_read(apu->dsp, (uint8_t)i);
      RtlApuUnlock();
      byte_trace(s_dspreg_trace, "RERIRERIRU_DSPREG_TRACE_FILE", regs, 128);
    }
    dspout_trace();
  }
}

static void fps_line() {
  static int enabled = -1;
  static int frames = 0;
  static int64_t second = 0;
  if (enabled < 0) enabled = std::getenv("RERIRERIRU_FPS") ? 1 : 0;
  if (enabled != 1) return;
  int64_t now = (int64_t)std::time(nullptr);
  frames++;
  if (frames == 1 && second == 0) {
    second = now;
    return;
  }
  if (now != second) {
    std::fprintf(stderr, "[fps] %d fps (frame=%d)\n", frames, snes_frame_counter);
    frames = 0;
    second = now;
  }
}

int RtlRunFrame(uint32_t input) {
  const GameInfo* gi = g_rtl_game_info;
  if (gi && gi->input_filter && !gi->input_filter(&input)) return 0;
  static const uint32_t pairs[4] = {0x30, 0xC0, 0x30000, 0xC0000};
  for (uint32_t p : pairs)
    if ((input & p) == p) input &= ~p;
  multitap_from_env();
  if (g_snes) {
    g_snes->padInput2 = (uint16_t)((input >> 12) & 0xFFF);
    g_snes->padInput1 = (uint16_t)(input & 0xFFF);
  }
  joypad_set_pad(0, (uint16_t)(input & 0xFFF));
  joypad_set_pad(1, (uint16_t)((input >> 12) & 0xFFF));

  g_apu_frame_time_valid = true;
  g_apu_frame_start_master = g_cpu.master_cycles;
  g_apu_frame_clock[0] = g_cpu.master_cycles;
  g_apu_frame_clock[1] = g_apu_frame_clock[2];

  // A frame starts with no scheduling state left over: a cut-off frame
  // unwinds through the bridge's scope guards, and this clears the rest.
  interp_bridge_reset_scheduling_state();
  WatchdogFrameStart();
  try {
    if (gi && gi->run_frame) gi->run_frame();
  } catch (const WatchdogCutoff&) {
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
  }
  // Frame end: the beam and the APU stand where the frame's per-step syncs
  // and hand-overs left them.
  interp_bridge_beam_settle();
  interp_bridge_apu_settle();
  // Only a frame in progress may be cut off: translated code run outside
  // the frame step has nobody to catch the cut-off.
  g_watchdog_enabled = 0;

  if (g_framedump_callback) g_framedump_callback((int32_t)RtlFrameSerial(), g_ram);
  ppudma_frame_snapshot(snes_frame_counter);
  frame_traces();
  snes_frame_counter++;
  Tier2CoverageTick();

  if (!g_rtl_speculative_frame) {
    const char* phase = std::getenv("RERIRERIRU_PHASE_MS");
    uint64_t t0 = phase ? rerireriru_host_now_ns() : 0;
    RtlApuLock();
    audio_trace_set_producer(1);
    Apu* apu = g_snes ? g_snes->apu : nullptr;
    uint64_t before = apu ? apu->apuClock : 0;
    uint64_t target;
    if (g_extended_frame_timing) {
      uint64_t m = g_cpu.master_cycles;
      uint64_t elapsed = m > g_apu_frame_clock[0] ? m - g_apu_frame_clock[0] : 0;
      uint64_t grant = elapsed * 17088u / 357368u;
      if (grant < 17088) grant = 17088;
      target = g_apu_frame_clock[1] + grant;
      g_apu_frame_clock[2] = target;
      g_apu_frame_clock[3] = target - g_apu_frame_clock[1];
    } else {
      // 64-bit: a 32-bit product would overflow after about 35 minutes.
      target = (uint64_t)(int64_t)snes_frame_counter * 17088u;
    }
    bool ok = apu ? apu_runToGuestCycle(apu, target, 1048576) : true;
    audio_trace_on_guest_sync(1, apu ? apu->apuClock - before : 0);
    audio_trace_set_producer(0);
    if (!ok) std::fprintf(stderr, "[apu] frame-boundary guest-clock sync timed out\n");
    RtlApuUnlock();
    if (phase) {
      s_apu_boundary_calls++;
      s_apu_boundary_ns += rerireriru_host_now_ns() - t0;
    }
    if (s_frame_tick) s_frame_tick();
  }
  fps_line();
  if (gi && gi->after_frame) gi->after_frame();
  routine_proof_watch("a frame");
  return 0;
}
