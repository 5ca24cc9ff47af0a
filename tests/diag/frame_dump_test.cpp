// Frame dumps read back by the test's own readers: JSON parsed, CRC-32
// recomputed bit by bit, BMP headers decoded field by field.
#include "services/diag/frame_dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "diag_test_util.h"
#include "runtime/core/frames/frame_hooks.h"
#include "snes/video/ppu.h"

namespace {

class FrameDumpTest : public ::testing::Test {
 protected:
  void TearDown() override { g_framedump_callback = nullptr; }
  // Switches for one test; all unset unless given.
  void init(const char* pixels, const char* start, const char* end, const char* video) {
    env_.emplace_back(std::make_unique<EnvVar>("RERIRERIRU_FRAMEDUMP_PIXELS", pixels));
    env_.emplace_back(std::make_unique<EnvVar>("RERIRERIRU_FRAMEDUMP_START", start));
    env_.emplace_back(std::make_unique<EnvVar>("RERIRERIRU_FRAMEDUMP_END", end));
    env_.emplace_back(std::make_unique<EnvVar>("RERIRERIRU_FRAMEDUMP_VIDEO", video));
    ASSERT_EQ(FrameDump_Init(dump_dir().c_str()), 0);
  }
  std::string dump_dir() { return dir / "out"; }
  std::string frame_file_in(uint32_t frame, const char* suffix) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06u%s", frame, suffix);
    return dump_dir() + name;
  }

  ScratchDir dir;
  std::vector<std::unique_ptr<EnvVar>> env_;
};

TEST_F(FrameDumpTest, WorkRamFilesOnlyWithoutPictures) {
  init(nullptr, nullptr, nullptr, "1");
  ASSERT_NE(g_framedump_callback, nullptr);
  std::vector<uint8_t> wram(0x20000, 0);
  g_framedump_callback(3, wram.data());
  g_framedump_callback(1234567, wram.data());
  g_framedump_callback(4, nullptr);  // no work RAM: nothing
  std::vector<uint32_t> picture(256 * 224, 0x00112233);
  FrameDump_Present(3, picture.data(), 1024, 256, 224);
  Ppu* ppu = ppu_init();
  FrameDump_Ppu(3, ppu);
  ppu_free(ppu);

  JsonValue v;
  std::string text = read_text(frame_file_in(3, ".json"));
  ASSERT_TRUE(JsonReader::parse(text, &v)) << text;
  EXPECT_EQ(v.number("frame"), 3);
  EXPECT_EQ(v.number("wram_size"), 131072);
  char crc[16];
  std::snprintf(crc, sizeof crc, "0x%08X", slow_crc32(wram.data(), wram.size()));
  EXPECT_EQ(v.text("crc32_wram"), crc);
  EXPECT_EQ(v.text("crc32_wram"), "0x7EE8CDCD");
  auto bin = read_bytes(frame_file_in(3, "_wram.bin"));
  ASSERT_TRUE(bin);
  EXPECT_EQ(*bin, wram);
  // Seven-digit frame numbers keep every digit.
  EXPECT_TRUE(file_exists(dump_dir() + "/frame_1234567.json"));
  EXPECT_TRUE(file_exists(dump_dir() + "/frame_1234567_wram.bin"));
  EXPECT_FALSE(file_exists(frame_file_in(4, ".json")));
  EXPECT_FALSE(file_exists(frame_file_in(3, ".bmp")));
  EXPECT_FALSE(file_exists(frame_file_in(3, "_vram.bin")));
  EXPECT_FALSE(file_exists(frame_file_in(3, "_ppu.json")));
}

TEST_F(FrameDumpTest, WorkRamCrcFollowsContent) {
  init(nullptr, nullptr, nullptr, nullptr);
  std::vector<uint8_t> wram(0x20000);
  for (size_t i = 0; i < wram.size(); i++) wram[i] = (uint8_t)(i * 7 + (i >> 9));
  framedump_callback(9, wram.data());
  JsonValue v;
  ASSERT_TRUE(read_json(frame_file_in(9, ".json"), &v));
  char crc[16];
  std::snprintf(crc, sizeof crc, "0x%08X", slow_crc32(wram.data(), wram.size()));
  EXPECT_EQ(v.text("crc32_wram"), crc);
}

struct RangeCase {
  const char* start;
  const char* end;
  uint32_t first, last;  // inclusive, within 0..40
  const char* said;      // on standard error, "" for nothing
};

// The frames are whole numbers by the settings' rule: 020 is twenty, not
// octal; 0x10 and 5px are no number and leave the default; a negative or
// huge frame is held to 0..4294967295; each is said.
TEST_F(FrameDumpTest, FrameRangeFromEnvironment) {
  const RangeCase cases[] = {
      {"16", "20", 16, 20, ""},
      {"020", "22", 20, 22, ""},
      {"0x10", "20", 0, 20,
       "RERIRERIRU_FRAMEDUMP_START = 0x10 is not a whole number; the game ignores it and keeps 0\n"},
      {"3", "5px", 3, 40,
       "RERIRERIRU_FRAMEDUMP_END = 5px is not a whole number; the game ignores it and keeps 4294967295\n"},
      {"-7", "2", 0, 2, "RERIRERIRU_FRAMEDUMP_START = -7 is outside 0..4294967295; the game uses 0\n"},
      {"38", "99999999999999999999", 38, 40,
       "RERIRERIRU_FRAMEDUMP_END = 99999999999999999999 is outside 0..4294967295; the game uses "
       "4294967295\n"},
      {"", "", 0, 40, ""},  // empty values keep the defaults
      {"35", nullptr, 35, 40, ""},
      {nullptr, "2", 0, 2, ""},
  };
  std::vector<uint8_t> wram(0x20000, 0);
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.start ? c.start : "(unset)") + ".." + (c.end ? c.end : "(unset)"));
    std::error_code ec;
    std::filesystem::remove_all(dump_dir(), ec);
    env_.clear();
    testing::internal::CaptureStderr();
    init(nullptr, c.start, c.end, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, err.find("framedump: writing")), c.said);
    for (uint32_t f = 0; f <= 40; f++) g_framedump_callback((int32_t)f, wram.data());
    for (uint32_t f = 0; f <= 40; f++)
      EXPECT_EQ(file_exists(frame_file_in(f, ".json")), f >= c.first && f <= c.last) << "frame " << f;
  }
}

TEST_F(FrameDumpTest, PictureIsTopDownThirtyTwoBitBmp) {
  init("1", nullptr, nullptr, nullptr);
  const int w = 256, h = 224, pitch = 1100;  // rows padded past the picture
  std::vector<uint8_t> surface((size_t)pitch * h, 0xEE);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint32_t px = (uint32_t)(y << 16 | x << 8 | ((x + y) & 0xFF));
      std::memcpy(&surface[(size_t)y * pitch + 4 * x], &px, 4);
    }
  FrameDump_Present(5, reinterpret_cast<const uint32_t*>(surface.data()), pitch, w, h);
  auto bmp = read_bytes(frame_file_in(5, ".bmp"));
  ASSERT_TRUE(bmp);
  ASSERT_EQ(bmp->size(), 229430u);
  EXPECT_EQ((*bmp)[0], 'B');
  EXPECT_EQ((*bmp)[1], 'M');
  EXPECT_EQ(le32(*bmp, 2), 229430u);
  EXPECT_EQ(le32(*bmp, 6), 0u);
  EXPECT_EQ(le32(*bmp, 10), 54u);
  EXPECT_EQ(le32(*bmp, 14), 40u);
  EXPECT_EQ(le32(*bmp, 18), 256u);
  EXPECT_EQ((int32_t)le32(*bmp, 22), -224);
  EXPECT_EQ(le16(*bmp, 26), 1);
  EXPECT_EQ(le16(*bmp, 28), 32);
  EXPECT_EQ(le32(*bmp, 30), 0u);
  EXPECT_EQ(le32(*bmp, 34), 229376u);
  for (size_t i = 38; i < 54; i++) EXPECT_EQ((*bmp)[i], 0) << i;
  // Row 0 first; each pixel blue, green, red, 0.
  for (int y : {0, 100, 223})
    for (int x : {0, 17, 255}) {
      size_t at = 54 + ((size_t)y * w + x) * 4;
      EXPECT_EQ((*bmp)[at + 0], (uint8_t)((x + y) & 0xFF));
      EXPECT_EQ((*bmp)[at + 1], (uint8_t)x);
      EXPECT_EQ((*bmp)[at + 2], (uint8_t)y);
      EXPECT_EQ((*bmp)[at + 3], 0);
    }
}

TEST_F(FrameDumpTest, PictureRefusals) {
  init("1", "10", "20", nullptr);
  std::vector<uint32_t> px(16385 * 2, 0);
  struct Case {
    const char* what;
    uint32_t frame;
    const uint32_t* pixels;
    int pitch, width, height;
  } cases[] = {
      {"null pixels", 11, nullptr, 64, 16, 2},          {"zero width", 12, px.data(), 64, 0, 2},
      {"too wide", 13, px.data(), 16385 * 4, 16385, 1}, {"zero height", 14, px.data(), 64, 16, 0},
      {"too high", 15, px.data(), 4, 1, 16385},         {"short pitch", 16, px.data(), 63, 16, 2},
      {"before range", 9, px.data(), 64, 16, 2},        {"after range", 21, px.data(), 64, 16, 2},
  };
  for (const Case& c : cases) {
    FrameDump_Present(c.frame, c.pixels, c.pitch, c.width, c.height);
    EXPECT_FALSE(file_exists(frame_file_in(c.frame, ".bmp"))) << c.what;
  }
  FrameDump_Present(20, px.data(), 64, 16, 2);
  EXPECT_TRUE(file_exists(frame_file_in(20, ".bmp")));
}

TEST_F(FrameDumpTest, VideoFilesNeedBothSwitches) {
  Ppu* ppu = ppu_init();
  PpuRegs& r = ppu->regs;
  r.bgmode = 1;
  r.bg12nba = 0x21;
  r.bg34nba = 0x05;
  for (int i = 0; i < 4; i++) {
    r.bgsc[i] = (uint8_t)(0x10 + i);
    r.hofs[i] = (uint16_t)(100 * i + 1);
    r.vofs[i] = (uint16_t)(1000 + i);
    r.wh[i] = (uint8_t)(30 + i);
  }
  r.tm = 0x13, r.ts = 0x04, r.tmw = 0x01, r.tsw = 0x02;
  r.cgadsub = 0x81, r.cgwsel = 0x02, r.fixed_color = 0x7C1F;
  r.w12sel = 0x03, r.w34sel = 0x0C, r.wobjsel = 0x30;
  for (int i = 0; i < 0x8000; i++) ppu->vram[i] = (uint16_t)(i * 3);
  for (int i = 0; i < 256; i++) ppu->cgram[i] = (uint16_t)(0x7FFF - i);

  {
    init(nullptr, nullptr, nullptr, "1");  // video without pictures: nothing
    FrameDump_Ppu(7, ppu);
    EXPECT_FALSE(file_exists(frame_file_in(7, "_vram.bin")));
    EXPECT_FALSE(file_exists(frame_file_in(7, "_ppu.json")));
  }
  env_.clear();
  init("1", nullptr, nullptr, nullptr);  // pictures without video: nothing
  FrameDump_Ppu(7, ppu);
  EXPECT_FALSE(file_exists(frame_file_in(7, "_vram.bin")));
  {
    EnvVar video("RERIRERIRU_FRAMEDUMP_VIDEO", "1");  // read again at every call
    FrameDump_Ppu(7, ppu);
    FrameDump_Ppu(8, nullptr);
  }
  auto vram = read_bytes(frame_file_in(7, "_vram.bin"));
  ASSERT_TRUE(vram);
  ASSERT_EQ(vram->size(), 65536u);
  EXPECT_EQ(le16(*vram, 2 * 0x1234), (uint16_t)(0x1234 * 3));
  auto cgram = read_bytes(frame_file_in(7, "_cgram.bin"));
  ASSERT_TRUE(cgram);
  ASSERT_EQ(cgram->size(), 512u);
  EXPECT_EQ(le16(*cgram, 2 * 5), 0x7FFF - 5);
  EXPECT_FALSE(file_exists(frame_file_in(8, "_ppu.json")));

  JsonValue v;
  std::string text = read_text(frame_file_in(7, "_ppu.json"));
  ASSERT_TRUE(JsonReader::parse(text, &v)) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1);  // one line
  EXPECT_EQ(v.number("frame"), 7);
  EXPECT_EQ(v.number("bgmode"), 1);
  EXPECT_EQ(v.number("bg_tile_address"), 0x21 + 256 * 0x05);
  EXPECT_EQ(v.number("cgadsub"), 0x81);
  EXPECT_EQ(v.number("cgwsel"), 2);
  EXPECT_EQ(v.number("fixed_color"), 0x7C1F);
  EXPECT_EQ(v.number("windowsel"), 0x03 + 256 * 0x0C + 65536 * 0x30);
  auto list = [&](const char* key) {
    std::vector<double> out;
    const JsonValue* a = v.get(key);
    if (a)
      for (const JsonValue& e : a->items) out.push_back(e.num);
    return out;
  };
  EXPECT_EQ(list("bg_maps"), (std::vector<double>{0x10, 0x11, 0x12, 0x13}));
  EXPECT_EQ(list("hscroll"), (std::vector<double>{1, 101, 201, 301}));
  EXPECT_EQ(list("vscroll"), (std::vector<double>{1000, 1001, 1002, 1003}));
  EXPECT_EQ(list("screen_enabled"), (std::vector<double>{0x13, 0x04}));
  EXPECT_EQ(list("screen_windowed"), (std::vector<double>{1, 2}));
  EXPECT_EQ(list("window_positions"), (std::vector<double>{30, 31, 32, 33}));
  ppu_free(ppu);
}

TEST_F(FrameDumpTest, InitRefusesMissingOrOverlongFolder) {
  EXPECT_EQ(FrameDump_Init(nullptr), -1);
  EXPECT_EQ(FrameDump_Init(""), -1);
  std::string longer = dir.path + "/" + std::string(520, 'a');
  EXPECT_EQ(FrameDump_Init(longer.c_str()), -1);
  EXPECT_EQ(g_framedump_callback, nullptr);
}

// A file that cannot be written is named with the reason (a pipe is refused
// without waiting for a reader), and the other files are still written; a
// pipe in the folder's place is named at once and nothing is dumped.
TEST_F(FrameDumpTest, WhatCannotBeWrittenIsSaidByName) {
  ASSERT_EQ(::mkdir(dump_dir().c_str(), 0777), 0);
  ASSERT_EQ(::mkfifo(frame_file_in(2, ".json").c_str(), 0600), 0);
  ::testing::internal::CaptureStderr();
  init(nullptr, nullptr, nullptr, nullptr);
  std::vector<uint8_t> wram(0x20000, 7);
  for (uint32_t f = 1; f <= 3; ++f) g_framedump_callback((int32_t)f, wram.data());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("framedump: cannot write " + frame_file_in(2, ".json") +
                     ": it is a pipe, not a regular file\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(read_text(frame_file_in(2, "_wram.bin")).size(), 0x20000u);
  EXPECT_EQ(read_text(frame_file_in(3, "_wram.bin")).size(), 0x20000u);
  g_framedump_callback = nullptr;

  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(FrameDump_Init(pipe.c_str()), -1);
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(
      err.find("framedump: cannot write into " + pipe + ": it is a pipe, not a folder; no frame is dumped"),
      std::string::npos)
      << err;
  EXPECT_EQ(g_framedump_callback, nullptr);
}

}  // namespace
