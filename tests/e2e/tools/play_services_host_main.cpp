// The shipped program (the title's descriptor, its frame routines and its
// start-up through rerireriru_desktop_main) with three test pieces:
// - the image check's slot watch (tests/common/routine_slots_watch.h): the
//   first path whose end finds the slots other than the start-up's check
//   left them ends the run at once with status 86, named on standard error;
//   at the end the paths it held them over are listed;
// - a player who drives the program by its keys from a list of steps
//   (KAVOSET_TEST_STEPS names the file), one key event per event pump: a
//   virtual pad's update runs once in every pump of the main loop and of
//   the frozen screens, so the browser, the filmstrip and the in-game menu
//   get their keys as from a keyboard, each step waiting for its event;
//   the pad's own buttons are pressed through the same pad;
// - a replay recorded through the replay writer as a caller of it would
//   (KAVOSET_TEST_REPLAY names the bundle; the program itself records
//   none): a snapshot at the first frame and every 30th, a line of the
//   work RAM's hash every frame.
// The image's digest comes from KAVOSET_TEST_IMAGE_SHA256 (a build that
// knows the collection's image: the mods run). KAVOSET_TEST_PUMP_CLOCK=1
// runs the display's message times on the player's pumps, so that a message
// sits on the same frames in every run, however fast the machine.
#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_rtl.h"
#include "host/app/host_main.h"
#include "host/base/host_contract.h"
#include "host/input/host_input.h"
#include "host/input/input_script.h"
#include "host/play/runtime_menu.h"
#include "runtime/core/cpu_state.h"
#include "services/diag/replay_writer.h"
#include "services/overlay/osd.h"
#include "services/play/play_core.h"
#include "services/play/rewind.h"
#include "services/play/savestate_menu.h"
#include "tests/common/routine_slots_watch.h"

namespace {

constexpr int kWatchFailed = 86;
// Pumps one step may wait before the player gives up and closes the
// window (a step whose event never comes).
constexpr long kStepPumps = 20000;

void watch_failed(const std::string& what) {
  std::fprintf(stderr, "[slot watch] FAILED: %s\n", what.c_str());
  std::fflush(stderr);
  _exit(kWatchFailed);
}

// ---- the player ----

struct Step {
  std::string line, verb, arg;
  SDL_Keycode key = SDLK_UNKNOWN;
  SDL_Keymod mod = SDL_KMOD_NONE;
  int button = -1;
  long count = 0;
};
std::vector<Step> s_steps;
size_t s_at = 0;
long s_pumps = 0, s_frames = 0;
long s_pumps_at = 0, s_frames_at = 0;  // the step's start
int s_key_phase = 0;                   // 1: the key or the button is down
SDL_JoystickID s_pad = 0;
SDL_Joystick* s_pad_joystick = nullptr;

// The pad's buttons by what the game's default pad binding makes of them
// (the gamepad's east button is the pad's A, its south button the B).
int pad_button(const std::string& name) {
  if (name == "A") return SDL_GAMEPAD_BUTTON_EAST;
  if (name == "B") return SDL_GAMEPAD_BUTTON_SOUTH;
  if (name == "Left") return SDL_GAMEPAD_BUTTON_DPAD_LEFT;
  if (name == "Right") return SDL_GAMEPAD_BUTTON_DPAD_RIGHT;
  return -1;
}

// key K [shift|ctrl]: pressed and released; hold K N: pressed, repeated at
// every pump for N pumps, released; pad B: one of the pad's buttons pressed
// and released.
bool parse(const std::string& line, Step* s) {
  std::istringstream in(line);
  s->line = line;
  in >> s->verb >> s->arg;
  if (s->verb == "key" || s->verb == "hold") {
    s->key = SDL_GetKeyFromName(s->arg.c_str());
    if (s->verb == "hold") return s->key != SDLK_UNKNOWN && in >> s->count && s->count > 0;
    for (std::string m; in >> m;)
      s->mod = (SDL_Keymod)(s->mod | (m == "shift" ? SDL_KMOD_LSHIFT : m == "ctrl" ? SDL_KMOD_LCTRL : 0));
    return s->key != SDLK_UNKNOWN;
  }
  if (s->verb == "pad") return (s->button = pad_button(s->arg)) >= 0;
  if (s->verb == "frames" || s->verb == "pumps") return (s->count = std::strtol(s->arg.c_str(), nullptr, 10)) > 0;
  return s->verb == "until" || s->verb == "menu" || s->verb == "quit";
}

void push_key(const Step& s, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
  e.key.key = s.key;
  e.key.scancode = SDL_GetScancodeFromKey(s.key, nullptr);
  e.key.mod = s.mod;
  e.key.down = down;
  e.key.repeat = repeat;
  SDL_PushEvent(&e);
}

void push_menu_input(SDL_Keycode key) {
  Step s;
  s.key = key;
  push_key(s, true);
}

bool menu_open() { return g_rtui && trovik_runtime_ui_is_open(g_rtui); }

bool state_is(const std::string& what) {
  if (what == "browser") return snes_savestate_menu_is_open();
  if (what == "filmstrip") return snes_rewind_is_open();
  if (what == "menu") return menu_open();
  if (what == "game")
    return !g_overlay_modal && !snes_savestate_menu_is_open() && !snes_rewind_is_open() && !menu_open();
  if (what == "script") return g_script_index >= (int)g_script_entries.size();
  return false;
}

// One move of the menu towards the item named key, then Return on it: true
// when the item was taken. The menu's own model says where its cursor is.
bool menu_step(const std::string& key) {
  TrovikRuntimeUi* ui = g_rtui;
  if (!menu_open()) return false;
  if (!ui->focus) {
    int section = -1;
    for (size_t sec = 0; sec < ui->section_count && section < 0; sec++)
      for (size_t n = 0; n < trovik_runtime_ui_section_item_count(ui, sec); n++) {
        const TrovikRuntimeUiItem* it = trovik_runtime_ui_section_item(ui, sec, n);
        if (it && it->key && key == it->key) section = (int)sec;
      }
    if (section < 0) return false;
    push_menu_input(section == ui->current_section ? SDLK_RETURN : section > ui->current_section ? SDLK_DOWN : SDLK_UP);
    return false;
  }
  char name[64];
  const TrovikRuntimeUiItem* it = trovik_runtime_ui_page_entry(ui, (size_t)ui->entry_cursor, name, sizeof name);
  const bool here = it && it->key && key == it->key;
  push_menu_input(here ? SDLK_RETURN : SDLK_DOWN);
  return here;
}

// The next step's action, once per pump.
void play(void*) {
  s_pumps++;
  if (s_at >= s_steps.size()) return;
  Step& s = s_steps[s_at];
  bool done = false;
  if (s.verb == "key") {
    push_key(s, s_key_phase == 0);
    done = s_key_phase == 1;
    s_key_phase ^= 1;
  } else if (s.verb == "hold") {
    const long held = s_pumps - s_pumps_at - 1;  // pumps since the press
    const bool down = held < s.count, repeat = held > 0;
    push_key(s, down, repeat);
    done = held >= s.count;
  } else if (s.verb == "pad") {
    SDL_SetJoystickVirtualButton(s_pad_joystick, s.button, s_key_phase == 0);
    done = s_key_phase == 1;
    s_key_phase ^= 1;
  } else if (s.verb == "frames") {
    done = s_frames - s_frames_at >= s.count;
  } else if (s.verb == "pumps") {
    done = s_pumps - s_pumps_at >= s.count;
  } else if (s.verb == "until") {
    done = state_is(s.arg);
  } else if (s.verb == "menu") {
    // A press every other pump: the menu takes one a pump.
    if ((s_pumps & 1) == 0) done = menu_step(s.arg);
  } else if (s.verb == "quit") {
    SDL_Event e{};
    e.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&e);
    done = true;
  }
  if (!done && s_pumps - s_pumps_at > kStepPumps) {
    std::fprintf(stderr, "[steps] stuck at: %s\n", s.line.c_str());
    s_at = s_steps.size();
    SDL_Event e{};
    e.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&e);
    return;
  }
  if (!done) return;
  std::fprintf(stderr, "[steps] done: %s\n", s.line.c_str());
  s_at++;
  s_pumps_at = s_pumps;
  s_frames_at = s_frames;
}

// ---- the replay ----

SnesReplayWriter* s_replay = nullptr;
std::vector<uint8_t> s_snapshot;
long s_replay_frames = 0, s_replay_snapshots = 0;

void record_frame() {
  if (!s_replay) return;
  if (s_replay_frames % 30 == 0) {
    const size_t n = play_core().snapshot_to_memory(s_snapshot.data(), s_snapshot.size());
    if (n && SnesReplayWriterSnapshot(s_replay, s_snapshot.data(), n)) s_replay_snapshots++;
  }
  if (SnesReplayWriterFrame(s_replay, (uint32_t)s_replay_frames, g_ram, sizeof g_ram, nullptr, 0, nullptr, 0,
                            nullptr, 0))
    s_replay_frames++;
}

bool begin_replay(const char* path) {
  s_replay = SnesReplayWriterCreate();
  s_snapshot.resize(8u << 20);
  return s_replay &&
         SnesReplayWriterBegin(s_replay, path, "kavoset play services\n", "config.ini", nullptr, "");
}

void end_replay() {
  if (!s_replay) return;
  SnesReplayWriterEnd(s_replay);
  const char* error = SnesReplayWriterDestroy(s_replay);
  s_replay = nullptr;
  std::fprintf(stderr, "[replay] %ld frames, %ld snapshots: %s\n", s_replay_frames, s_replay_snapshots,
               error ? error : "recorded");
}

void count_frame() {
  s_frames++;
  record_frame();
}

// 16 ms a pump: a pass of the main loop at 60 frames a second.
uint32_t pump_ticks() { return (uint32_t)(s_pumps * 16); }
uint64_t pump_counter() { return (uint64_t)s_pumps; }
uint64_t pump_frequency() { return 60; }
constexpr OsdClock kPumpClock{pump_ticks, pump_counter, pump_frequency};

// SDL is up once the image is read: the virtual pad that runs the player
// goes in then, before the start-up opens the pads.
void attach_player(const uint8_t*, uint64_t) {
  if (s_steps.empty() || s_pad) return;
  SDL_VirtualJoystickDesc desc;
  SDL_INIT_INTERFACE(&desc);
  desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  desc.nbuttons = 15;
  desc.naxes = 6;
  desc.name = "test player";
  desc.Update = play;
  s_pad = SDL_AttachVirtualJoystick(&desc);
  if (!s_pad || !(s_pad_joystick = SDL_OpenJoystick(s_pad)))
    std::fprintf(stderr, "[steps] cannot attach the player: %s\n", SDL_GetError());
}

bool read_steps(const char* path) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    Step s;
    if (!parse(line, &s)) {
      std::fprintf(stderr, "[steps] cannot read: %s\n", line.c_str());
      return false;
    }
    s_steps.push_back(s);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  static GameHost host = kGameHost;  // the exit report reads it after main returns
  const char* sha = std::getenv("KAVOSET_TEST_IMAGE_SHA256");
  host.rom_sha256 = sha ? sha : "";
  host.rom_crc32 = "";
  host.image_loaded = attach_player;
  host.before_frame = count_frame;
  const char* steps = std::getenv("KAVOSET_TEST_STEPS");
  if (steps && !read_steps(steps)) return 2;
  const char* pump_clock = std::getenv("KAVOSET_TEST_PUMP_CLOCK");
  if (pump_clock && !std::strcmp(pump_clock, "1")) snes_osd_set_clock(&kPumpClock);
  const char* replay = std::getenv("KAVOSET_TEST_REPLAY");
  if (replay && !begin_replay(replay)) {
    std::fprintf(stderr, "[replay] cannot begin %s\n", replay);
    return 2;
  }
  routine_slots_watch_install(watch_failed, false);
  const int status = rerireriru_desktop_main(&host, argc, argv);
  end_replay();
  routine_slots_watch_at("the program's exit");
  const RoutineSlotsWatch& w = routine_slots_watch();
  if (!w.decided)
    std::fprintf(stderr, "[slot watch] no verdict: the image check never decided\n");
  else
    std::fprintf(stderr, "[slot watch] held %zu slots off\n", w.off.size());
  for (const auto& [path, n] : w.seen)
    std::fprintf(stderr, "[slot watch] %s: %llu\n", path.c_str(), (unsigned long long)n);
  routine_slots_watch_remove();
  return status;
}
