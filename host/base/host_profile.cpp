#include "host/base/host_profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/base/host_clock.h"
#include "host/base/host_report.h"
#include "host/base/host_switches.h"
#include "base/player_files.h"

namespace {

const char* const kStageNames[kStageCount] = {"guest",         "raster-capture", "surface-acquire",
                                              "compose",       "upload-present", "state-trace",
                                              "game-hook",     "event-pump",     "deadline-wait"};
constexpr uint32_t kTableRows = 36000;

struct TimingRow {
  uint32_t frame;
  double present_seconds;
  double periods;
  double stage[kStageCount];
};

struct Profile {
  bool enabled = false, started = false;
  uint32_t start_frame = 1, first_frame = 0, current_frame = 0;
  double started_at = 0;
  HostStageTotals stages[kStageCount] = {};
  double row_base[kStageCount] = {};
  TimingRow* table = nullptr;
  uint32_t rows = 0;
  const char* table_path = nullptr;
};
Profile s;

}  // namespace

void host_profile_reset() {
  std::free(s.table);
  s = Profile{};
}

void host_profile_setup() {
  host_profile_reset();
  s.table_path = HostGetenv("FRAME_TIMING");
  if (s.table_path) s.table = static_cast<TimingRow*>(std::calloc(kTableRows, sizeof(TimingRow)));
  if (s.table) {
    s.enabled = true;
  } else if (const char* p = HostGetenv("HOST_PROFILE")) {
    s.enabled = std::strtol(p, nullptr, 0) != 0;
  }
  long long start = s.start_frame;
  if (HostSwitchNumber("HOST_PROFILE_START_FRAME", 1, kSwitchFrameMost, &start, true))
    s.start_frame = (uint32_t)start;
}

void host_profile_pass_begin(uint32_t frame_counter) {
  s.current_frame = frame_counter + 1;
  if (s.enabled && !s.started && s.current_frame >= s.start_frame) {
    s.started = true;
    s.first_frame = s.current_frame;
    s.started_at = snes_host_clock_now();
  }
}

bool host_profile_active() { return s.started; }

void host_profile_add(HostStage stage, double seconds) {
  if (!s.started || stage < 0 || stage >= kStageCount) return;
  HostStageTotals& t = s.stages[stage];
  t.total += seconds;
  t.count++;
  if (seconds > t.longest) {
    t.longest = seconds;
    t.longest_frame = s.current_frame;
  }
}

void host_profile_row(uint32_t frame, double now, double periods) {
  if (!s.table || s.rows >= kTableRows) return;
  TimingRow& r = s.table[s.rows++];
  r.frame = frame;
  r.present_seconds = now;
  r.periods = periods;
  for (int i = 0; i < kStageCount; ++i) {
    r.stage[i] = s.stages[i].total - s.row_base[i];
    s.row_base[i] = s.stages[i].total;
  }
}

const HostStageTotals* host_profile_totals() { return s.stages; }

void host_profile_finish(uint32_t last_frame) {
  if (s.table) {
    if (std::FILE* f = CreatePlayerFileSaying("frame timing", s.table_path)) {
      std::fputs(
          "frame,present_seconds,guest_periods,guest_ms,raster_ms,acquire_ms,compose_ms,present_ms,trace_ms,hook_ms,"
          "events_ms,wait_ms\n",
          f);
      for (uint32_t i = 0; i < s.rows; ++i) {
        const TimingRow& r = s.table[i];
        std::fprintf(f, "%u,%.9f,%.6f", r.frame, s.started ? r.present_seconds - s.started_at : 0.0, r.periods);
        for (int k = 0; k < kStageCount; ++k) std::fprintf(f, ",%.6f", r.stage[k] * 1000.0);
        std::fputc('\n', f);
      }
      std::fclose(f);
    }
  }
  if (s.started) {
    host_report_breadcrumb("video profile window: first=%u last=%u seconds=%.6f presentations=%u", s.first_frame,
                           last_frame, snes_host_clock_now() - s.started_at, s.stages[kStagePresent].count);
    for (int k = 0; k < kStageCount; ++k) {
      const HostStageTotals& t = s.stages[k];
      host_report_breadcrumb("video profile: stage=%s count=%u total_ms=%.3f mean_ms=%.3f max_ms=%.3f max_frame=%u",
                             kStageNames[k], t.count, t.total * 1000.0, t.count ? t.total * 1000.0 / t.count : 0.0,
                             t.longest * 1000.0, t.longest_frame);
    }
  }
  std::free(s.table);
  s.table = nullptr;
}
