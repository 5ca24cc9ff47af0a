// What the play services use of the runtime core and the machine, as one
// table so that tests can drive rewind, run-ahead and the save-state
// browser against recording fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PlayCore {
  int (*run_frame)(uint32_t input);
  void (*set_speculative)(bool on);
  // A snapshot of the running machine (rewind); 0 when it does not fit.
  size_t (*snapshot_to_memory)(uint8_t* buffer, size_t capacity);
  bool (*snapshot_from_memory)(const uint8_t* buffer, size_t length);
  size_t (*rollback_bound)();
  size_t (*rollback_save)(uint8_t* buffer, size_t capacity);
  bool (*rollback_load)(const uint8_t* buffer, size_t length);
  uint32_t (*audio_cursor)();
  void (*audio_rewind)(uint32_t cursor);
  bool (*machine_exists)();
  // The game's answer whether its execution position can be rolled back; a
  // game without the predicate counts as yes.
  bool (*rollback_supported)();
  // The machine's skip-draw flag, or null without a machine.
  uint8_t* (*skip_draw)();
  int32_t* (*frame_counter)();
  size_t (*slot_path)(int slot, char* buffer, size_t size);
  void (*ensure_save_dir)();
  // A failure is told on standard error; why gets its reason.
  bool (*save_file)(const char* path, std::string* why);
  // A refused load's reason goes to why (RtlLoadSnapshot's words).
  bool (*load_file)(const char* path, std::string* why);
};

const PlayCore& play_core();
// Null restores the runtime's table.
void play_core_set(const PlayCore* core);
