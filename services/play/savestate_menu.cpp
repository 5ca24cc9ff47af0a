// The save-state browser and its slot thumbnails. All buffers are fixed
// module buffers; thumbnails are read from disk only when the browser opens
// and after a save.
#include "services/play/savestate_menu.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "base/player_files.h"
#include "runtime/core/saves/save_slots.h"
#include "services/overlay/osd.h"
#include "services/overlay/overlay_blit.h"
#include "services/play/netplay.h"
#include "services/play/play_core.h"

namespace {

constexpr int kSlots = 13, kQuick = 12, kNetplaySlots = 12;
constexpr int kPanelW = 512, kPanelH = 448;
constexpr int kThumbPixels = kThumbWidth * kThumbHeight;
constexpr int kComposePixels = 0x40000;
constexpr uint32_t kB = 0x001, kSelect = 0x004, kUp = 0x010, kDown = 0x020, kA = 0x100, kX = 0x200, kR = 0x800;

int s_open, s_selected, s_mirror;
// 2 where the panel shows at half its size or less (a window at scale 1):
// its letters drawn twice as large, in a layout that holds them.
int s_letters = 1;
char s_status[62];  // the panel's one line of 61 letters
// The key row names keyboard keys, apart from the pad's buttons above it
// (the X key loads, as the pad's A does; the pad's X saves).
constexpr char kDefaultKeyHelp[] = "KEYBOARD  X KEY: LOAD  S KEY: SAVE  ESC: BACK  Q: QUICK";
char s_key_help[60] = "KEYBOARD  X KEY: LOAD  S KEY: SAVE  ESC: BACK  Q: QUICK";
int s_dirty = 1;
uint32_t s_prev_inputs, s_input_guard;
int s_repeat_dir;
uint32_t s_repeat_next;
StateThumbnailFn s_compose;
uint32_t composed[kComposePixels];
uint32_t s_live_thumb[kThumbPixels];
int s_have_live_thumb;
uint32_t s_thumbs[kSlots][kThumbPixels];
int s_have_thumb[kSlots];
int s_thumbs_scanned;
uint32_t s_panel[kPanelW * kPanelH];

bool netplay() { return snes_netplay_active() != 0; }
int slot_total() { return netplay() ? kNetplaySlots : kSlots; }

void set_status(const char* format, int number) {
  std::snprintf(s_status, sizeof s_status, format, number);
  s_dirty = 1;
}
void clear_status() { s_status[0] = 0; }

bool slot_path(int slot, char (&path)[192]) {
  size_t n = play_core().slot_path(slot, path, sizeof path);
  return n > 0 && n < sizeof path;
}

bool thumb_path(int slot, char (&out)[256]) {
  char path[192];
  if (!slot_path(slot, path)) return false;
  int n = std::snprintf(out, sizeof out, "%s.thumb", path);
  return n > 0 && n < (int)sizeof out;
}

// The slot's file exists and is not empty; its modification time. Only a
// regular file holds a state: what else stands at the slot's name (a
// folder, a pipe, a link to a device) makes the slot unusable, why not
// going to `unusable` ("it is a folder, not a regular file").
bool slot_used(int slot, time_t* mtime, const char** unusable = nullptr) {
  char path[192];
  struct stat st;
  if (unusable) *unusable = nullptr;
  if (!slot_path(slot, path)) return false;
  if (stat(path, &st) != 0) {
    if (errno == ELOOP && unusable) *unusable = "it is a link loop, not a regular file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (unusable) *unusable = PlayerFileWriteRefusal(path, nullptr);
    return false;
  }
  if (st.st_size <= 0) return false;
  if (mtime) *mtime = st.st_mtime;
  return true;
}

// The player's name of a slot: "Slot 3", or "Quick slot".
std::string slot_name(int slot) {
  return slot == kQuick ? std::string("Quick slot") : "Slot " + std::to_string(slot + 1);
}

// The panel's status line in capitals, cut to its 61 letters.
void set_status_text(const std::string& text) {
  std::snprintf(s_status, sizeof s_status, "%s", text.c_str());
  for (char* c = s_status; *c; ++c) *c = (char)std::toupper((unsigned char)*c);
  s_dirty = 1;
}

void sample_thumb(const uint32_t* pixels, int width, int height) {
  snes_ovl_sample_thumb(s_live_thumb, kThumbWidth, kThumbHeight, pixels, width, height);
  s_have_live_thumb = 1;
}

int read_thumb(int slot, uint32_t* buffer) {
  char path[256];
  return thumb_path(slot, path) && snes_thumb_read(path, buffer) ? 1 : 0;
}

// The slot's thumbnail from the live picture. One that cannot be written is
// said on standard error and the display by its file and reason, and kept
// among the saves still unsaved until a later write of it: the slot would
// otherwise show an older picture without a word. Empty when written (or
// there was no picture to write); else the display's words.
std::string write_thumb(int slot) {
  char path[256];
  if (!s_have_live_thumb || !thumb_path(slot, path)) return "";
  const bool older = PlayerFileIsRegular(path, nullptr);
  std::string why;
  if (snes_thumb_write(path, s_live_thumb, &why)) {
    RtlNoteSaveFile(path, "");
    return "";
  }
  const std::string reason = std::string("cannot write ") + path + ": " + why;
  const std::string name = slot == kQuick ? std::string("the quick slot") : "slot " + std::to_string(slot + 1);
  RtlNoteSaveFile(path, "Could not save the picture of " + name + " to " + path + ": " + why +
                            (older ? " (the slot shows its previous picture)" : ""));
  std::string words = RtlSaveFailureWords(reason);
  if (words.empty()) words = "refused";
  const std::string shown = slot_name(slot) + " saved; picture NOT saved: " + words;
  snes_osd_push_wrapped(shown.c_str(), 5000);
  return words;
}

void scan_thumbs() {
  for (int i = 0; i < kSlots; ++i) s_have_thumb[i] = read_thumb(i, s_thumbs[i]);
  s_thumbs_scanned = 1;
}

// After a save into the slot: its thumbnail. The display's words when the
// picture could not be written (said already), else empty.
std::string write_slot(int slot) {
  if (s_compose) {
    int w = 0, h = 0;
    if (s_compose(composed, kComposePixels, &w, &h) && w > 0 && h > 0 && (long)w * h <= kComposePixels)
      sample_thumb(composed, w, h);
  }
  if (slot > kQuick) return "";
  const std::string picture = write_thumb(slot);
  scan_thumbs();
  s_dirty = 1;
  return picture;
}

void close_menu() {
  s_open = 0;
  s_mirror = 0;
  s_repeat_dir = 0;
  s_input_guard = s_prev_inputs;
  clear_status();
  s_dirty = 1;
}

// Closing while a shared netplay menu is paused is the host peer's call.
void request_close() {
  if (netplay() && snes_netplay_menu_paused()) {
    if (snes_netplay_is_host()) snes_netplay_menu_close();
    return;
  }
  close_menu();
}

// A save that failed says why on the panel and on the display (standard
// error has the whole reason already), in the words the slot keys use.
void say_save_failure(int slot, const std::string& why) {
  const bool quick = slot == kQuick;
  const std::string words = RtlSaveFailureWords(why);
  const std::string name = quick ? std::string("Quick slot") : "Slot " + std::to_string(slot + 1);
  const std::string shown = name + (words.empty() ? " could NOT be saved" : " NOT saved: " + words);
  snes_osd_push_wrapped(shown.c_str(), 5000);
  if (words.empty()) {
    set_status(quick ? "QUICK SAVE FAILED" : "SAVE FAILED: SLOT %02d", slot + 1);
    return;
  }
  char status[sizeof s_status];
  if (quick) std::snprintf(status, sizeof status, "QUICK SLOT NOT SAVED: %s", words.c_str());
  else std::snprintf(status, sizeof status, "SLOT %02d NOT SAVED: %s", slot + 1, words.c_str());
  set_status_text(status);
}

// A load that failed, or a slot that holds no state, says why on the panel
// and on the display as a failed save does: "SLOT 03 NOT LOADED:
// SAVES/SAVE_03.SAV IS A FOLDER".
void say_load_failure(int slot, const std::string& why) {
  const std::string words = RtlSaveFailureWords(why);
  const std::string shown = slot_name(slot) + (words.empty() ? " could NOT be loaded" : " NOT loaded: " + words);
  snes_osd_push_wrapped(shown.c_str(), 5000);
  if (words.empty()) {
    set_status(slot == kQuick ? "QUICK LOAD FAILED" : "LOAD FAILED: SLOT %02d", slot + 1);
    return;
  }
  char status[sizeof s_status];
  if (slot == kQuick) std::snprintf(status, sizeof status, "QUICK SLOT NOT LOADED: %s", words.c_str());
  else std::snprintf(status, sizeof status, "SLOT %02d NOT LOADED: %s", slot + 1, words.c_str());
  set_status_text(status);
}

void menu_submit(int save) {
  const int slot = s_selected;
  const bool quick = slot == kQuick;
  if (netplay()) {
    if (save) {
      if (snes_netplay_menu_save(slot)) set_status("SAVING SLOT %02d ON EVERY PEER", slot + 1);
      else set_status("BUSY - TRY AGAIN: SLOT %02d", slot + 1);
    } else if (!slot_used(slot, nullptr)) {
      set_status("SLOT %02d IS EMPTY", slot + 1);
    } else if (snes_netplay_menu_load(slot)) {
      set_status("LOADING SLOT %02d ON EVERY PEER", slot + 1);
    } else {
      set_status("BUSY - TRY AGAIN: SLOT %02d", slot + 1);
    }
    return;
  }
  const PlayCore& core = play_core();
  char path[192];
  if (save) {
    core.ensure_save_dir();
    std::string why;
    if (slot_path(slot, path) && core.save_file(path, &why)) {
      const std::string picture = write_slot(slot);
      if (!picture.empty()) {
        char status[sizeof s_status];
        if (quick) std::snprintf(status, sizeof status, "QUICK STATE SAVED; PICTURE NOT: %s", picture.c_str());
        else std::snprintf(status, sizeof status, "SAVED SLOT %02d; PICTURE NOT: %s", slot + 1, picture.c_str());
        set_status_text(status);
        return;
      }
      set_status(quick ? "QUICK STATE SAVED" : "SAVED SLOT %02d", slot + 1);
      // The player sees slots numbered from 01 on the panel; the message agrees.
      if (quick) snes_osd_push("Quick state saved", 0);
      else snes_osd_push_slot_saved(slot + 1);
    } else {
      say_save_failure(slot, why);
    }
    return;
  }
  const char* unusable = nullptr;
  if (!slot_used(slot, nullptr, &unusable)) {
    if (unusable && slot_path(slot, path)) {
      say_load_failure(slot, std::string("cannot read ") + path + ": " + unusable);
      return;
    }
    set_status(quick ? "QUICK SLOT IS EMPTY" : "SLOT %02d IS EMPTY", slot + 1);
    if (quick) snes_osd_push("Quick slot is empty", 0);
    else snes_osd_push_slot_empty(slot + 1);
    return;
  }
  std::string why;
  if (slot_path(slot, path) && core.load_file(path, &why)) {
    if (quick) snes_osd_push("Quick state loaded", 0);
    else snes_osd_push_slot_loaded(slot + 1);
    if (netplay() && snes_netplay_menu_paused() && snes_netplay_is_host()) snes_netplay_menu_close();
    else close_menu();
  } else {
    say_load_failure(slot, why);
  }
}

// "it is a link to a pipe, not a regular file" as the panel says it: "A
// LINK TO A PIPE".
void set_panel_words(char* out, size_t size, const char* refusal) {
  std::string words = refusal;
  if (words.rfind("it is ", 0) == 0) words.erase(0, 6);
  const size_t tail = words.find(", not a regular file");
  if (tail != std::string::npos) words.erase(tail);
  std::snprintf(out, size, "%s", words.c_str());
  for (char* c = out; *c; ++c) *c = (char)std::toupper((unsigned char)*c);
}

void select_slot(int slot) {
  s_selected = slot;
  clear_status();
  s_dirty = 1;
}

void step(int dir) {
  const int n = slot_total();
  int s = s_selected + dir;
  if (s < 0) s += n;
  if (s >= n) s -= n;
  select_slot(s);
  snes_netplay_menu_cursor(s_selected);
}

// A slot's picture in its box, or the box with a word: where the word
// stands (a placement for each size of the letters) and their size.
struct SlotBox {
  int x, y, w, h;
  int word_y, letters;
};

void draw_slot_thumb(int slot, const SlotBox& b, bool used, bool unusable) {
  if (s_have_thumb[slot] && !unusable) {
    for (int r = 0; r < b.h; ++r) {
      const uint32_t* src = s_thumbs[slot] + (r * kThumbHeight / b.h) * kThumbWidth;
      uint32_t* dst = s_panel + (b.y + r) * kPanelW + b.x;
      for (int c = 0; c < b.w; ++c) dst[c] = src[c * kThumbWidth / b.w] | 0xFF000000u;
    }
  } else {
    const char* word = unusable ? "NO SAVE" : used ? "SAVED" : "NEW";
    const int word_x = b.letters == 2 ? b.x + (b.w - 16 * (int)std::strlen(word)) / 2 : unusable ? 134 : 142;
    snes_ovl_fill_rect(s_panel, kPanelW, kPanelH, b.x, b.y, b.w, b.h, 0xFF242A35u);
    snes_ovl_draw_text(s_panel, kPanelW, kPanelH, word_x, b.word_y, word, used ? 0xFF9AA3B2u : 0xFF707887u,
                       b.letters);
  }
  snes_ovl_stroke_rect(s_panel, kPanelW, kPanelH, b.x, b.y, b.w, b.h, 0xFF3A4352u);
}

// The panel's background, its heading and which slots it shows, in letters
// of size k (1 or 2); the first slot shown.
int draw_panel_head(int k) {
  uint32_t* p = s_panel;
  const int W = kPanelW, H = kPanelH;
  for (uint32_t& px : s_panel) px = 0xFF0F1118u;
  snes_ovl_fill_rect(p, W, H, 0, 0, 512, 40, 0xFF171B25u);
  snes_ovl_draw_text(p, W, H, 20, 12, "SAVE STATES", 0xFFFFD24Du, 2);
  snes_ovl_draw_text(p, W, H, k == 2 ? 284 : 384, k == 2 ? 12 : 16, "SELECT+R MENU", 0xFFB8BDC8u, k);
  if (!s_thumbs_scanned) scan_thumbs();
  const int n = slot_total();
  int first = s_selected - 1 > 0 ? s_selected - 1 : 0;
  if (first > n - 3) first = n - 3;
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%02d / %02d", first + 1, first + 3, n);
  snes_ovl_draw_text(p, W, H, 20, k == 2 ? 46 : 42, text, 0xFF7F8796u, k);
  return first;
}

// One slot's row: its frame, and what stands at the slot.
struct SlotRow {
  bool selected, used;
  time_t mtime;
  const char* unusable;  // why nothing usable stands there, or null
};

SlotRow draw_slot_row(int slot, int y0, int height) {
  SlotRow r{slot == s_selected, false, 0, nullptr};
  r.used = slot_used(slot, &r.mtime, &r.unusable);
  snes_ovl_fill_rect(s_panel, kPanelW, kPanelH, 20, y0, 472, height, r.selected ? 0xFF2B2830u : 0xFF191D27u);
  snes_ovl_stroke_rect(s_panel, kPanelW, kPanelH, 20, y0, 472, height,
                       r.selected ? 0xFFFFD24Du : 0xFF303746u);
  return r;
}

// The panel in letters twice as large: three slots as before, each with
// its picture, and the keys and the status wrapped under the buttons.
void rasterize_panel_large_letters() {
  uint32_t* p = s_panel;
  const int W = kPanelW, H = kPanelH, k = 2;
  const int first = draw_panel_head(k);
  char text[64];
  for (int row = 0; row < 3; ++row) {
    const int slot = first + row, y0 = 66 + 98 * row;
    const SlotRow r = draw_slot_row(slot, y0, 92);
    const bool sel = r.selected;
    const uint32_t ink = sel ? 0xFFFFFFFFu : 0xFFB2B8C2u;
    if (slot == kQuick)
      std::snprintf(text, sizeof text, "QUICK");
    else
      std::snprintf(text, sizeof text, "SLOT %02d", slot + 1);
    snes_ovl_draw_text(p, W, H, 30, y0 + 10, text, sel ? 0xFFFFD24Du : 0xFFE2E5EBu, k);
    if (slot == kQuick) {
      std::snprintf(text, sizeof text, "SLOT %02d", slot + 1);
      snes_ovl_draw_text(p, W, H, 30, y0 + 30, text, 0xFF7F8796u, k);
    }
    draw_slot_thumb(slot, SlotBox{152, y0 + 4, 116, 84, y0 + 38, k}, r.used, r.unusable != nullptr);
    struct tm local {};
    if (r.unusable) {
      snes_ovl_draw_text(p, W, H, 280, y0 + 10, "NOT USABLE:", ink, k);
      set_panel_words(text, sizeof text, r.unusable);
      snes_ovl_draw_wrapped(p, W, H, 280, y0 + 30, 20, 13, 2, text, ink, k);
    } else if (r.used && localtime_r(&r.mtime, &local)) {
      std::strftime(text, sizeof text, "%Y-%m-%d", &local);
      snes_ovl_draw_text(p, W, H, 280, y0 + 10, text, ink, k);
      std::strftime(text, sizeof text, "%H:%M", &local);
      snes_ovl_draw_text(p, W, H, 280, y0 + 30, text, ink, k);
    } else {
      snes_ovl_draw_text(p, W, H, 280, y0 + 10, "NEW SLOT", ink, k);
    }
    if (sel) snes_ovl_draw_text(p, W, H, 384, y0 + 70, "SELECT", 0xFFFFD24Du, k);
  }
  snes_ovl_fill_rect(p, W, H, 0, 360, 512, 88, 0xFF171B25u);
  snes_ovl_draw_big_button(p, W, H, 20, 362, 'A', 0xFF6BE06Bu);
  snes_ovl_draw_text(p, W, H, 50, 367, "LOAD", 0xFFE2E5EBu, k);
  snes_ovl_draw_big_button(p, W, H, 126, 362, 'X', 0xFF5FA8FFu);
  snes_ovl_draw_text(p, W, H, 156, 367, "SAVE", 0xFFE2E5EBu, k);
  snes_ovl_draw_big_button(p, W, H, 232, 362, 'B', 0xFFFF6B6Bu);
  snes_ovl_draw_text(p, W, H, 262, 367, "BACK", 0xFFE2E5EBu, k);
  snes_ovl_draw_text(p, W, H, 344, 367, "UP DOWN", 0xFF7F8796u, k);
  // Three lines under the buttons: the status while there is one (it says
  // what just happened), else the keyboard's keys.
  if (s_status[0])
    snes_ovl_draw_wrapped(p, W, H, 20, 394, 18, 29, 3, s_status, 0xFFFFD24Du, k);
  else
    snes_ovl_draw_wrapped(p, W, H, 20, 394, 18, 29, 3,
                          s_mirror ? "NETPLAY: THE HOST CONTROLS THIS MENU" : s_key_help, 0xFFB8BDC8u, k);
  s_dirty = 0;
}

void rasterize_panel() {
  if (s_letters == 2) {
    rasterize_panel_large_letters();
    return;
  }
  uint32_t* p = s_panel;
  const int W = kPanelW, H = kPanelH;
  const int first = draw_panel_head(1);
  char text[64];
  for (int row = 0; row < 3; ++row) {
    const int slot = first + row, y0 = 52 + 112 * row;
    const SlotRow r = draw_slot_row(slot, y0, 106);
    const bool sel = r.selected;
    if (slot == kQuick) std::snprintf(text, sizeof text, "QUICK");
    else std::snprintf(text, sizeof text, "SLOT %02d", slot + 1);
    snes_ovl_draw_text(p, W, H, 32, y0 + 14, text, sel ? 0xFFFFD24Du : 0xFFE2E5EBu, 1);
    // The quick slot also has its number in the Load and Save key lists.
    if (slot == kQuick) {
      std::snprintf(text, sizeof text, "SLOT %02d", slot + 1);
      snes_ovl_draw_text(p, W, H, 32, y0 + 28, text, 0xFF7F8796u, 1);
    }
    draw_slot_thumb(slot, SlotBox{108, y0 + 3, 116, 100, y0 + 46, 1}, r.used, r.unusable != nullptr);
    struct tm local {};
    if (r.unusable) {
      // Something that holds no state stands at the slot's name: not a save,
      // and not empty either. Why, in the panel's words ("A FOLDER").
      std::snprintf(text, sizeof text, "NOT USABLE:");
      snes_ovl_draw_text(p, W, H, 242, y0 + 42, text, sel ? 0xFFFFFFFFu : 0xFFB2B8C2u, 1);
      set_panel_words(text, sizeof text, r.unusable);
      snes_ovl_draw_text(p, W, H, 242, y0 + 56, text, sel ? 0xFFFFFFFFu : 0xFFB2B8C2u, 1);
    } else {
      if (r.used && localtime_r(&r.mtime, &local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
      else std::snprintf(text, sizeof text, "NEW SLOT");
      snes_ovl_draw_text(p, W, H, 242, y0 + 42, text, sel ? 0xFFFFFFFFu : 0xFFB2B8C2u, 1);
    }
    if (sel) snes_ovl_draw_text(p, W, H, 420, y0 + 84, "SELECT", 0xFFFFD24Du, 1);
  }
  snes_ovl_fill_rect(p, W, H, 0, 388, 512, 60, 0xFF171B25u);
  snes_ovl_draw_button(p, W, H, 20, 398, 'A', 0xFF6BE06Bu);
  snes_ovl_draw_text(p, W, H, 44, 402, "LOAD", 0xFFE2E5EBu, 1);
  snes_ovl_draw_button(p, W, H, 116, 398, 'X', 0xFF5FA8FFu);
  snes_ovl_draw_text(p, W, H, 140, 402, "SAVE", 0xFFE2E5EBu, 1);
  snes_ovl_draw_button(p, W, H, 212, 398, 'B', 0xFFFF6B6Bu);
  snes_ovl_draw_text(p, W, H, 236, 402, "BACK", 0xFFE2E5EBu, 1);
  snes_ovl_draw_text(p, W, H, 316, 402, "UP DOWN SLOT", 0xFF7F8796u, 1);
  snes_ovl_draw_text(p, W, H, 20, 422, s_mirror ? "NETPLAY: THE HOST CONTROLS THIS MENU" : s_key_help, 0xFFB8BDC8u,
                     1);
  if (s_status[0]) snes_ovl_draw_text(p, W, H, 20, 436, s_status, 0xFFFFD24Du, 1);
  s_dirty = 0;
}

// During netplay only the host peer acts, and only while the shared menu is ready.
bool may_act() { return !netplay() || (snes_netplay_is_host() && snes_netplay_menu_ready()); }

}  // namespace

void snes_savestate_menu_set_letters(int scale) {
  const int letters = scale >= 2 ? 2 : 1;
  if (letters != s_letters) s_dirty = 1;
  s_letters = letters;
}

void snes_savestate_menu_set_key_help(const char* text) {
  std::snprintf(s_key_help, sizeof s_key_help, "%s", text && *text ? text : kDefaultKeyHelp);
  s_dirty = 1;
}

bool snes_thumb_read(const char* path, uint32_t* pixels) {
  if (!path) return false;
  // A pipe or a device in a slot's place must not stop the browser: refused
  // before it is opened, named, and the slot shows no picture.
  std::string why;
  std::FILE* f = FopenPlayerFile(path, kThumbFileMaxBytes, &why);
  if (!f) {
    SayPlayerFileRefused("[savestate]", path, why, "the slot shows no picture");
    return false;
  }
  uint8_t header[12];
  bool ok = std::fread(header, 1, sizeof header, f) == sizeof header;
  auto u32 = [&](int at) {
    return (uint32_t)header[at] | (uint32_t)header[at + 1] << 8 | (uint32_t)header[at + 2] << 16 |
           (uint32_t)header[at + 3] << 24;
  };
  ok = ok && std::memcmp(header, "STHB", 4) == 0 && u32(4) == (uint32_t)kThumbWidth &&
       u32(8) == (uint32_t)kThumbHeight;
  static uint8_t raw[kThumbPixels * 4];
  ok = ok && std::fread(raw, 1, sizeof raw, f) == sizeof raw;
  std::fclose(f);
  if (!ok) return false;
  for (int i = 0; i < kThumbPixels; ++i)
    pixels[i] = (uint32_t)raw[4 * i] | (uint32_t)raw[4 * i + 1] << 8 | (uint32_t)raw[4 * i + 2] << 16 |
                (uint32_t)raw[4 * i + 3] << 24;
  return true;
}

bool snes_thumb_write(const char* path, const uint32_t* pixels, std::string* why) {
  if (!path) return false;
  static uint8_t raw[kThumbFileBytes];
  std::memcpy(raw, "STHB", 4);
  const uint32_t fields[2] = {(uint32_t)kThumbWidth, (uint32_t)kThumbHeight};
  for (int k = 0; k < 2; ++k)
    for (int b = 0; b < 4; ++b) raw[4 + 4 * k + b] = (uint8_t)(fields[k] >> (8 * b));
  for (int i = 0; i < kThumbPixels; ++i)
    for (int b = 0; b < 4; ++b) raw[12 + 4 * i + b] = (uint8_t)(pixels[i] >> (8 * b));
  // As the slot is: through a temporary file, so a stop mid-write leaves the
  // old thumbnail or the new one.
  return file_replace(path, raw, sizeof raw, why);
}

void snes_savestate_menu_set_compose(StateThumbnailFn compose) { s_compose = compose; }

void snes_savestate_menu_note_frame(const uint32_t* pixels, int width, int height) {
  if (width < 1 || height <= 0 || !pixels || s_open) return;
  sample_thumb(pixels, width, height);
}

uint32_t snes_savestate_menu_filter_guest_input(uint32_t buttons) {
  uint32_t out = buttons & ~s_input_guard;
  s_input_guard &= buttons;
  return out;
}

int snes_savestate_menu_poll_open(uint32_t b) {
  const uint32_t p = s_prev_inputs;
  s_prev_inputs = b;
  if (s_open) return 0;
  if ((b & kStateMenuOpenCombo) != kStateMenuOpenCombo || (p & kStateMenuOpenCombo) == kStateMenuOpenCombo) return 0;
  if (netplay()) {
    if (!snes_netplay_menu_open()) return 0;
    if (s_selected == kQuick) s_selected = 0;
  }
  s_open = 1;
  s_mirror = 0;
  if (netplay()) std::snprintf(s_status, sizeof s_status, "PAUSING EVERY PEER ON ONE FRAME...");
  else clear_status();
  s_thumbs_scanned = 0;
  s_repeat_dir = 0;
  s_dirty = 1;
  return 1;
}

int snes_savestate_menu_is_open() { return s_open; }

void snes_savestate_menu_poll_nav(uint32_t b, uint32_t t) {
  const uint32_t n = b & ~s_prev_inputs;
  s_prev_inputs = b;
  if (!s_open || !may_act()) return;
  if (((n & (kSelect | kR)) && (b & kStateMenuOpenCombo) == kStateMenuOpenCombo) || (n & kB)) {
    request_close();
    return;
  }
  if (n & kA) {
    menu_submit(0);
    return;
  }
  if (n & kX) {
    menu_submit(1);
    return;
  }
  const int dir = (b & kDown) ? 1 : (b & kUp) ? -1 : 0;
  if (dir == 0) {
    s_repeat_dir = 0;
    return;
  }
  if (dir != s_repeat_dir) {
    s_repeat_dir = dir;
    s_repeat_next = t + 350;
    step(dir);
  } else if ((int32_t)(t - s_repeat_next) >= 0) {
    s_repeat_next = t + 90;
    step(dir);
  }
}

void snes_savestate_menu_handle_key(int k, int repeat) {
  if (!s_open || repeat) return;
  if (netplay() && !may_act()) return;
  if (k == 27 || k == 8) {
    request_close();
    return;
  }
  if (k >= '1' && k <= '9') select_slot(k - '1');
  else if (k == '0') select_slot(9);
  else if (k == '-') select_slot(10);
  else if (k == '=') select_slot(11);
  else if (k == 'q' && !netplay()) select_slot(kQuick);
}

void snes_savestate_menu_close() {
  if (s_open) close_menu();
}

int snes_savestate_menu_overlay_image(const uint32_t** pixels, int* width, int* height) {
  if (!s_open) return snes_ovl_hand_over(nullptr, 0, 0, pixels, width, height);
  if (s_dirty) rasterize_panel();
  return snes_ovl_hand_over(s_panel, kPanelW, kPanelH, pixels, width, height);
}

int snes_savestate_menu_selected() { return s_selected; }

bool snes_savestate_menu_note_slot_saved(int slot) {
  if (slot < 0 || slot > kQuick) return true;
  const bool written = write_thumb(slot).empty();
  scan_thumbs();
  s_dirty = 1;
  return written;
}

void snes_savestate_menu_viewport(int w, int h, int* x, int* y, int* vw, int* vh) {
  int ox = 0, oy = 0, ow = 0, oh = 0;
  if (w > 0 && h > 0) {
    if (3 * w > 4 * h) {
      ow = 4 * h / 3;
      oh = h;
      ox = (w - ow) / 2;
    } else {
      ow = w;
      oh = 3 * w / 4;
      oy = (h - oh) / 2;
    }
  }
  if (x) *x = ox;
  if (y) *y = oy;
  if (vw) *vw = ow;
  if (vh) *vh = oh;
}

int snes_savestate_menu_netplay_show() {
  if (s_selected == kQuick) s_selected = 0;
  if (!s_open) {
    s_open = 1;
    clear_status();
    s_repeat_dir = 0;
  }
  s_thumbs_scanned = 0;
  s_dirty = 1;
  if (!snes_netplay_is_host()) {
    s_mirror = 1;
    return 1;
  }
  s_mirror = 0;
  snes_netplay_menu_cursor(s_selected);
  return 1;
}

void snes_savestate_menu_netplay_hide() { snes_savestate_menu_close(); }

void snes_savestate_menu_netplay_cursor(int slot) {
  if (slot < 0 || slot >= kNetplaySlots) return;
  select_slot(slot);
}

void snes_savestate_menu_netplay_status(const char* format, int slot) {
  if (format) set_status(format, slot + 1);
  s_thumbs_scanned = 0;
}

int snes_savestate_menu_netplay_write_slot(int slot) {
  if (slot < 0 || slot >= kNetplaySlots) return 0;
  const PlayCore& core = play_core();
  core.ensure_save_dir();
  char path[192];
  if (!slot_path(slot, path) || !core.save_file(path, nullptr)) return 0;
  write_slot(slot);
  return 1;
}

const char* snes_savestate_menu_status() { return s_status; }

void snes_savestate_menu_reset() {
  s_open = s_selected = s_mirror = 0;
  s_letters = 1;
  s_status[0] = 0;
  std::snprintf(s_key_help, sizeof s_key_help, "%s", kDefaultKeyHelp);
  s_dirty = 1;
  s_prev_inputs = s_input_guard = 0;
  s_repeat_dir = 0;
  s_repeat_next = 0;
  s_compose = nullptr;
  s_have_live_thumb = 0;
  std::memset(s_have_thumb, 0, sizeof s_have_thumb);
  s_thumbs_scanned = 0;
}
