// The main loop, step by step: each step reads what an earlier one handed
// it (loop_steps.h). A pass runs at most one guest frame.
#include "host/app/loop_steps.h"

LoopEnd host_main_loop() {
  LoopRun run;
  loop_start_run(&run);
  LoopDiag diag = loop_open_diagnostics();
  LoopPacing pacing = loop_start_clock(&run);
  LoopPause pause{};
  loop_start_services(&run, &pause);

  while (run.running) {
    loop_begin_pass(&run);
    loop_poll_events(&run);
    if (!run.running) break;
    loop_note_battery_ram();
    loop_volume_demo(&diag, run.frames);
    if (loop_hold_while_paused(&pause, &pacing, run)) continue;

    loop_keys_win_over_sticks();
    const LoopPace pace = loop_pace(&pacing);
    if (loop_wait_until_due(&pacing, pace, &run)) continue;

    const LoopInput input = loop_read_input();
    if (loop_frozen_screens(&run, input)) continue;
    const uint32_t script_bits = loop_tick_script(&run);
    if (!run.running) break;
    const uint32_t word = loop_input_word(input, script_bits);

    const LoopFrame frame = loop_run_guest_frame(word, pace);
    loop_count_frame(&run);
    loop_draw_frame(run, frame);
    loop_frame_stats(run, frame);
    loop_write_state_trace(diag, run.frames);
    loop_present(&pacing, pace, &run);
    if (loop_frame_limit_reached(diag, &run)) break;
  }
  return loop_finish(run, &diag);
}
