// The save-state browser as a scripted input table against a fake core, the
// panel's text rows, and the "STHB" thumbnail files.
#include "services/play/savestate_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "runtime/core/saves/save_slots.h"
#include "services/overlay/osd.h"
#include "services/overlay/overlay_blit.h"
#include "services_fixture.h"

namespace {

constexpr uint32_t kSelect = 0x004, kUp = 0x010, kDown = 0x020, kA = 0x100, kX = 0x200, kR = 0x800;

uint32_t g_osd_ms = 5000;
const OsdClock kOsdClock{[] { return g_osd_ms; }, [] { return (uint64_t)0; }, [] { return (uint64_t)0; }};

class Browser : public FakeCoreTest {
 protected:
  void SetUp() override {
    FakeCoreTest::SetUp();
    snes_savestate_menu_reset();
    snes_osd_set_clock(&kOsdClock);
    snes_osd_reset();
  }
  void TearDown() override {
    snes_savestate_menu_reset();
    snes_osd_reset();
    snes_osd_set_clock(nullptr);
    FakeCoreTest::TearDown();
  }
  static void open() {
    snes_savestate_menu_poll_open(0);
    ASSERT_TRUE(snes_savestate_menu_poll_open(kSelect | kR));
  }
  // A pad poll while open: the buttons held and the millisecond tick.
  static void nav(uint32_t b, uint32_t t = 0) { snes_savestate_menu_poll_nav(b, t); }
  static void tap(uint32_t b) {
    nav(b);
    nav(0);
  }
  fs::path slot_file(int slot) const {
    return dir_.path() / (slot == 12 ? std::string("quick.sav") : "save" + std::to_string(slot) + ".sav");
  }
  static std::vector<uint32_t> picture(uint32_t seed) {
    std::vector<uint32_t> px(256 * 224);
    for (size_t i = 0; i < px.size(); ++i) px[i] = (uint32_t)(i * 2654435761u + seed) & 0x00FFFFFF;
    return px;
  }
};

TEST_F(Browser, OpensOnTheRisingEdgeOfSelectAndROnly) {
  EXPECT_FALSE(snes_savestate_menu_poll_open(kSelect));
  EXPECT_TRUE(snes_savestate_menu_poll_open(kSelect | kR));
  EXPECT_TRUE(snes_savestate_menu_is_open());
  EXPECT_FALSE(snes_savestate_menu_poll_open(kSelect | kR)) << "already open";
  // Pressing both again while open closes it.
  nav(0);
  nav(kSelect | kR);
  EXPECT_FALSE(snes_savestate_menu_is_open());
  // Still held after the close: no reopening until one was released.
  EXPECT_FALSE(snes_savestate_menu_poll_open(kSelect | kR));
  EXPECT_FALSE(snes_savestate_menu_poll_open(kSelect | kR));
  EXPECT_FALSE(snes_savestate_menu_poll_open(kSelect));
  EXPECT_TRUE(snes_savestate_menu_poll_open(kSelect | kR));
}

TEST_F(Browser, WrapsAndRepeatsOnTheClock) {
  struct Step {
    uint32_t buttons, tick;
    int selected;
  };
  // Ticks straddle 2^32: repeat deadlines compare by signed difference.
  const uint32_t t0 = 0xFFFFFF00u;
  const Step script[] = {
      {kUp, t0, 12},                      // 0 wraps up to the quick slot
      {0, t0 + 10, 12},                   // released
      {kDown, t0 + 20, 0},                // 12 wraps down to 0
      {kDown, t0 + 369, 0},               // 349 ms: not yet
      {kDown, t0 + 370, 1},               // 350 ms: first repeat
      {kDown, t0 + 459, 1},               // 89 ms later: not yet
      {kDown, t0 + 460, 2},               // 90 ms: next repeat (tick has wrapped)
      {kDown, t0 + 550, 3},
      {kDown | kUp, t0 + 560, 3},         // both: still Down, same direction, not due
      {kDown | kUp, t0 + 640, 4},         // Down wins, due
      {kUp, t0 + 650, 3},                 // a new direction steps at once
      {0, t0 + 660, 3},
  };
  open();
  for (const Step& s : script) {
    nav(s.buttons, s.tick);
    EXPECT_EQ(snes_savestate_menu_selected(), s.selected) << "tick +" << (uint32_t)(s.tick - t0);
  }
}

TEST_F(Browser, KeysSelectSlotsAndCloseIgnoringRepeats) {
  open();
  snes_savestate_menu_handle_key('3', 1);
  EXPECT_EQ(snes_savestate_menu_selected(), 0) << "a repeated key does nothing";
  const std::pair<int, int> keys[] = {{'3', 2}, {'9', 8}, {'0', 9}, {'-', 10}, {'=', 11}, {'q', 12}, {'1', 0}, {'x', 0}};
  for (auto [key, slot] : keys) {
    snes_savestate_menu_handle_key(key, 0);
    EXPECT_EQ(snes_savestate_menu_selected(), slot) << (char)key;
  }
  snes_savestate_menu_handle_key(8, 0);
  EXPECT_FALSE(snes_savestate_menu_is_open());
  snes_savestate_menu_handle_key('5', 0);
  EXPECT_EQ(snes_savestate_menu_selected(), 0) << "ignored while closed";
  open();
  snes_savestate_menu_handle_key(27, 0);
  EXPECT_FALSE(snes_savestate_menu_is_open());
}

TEST_F(Browser, SaveAndLoadTextsAgreeWithThePanelNumbering) {
  open();
  snes_savestate_menu_handle_key('5', 0);
  tap(kA);  // slot index 4 is empty
  EXPECT_STREQ(snes_savestate_menu_status(), "SLOT 05 IS EMPTY");
  EXPECT_STREQ(snes_osd_message_text(), "Slot 5 empty") << "the panel's numbering";

  tap(kX);
  EXPECT_STREQ(snes_savestate_menu_status(), "SAVED SLOT 05");
  EXPECT_STREQ(snes_osd_message_text(), "Slot 5 saved");
  EXPECT_TRUE(fs::exists(slot_file(4)));
  EXPECT_TRUE(snes_savestate_menu_is_open()) << "a save keeps the browser open";

  // A load that fails says why on the panel and the display, as a save does.
  machine_.file_load_ok = false;
  const struct {
    std::string reason;
    const char* panel;
    const char* shown;
  } refused[] = {
      {"made by a newer build", "SLOT 05 NOT LOADED: MADE BY A NEWER BUILD", "Slot 5 NOT loaded: made by a\nnewer build"},
      {"cannot read saves/save_05.sav: it is a link to a pipe, not a regular file",
       "SLOT 05 NOT LOADED: SAVES/SAVE_05.SAV IS A LINK TO A PIPE",
       "Slot 5 NOT loaded:\nsaves/save_05.sav is a link to\na pipe"},
      {"", "LOAD FAILED: SLOT 05", "Slot 5 could NOT be loaded"},
  };
  for (const auto& f : refused) {
    machine_.load_failure = f.reason;
    tap(kA);
    EXPECT_STREQ(snes_savestate_menu_status(), f.panel);
    EXPECT_STREQ(snes_osd_message_text(), f.shown);
    EXPECT_TRUE(snes_savestate_menu_is_open());
  }

  // A failed save says why on the panel and the display, as the slot keys do.
  machine_.file_save_ok = false;
  const struct {
    std::string reason;
    const char* panel;
    const char* shown;
  } failures[] = {
      {"cannot write saves/save_05.sav.tmp: No space left on device", "SLOT 05 NOT SAVED: DISK FULL",
       "Slot 5 NOT saved: disk full"},
      {"cannot create saves/save_05.sav.tmp: Read-only file system", "SLOT 05 NOT SAVED: READ-ONLY",
       "Slot 5 NOT saved: read-only"},
      // Refused by a rule of the file system: said by the file it is about.
      {"cannot write saves/save_05.sav: it is a folder, not a regular file",
       "SLOT 05 NOT SAVED: SAVES/SAVE_05.SAV IS A FOLDER", "Slot 5 NOT saved:\nsaves/save_05.sav is a folder"},
      {"saves is not a folder", "SLOT 05 NOT SAVED: SAVES IS NOT A FOLDER", "Slot 5 NOT saved: saves is not\na folder"},
      {"cannot write saves/3f0c9a1b" + std::string(56, 'e') + "/save_05.sav: it is a folder, not a regular file",
       "SLOT 05 NOT SAVED: SAVES/3F0C9A1B.../SAVE_05.SAV IS A FOLDER",
       "Slot 5 NOT saved:\nsaves/3f0c9a1b.../save_05.sav\nis a folder"},
      {"the state could not be built", "SLOT 05 NOT SAVED: THE STATE COULD NOT BE BUILT",
       "Slot 5 NOT saved: the state\ncould not be built"},
      {"", "SAVE FAILED: SLOT 05", "Slot 5 could NOT be saved"},
  };
  for (const auto& f : failures) {
    machine_.save_failure = f.reason;
    tap(kX);
    EXPECT_STREQ(snes_savestate_menu_status(), f.panel);
    EXPECT_STREQ(snes_osd_message_text(), f.shown);
  }

  machine_.file_load_ok = true;
  machine_.log.clear();
  nav(kA);
  EXPECT_FALSE(snes_savestate_menu_is_open()) << "a successful load closes";
  EXPECT_EQ(machine_.log, std::vector<std::string>{"load save4.sav"});
  EXPECT_STREQ(snes_osd_message_text(), "Slot 5 loaded");
  // A stays away from the game until it is released.
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kA | kDown), kDown);
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kA), 0u);
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kDown), kDown);
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kA), kA);
}

TEST_F(Browser, QuickSlotTextsAndThumbnailBesideTheState) {
  const auto frame = picture(7);
  snes_savestate_menu_note_frame(frame.data(), 256, 224);
  open();
  snes_savestate_menu_handle_key('q', 0);
  tap(kA);
  EXPECT_STREQ(snes_savestate_menu_status(), "QUICK SLOT IS EMPTY");
  EXPECT_STREQ(snes_osd_message_text(), "Quick slot is empty");
  tap(kX);
  EXPECT_STREQ(snes_savestate_menu_status(), "QUICK STATE SAVED");
  EXPECT_STREQ(snes_osd_message_text(), "Quick state saved");
  fs::path thumb = slot_file(12).string() + ".thumb";
  ASSERT_TRUE(fs::exists(thumb));
  EXPECT_EQ(fs::file_size(thumb), (uintmax_t)kThumbFileBytes);
  std::vector<uint32_t> back(kThumbWidth * kThumbHeight);
  ASSERT_TRUE(snes_thumb_read(thumb.c_str(), back.data()));
  for (int y = 0; y < kThumbHeight; ++y)
    for (int x = 0; x < kThumbWidth; ++x)
      ASSERT_EQ(back[y * kThumbWidth + x], frame[(y * 224 / 112) * 256 + ((x * 256) >> 7)] | 0xFF000000u);
  machine_.file_save_ok = false;
  tap(kX);
  EXPECT_STREQ(snes_savestate_menu_status(), "QUICK SAVE FAILED");
  machine_.file_load_ok = false;
  tap(kA);
  EXPECT_STREQ(snes_savestate_menu_status(), "QUICK LOAD FAILED");
}

TEST_F(Browser, ComposedFrameReplacesTheLiveThumbnailWhenItFits) {
  static std::vector<uint32_t> composed_frame;
  composed_frame = picture(99);
  snes_savestate_menu_set_compose([](uint32_t* px, int cap, int* w, int* h) {
    if (cap < 256 * 224) return 0;
    std::copy(composed_frame.begin(), composed_frame.end(), px);
    *w = 256;
    *h = 224;
    return 1;
  });
  const auto live = picture(1);
  snes_savestate_menu_note_frame(live.data(), 256, 224);
  open();
  tap(kX);
  std::vector<uint32_t> back(kThumbWidth * kThumbHeight);
  ASSERT_TRUE(snes_thumb_read((slot_file(0).string() + ".thumb").c_str(), back.data()));
  EXPECT_EQ(back[5], composed_frame[(5 * 256) >> 7] | 0xFF000000u);
}

TEST_F(Browser, PanelShowsTheWindowOfThreeSlots) {
  open();
  const uint32_t* p = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(snes_savestate_menu_overlay_image(&p, &w, &h));
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 448);
  EXPECT_EQ(p[0], 0xFF171B25u);
  EXPECT_EQ(p[200 * 512 + 5], 0xFF0F1118u);
  // The selected row's box (first row when slot 0 is chosen) is outlined in gold.
  EXPECT_EQ(p[52 * 512 + 20], 0xFFFFD24Du);
  EXPECT_EQ(p[164 * 512 + 20], 0xFF303746u);
  // Slot 11 in the middle row: the window is 11-13 and the middle box is gold.
  snes_savestate_menu_handle_key('=', 0);
  ASSERT_TRUE(snes_savestate_menu_overlay_image(&p, &w, &h));
  EXPECT_EQ(p[164 * 512 + 20], 0xFFFFD24Du);
  snes_savestate_menu_handle_key('q', 0);
  ASSERT_TRUE(snes_savestate_menu_overlay_image(&p, &w, &h));
  EXPECT_EQ(p[276 * 512 + 20], 0xFFFFD24Du) << "the quick slot is the last row";
  snes_savestate_menu_close();
  EXPECT_FALSE(snes_savestate_menu_overlay_image(&p, &w, &h));
  EXPECT_EQ(p, nullptr);
}

// Shown at half its size (a window at scale 1) the panel is drawn in
// letters twice as large: the slot names, the keys wrapped between their
// groups and, while there is one, the status in their place.
TEST_F(Browser, LargeLettersHoldTheSlotsTheKeysAndTheStatus) {
  snes_savestate_menu_set_letters(2);
  open();
  const uint32_t* p = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(snes_savestate_menu_overlay_image(&p, &w, &h));
  ASSERT_EQ(w, 512);
  ASSERT_EQ(h, 448);
  // What a line of large letters draws over the colour behind it.
  auto holds = [&](int x, int y, const char* text, uint32_t colour, uint32_t behind) {
    std::vector<uint32_t> ref(512 * 448, behind);
    snes_ovl_draw_text(ref.data(), 512, 448, x, y, text, colour, 2);
    for (int yy = y; yy < y + 16; ++yy)
      for (int xx = x; xx < x + 16 * (int)std::strlen(text); ++xx)
        if (p[yy * 512 + xx] != ref[yy * 512 + xx]) return false;
    return true;
  };
  EXPECT_TRUE(holds(30, 76, "SLOT 01", 0xFFFFD24Du, 0xFF2B2830u)) << "the selected slot's name";
  EXPECT_TRUE(holds(30, 174, "SLOT 02", 0xFFE2E5EBu, 0xFF191D27u));
  EXPECT_TRUE(holds(20, 394, "KEYBOARD  X KEY: LOAD", 0xFFB8BDC8u, 0xFF171B25u)) << "the keys' first line";
  EXPECT_TRUE(holds(20, 412, "S KEY: SAVE  ESC: BACK", 0xFFB8BDC8u, 0xFF171B25u)) << "wrapped between groups";
  EXPECT_TRUE(holds(20, 430, "Q: QUICK", 0xFFB8BDC8u, 0xFF171B25u));
  // A slot that holds no state: its status in the keys' place.
  tap(kA);
  ASSERT_TRUE(snes_savestate_menu_overlay_image(&p, &w, &h));
  const std::string status = snes_savestate_menu_status();
  ASSERT_FALSE(status.empty());
  const std::string first_line = status.size() <= 29 ? status : status.substr(0, status.rfind(' ', 29));
  EXPECT_TRUE(holds(20, 394, first_line.c_str(), 0xFFFFD24Du, 0xFF171B25u)) << status;
  // And back to letters of one size, the panel as before.
  snes_savestate_menu_set_letters(1);
  ASSERT_TRUE(snes_savestate_menu_overlay_image(&p, &w, &h));
  EXPECT_EQ(p[52 * 512 + 20], 0xFFFFD24Du);
}

TEST_F(Browser, DamagedThumbnailFilesAreRefused) {
  std::vector<uint32_t> px(kThumbWidth * kThumbHeight, 0xFF336699);
  fs::path good = dir_.path() / "good.thumb";
  ASSERT_TRUE(snes_thumb_write(good.c_str(), px.data()));
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), (size_t)kThumbFileBytes);
  EXPECT_EQ(bytes.substr(0, 4), "STHB");
  EXPECT_EQ((uint8_t)bytes[4], 128);
  EXPECT_EQ((uint8_t)bytes[8], 112);
  EXPECT_EQ((uint8_t)bytes[12], 0x99) << "pixels little-endian";

  struct Case {
    const char* what;
    std::string content;
    bool accepted;
  };
  std::string tall = bytes;
  tall[8] = (char)224;
  std::string wide = bytes;
  wide[5] = 1;
  std::string magic = bytes;
  magic[0] = 'X';
  const Case cases[] = {
      {"intact", bytes, true},
      {"trailing bytes ignored", bytes + "junk", true},
      {"height 224", tall, false},
      {"width 384", wide, false},
      {"bad magic", magic, false},
      {"short pixels", bytes.substr(0, bytes.size() - 1), false},
      {"header only", bytes.substr(0, 12), false},
      {"short header", bytes.substr(0, 7), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    fs::path f = dir_.path() / "case.thumb";
    std::ofstream(f, std::ios::binary | std::ios::trunc) << c.content;
    std::vector<uint32_t> out(kThumbWidth * kThumbHeight, 0);
    EXPECT_EQ(snes_thumb_read(f.c_str(), out.data()), c.accepted) << c.what;
    if (c.accepted) {
      EXPECT_EQ(out, px) << c.what;
    }
  }
  std::vector<uint32_t> out(kThumbWidth * kThumbHeight);
  EXPECT_FALSE(snes_thumb_read((dir_.path() / "missing.thumb").c_str(), out.data()));
}

TEST_F(Browser, DamagedThumbnailShowsTheSlotAsSavedWithoutAPicture) {
  std::ofstream(slot_file(0), std::ios::binary) << "state";
  std::string junk(kThumbFileBytes, '\0');
  std::memcpy(junk.data(), "STHB\x80\0\0\0\xE0\0\0\0", 12);  // height 224
  std::ofstream(slot_file(0).string() + ".thumb", std::ios::binary) << junk;
  open();
  const uint32_t* p = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(snes_savestate_menu_overlay_image(&p, &w, &h));
  // The thumbnail box is filled with the no-picture colour.
  EXPECT_EQ(p[(52 + 10) * 512 + 112], 0xFF242A35u);
}

// Something at a slot's name that holds no state (a folder, a link to a
// pipe, a link loop) is no save: its row shows neither a save's time nor an empty slot,
// and a load says why without reading it.
TEST_F(Browser, AFolderAtASlotIsNoSave) {
  auto row = [&] {
    const uint32_t* p = nullptr;
    int w = 0, h = 0;
    EXPECT_TRUE(snes_savestate_menu_overlay_image(&p, &w, &h));
    // The first row's picture box and text column.
    return std::vector<uint32_t>(p + 52 * 512, p + (52 + 106) * 512);
  };
  open();
  const std::vector<uint32_t> empty = row();
  std::ofstream(slot_file(0), std::ios::binary) << "state";
  snes_savestate_menu_close();
  open();
  const std::vector<uint32_t> saved = row();
  fs::remove(slot_file(0));
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* panel;
  } rows[] = {
      {"a folder", [](const fs::path& at) { fs::create_directories(at); }, " IS A FOLDER"},
      {"a link to a pipe",
       [](const fs::path& at) {
         ASSERT_EQ(mkfifo((at.string() + ".pipe").c_str(), 0600), 0);
         fs::create_symlink(at.string() + ".pipe", at);
       },
       " IS A LINK TO A PIPE"},
      {"a link loop", [](const fs::path& at) { fs::create_symlink(at.filename(), at); }, " IS A LINK LOOP"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::error_code ec;
    fs::remove_all(slot_file(0), ec);
    r.make(slot_file(0));
    snes_savestate_menu_close();
    open();
    const std::vector<uint32_t> shown = row();
    EXPECT_NE(shown, saved) << "not shown as a save";
    EXPECT_NE(shown, empty) << "nor as an empty slot";
    machine_.log.clear();
    tap(kA);
    EXPECT_TRUE(machine_.log.empty()) << "nothing read";
    std::string panel = "SLOT 01 NOT LOADED: " + slot_file(0).string() + r.panel;
    for (char& c : panel) c = (char)std::toupper((unsigned char)c);
    EXPECT_EQ(std::string(snes_savestate_menu_status()), panel.substr(0, 61));
    EXPECT_TRUE(snes_savestate_menu_is_open());
  }
}

// A save whose thumbnail cannot be written says so on the panel and the
// display, by the file, and the picture counts among the saves still unsaved
// until a later save writes it: the slot would otherwise show an older
// picture without a word.
TEST_F(Browser, APictureThatCannotBeWrittenIsSaid) {
  RtlSaveFailuresReset();
  const auto frame = picture(3);
  snes_savestate_menu_note_frame(frame.data(), 256, 224);
  const std::string thumb = slot_file(4).string() + ".thumb";
  fs::create_directories(thumb);
  open();
  snes_savestate_menu_handle_key('5', 0);
  testing::internal::CaptureStderr();
  tap(kX);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::exists(slot_file(4))) << "the state is saved";
  std::string panel = "SAVED SLOT 05; PICTURE NOT: " + thumb + " IS A FOLDER";
  for (char& c : panel) c = (char)std::toupper((unsigned char)c);
  EXPECT_EQ(std::string(snes_savestate_menu_status()), panel.substr(0, 61));
  EXPECT_EQ(std::string(snes_osd_message_text()).rfind("Slot 5 saved; picture NOT", 0), 0u) << snes_osd_message_text();
  const std::string line = "Could not save the picture of slot 5 to " + thumb + ": it is a folder, not a regular file";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(std::string(RtlSaveFailures()), line + "\n");
  fs::remove(thumb);
  tap(kX);
  EXPECT_STREQ(snes_savestate_menu_status(), "SAVED SLOT 05");
  EXPECT_TRUE(fs::is_regular_file(thumb));
  EXPECT_STREQ(RtlSaveFailures(), "") << "written since: no failure";
}

TEST(BrowserViewport, LargestCentredFourByThree) {
  struct Case {
    int w, h, x, y, vw, vh;
  };
  const Case cases[] = {{1920, 1080, 240, 0, 1440, 1080}, {800, 600, 0, 0, 800, 600}, {600, 800, 0, 175, 600, 450},
                        {0, 600, 0, 0, 0, 0}, {640, -1, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    int x = -1, y = -1, vw = -1, vh = -1;
    snes_savestate_menu_viewport(c.w, c.h, &x, &y, &vw, &vh);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(vw, c.vw);
    EXPECT_EQ(vh, c.vh);
  }
  snes_savestate_menu_viewport(10, 10, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
