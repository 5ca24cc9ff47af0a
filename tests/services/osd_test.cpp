// On-screen display with an injected clock: status texts, the rate meter,
// messages and their expiry, the panel layout and the volume bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/overlay/osd.h"
#include "services/overlay/overlay_blit.h"

namespace {

uint32_t g_ms;
uint64_t g_counter;
uint64_t g_freq = 1000000;
const OsdClock kClock{[] { return g_ms; }, [] { return g_counter; }, [] { return g_freq; }};

class Osd : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ms = 1000;
    g_counter = 0;
    g_freq = 1000000;
    snes_osd_set_clock(&kClock);
    snes_osd_reset();
  }
  void TearDown() override {
    snes_osd_reset();
    snes_osd_set_clock(nullptr);
  }
  // One frame `us` microseconds after the previous one.
  static void frame_after(uint64_t us) {
    g_counter += us;
    snes_osd_note_frame();
  }
  static std::pair<int, int> panel_size() {
    const uint32_t* p = nullptr;
    int w = -1, h = -1;
    if (!snes_osd_image(&p, &w, &h)) return {0, 0};
    return {w, h};
  }
};

TEST_F(Osd, StatusTextFromCounterAndTurbo) {
  const uint32_t* p = reinterpret_cast<const uint32_t*>(1);
  int w = 9, h = 9;
  EXPECT_FALSE(snes_osd_image(&p, &w, &h));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  snes_osd_set_turbo(1);
  EXPECT_STREQ(snes_osd_status_text(), "TURBO");
  snes_osd_set_fps_visible(1);
  EXPECT_STREQ(snes_osd_status_text(), "0 FPS  TURBO");
  frame_after(1);  // the first frame only sets the reference
  for (int i = 0; i < 10; ++i) frame_after(i < 5 ? 16000 : 20000);  // 62.5 and 50 per second
  EXPECT_NEAR(snes_osd_fps(), (5 * 62.5 + 5 * 50.0) / 10, 1e-3);
  EXPECT_STREQ(snes_osd_status_text(), "56 FPS  TURBO");
  snes_osd_set_turbo(0);
  EXPECT_STREQ(snes_osd_status_text(), "56 FPS");
  snes_osd_toggle_fps();
  EXPECT_STREQ(snes_osd_status_text(), "");
  EXPECT_TRUE(snes_osd_needs_present()) << "the vanished line is cleared once";
  snes_osd_present_done();
  EXPECT_FALSE(snes_osd_needs_present());
}

TEST_F(Osd, RateMeterAveragesTheLastSixtyFourSamples) {
  snes_osd_set_fps_visible(1);
  frame_after(1);
  for (int i = 0; i < 64; ++i) frame_after(10000);  // 100 per second, ring full
  EXPECT_NEAR(snes_osd_fps(), 100.0, 1e-3);
  for (int i = 0; i < 64; ++i) frame_after(20000);  // replaced by 50 per second
  EXPECT_NEAR(snes_osd_fps(), 50.0, 1e-2);
  // A counter that did not move adds no sample; turning the counter on again clears it.
  snes_osd_note_frame();
  EXPECT_NEAR(snes_osd_fps(), 50.0, 1e-2);
  snes_osd_set_fps_visible(0);
  snes_osd_set_fps_visible(1);
  EXPECT_EQ(snes_osd_fps(), 0.0f);
  g_freq = 0;
  frame_after(1000);
  frame_after(1000);
  EXPECT_EQ(snes_osd_fps(), 0.0f) << "no frequency, no sample";
}

TEST_F(Osd, MessagesAndPanelLayout) {
  snes_osd_push("", 500);
  snes_osd_push(nullptr, 500);
  EXPECT_EQ(panel_size(), std::make_pair(0, 0));

  snes_osd_push_slot_saved(3);
  EXPECT_EQ(panel_size(), std::make_pair(16 * 12 + 8, 24));
  snes_osd_set_fps_visible(1);
  frame_after(1);
  for (int i = 0; i < 3; ++i) frame_after(16667);
  EXPECT_STREQ(snes_osd_status_text(), "60 FPS");
  EXPECT_EQ(panel_size(), std::make_pair(200, 42));

  // The panel: opaque grey, the status line from (4, 4), the message from (4, 22).
  const uint32_t* p = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(snes_osd_image(&p, &w, &h));
  EXPECT_EQ(p[0], 0xFF202020u);
  auto ink_rows = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < w; ++x) n += p[y * w + x] == 0xFFFFFFFFu;
    return n;
  };
  EXPECT_EQ(ink_rows(0, 4), 0);
  EXPECT_GT(ink_rows(4, 20), 0);
  EXPECT_GT(ink_rows(22, 38), 0);
  // '6' row 0 is 0x1C: bits 2..4 inked, as 2x2 blocks from pixel (4, 4).
  EXPECT_EQ(p[4 * w + 4 + 4], 0xFFFFFFFFu);
  EXPECT_EQ(p[4 * w + 4 + 2], 0xFF202020u);

  // The message expires lazily on its deadline; a long text is cut to 63.
  g_ms += 1999;
  EXPECT_EQ(panel_size().second, 42);
  g_ms += 1;
  EXPECT_EQ(panel_size(), std::make_pair(16 * 6 + 8, 24));
  snes_osd_push(std::string(100, 'x').c_str(), 0);
  EXPECT_EQ(panel_size().first, 1016);
}

// A message of several lines: line feeds part it (four lines at most, each
// cut to 63), the lines stand 18 pixels apart under the status line, and the
// wrapped form breaks between words at the frame's 31 letters.
TEST_F(Osd, MessagesOfSeveralLines) {
  const struct {
    const char* text;
    bool wrapped;
    const char* kept;
  } cases[] = {
      {"one\ntwo", false, "one\ntwo"},
      {"a\nb\nc\nd\ne", false, "a\nb\nc\nd"},
      {"No sound: Audio target 'nosuchdriver' not available", true,
       "No sound: Audio target\n'nosuchdriver' not available"},
      {"  several   blanks  between  ", true, "several blanks between"},
      {"a-word-longer-than-one-line-of-the-display-runs-on", true,
       "a-word-longer-than-one-line-of-the-display-runs-on"},
      {"words words words words words words words words words words words words words words words words "
       "words words words words words words words",
       true,
       "words words words words words\nwords words words words words\nwords words words words words\n"
       "words words words words words"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.wrapped)
      snes_osd_push_wrapped(c.text, 0);
    else
      snes_osd_push(c.text, 0);
    EXPECT_STREQ(snes_osd_message_text(), c.kept);
  }
  snes_osd_push(std::string(70, 'x').append("\n").append(std::string(70, 'y')).c_str(), 0);
  EXPECT_EQ(std::string(snes_osd_message_text()), std::string(63, 'x') + "\n" + std::string(63, 'y'));
  EXPECT_EQ(panel_size(), std::make_pair(1016, 42));

  snes_osd_push("ab\nabcd\nabc", 0);
  EXPECT_EQ(panel_size(), std::make_pair(16 * 4 + 8, 6 + 18 * 3));
  snes_osd_set_turbo(1);
  EXPECT_EQ(panel_size(), std::make_pair(16 * 5 + 8, 6 + 18 * 4)) << "TURBO over three lines";
  const uint32_t* p = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(snes_osd_image(&p, &w, &h));
  // Ink in each line's 16 rows from 4, 22, 40 and 58, none between them.
  auto ink = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < w; ++x) n += p[y * w + x] == 0xFFFFFFFFu;
    return n;
  };
  for (int line = 0; line < 4; ++line) {
    EXPECT_GT(ink(4 + 18 * line, 20 + 18 * line), 0) << line;
    EXPECT_EQ(ink(20 + 18 * line, 22 + 18 * line), 0) << line;
  }
  // "ab" leaves the columns of "abcd"'s last two letters bare in its line.
  int bare = 0;
  for (int y = 22; y < 38; ++y)
    for (int x = 4 + 32; x < 4 + 64; ++x) bare += p[y * w + x] == 0xFFFFFFFFu;
  EXPECT_EQ(bare, 0);
}

// Start-up's messages come together before the first frame: each queued one
// waits for those before it and then has its own time; a message pushed
// meanwhile (a slot saved) takes the screen at once and the queue goes on
// after it.
TEST_F(Osd, QueuedMessagesAreEachShownForTheirOwnTime) {
  snes_osd_queue("OpenGL failed; using Auto", 8000);
  snes_osd_queue_wrapped("No sound: Audio target 'nosuchdriver' not available", 6000);
  snes_osd_queue("Mods are off", 4000);
  EXPECT_STREQ(snes_osd_message_text(), "OpenGL failed; using Auto");
  EXPECT_EQ(panel_size().second, 24) << "the first frame: its time starts";
  g_ms += 7999;
  EXPECT_EQ(panel_size().second, 24);
  EXPECT_STREQ(snes_osd_message_text(), "OpenGL failed; using Auto");
  g_ms += 1;
  EXPECT_EQ(panel_size().second, 6 + 18 * 2) << "the second, in its two lines";
  EXPECT_STREQ(snes_osd_message_text(), "No sound: Audio target\n'nosuchdriver' not available");
  g_ms += 3000;
  snes_osd_push_slot_saved(2);
  EXPECT_STREQ(snes_osd_message_text(), "Slot 2 saved");
  g_ms += 2000;
  EXPECT_TRUE(snes_osd_needs_present());
  EXPECT_STREQ(snes_osd_message_text(), "Mods are off");
  EXPECT_EQ(panel_size().second, 24);
  g_ms += 4000;
  EXPECT_EQ(panel_size(), std::make_pair(0, 0));
  // With nothing on show a queued message shows at once.
  snes_osd_queue("alone", 1000);
  EXPECT_STREQ(snes_osd_message_text(), "alone");
}

std::vector<std::string> g_record;

// Queued before the window is up (a slow start), each start-up message still
// has its whole time on the screen, counted from the first frame that shows
// it, and the display's record hears of each once, as it is first drawn; a
// pushed message's time runs at once.
TEST_F(Osd, AQueuedMessagesTimeRunsFromTheFirstFrameThatShowsIt) {
  g_record.clear();
  snes_osd_set_record([](const char* text) { g_record.push_back(text); });
  snes_osd_queue_wrapped("Save record damaged", 12000);
  snes_osd_queue("Slot 1 not loaded at start", 8000);
  g_ms += 20000;  // the window and the renderer take their time
  EXPECT_TRUE(snes_osd_needs_present());
  EXPECT_TRUE(g_record.empty()) << "nothing drawn yet";
  EXPECT_EQ(panel_size().second, 24);
  EXPECT_STREQ(snes_osd_message_text(), "Save record damaged");
  g_ms += 11999;
  EXPECT_EQ(panel_size().second, 24);
  EXPECT_STREQ(snes_osd_message_text(), "Save record damaged");
  g_ms += 1;
  EXPECT_EQ(panel_size().second, 24);
  EXPECT_STREQ(snes_osd_message_text(), "Slot 1 not loaded at start");
  EXPECT_EQ(panel_size().second, 24);
  g_ms += 8000;
  EXPECT_EQ(panel_size(), std::make_pair(0, 0));
  snes_osd_push("Slot 3 saved", 2000);
  g_ms += 2000;
  EXPECT_EQ(panel_size(), std::make_pair(0, 0)) << "a pushed message is timed from its push";
  EXPECT_EQ(g_record, (std::vector<std::string>{"Save record damaged", "Slot 1 not loaded at start"}));
  snes_osd_set_record(nullptr);
}

// A newer word about the same file takes the older one's place, on show
// (from then on for its own time) or waiting its turn, so that a play which
// ends soon after a refused write went through again shows that; messages
// about other things keep their turns.
TEST_F(Osd, ANewerWordAboutTheSameFileTakesTheOlderOnesPlace) {
  snes_osd_queue_wrapped_about("battery RAM", "Battery save NOT written: disk full", 8000);
  EXPECT_EQ(panel_size().second, 6 + 18 * 2);
  g_ms += 1000;
  snes_osd_queue_wrapped_about("battery RAM", "Battery save written again", 8000);
  EXPECT_STREQ(snes_osd_message_text(), "Battery save written again") << "at once, not 7 s later";
  EXPECT_EQ(panel_size().second, 24);
  g_ms += 7999;
  EXPECT_EQ(panel_size().second, 24);
  g_ms += 1;
  EXPECT_EQ(panel_size(), std::make_pair(0, 0));
  // Waiting behind another message: replaced where it waits.
  snes_osd_queue("Mods are off", 4000);
  snes_osd_queue_wrapped_about("battery RAM", "Battery save NOT written: disk full", 8000);
  snes_osd_queue_wrapped_about("saves/save_01.sav", "Slot 1 NOT saved", 3000);
  snes_osd_queue_wrapped_about("battery RAM", "Battery save written again", 2000);
  EXPECT_EQ(panel_size().second, 24);
  EXPECT_STREQ(snes_osd_message_text(), "Mods are off");
  g_ms += 4000;
  EXPECT_EQ(panel_size().second, 24);
  EXPECT_STREQ(snes_osd_message_text(), "Battery save written again");
  g_ms += 2000;
  EXPECT_EQ(panel_size().second, 24);
  EXPECT_STREQ(snes_osd_message_text(), "Slot 1 NOT saved");
  // A message about nothing in particular never replaces another.
  snes_osd_queue_wrapped("one", 1000);
  snes_osd_queue_wrapped("two", 1000);
  EXPECT_STREQ(snes_osd_message_text(), "Slot 1 NOT saved");
}

// A message that holds while a state lasts (a start paused) stays on show
// however long, until it is ended; the next one waiting then follows, and one
// ended while it still waits is dropped.
TEST_F(Osd, AMessageUntilEndedHoldsUntilItIsEnded) {
  snes_osd_queue("Paused: press J to play", kOsdUntilEnded);
  snes_osd_queue("after it", 1000);
  EXPECT_EQ(panel_size().second, 24);
  g_ms += 24 * 3600 * 1000;
  EXPECT_STREQ(snes_osd_message_text(), "Paused: press J to play");
  EXPECT_TRUE(snes_osd_needs_present());
  snes_osd_end("another text");
  EXPECT_STREQ(snes_osd_message_text(), "Paused: press J to play");
  snes_osd_end("Paused: press J to play");
  EXPECT_STREQ(snes_osd_message_text(), "after it");
  g_ms += 1000;
  EXPECT_EQ(panel_size().second, 24);
  g_ms += 1000;
  EXPECT_EQ(panel_size(), std::make_pair(0, 0));
  // Ended while another shows: dropped from the queue.
  snes_osd_queue("first", 1000);
  snes_osd_queue("Paused: press J to play", kOsdUntilEnded);
  snes_osd_end("Paused: press J to play");
  EXPECT_EQ(panel_size().second, 24);
  g_ms += 1000;
  EXPECT_EQ(panel_size(), std::make_pair(0, 0));
}

TEST_F(Osd, DeadlinesSurviveTheMillisecondCounterWrapping) {
  g_ms = 0xFFFFFF00u;
  snes_osd_push("Slot 1 loaded", 1000);  // deadline wraps past zero
  g_ms = 0x100;                           // 512 ms later
  EXPECT_TRUE(snes_osd_needs_present());
  EXPECT_EQ(panel_size().second, 24);
  g_ms = 0xFFFFFF00u + 1000;
  EXPECT_EQ(panel_size(), std::make_pair(0, 0));
  EXPECT_TRUE(snes_osd_needs_present()) << "cleared once after expiry";
  snes_osd_present_done();
  EXPECT_FALSE(snes_osd_needs_present());
}

TEST_F(Osd, NonPrintableCharactersDrawTheQuestionMark) {
  snes_osd_push("\x01", 0);
  const uint32_t* a = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(snes_osd_image(&a, &w, &h));
  std::vector<uint32_t> first(a, a + w * h);
  snes_osd_push("?", 0);
  ASSERT_TRUE(snes_osd_image(&a, &w, &h));
  EXPECT_EQ(std::vector<uint32_t>(a, a + w * h), first);
}

// Rows of the bar's white level in column 30.
int level_rows(const uint32_t* p) {
  int n = 0;
  for (int y = 4; y < 132; ++y) n += p[y * 60 + 30] == 0xFFFFFFFFu;
  return n;
}

TEST_F(Osd, VolumeBarLevelsLabelAndExpiry) {
  struct Case {
    int volume, rows;
  };
  const Case cases[] = {{0, 0}, {50, 64}, {100, 128}, {150, 128}, {1, 2}, {-5, 0}};
  for (const Case& c : cases) {
    snes_osd_note_volume(c.volume);
    const uint32_t* p = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(snes_osd_volume_image(&p, &w, &h));
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 160);
    EXPECT_EQ(level_rows(p), c.rows) << c.volume;
    EXPECT_EQ(p[0], 0xC0202020u);
    EXPECT_EQ(p[36 * 60 + 20], 0xFFC0C0C0u);
    EXPECT_EQ(p[130 * 60 + 22], c.rows > 0 ? 0xFFFFFFFFu : 0xFF505050u);
    int label = 0;
    for (int y = 138; y < 154; ++y)
      for (int x = 0; x < 60; ++x) label += p[y * 60 + x] == 0xFFFFFFFFu;
    EXPECT_GT(label, 0) << "the percentage label";
  }
  g_ms += 1499;
  EXPECT_TRUE(snes_osd_volume_image(nullptr, nullptr, nullptr));
  snes_osd_note_volume(0);  // same value again restarts the time
  g_ms += 1499;
  EXPECT_TRUE(snes_osd_volume_image(nullptr, nullptr, nullptr));
  g_ms += 1;
  EXPECT_FALSE(snes_osd_volume_image(nullptr, nullptr, nullptr));
  EXPECT_TRUE(snes_osd_needs_present());
}

}  // namespace
