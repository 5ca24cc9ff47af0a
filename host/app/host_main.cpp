#include "host/app/host_main.h"

#include <cstdlib>

#include "host/app/loop_steps.h"
#include "host/app/startup.h"
#include "host/config/keybinds.h"

// Start-up, step by step: each step reads what an earlier one handed it;
// then the loop and shut-down.
int rerireriru_desktop_main(const GameHost* host, int argc, char** argv) {
  if (!startup_check_descriptor(host)) return 2;
  startup_take_descriptor(host);
  startup_arm_reports(host);
  static HostArgs args;
  if (int end = startup_parse_command_line(&argc, &argv, &args); end != kStartGoOn) return end;

  const char* config_file = startup_find_config(host, args);
  startup_read_settings(host, args, config_file);
  startup_configure_gestures(host);
  startup_configure_capture(args);
  const StartIdentity identity = startup_decode_digests(host);
  const bool mods_ready = startup_start_mods(host, args, identity);

  StartCandidate candidate{};
  startup_find_candidate(host, args, &candidate);
  static StartChoice choice;  // g_rom_path points into it until exit
  if (int end = startup_choose_image(host, args, config_file, identity, candidate, &choice); end != kStartGoOn)
    return end;
  HostPlayImage image{};
  if (int end = startup_read_chosen_image(choice, args, &image); end != kStartGoOn) return end;

  startup_check_debug_port();
  StartWindow window = startup_apply_settings(host);
  StartSound sound{};
  if (!startup_start_sdl(&sound)) {
    std::free(image.bytes);
    return 1;
  }
  startup_load_controller_databases();
  keybinds_init(config_file, args.program_path);
  startup_window_size(&window);
  startup_choose_renderer();

  if (int end = startup_build_machine(host, choice, &image); end != kStartGoOn) return end;
  startup_settle_image(&image, choice);
  startup_start_frame_services(mods_ready);
  if (!startup_open_window(&window)) return 1;
  startup_start_sound(host, &sound);

  startup_read_battery_ram();
  startup_open_gamepads();
  startup_load_autosave();
  startup_load_resume_state(args.resume_state_path);
  startup_apply_run_options(args);

  const StartClock clock = startup_start_clock();
  const LoopEnd end = host_main_loop();
  return shutdown_and_exit(end, clock, config_file);
}
