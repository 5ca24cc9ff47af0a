#include "runtime/core/saves/autosave_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/player_files.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/routine_proof.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/state_snapshot.h"

// Whether the slot's file carries battery RAM other than the machine's. A
// file the machine cannot read says nothing here: the load refuses it.
static bool carries_other_battery_ram(const std::string& path) {
  if (!g_sram || !g_sram_size || !PlayerFileIsRegular(path.c_str(), nullptr)) return false;
  size_t n = 0;
  char* bytes = ReadPlayerFile(path.c_str(), kSnapshotMaxFileBytes, &n, nullptr);
  const uint8_t* carried = bytes ? RtlSnapshotBatteryRam(reinterpret_cast<const uint8_t*>(bytes), n) : nullptr;
  const bool other = carried && std::memcmp(carried, g_sram, g_sram_size) != 0;
  std::free(bytes);
  return other;
}

RtlAutosaveStart RtlAutosaveLoad(int slot, std::string* why) {
  const std::string path = rtl_save_slot_path(slot);
  if (!carries_other_battery_ram(path)) {
    const bool loaded = RtlSaveLoad(2, slot, why);
    routine_proof_watch("the autosave's load at start");
    if (loaded) return RtlAutosaveStart::kLoaded;
    return PlayerFileMissing(path.c_str()) ? RtlAutosaveStart::kNotLoaded : RtlAutosaveStart::kRefused;
  }
  // The file the start read; none after a Clear.
  const std::string read = RtlSramLoadsFrom(RtlSaveRoot(), g_sram_size, nullptr);
  const std::string what = read.empty() ? "the empty battery RAM this play starts with (" +
                                              RtlSramPathIn(RtlSaveRoot(), g_sram_size) + " is not there)"
                                        : read + " holds";
  std::fprintf(stderr,
               "[saves] slot %d (%s) is not loaded at start: it was saved with other battery RAM than %s, and the "
               "battery RAM on disk is what this play runs; the slot stays for the player to load by hand\n",
               slot + 1, path.c_str(), what.c_str());
  rtl_slot_keep_before_save(path, "it was saved with other battery RAM than " + what);
  return RtlAutosaveStart::kOtherBatteryRam;
}
