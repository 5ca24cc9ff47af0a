#include "services/play/play_core.h"

#include "runtime/core/step/common_rtl.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/state_snapshot.h"
#include "snes/machine/snes.h"

namespace {

void set_speculative(bool on) { RtlSetSpeculativeFrame(on); }
bool machine_exists() { return g_snes != nullptr; }
bool rollback_supported() {
  const GameInfo* gi = g_rtl_game_info;
  return !(gi && gi->can_snapshot) || gi->can_snapshot();
}
bool save_file(const char* path, std::string* why) { return RtlSaveStateAs(path, "the state", why); }
uint8_t* skip_draw() { return g_snes ? &g_snes->skipDraw : nullptr; }
int32_t* frame_counter() { return &snes_frame_counter; }

// A rewind may give back battery RAM older than the last write put on disk:
// that save is kept (save_slots). Run-ahead's rollback gives back the battery
// RAM it took and is not one of these.
bool rewind_load(const uint8_t* buffer, size_t length) {
  rtl_sram_load_begin(RtlSramLoad::kRewind);
  const bool loaded = RtlRollbackLoadFromMemory(buffer, length);
  rtl_sram_load_end(loaded);
  return loaded;
}

// Rewind restores the whole running machine, its execution position
// included: the in-memory save-state image leaves that out (slot files carry
// it separately), the rollback snapshot holds it.
const PlayCore kRuntime{
    RtlRunFrame,
    set_speculative,
    RtlRollbackSaveToMemory,
    rewind_load,
    RtlRollbackSnapshotBound,
    RtlRollbackSaveToMemory,
    RtlRollbackLoadFromMemory,
    RtlAudioProducerCursor,
    RtlAudioRewindProducer,
    machine_exists,
    rollback_supported,
    skip_draw,
    frame_counter,
    RtlSaveSlotPath,
    RtlEnsureSaveDir,
    save_file,
    RtlLoadSnapshot,
};
const PlayCore* s_core = &kRuntime;

}  // namespace

const PlayCore& play_core() { return *s_core; }
void play_core_set(const PlayCore* core) { s_core = core ? core : &kRuntime; }
