// The on-screen display: a status line (emulation rate, turbo), one timed
// message of up to four lines (others waiting their turn) and a volume bar,
// drawn into fixed buffers at twice the 8x8 font size and handed to the host
// as overlay images.
#pragma once

#include <cstdint>

#include "services/overlay/overlay_images.h"

struct SDL_Renderer;

void snes_osd_set_fps_visible(int visible);
void snes_osd_toggle_fps();
void snes_osd_set_turbo(int turbo);
// One rate sample per emulated frame.
void snes_osd_note_frame();
float snes_osd_fps();
int snes_osd_fps_visible();
int snes_osd_turbo();
// A message for `duration_ms` (2,000 when 0 or less), in place of the one on
// show; null or empty is ignored. Line feeds part it into up to four lines,
// each cut to 63 letters.
void snes_osd_push(const char* text, int duration_ms);
// The letters of a line that a 256-pixel frame shows whole.
constexpr int kOsdLineLetters = 31;
// The same message broken between words into lines of that many letters (a
// longer word runs on and is cut at the frame's edge).
void snes_osd_push_wrapped(const char* text, int duration_ms);
// The same, after the message on show and those queued before it have had
// their time: start-up's messages (a renderer that gave way, no sound, mods
// off, a damaged save record, a slot set aside, a large rewind ring) come
// together before the first frame, and each is seen: a queued message's time
// runs from the first frame that shows it. Only what the player does in play
// (a slot key) pushes.
void snes_osd_queue(const char* text, int duration_ms);
void snes_osd_queue_wrapped(const char* text, int duration_ms);
// The same for a message about one thing (a file, by its name): a message
// queued later about the same thing takes its place, on show (its time
// starting again) or waiting its turn, so the newer word is the one seen.
void snes_osd_queue_wrapped_about(const char* about, const char* text, int duration_ms);
// A message that holds while a state lasts (a start paused) takes this
// duration, and snes_osd_end(text) ends it: on show, the next one waiting
// follows; still waiting, it is dropped. Texts compare as pushed, for a
// message of one line that the panel holds whole.
constexpr int kOsdUntilEnded = 0x3FFFFFFF;
void snes_osd_end(const char* text);
void snes_osd_push_slot_saved(int slot);
void snes_osd_push_slot_loaded(int slot);
void snes_osd_push_slot_empty(int slot);
void snes_osd_note_volume(int volume);
int snes_osd_needs_present();
void snes_osd_draw_sdl(SDL_Renderer* renderer);

// The clock the display reads: millisecond ticks and a high-resolution
// counter with its frequency. Tests inject their own; null restores SDL's.
struct OsdClock {
  uint32_t (*ticks_ms)();
  uint64_t (*counter)();
  uint64_t (*frequency)();
};
void snes_osd_set_clock(const OsdClock* clock);
// Told each message's text once, when a frame first shows it (the display's
// own record, for the log); null for none.
void snes_osd_set_record(void (*record)(const char* text));
// Back to the start-up state (no lines, counter hidden, turbo off).
void snes_osd_reset();
// The current status line and message texts.
const char* snes_osd_status_text();
const char* snes_osd_message_text();
