// The on-screen display. All state is module-level; nothing is allocated.
#include "services/overlay/osd.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "services/overlay/overlay_blit.h"

namespace {

uint32_t sdl_ticks() { return (uint32_t)SDL_GetTicks(); }
uint64_t sdl_counter() { return SDL_GetPerformanceCounter(); }
uint64_t sdl_frequency() { return SDL_GetPerformanceFrequency(); }
const OsdClock kSdlClock{sdl_ticks, sdl_counter, sdl_frequency};
const OsdClock* s_clock = &kSdlClock;

constexpr int kMsgLines = 4, kLineChars = 63;
// Messages waiting for the one on show to go (start-up's, which come
// together before the first frame).
constexpr int kQueued = 6;
// The widest line (63 letters) over a status line and the message lines.
constexpr int kImgPixels = (16 * kLineChars + 8) * (6 + 18 * (1 + kMsgLines));
constexpr int kVolW = 60, kVolH = 160;

int s_fps_visible, s_turbo;
char s_status[64];
int s_status_active;
uint64_t s_fps_last_tick;
float s_fps_history[64];
int s_fps_pos, s_fps_filled;
float s_fps_average;
char s_msg[kMsgLines * (kLineChars + 1)];  // lines apart by line feeds
int s_msg_active;
uint32_t s_expire_ms;
// A queued message's time runs from the first frame that shows it: start-up
// queues before the window is up. Until then it holds its duration.
int s_msg_waits_draw, s_msg_duration;
int s_msg_unrecorded;  // not yet drawn, so not yet in the record
void (*s_record)(const char* text);
constexpr int kAboutChars = 64;
char s_msg_about[kAboutChars];  // what the message on show is about ("": nothing in particular)
struct Waiting {
  char text[kMsgLines * (kLineChars + 1)];
  int duration_ms;
  char about[kAboutChars];
};
Waiting s_waiting[kQueued];
int s_waiting_count;
uint32_t s_img[kImgPixels];
int s_img_w, s_img_h, s_img_dirty = 1;
int s_vol_percent = -1, s_vol_active, s_vol_dirty;
uint32_t s_vol_expire_ms;
uint32_t s_vol_img[kVolW * kVolH];
int s_needs_clear;
SDL_Renderer* s_ren;
SDL_Texture* s_tex;
int s_tw, s_th;

uint32_t now_ms() { return s_clock->ticks_ms(); }
bool passed(uint32_t deadline) { return (int32_t)(now_ms() - deadline) >= 0; }

void clear_meter() {
  s_fps_last_tick = 0;
  s_fps_pos = 0;
  s_fps_filled = 0;
  s_fps_average = 0;
  std::memset(s_fps_history, 0, sizeof s_fps_history);
}

void status_refresh() {
  char text[64];
  if (s_fps_visible)
    std::snprintf(text, sizeof text, s_turbo ? "%d FPS  TURBO" : "%d FPS", (int)(snes_osd_fps() + 0.5f));
  else
    std::snprintf(text, sizeof text, "%s", s_turbo ? "TURBO" : "");
  if (std::strcmp(text, s_status) == 0) return;
  bool was_active = s_status_active != 0;
  std::memcpy(s_status, text, sizeof s_status);
  s_status_active = s_status[0] != 0;
  if (was_active && !s_status_active) s_needs_clear = 1;
  s_img_dirty = 1;
}

// Text at twice the font size, top-left corner at pixel (2x, 2y), up to the
// end of its line.
void draw_text_into(uint32_t* px, int w, int h, int x, int y, const char* text) {
  int pen = 2 * x;
  for (int i = 0; i < 64 && text[i] && text[i] != '\n'; ++i, pen += 16) {
    uint8_t c = (uint8_t)text[i];
    const uint8_t* g = FONT8X8[(c >= 32 && c <= 126) ? c - 32 : '?' - 32];
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b) {
        if (!(g[r] >> b & 1)) continue;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            unsigned px_x = (unsigned)(pen + 2 * b + dx), px_y = (unsigned)(2 * y + 2 * r + dy);
            if (px_x < (unsigned)w && px_y < (unsigned)h) px[px_y * (unsigned)w + px_x] = 0xFFFFFFFFu;
          }
      }
  }
}

void show_message(const char* text, int duration_ms, bool from_first_draw);

// A message past its time gives way to the next one waiting, else to
// nothing.
void expire_message() {
  if (s_msg_active && !s_msg_waits_draw && passed(s_expire_ms)) {
    s_msg_active = 0;
    s_msg[0] = 0;
    s_msg_about[0] = 0;
    s_needs_clear = 1;
    s_img_dirty = 1;
    if (s_waiting_count > 0) {
      Waiting next = s_waiting[0];
      std::memmove(s_waiting, s_waiting + 1, sizeof(Waiting) * (size_t)(s_waiting_count - 1));
      --s_waiting_count;
      show_message(next.text, next.duration_ms, true);
      std::memcpy(s_msg_about, next.about, sizeof s_msg_about);
    }
  }
}

// Each line cut to what the panel holds; a line past the panel's is dropped.
void show_message(const char* text, int duration_ms, bool from_first_draw) {
  size_t n = 0;
  for (int l = 0; l < kMsgLines && *text; ++l) {
    const size_t len = std::strcspn(text, "\n");
    if (l > 0) s_msg[n++] = '\n';
    const size_t kept = len < (size_t)kLineChars ? len : (size_t)kLineChars;
    std::memcpy(s_msg + n, text, kept);
    n += kept;
    text += len;
    if (*text) ++text;
  }
  s_msg[n] = 0;
  s_msg_about[0] = 0;
  s_msg_active = 1;
  s_needs_clear = 0;
  s_msg_duration = duration_ms <= 0 ? 2000 : duration_ms;
  s_msg_waits_draw = from_first_draw ? 1 : 0;
  s_msg_unrecorded = 1;
  s_expire_ms = now_ms() + (uint32_t)s_msg_duration;
  s_img_dirty = 1;
}

// The message is on a frame now: its time starts if it waited for one, and
// the record hears of it once.
void note_drawn() {
  if (!s_msg_active || !s_msg_unrecorded) return;
  if (s_msg_waits_draw) s_expire_ms = now_ms() + (uint32_t)s_msg_duration;
  s_msg_waits_draw = 0;
  s_msg_unrecorded = 0;
  if (s_record) s_record(s_msg);
}

// The text broken between words into lines of kOsdLineLetters (a longer
// word runs on and is cut at the frame's edge), as many as the panel holds.
void wrap_words(const char* text, char* out, size_t size) {
  size_t n = 0, line_start = 0;
  int lines = 1;
  for (const char* p = text; *p && n + 1 < size;) {
    while (*p == ' ') ++p;
    const size_t word = std::strcspn(p, " ");
    if (!word) break;
    const size_t used = n - line_start;
    if (used > 0 && used + 1 + word > (size_t)kOsdLineLetters) {
      if (lines == kMsgLines) break;
      out[n++] = '\n';
      line_start = n;
      ++lines;
    } else if (used > 0) {
      out[n++] = ' ';
    }
    const size_t room = size - 1 - n;
    const size_t take = std::min(word, room);
    std::memcpy(out + n, p, take);
    n += take;
    p += word;
  }
  out[n] = 0;
}

// The text panel, rebuilt when dirty; false with nothing to show. The
// message's lines go under the status line, 18 pixels apart.
bool panel() {
  expire_message();
  note_drawn();
  if (!s_status_active && !s_msg_active) return false;
  if (!s_img_dirty) return true;
  const char* line[1 + kMsgLines];
  int lines = 0;
  if (s_status_active) line[lines++] = s_status;
  for (const char* m = s_msg_active ? s_msg : nullptr; m && lines < 1 + kMsgLines;) {
    line[lines++] = m;
    m = std::strchr(m, '\n');
    if (m) ++m;
  }
  size_t longest = 0;
  for (int i = 0; i < lines; ++i) longest = std::max(longest, std::strcspn(line[i], "\n"));
  s_img_w = 16 * (int)longest + 8;
  s_img_h = lines ? 6 + 18 * lines : 8;
  for (int i = 0; i < s_img_w * s_img_h; ++i) s_img[i] = 0xFF202020u;
  for (int i = 0; i < lines; ++i) draw_text_into(s_img, s_img_w, s_img_h, 2, 2 + 9 * i, line[i]);
  s_img_dirty = 0;
  return true;
}

void draw_volume() {
  for (uint32_t& p : s_vol_img) p = 0xC0202020u;
  snes_ovl_fill_rect(s_vol_img, kVolW, kVolH, 22, 4, 16, 128, 0xFF505050u);
  int v = s_vol_percent;
  if (v > 0) {
    int top = 132 - 2 * ((64 * v + 50) / 100);
    snes_ovl_fill_rect(s_vol_img, kVolW, kVolH, 22, top, 16, 132 - top, 0xFFFFFFFFu);
  }
  static const int kTicks[] = {36, 68, 100};
  for (int row : kTicks) {
    snes_ovl_fill_rect(s_vol_img, kVolW, kVolH, 20, row, 2, 2, 0xFFC0C0C0u);
    snes_ovl_fill_rect(s_vol_img, kVolW, kVolH, 38, row, 2, 2, 0xFFC0C0C0u);
  }
  char label[16];
  int len = std::snprintf(label, sizeof label, "%d%%", v);
  draw_text_into(s_vol_img, kVolW, kVolH, (30 - 8 * len) >> 1, 69, label);
}

}  // namespace

void snes_osd_set_clock(const OsdClock* clock) { s_clock = clock ? clock : &kSdlClock; }
void snes_osd_set_record(void (*record)(const char* text)) { s_record = record; }

void snes_osd_reset() {
  s_fps_visible = s_turbo = 0;
  s_status[0] = 0;
  s_status_active = 0;
  clear_meter();
  s_msg[0] = 0;
  s_msg_about[0] = 0;
  s_msg_active = 0;
  s_expire_ms = 0;
  s_msg_waits_draw = s_msg_duration = s_msg_unrecorded = 0;
  s_waiting_count = 0;
  s_img_w = s_img_h = 0;
  s_img_dirty = 1;
  s_vol_percent = -1;
  s_vol_active = s_vol_dirty = 0;
  s_vol_expire_ms = 0;
  s_needs_clear = 0;
}

const char* snes_osd_status_text() { return s_status; }
const char* snes_osd_message_text() { return s_msg; }

void snes_osd_set_fps_visible(int visible) {
  visible = visible ? 1 : 0;
  if (visible == s_fps_visible) return;
  s_fps_visible = visible;
  if (visible) clear_meter();
  status_refresh();
}

void snes_osd_toggle_fps() {
  s_fps_visible = !s_fps_visible;
  if (s_fps_visible) clear_meter();
  status_refresh();
}

void snes_osd_set_turbo(int turbo) {
  turbo = turbo ? 1 : 0;
  if (turbo == s_turbo) return;
  s_turbo = turbo;
  status_refresh();
}

void snes_osd_note_frame() {
  uint64_t now = s_clock->counter(), freq = s_clock->frequency();
  if (freq != 0 && s_fps_last_tick != 0 && now != s_fps_last_tick) {
    float sample = (float)((double)freq / (double)(now - s_fps_last_tick));
    s_fps_average += (sample - s_fps_history[s_fps_pos]) / 64.0f;
    s_fps_history[s_fps_pos] = sample;
    s_fps_pos = (s_fps_pos + 1) % 64;
    if (s_fps_pos == 0) s_fps_filled = 1;
    if (s_fps_visible) status_refresh();
  }
  s_fps_last_tick = now;
}

float snes_osd_fps() {
  if (s_fps_filled) return s_fps_average;
  if (s_fps_pos == 0) return 0.0f;
  return 64.0f * s_fps_average / (float)s_fps_pos;
}

int snes_osd_fps_visible() { return s_fps_visible; }
int snes_osd_turbo() { return s_turbo; }

void snes_osd_push(const char* text, int duration_ms) {
  if (!text || !*text) return;
  show_message(text, duration_ms, false);
}

static void push_slot(const char* format, int slot) {
  char text[64];
  std::snprintf(text, sizeof text, format, slot);
  snes_osd_push(text, 2000);
}

void snes_osd_push_wrapped(const char* text, int duration_ms) {
  if (!text) return;
  char out[sizeof s_msg];
  wrap_words(text, out, sizeof out);
  snes_osd_push(out, duration_ms);
}

// A message queued about `about` ("" for none): one about the same thing
// on show or waiting gives it its place.
static void queue_about(const char* about, const char* text, int duration_ms) {
  if (!text || !*text) return;
  expire_message();
  if (about[0] && s_msg_active && std::strcmp(s_msg_about, about) == 0) {
    show_message(text, duration_ms, true);
    std::snprintf(s_msg_about, sizeof s_msg_about, "%s", about);
    return;
  }
  for (int i = 0; about[0] && i < s_waiting_count; ++i) {
    if (std::strcmp(s_waiting[i].about, about) != 0) continue;
    std::snprintf(s_waiting[i].text, sizeof s_waiting[i].text, "%s", text);
    s_waiting[i].duration_ms = duration_ms;
    return;
  }
  if (!s_msg_active && s_waiting_count == 0) {
    show_message(text, duration_ms, true);
    std::snprintf(s_msg_about, sizeof s_msg_about, "%s", about);
    return;
  }
  if (s_waiting_count == kQueued) return;  // start-up says no more than this
  Waiting& w = s_waiting[s_waiting_count++];
  std::snprintf(w.text, sizeof w.text, "%s", text);
  w.duration_ms = duration_ms;
  std::snprintf(w.about, sizeof w.about, "%s", about);
}

void snes_osd_queue(const char* text, int duration_ms) { queue_about("", text, duration_ms); }

void snes_osd_end(const char* text) {
  if (!text || !*text) return;
  for (int i = 0; i < s_waiting_count;) {
    if (std::strcmp(s_waiting[i].text, text) != 0) {
      ++i;
      continue;
    }
    std::memmove(s_waiting + i, s_waiting + i + 1, sizeof(Waiting) * (size_t)(s_waiting_count - i - 1));
    --s_waiting_count;
  }
  if (!s_msg_active || std::strcmp(s_msg, text) != 0) return;
  s_msg_waits_draw = 0;
  s_expire_ms = now_ms();
  expire_message();
}

void snes_osd_queue_wrapped(const char* text, int duration_ms) { snes_osd_queue_wrapped_about("", text, duration_ms); }

void snes_osd_queue_wrapped_about(const char* about, const char* text, int duration_ms) {
  if (!text) return;
  char out[sizeof s_msg];
  wrap_words(text, out, sizeof out);
  queue_about(about ? about : "", out, duration_ms);
}

void snes_osd_push_slot_saved(int slot) { push_slot("Slot %d saved", slot); }
void snes_osd_push_slot_loaded(int slot) { push_slot("Slot %d loaded", slot); }
void snes_osd_push_slot_empty(int slot) { push_slot("Slot %d empty", slot); }

void snes_osd_note_volume(int volume) {
  volume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
  if (volume != s_vol_percent) s_vol_dirty = 1;
  s_vol_percent = volume;
  s_vol_active = 1;
  s_vol_expire_ms = now_ms() + 1500;
}

int snes_osd_image(const uint32_t** pixels, int* width, int* height) {
  if (!panel()) return snes_ovl_hand_over(nullptr, 0, 0, pixels, width, height);
  return snes_ovl_hand_over(s_img, s_img_w, s_img_h, pixels, width, height);
}

int snes_osd_volume_image(const uint32_t** pixels, int* width, int* height) {
  if (s_vol_active && passed(s_vol_expire_ms)) {
    s_vol_active = 0;
    s_needs_clear = 1;
  }
  if (!s_vol_active) return snes_ovl_hand_over(nullptr, 0, 0, pixels, width, height);
  if (s_vol_dirty) {
    draw_volume();
    s_vol_dirty = 0;
  }
  return snes_ovl_hand_over(s_vol_img, kVolW, kVolH, pixels, width, height);
}

void snes_osd_present_done() { s_needs_clear = 0; }

int snes_osd_needs_present() {
  if (s_msg_active && (s_msg_waits_draw || !passed(s_expire_ms))) return 1;
  expire_message();
  if (s_msg_active || s_status_active) return 1;  // the next one waiting, or the status line
  if (!s_vol_active) return s_needs_clear;
  if (passed(s_vol_expire_ms)) {
    s_vol_active = 0;
    s_needs_clear = 1;
  }
  return 1;
}

void snes_osd_draw_sdl(SDL_Renderer* renderer) {
  if (!renderer) return;
  if (!panel()) {
    s_needs_clear = 0;
    return;
  }
  if (!s_tex || s_ren != renderer || s_tw != s_img_w || s_th != s_img_h) {
    if (s_tex) SDL_DestroyTexture(s_tex);
    s_tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s_img_w, s_img_h);
    s_ren = renderer;
    s_tw = s_img_w;
    s_th = s_img_h;
    if (s_tex) SDL_SetTextureBlendMode(s_tex, SDL_BLENDMODE_BLEND);
  }
  if (s_tex) {
    SDL_UpdateTexture(s_tex, nullptr, s_img, s_img_w * 4);
    SDL_FRect dst{8.0f, 8.0f, (float)s_img_w, (float)s_img_h};
    SDL_RenderTexture(renderer, s_tex, nullptr, &dst);
  }
  s_needs_clear = 0;
}
