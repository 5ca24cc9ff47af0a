// Main-loop stage timing and the per-frame timing table (FRAME_TIMING,
// HOST_PROFILE, HOST_PROFILE_START_FRAME).
#pragma once

#include <cstdint>

enum HostStage {
  kStageGuest,
  kStageRaster,
  kStageAcquire,
  kStageCompose,
  kStagePresent,
  kStageTrace,
  kStageHook,
  kStageEvents,
  kStageWait,
  kStageCount
};

struct HostStageTotals {
  double total, longest;
  uint32_t count, longest_frame;
};

// Reads the switches (loop set-up); the timing table is allocated when
// FRAME_TIMING names a file.
void host_profile_setup();
// Start of a main-loop pass with the frame counter; profiling begins on the
// first pass whose counter + 1 reaches the start frame.
void host_profile_pass_begin(uint32_t frame_counter);
bool host_profile_active();
void host_profile_add(HostStage stage, double seconds);
// One timing-table row, appended by the presentation.
void host_profile_row(uint32_t frame, double now, double periods);
// Exit output: the CSV and the profile breadcrumbs; frees the table.
void host_profile_finish(uint32_t last_frame);
const HostStageTotals* host_profile_totals();
void host_profile_reset();
