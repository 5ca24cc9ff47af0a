// The main loop's steps, in the order host_main_loop takes them
// (host_loop.cpp reads as their list). What one step hands a later one goes
// through these records. The state the rest of the host sets or reads
// between passes stays in the globals of its module: the keys' and pads'
// words and hotkeys (host_input.h), g_paused and g_turbo (the keys, the
// menu and the script toggle them), g_reset_clock (a load or a reset asks
// for it), the script's flags (input_script.h), and g_present_frame and
// g_present_alpha (the presentation reads them).
#pragma once

#include <cstdint>
#include <cstdio>

#include "host/base/host_clock.h"

// The loop's run so far. Run-ahead's picture capture reads frames through
// its address, so the record stays where host_main_loop made it.
struct LoopRun {
  bool running;
  const char* reason;  // why the loop ended
  uint32_t frames;     // guest frames run
  uint64_t presentations;
  double start;               // when the loop began, on the host clock
  uint64_t state_generation;  // the loads and resets the rewind ring has seen
};

// What the loop hands shut-down.
struct LoopEnd {
  const char* reason;
  uint32_t frames;
  uint64_t presentations;
  double seconds;
};

// The loop's diagnostics, from the switches.
struct LoopDiag {
  long run_frames;         // RUN_FRAMES: the loop ends after so many frames; 0 never
  std::FILE* state_trace;  // STATE_TRACE: a line of machine state a frame
  long volume_demo;        // VOLUME_DEMO: one volume step down at that frame; -1 none
};

// The clock the frames and presentations keep to.
struct LoopPacing {
  HostClock clock;
  double rate;                // presentations a second
  double next_display_check;  // when the display's refresh rate is read again
  double last_now;            // the last pass's time: a longer gap restarts the clock
};

// This pass's time, and whether frames and presentations keep to the clock.
struct LoopPace {
  double now;
  bool frames_paced;         // off in turbo and with DisableFrameDelay
  bool presentations_paced;  // the title paces them too
};

// The pause as the loop last saw it.
struct LoopPause {
  bool seen;
  bool idle_said;  // this pause's line is in the log
  char note[96];   // a start paused: the display's note until play resumes
};

// The pad bits of one pass.
struct LoopInput {
  int seats;          // the title's players
  uint32_t filtered;  // keys, pad buttons and stick, less what the state browser keeps
  uint32_t unmasked;  // those less the buttons that closed a screen and are still held
};

// The guest frame just run.
struct LoopFrame {
  double start;
  bool ran_ahead;  // run-ahead ran it and drew its picture
};

// host_loop.cpp: the loop itself, until quit.
LoopEnd host_main_loop();

// loop_services.cpp: what the loop starts and keeps up around the guest:
// the rewind ring, the display's notes, battery RAM, the frozen screens and
// the frame's counters.
void loop_start_run(LoopRun* run);
void loop_start_services(LoopRun* run, LoopPause* pause);
void loop_begin_pass(LoopRun* run);
void loop_note_battery_ram();
// True when no frame runs this pass: a screen was open, or play is paused.
bool loop_frozen_screens(LoopRun* run, const LoopInput& input);
void loop_count_frame(LoopRun* run);

// loop_events.cpp: SDL's events, and a stop signal.
void loop_poll_events(LoopRun* run);

// loop_pacing.cpp: the clock, the pause, and the wait for a frame's time.
LoopPacing loop_start_clock(LoopRun* run);
// True while paused: the pass waited and runs nothing.
bool loop_hold_while_paused(LoopPause* pause, LoopPacing* pacing, const LoopRun& run);
LoopPace loop_pace(LoopPacing* pacing);
// True when the frame was not due: the pass waited for its time instead.
bool loop_wait_until_due(LoopPacing* pacing, const LoopPace& pace, LoopRun* run);

// loop_input.cpp: the keyboard, the pads, the script and the input word.
void loop_keys_win_over_sticks();
LoopInput loop_read_input();
uint32_t loop_tick_script(LoopRun* run);
uint32_t loop_input_word(const LoopInput& input, uint32_t script_bits);
// The keyboard words of every seat from the binds file, read once a frame.
void host_loop_read_keyboard(const bool* keys, int seats);

// loop_frame.cpp: one guest frame and its picture.
LoopFrame loop_run_guest_frame(uint32_t input, const LoopPace& pace);
void loop_draw_frame(const LoopRun& run, const LoopFrame& frame);
void loop_frame_stats(const LoopRun& run, const LoopFrame& frame);

// loop_present.cpp: the picture presented when its time has come.
void loop_present_picture(LoopPacing* pacing, double now, LoopRun* run);
void loop_present(LoopPacing* pacing, const LoopPace& pace, LoopRun* run);

// loop_diag.cpp: the frame limit, the state trace, the volume demo and the
// profile.
LoopDiag loop_open_diagnostics();
void loop_volume_demo(LoopDiag* diag, uint32_t frames);
void loop_write_state_trace(const LoopDiag& diag, uint32_t frames);
// True when the frame limit is reached: run says why.
bool loop_frame_limit_reached(const LoopDiag& diag, LoopRun* run);
LoopEnd loop_finish(const LoopRun& run, LoopDiag* diag);
