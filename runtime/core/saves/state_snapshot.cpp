#include "runtime/core/saves/state_snapshot.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/audio_lock.h"
#include "base/player_files.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/routine_proof.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/snapshot_guard.h"
#include "base/state_stream.h"
#include "snes/audio/apu.h"
#include "snes/machine/cart.h"
#include "snes/coproc/cx4.h"
#include "snes/machine/dma.h"
#include "snes/audio/dsp.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"

namespace {

uint64_t s_state_generation = 0;
uint8_t s_loaded_execution[kResidueBytes];
bool s_loaded_execution_valid = false;
bool s_loaded_execution_keeps_clock = false;
constexpr size_t kRingStateBytes = 32776;
uint8_t s_blank_ring_saved[kRingStateBytes];

// Residue layout.
constexpr size_t kResCpu = 8, kResApuQueue = 64, kResApuQueueBytes = 16440, kResMaster = 16504,
                 kResPace = 16512, kResLastSyncCycles = 16520, kResLastSyncMaster = 16528,
                 kResFrameStart = 16536, kResMainCycles = 16544, kResFrameCounter = 16552,
                 kResFrameTimeValid = 16556, kResBridge = 16560, kResBridgeBytes = 584,
                 kResBeam = 17144,  // beam driver resume address (u32), WAI and STP flags (u8 each), in reserved bytes
                 kResMemsel = 17584, kResHdmaen = 17585, kResApuDriving = 17586, kResRefresh0 = 17592,
                 kResRefresh1 = 17600, kResHdmaPending = 17608, kResPpu = 17616, kResFrameClock = 18536;
static_assert(kResApuQueue < kResApuQueueBytes && kResApuQueueBytes < kResMaster, "residue fields in order");

// Slot files carry the execution state after the machine blocks, behind this tag.
const char kExecTag[4] = {'S', 'L', 'E', 'X'};

struct AudioLock {
  AudioLock() { RtlApuLock(); }
  ~AudioLock() { RtlApuUnlock(); }
};

template <typename T>
void put(uint8_t* r, size_t at, const T& v) {
  std::memcpy(r + at, &v, sizeof v);
}
template <typename T>
void get(const uint8_t* r, size_t at, T* v) {
  std::memcpy(v, r + at, sizeof *v);
}

const char* identity() {
  const GameInfo* gi = g_rtl_game_info;
  return gi && gi->snapshot_identity ? reinterpret_cast<const char*>(gi->snapshot_identity()) : nullptr;
}

bool can_snapshot() {
  const GameInfo* gi = g_rtl_game_info;
  return !(gi && gi->can_snapshot && !gi->can_snapshot());
}

uint32_t min_version() {
  const GameInfo* gi = g_rtl_game_info;
  return gi && gi->min_state_version > 0 ? (uint32_t)gi->min_state_version : 0;
}

void finish_load(uint32_t version) {
  if (g_snes) g_snes->masterClock = g_cpu.master_cycles;
  rtl_audio_overlay_stop_all();
  if (g_ppu) PpuResetWidescreenOamHistory(g_ppu);
  const GameInfo* gi = g_rtl_game_info;
  if (gi && gi->after_load) gi->after_load((int)version);
  ++s_state_generation;
}

bool header_ok(const uint8_t* h, uint32_t* version) {
  if (std::memcmp(h, "SLTR", 4) != 0) return false;
  uint32_t v = (uint32_t)h[4] | (uint32_t)h[5] << 8 | (uint32_t)h[6] << 16 | (uint32_t)h[7] << 24;
  if (v < kSnapshotOldestVersion || v > kSnapshotVersion || v < min_version()) return false;
  *version = v;
  return true;
}

// The machine blocks (and the game's extra block) of a container whose
// header was checked; the stream's cursor stands after the header. A slot's
// execution state is applied only once everything was read.
bool load_machine(StateStream* s, uint32_t version, bool with_execution) {
  AudioLock lock;
  interp_bridge_apu_settle_locked();
  snes_saveload_set_version((int)version);
  snes_saveload(g_snes, s);
  s_loaded_execution_valid = false;
  if (!s->fail && with_execution && RtlStateBytesRemaining(s) >= 4) {
    char tag[4];
    if (s->peek && s->peek(s, 0, tag, 4) && std::memcmp(tag, kExecTag, 4) == 0) {
      state_move(s, tag, 4);
      RtlLoadExecutionState(s);
    }
  }
  const GameInfo* gi = g_rtl_game_info;
  if (!s->fail && version > 4 && gi && gi->load_block && RtlStateBytesRemaining(s) > 0) gi->load_block(s, (int)version);
  snes_saveload_set_version((int)kSnapshotVersion);
  if (s->fail) {
    s_loaded_execution_valid = false;
    return false;
  }
  // A slot load continues where the slot was saved: registers and resume point.
  RtlApplyExecutionState();
  rtl_audio_render_reprime();
  return true;
}

size_t cx4_clock_bytes() {
  StateStream m = state_stream_memory_save(nullptr, 0);
  cx4_saveload_clock(g_snes && g_snes->cart ? g_snes->cart->cx4 : nullptr, &m);
  return (size_t)m.cursor;
}

// Whether what follows a slot's machine blocks is whole: nothing, a complete
// execution part, or (for a game with one) the game's block. Checked before
// anything is loaded, so that a cut file never changes the machine. A
// container the machine's own check refuses passes here: that check refuses
// it before anything changes.
bool slot_tail_whole(const uint8_t* c, size_t clen, uint32_t version) {
  StateStream s = state_stream_memory_load(c, clen);
  s.cursor = 8;
  snes_saveload_set_version((int)version);
  const uint64_t machine = snes_saveload_length(g_snes, &s);
  snes_saveload_set_version((int)kSnapshotVersion);
  if (!machine || machine > clen - 8) return true;
  const uint8_t* t = c + 8 + machine;
  const size_t rest = clen - 8 - (size_t)machine;
  if (rest == 0) return true;
  if (rest >= 4 && std::memcmp(t, kExecTag, 4) == 0) {
    uint32_t size = 0;
    if (rest < 8) return false;
    std::memcpy(&size, t + 4, 4);
    if (size != kResidueV6Bytes && size != kResidueBytes) return false;
    if (rest - 8 < size + cx4_clock_bytes()) return false;
    uint32_t ver = 0;
    get(t + 8, 4, &ver);
    return std::memcmp(t + 8, "RBRS", 4) == 0 && ver == (size == kResidueV6Bytes ? 6u : 7u);
  }
  const GameInfo* gi = g_rtl_game_info;
  return version > 4 && gi && gi->load_block;
}

// Saves a container into `buffer` (null measures); returns its length or 0.
size_t save_container(uint8_t* buffer, size_t capacity, size_t start, bool with_execution) {
  StateStream s = state_stream_memory_save(buffer, capacity);
  if (buffer) {
    if (capacity < start + 8) return 0;
    std::memcpy(buffer + start, "SLTR", 4);
    uint32_t v = kSnapshotVersion;
    std::memcpy(buffer + start + 4, &v, 4);
  }
  s.cursor = start + 8;
  {
    AudioLock lock;
    interp_bridge_apu_settle_locked();
    snes_saveload_set_version((int)kSnapshotVersion);
    snes_saveload(g_snes, &s);
    if (with_execution) {
      char tag[4];
      std::memcpy(tag, kExecTag, 4);
      state_move(&s, tag, 4);
      RtlSaveExecutionState(&s);
    }
    const GameInfo* gi = g_rtl_game_info;
    if (gi && gi->save_block) gi->save_block(&s);
  }
  return s.fail ? 0 : (size_t)s.cursor;
}

size_t save_to_memory(uint8_t* buffer, size_t capacity, bool with_execution) {
  if (!g_snes || !can_snapshot()) return 0;
  const char* id = identity();
  if (id && (!snes_snapshot_guard_identity_valid(id) || (buffer && capacity < kGuardHeaderBytes))) return 0;
  size_t start = id ? kGuardHeaderBytes : 0;
  size_t end = save_container(buffer, capacity, start, with_execution);
  if (!end) return 0;
  if (id) return (size_t)snes_snapshot_guard_finish(buffer, capacity, end - kGuardHeaderBytes, id);
  return end;
}

bool load_from_memory(const uint8_t* buffer, size_t length, bool with_execution) {
  if (!g_snes || !can_snapshot()) return false;
  const uint8_t* c = nullptr;
  uint64_t clen = 0;
  if (!snes_snapshot_guard_open(buffer, length, identity(), &c, &clen)) return false;
  uint32_t version = 0;
  if (!c || clen < 8 || !header_ok(c, &version)) return false;
  const GameInfo* gi = g_rtl_game_info;
  if (gi && gi->snapshot_check && !gi->snapshot_check(c, clen)) return false;
  if (with_execution && !slot_tail_whole(c, clen, version)) {
    std::fprintf(stderr, "[snes] save state refused: what follows its machine blocks is cut or damaged; the running "
                         "machine is unchanged\n");
    return false;
  }
  StateStream s = state_stream_memory_load(c, clen);
  s.cursor = 8;
  if (!load_machine(&s, version, with_execution)) return false;
  finish_load(version);
  return true;
}

bool rollback_load(const uint8_t* buffer, size_t length, bool keep_output_ring);

// Why a state file this machine refused was refused, as the display says
// it after "Slot 3 NOT loaded: ".
const char* refusal_words(const uint8_t* data, size_t size) {
  const uint8_t* c = nullptr;
  uint64_t clen = 0;
  uint32_t version = 0;
  if (!snes_snapshot_guard_open(data, size, identity(), &c, &clen) || !c || clen < 8 || !header_ok(c, &version))
    return "damaged";
  StateStream s = state_stream_memory_load(c, clen);
  s.cursor = 8;
  snes_saveload_set_version((int)version);
  const bool other = snes_saveload_is_other_cartridge(g_snes, &s);
  snes_saveload_set_version((int)kSnapshotVersion);
  return other ? "another image's" : "damaged";
}

// A damaged file must not leave a half-loaded machine: everything is checked
// before it is applied, and a failure no check foresaw restores a rollback
// snapshot of the running machine, audio output included.
bool guarded_load(const uint8_t* data, size_t length) {
  std::vector<uint8_t> undo(RtlRollbackSnapshotBound());
  size_t undo_len = RtlRollbackSaveToMemory(undo.data(), undo.size());
  const uint64_t gen = s_state_generation;
  if (load_from_memory(data, length, true)) return true;
  if (undo_len) {
    rollback_load(undo.data(), undo_len, false);
    s_state_generation = gen;
  }
  return false;
}

}  // namespace

uint64_t RtlStateGeneration() { return s_state_generation; }

size_t RtlSaveSnapshotToMemory(uint8_t* buffer, size_t capacity) { return save_to_memory(buffer, capacity, false); }
bool RtlLoadSnapshotFromMemory(const uint8_t* buffer, size_t length) {
  const bool loaded = load_from_memory(buffer, length, false);
  routine_proof_watch("a state load from memory");
  return loaded;
}

bool RtlSaveSnapshot(const char* path) {
  if (!g_snes || !can_snapshot()) return false;
  // Built in memory and published with one rename, so a failed save never
  // destroys the slot it replaces.
  size_t need = save_to_memory(nullptr, 0, true);
  if (!need) return false;
  std::vector<uint8_t> buf(need);
  size_t n = save_to_memory(buf.data(), buf.size(), true);
  if (!n) {
    std::printf("Save write error: %s\n", path);
    return false;
  }
  if (!rtl_write_file_atomic(path, buf.data(), n)) {
    std::printf("Could not save the state to %s\n", path);
    return false;
  }
  return true;
}

bool RtlLoadSnapshot(const char* path, std::string* why) {
  if (!g_snes || !can_snapshot()) return false;
  // A pipe or a device in a slot's place is refused before it is opened,
  // so a load (Autosave's at start-up among them) never waits on it.
  std::string refused;
  size_t size = 0;
  char* data = ReadPlayerFile(path, kSnapshotMaxFileBytes, &size, &refused);
  if (!data) {
    if (!PlayerFileMissing(path)) std::printf("Save file %s refused: %s\n", path, refused.c_str());
    if (why) *why = std::string("cannot read ") + path + ": " + refused;
    return false;
  }
  bool ok = RtlLoadSnapshotFile(reinterpret_cast<const uint8_t*>(data), size, path, why);
  std::free(data);
  return ok;
}

bool RtlLoadSnapshotFile(const uint8_t* data, size_t size, const char* name, std::string* why) {
  if (!g_snes || !can_snapshot()) return false;
  std::string unused;
  if (!why) why = &unused;
  uint32_t version = 0;
  const bool guarded = size >= 8 && std::memcmp(data, "RSGUARD\x01", 8) == 0;
  if (!guarded && !identity() && (size < 8 || !header_ok(data, &version))) {
    uint32_t v = 0;
    if (size >= 8) std::memcpy(&v, data + 4, 4);
    const bool newer = size >= 8 && std::memcmp(data, "SLTR", 4) == 0 && v > kSnapshotVersion;
    if (newer)
      std::printf("Save file %s: made by a newer build (state version %u; this build reads versions %u to %u)\n",
                  name, v, kSnapshotOldestVersion, kSnapshotVersion);
    else
      std::printf("Save file %s: bad magic/version (legacy StateRecorder format no longer supported)\n", name);
    *why = newer ? "made by a newer build" : "not a save state";
    return false;
  }
  // Battery RAM a slot or the resume state gives back may be older than the
  // last write put on disk: that save is kept (save_slots).
  rtl_sram_load_begin();
  const bool loaded = guarded_load(data, size);
  rtl_sram_load_end(loaded);
  routine_proof_watch(loaded ? "a state file's load" : "a refused state file's undo");
  if (!loaded) {
    std::printf("Save read error: %s\n", name);
    *why = refusal_words(data, size);
    return false;
  }
  return true;
}

const uint8_t* RtlSnapshotBatteryRam(const uint8_t* data, size_t size) {
  if (!g_snes || !g_sram || !g_sram_size || !data) return nullptr;
  const uint8_t* c = nullptr;
  uint64_t clen = 0;
  uint32_t version = 0;
  if (!snes_snapshot_guard_open(data, size, identity(), &c, &clen) || !c || clen < 8 || !header_ok(c, &version))
    return nullptr;
  StateStream s = state_stream_memory_load(c, clen);
  s.cursor = 8;
  snes_saveload_set_version((int)version);
  const uint64_t at = snes_saveload_battery_ram_at(g_snes, &s);
  snes_saveload_set_version((int)kSnapshotVersion);
  if (!at || at > clen - 8 || g_sram_size > clen - 8 - at) return nullptr;
  return c + 8 + at;
}

size_t RtlSnapshotGuestSize(uint32_t* out_version) {
  if (!g_snes) return 0;
  int keep = snes_saveload_get_version();
  // Saving clears the machine CPU record's e flag; a measurement changes nothing.
  uint8_t keep_e = g_snes->cpu ? g_snes->cpu->flag_e : 0;
  size_t n = save_container(nullptr, 0, 0, false);
  if (g_snes->cpu) g_snes->cpu->flag_e = keep_e;
  snes_saveload_set_version(keep);
  if (out_version) *out_version = kSnapshotVersion;
  return n;
}

size_t RtlRollbackSnapshotBound() {
  size_t extra = 0;
  const GameInfo* gi = g_rtl_game_info;
  if (gi && gi->rollback_size) extra = (size_t)gi->rollback_size();
  return 1067148 + extra;
}

void rtl_rb_residue_capture(uint8_t* r) {
  std::memset(r, 0, kResidueBytes);
  std::memcpy(r, "RBRS", 4);
  put(r, 4, (uint32_t)7);
  std::memcpy(r + kResCpu, &g_cpu, kCpuStateRegisterBytes);
  r[kResCpu + kCpuStateRecordP] = g_cpu.P;
  if (g_snes) {
    apu_port_sched_save(g_snes->apu, r + kResApuQueue);
    put(r, kResMaster, g_snes->masterClock);
  }
  put(r, kResPace, g_apu_pace_cycles_estimate);
  put(r, kResLastSyncCycles, g_apu_last_sync_cycles);
  put(r, kResLastSyncMaster, g_apu_last_sync_master);
  put(r, kResFrameStart, g_apu_frame_start_master);
  put(r, kResMainCycles, g_main_cpu_cycles_estimate);
  put(r, kResFrameCounter, snes_frame_counter);
  r[kResFrameTimeValid] = g_apu_frame_time_valid ? 1 : 0;
  if (interp_bridge_rb_state_size() <= kResBridgeBytes) interp_bridge_rb_state_save(r + kResBridge);
  put(r, kResBeam, snes_beam_frame_driver_resume_pc());
  r[kResBeam + 4] = g_cpu.waiting ? 1 : 0;
  r[kResBeam + 5] = g_cpu.stopped ? 1 : 0;
  r[kResMemsel] = g_memsel;
  r[kResHdmaen] = g_rerireriru_last_hdmaen;
  r[kResApuDriving] = g_interp_apu_driving ? 1 : 0;
  uint64_t a = 0, b = 0;
  snes_refresh_state_get(&a, &b);
  put(r, kResRefresh0, a);
  put(r, kResRefresh1, b);
  if (g_snes && g_snes->dma) r[kResHdmaPending] = dma_hdma_pending_init_get(g_snes->dma);
  if (g_ppu) {
    PpuRollbackResidue pr{};
    ppu_rb_residue_get(g_ppu, &pr);
    std::memcpy(r + kResPpu, pr.bytes, sizeof pr.bytes);
  }
  std::memcpy(r + kResFrameClock, g_apu_frame_clock, sizeof g_apu_frame_clock);
}

void rtl_rb_residue_apply(const uint8_t* r) {
  uint8_t* wram = g_cpu.wram;
  std::memcpy(&g_cpu, r + kResCpu, kCpuStateRegisterBytes);
  g_cpu.wram = wram;
  g_cpu.P = r[kResCpu + kCpuStateRecordP];
  g_cpu.call_e = 0;
  if (g_snes) {
    apu_port_sched_restore(g_snes->apu, r + kResApuQueue);
    get(r, kResMaster, &g_snes->masterClock);
  }
  get(r, kResPace, &g_apu_pace_cycles_estimate);
  get(r, kResLastSyncCycles, &g_apu_last_sync_cycles);
  get(r, kResLastSyncMaster, &g_apu_last_sync_master);
  get(r, kResFrameStart, &g_apu_frame_start_master);
  get(r, kResMainCycles, &g_main_cpu_cycles_estimate);
  get(r, kResFrameCounter, &snes_frame_counter);
  g_apu_frame_time_valid = r[kResFrameTimeValid] != 0;
  if (interp_bridge_rb_state_size() <= kResBridgeBytes) interp_bridge_rb_state_load(r + kResBridge);
  uint32_t resume = 0;
  get(r, kResBeam, &resume);
  snes_beam_frame_driver_set_state(resume, r[kResBeam + 4] != 0);
  g_cpu.stopped = r[kResBeam + 5] != 0;
  g_memsel = r[kResMemsel];
  g_rerireriru_last_hdmaen = r[kResHdmaen];
  g_interp_apu_driving = r[kResApuDriving];
  uint64_t a = 0, b = 0;
  get(r, kResRefresh0, &a);
  get(r, kResRefresh1, &b);
  snes_refresh_state_set(a, b);
  if (g_snes && g_snes->dma) dma_hdma_pending_init_set(g_snes->dma, r[kResHdmaPending]);
  if (g_ppu) {
    PpuRollbackResidue pr;
    std::memcpy(pr.bytes, r + kResPpu, sizeof pr.bytes);
    ppu_rb_residue_set(g_ppu, &pr);
  }
  std::memcpy(g_apu_frame_clock, r + kResFrameClock, sizeof g_apu_frame_clock);
}

size_t RtlRollbackSaveToMemory(uint8_t* buffer, size_t capacity) {
  if (!buffer || !g_snes) return 0;
  size_t n = RtlSaveSnapshotToMemory(buffer, capacity);
  if (!n || n + 4 + kResidueBytes > capacity) return 0;
  uint32_t E = 0;
  const GameInfo* gi = g_rtl_game_info;
  if (gi && gi->rollback_save && gi->rollback_size) {
    E = (uint32_t)gi->rollback_size();
    if (!E || n + E + 4 + kResidueBytes > capacity) return 0;
    gi->rollback_save(buffer + n);
  }
  std::memcpy(buffer + n + E, &E, 4);
  AudioLock lock;
  rtl_rb_residue_capture(buffer + n + E + 4);
  return n + E + 4 + kResidueBytes;
}

namespace {

// keep_output_ring: the audio already made stays (rewind and run-ahead);
// otherwise the ring comes back with the rest.
bool rollback_load(const uint8_t* buffer, size_t length, bool keep_output_ring) {
  if (!buffer || !g_snes || length < kResidueBytes + 5) return false;
  static uint8_t residue[kResidueBytes];
  std::memcpy(residue, buffer + length - kResidueBytes, kResidueBytes);
  uint32_t ver = 0;
  get(residue, 4, &ver);
  if (std::memcmp(residue, "RBRS", 4) != 0 || ver != 7) return false;
  uint32_t E = 0;
  std::memcpy(&E, buffer + length - kResidueBytes - 4, 4);
  size_t L = length - kResidueBytes - 4;
  if (E > L) return false;
  static uint8_t ring[kRingStateBytes];
  Dsp* dsp = g_snes->apu && keep_output_ring ? g_snes->apu->dsp : nullptr;
  {
    AudioLock lock;
    if (dsp) dsp_output_ring_save(dsp, ring);
  }
  const uint64_t gen = s_state_generation;
  bool ok = load_from_memory(buffer, L - E, false);
  s_state_generation = gen;
  const GameInfo* gi = g_rtl_game_info;
  bool apply = ok && (E == 0 || (gi && gi->rollback_load && (gi->rollback_load(buffer + L - E), true)));
  AudioLock lock;
  if (dsp) dsp_output_ring_restore(dsp, ring);
  if (apply) rtl_rb_residue_apply(residue);
  return apply;
}

}  // namespace

bool RtlRollbackLoadFromMemory(const uint8_t* buffer, size_t length) {
  const bool loaded = rollback_load(buffer, length, true);
  routine_proof_watch("a rollback load");
  return loaded;
}

size_t RtlNetplaySnapshotToMemory(uint8_t* buffer, size_t capacity) {
  if (!g_snes) return 0;
  Dsp* dsp = g_snes->apu ? g_snes->apu->dsp : nullptr;
  static uint8_t blank[kRingStateBytes];
  {
    AudioLock lock;
    if (dsp) {
      dsp_output_ring_save(dsp, s_blank_ring_saved);
      std::memset(blank, 0, sizeof blank);
      dsp_output_ring_restore(dsp, blank);
    }
  }
  size_t n = RtlRollbackSaveToMemory(buffer, capacity);
  AudioLock lock;
  if (dsp) dsp_output_ring_restore(dsp, s_blank_ring_saved);
  return n;
}

size_t RtlNetplaySnapshotHashedBytes(size_t n) { return n < kResidueBytes ? 0 : n - kResidueBytes; }

bool RtlSaveSnapshotRingBlanked(const char* path) {
  if (!g_snes) return false;
  Dsp* dsp = g_snes->apu ? g_snes->apu->dsp : nullptr;
  static uint8_t blank[kRingStateBytes];
  {
    AudioLock lock;
    if (dsp) {
      dsp_output_ring_save(dsp, s_blank_ring_saved);
      std::memset(blank, 0, sizeof blank);
      dsp_output_ring_restore(dsp, blank);
    }
  }
  bool ok = RtlSaveSnapshot(path);
  AudioLock lock;
  if (dsp) dsp_output_ring_restore(dsp, s_blank_ring_saved);
  return ok;
}

void RtlNetplayAudioReset() {}

void RtlSaveExecutionState(StateStream* s) {
  static uint8_t residue[kResidueBytes];
  rtl_rb_residue_capture(residue);
  constexpr size_t kPtrBytes = sizeof(void*);
  std::memset(residue + kResCpu + offsetof(CpuState, wram), 0, kPtrBytes);
  uint32_t size = (uint32_t)kResidueBytes;
  state_field(s, size);
  state_move(s, residue, kResidueBytes);
  Cx4* cx4 = g_snes && g_snes->cart ? g_snes->cart->cx4 : nullptr;
  cx4_saveload_clock(cx4, s);
}

bool RtlLoadExecutionState(StateStream* s) {
  s_loaded_execution_valid = false;
  uint32_t size = 0;
  state_field(s, size);
  if (s->fail || (size != kResidueV6Bytes && size != kResidueBytes)) {
    RtlStateStreamFail(s);
    return false;
  }
  std::memset(s_loaded_execution, 0, sizeof s_loaded_execution);
  state_move(s, s_loaded_execution, size);
  Cx4* cx4 = g_snes && g_snes->cart ? g_snes->cart->cx4 : nullptr;
  cx4_saveload_clock(cx4, s);
  if (s->fail) return false;
  s_loaded_execution_keeps_clock = size == kResidueV6Bytes;
  uint32_t ver = 0;
  get(s_loaded_execution, 4, &ver);
  s_loaded_execution_valid =
      std::memcmp(s_loaded_execution, "RBRS", 4) == 0 && ver == (size == kResidueV6Bytes ? 6u : 7u);
  return true;
}

void RtlApplyExecutionState() {
  if (!s_loaded_execution_valid) return;
  if (s_loaded_execution_keeps_clock)
    std::memcpy(s_loaded_execution + kResFrameClock, g_apu_frame_clock, sizeof g_apu_frame_clock);
  rtl_rb_residue_apply(s_loaded_execution);
  s_loaded_execution_valid = false;
}
