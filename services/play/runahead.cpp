#include "services/play/runahead.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/ranged_number.h"
#include "services/overlay/osd.h"

#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/routine_proof.h"
#include "services/play/play_core.h"

namespace {

int s_frames;
RunaheadCaptureFn s_capture;
uint32_t* s_capture_ctx;
uint8_t* s_blob;
size_t s_cap;
int s_unrewindable;
int s_warned;

void set_depth(int n) {
  n = n < 0 ? 0 : n > kRunaheadMaxFrames ? kRunaheadMaxFrames : n;
  if (n == s_frames) return;
  s_frames = n;
  std::fprintf(stderr, "[runahead] %d frame(s)%s\n", n, n <= 0 ? " (off)" : "");
}

void warn_once(const char* text) {
  if (s_warned) return;
  s_warned = 1;
  std::fputs(text, stderr);
}

void capture(int full) { s_capture(s_capture_ctx, full); }

}  // namespace

void snes_runahead_set_frames(int n) { set_depth(n); }

void snes_runahead_configure() {
  // Held to 0..4 as RunAhead in config.ini is, or ignored when no number;
  // said once, on standard error and on the display.
  static std::string said;
  long long n = s_frames;
  char told[192];
  if (ranged_number_switch("RERIRERIRU_RUNAHEAD", 0, kRunaheadMaxFrames, &n, &said, told, sizeof told))
    set_depth((int)n);
  if (told[0]) snes_osd_queue_wrapped(told, 6000);
}

void snes_runahead_set_capture(RunaheadCaptureFn fn, uint32_t* context) {
  s_capture = fn;
  s_capture_ctx = context;
}

int snes_runahead_frames() { return s_frames; }
bool snes_runahead_active() { return s_frames > 0 && play_core().machine_exists(); }

// The APU accounting's wall-clock fallback stands aside while run-ahead is on.
[[maybe_unused]] static const bool s_runahead_probe = (rtl_apu_set_runahead_probe(snes_runahead_active), true);

int snes_runahead_run_frame(uint32_t input) {
  const PlayCore& core = play_core();
  if (s_frames <= 0 || !core.machine_exists()) return 0;
  if (!s_capture) {
    warn_once("[runahead] host provided no frame capture; disabling run-ahead\n");
    s_frames = 0;
    return 0;
  }
  core.run_frame(input);
  if (!core.rollback_supported()) {
    if (++s_unrewindable >= 120) {
      std::fputs("[runahead] this build cannot rewind the game's execution position; disabling run-ahead\n", stderr);
      s_frames = 0;
    }
    capture(1);
    return 1;
  }
  s_unrewindable = 0;
  size_t size = core.rollback_bound();
  if (size == 0 || !s_blob || s_cap < size) {
    uint8_t* grown = size ? static_cast<uint8_t*>(std::realloc(s_blob, size)) : nullptr;
    if (!grown) {
      warn_once("[runahead] no snapshot buffer; running normally\n");
      capture(1);
      return 1;
    }
    s_blob = grown;
    s_cap = size;
    std::fprintf(stderr, "[runahead] snapshot buffer is %zu bytes\n", size);
  }
  capture(0);
  size_t used = core.rollback_save(s_blob, s_cap);
  if (used == 0) {
    capture(1);
    return 1;
  }
  uint8_t* flag = core.skip_draw();
  const uint8_t skip = flag ? *flag : 0;
  int32_t* counter = core.frame_counter();
  const int32_t frame = *counter;
  const uint32_t cursor = core.audio_cursor();
  core.set_speculative(true);
  for (int i = 1; i <= s_frames; ++i) {
    if ((flag = core.skip_draw())) *flag = i < s_frames ? 1 : 0;
    core.run_frame(input);
  }
  if ((flag = core.skip_draw())) *flag = skip;
  capture(1);
  core.set_speculative(false);
  core.audio_rewind(cursor);
  const bool rolled_back = core.rollback_load(s_blob, used);
  routine_proof_watch("run-ahead's rollback");
  if (!rolled_back) {
    std::fprintf(stderr,
                 "[runahead] rollback load FAILED; disabling run-ahead (the guest has advanced %d extra frame(s))\n",
                 s_frames);
    s_frames = 0;
  }
  *counter = frame;
  if ((flag = core.skip_draw())) *flag = skip;
  return 1;
}

void snes_runahead_shutdown() {
  std::free(s_blob);
  s_blob = nullptr;
  s_cap = 0;
}

void snes_runahead_reset() {
  snes_runahead_shutdown();
  s_frames = 0;
  s_capture = nullptr;
  s_capture_ctx = nullptr;
  s_unrewindable = 0;
  s_warned = 0;
}
