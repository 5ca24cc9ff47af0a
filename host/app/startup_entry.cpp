// Start-up's first steps: the descriptor, crash arming and reports, the
// command line.
#include <SDL3/SDL.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/ranged_number.h"
#include "host/app/startup.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/base/host_platform_posix.h"
#include "host/base/host_report.h"
#include "host/base/host_switches.h"
#include "host/base/post_mortem.h"
#include "host/video/opengl.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "runtime/core/cpu_state.h"
#include "services/overlay/osd.h"

static char s_stdout_buf[4096], s_stderr_buf[4096];

bool startup_check_descriptor(const GameHost* host) {
  if (host && host->game_info && host->display_name) return true;
  std::fprintf(stderr, "rerireriru_desktop_main: descriptor needs display_name and game_info\n");
  return false;
}

// Titles, frame geometry and the switches' prefix.
void startup_take_descriptor(const GameHost* host) {
  g_game = host;
  if (host->window_title && *host->window_title)
    std::snprintf(g_window_title, sizeof g_window_title, "%s", host->window_title);
  else
    std::snprintf(g_window_title, sizeof g_window_title, "%s (Verirudadi)", host->display_name);
  if (host->launcher_title && *host->launcher_title)
    std::snprintf(g_launcher_title, sizeof g_launcher_title, "%s", host->launcher_title);
  else
    std::snprintf(g_launcher_title, sizeof g_launcher_title, "%s \xE2\x80\x94 Launcher", host->display_name);
  g_snes_width = host->frame_width > 0 ? host->frame_width : 256;
  g_snes_height = host->frame_height > 0 ? host->frame_height : 224;
  g_simulation_hz = (host->frame_rate > 0 && std::isfinite(host->frame_rate)) ? host->frame_rate : 60.098811862;
  rerireriru_opengl_set_viewport(host->viewport);
  HostSetEnvPrefix(host->env_prefix);
}

// What the crash report shows of the guest.
static bool pm_read_cpu(PostMortemCpu* out) {
  *out = PostMortemCpu{g_cpu.A,  g_cpu.X,      g_cpu.Y,      g_cpu.S,      g_cpu.D,     g_cpu.DB,
                       g_cpu.PB, g_cpu.P,      g_cpu.flag_m, g_cpu.flag_x, g_cpu.flag_e};
  return true;
}
static const uint8_t* pm_work_ram() { return g_ram; }
static int32_t pm_frame_counter() { return snes_frame_counter; }
static uint64_t pm_main_cycles() { return g_cpu.master_cycles; }

static void register_post_mortem_sources() {
  PostMortemSources s{};
  s.read_cpu = pm_read_cpu;
  s.work_ram = pm_work_ram;
  s.frame_counter = pm_frame_counter;
  s.main_cycles = pm_main_cycles;
  trovik_post_mortem_set_sources(&s);
}

// What the display showed, in the log as one line: a bug report tells what
// the player was told.
static void record_display(const char* text) {
  char line[512];
  std::snprintf(line, sizeof line, "%s", text);
  for (char* c = line; *c; ++c)
    if (*c == '\n') *c = ' ';
  host_report_breadcrumb("display: %s", line);
}

// RERIRERIRU_OSD_TIME_SCALE=N runs the display's message times N times as
// fast (tests of start-up's queue, which else wait out every message); the
// rate meter keeps real time.
static uint32_t s_osd_time_scale = 1;
static uint32_t osd_scaled_ticks() { return (uint32_t)SDL_GetTicks() * s_osd_time_scale; }
static uint64_t osd_counter() { return SDL_GetPerformanceCounter(); }
static uint64_t osd_frequency() { return SDL_GetPerformanceFrequency(); }
static constexpr OsdClock kOsdScaledClock{osd_scaled_ticks, osd_counter, osd_frequency};

static void configure_osd_clock() {
  long long n = 1;
  std::string said;
  if (!ranged_number_switch("RERIRERIRU_OSD_TIME_SCALE", 1, 100, &n, &said) || n == 1) return;
  s_osd_time_scale = (uint32_t)n;
  snes_osd_set_clock(&kOsdScaledClock);
}

// Crash arming, buffered output, the report, the display's record and its
// clock.
void startup_arm_reports(const GameHost* host) {
  post_mortem_install();
  host_platform_install_stop_handlers();
  host_platform_ignore_file_size_limit();
  register_post_mortem_sources();
  std::setvbuf(stdout, s_stdout_buf, _IOFBF, sizeof s_stdout_buf);
  // Standard error a line at a time: a line said is out, whatever ends the
  // process after it (a signal during a box ends it without a flush).
  std::setvbuf(stderr, s_stderr_buf, _IOLBF, sizeof s_stderr_buf);
  host_report_init(host->display_name, host->version ? host->version : "dev");
  host_report_set_box_title(g_window_title);
  snes_osd_set_record(record_display);
  configure_osd_clock();
}

// The program path (published as g_program_path: the launcher and the live
// settings find keybinds.ini beside it), then the options: 0 after the
// help, 2 for a bad line.
int startup_parse_command_line(int* argc, char*** argv, HostArgs* args) {
  const char* program = *argc >= 1 ? (*argv)[0] : nullptr;
  g_program_path = program;
  rerireriru_host_args_set_capture_hook(tier2_capture_configure);
  if (!rerireriru_host_args_parse(argc, argv, args)) return 2;
  args->program_path = program;
  if (args->want_help) {
    rerireriru_host_args_usage(program, nullptr);
    std::fflush(stderr);
    return 0;
  }
  if (!rerireriru_host_args_reject_unknown(*argc, *argv, program, nullptr)) return 2;
  return kStartGoOn;
}
