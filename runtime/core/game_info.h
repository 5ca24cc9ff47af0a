// The game-info record a title registers with the frame step: its id, its
// frame and draw routines, and the hooks of its saved state.
#pragma once

#include <cstdint>

struct StateStream;

struct GameInfo {
  const char* id;
  void (*on_load)();
  void (*run_frame)();
  void (*draw_ppu_frame)();
  const void* unused;
  const char* save_prefix;
  void (*save_block)(StateStream* s);
  void (*load_block)(StateStream* s, int version);
  void (*after_load)(int version);
  void (*session_reset)();
  void (*reset_hook)();
  int32_t tier2_default;
  int32_t min_state_version;
  uint64_t (*rollback_size)();
  void (*rollback_save)(uint8_t* dst);
  void (*rollback_load)(const uint8_t* src);
  const uint8_t* (*snapshot_identity)();
  bool (*snapshot_check)(const uint8_t* data, uint64_t size);
  bool (*can_snapshot)();
  bool (*input_filter)(uint32_t* input);
  void (*after_frame)();
};
