// Frame hand-over: extra width, the copy to the window surface, BMP dumps,
// the post-mortem lines; and a widescreen line drawn by both renderers.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <iterator>
#include <string>

#include "tests/common/test_dir.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

TEST(PpuPresent, BmpLayout) {
  std::vector<uint32_t> pic(256 * 224);
  for (size_t i = 0; i < pic.size(); i++) pic[i] = (uint32_t)(i * 0x010203) & 0xFFFFFF;
  testdir::TempDir dir;
  std::string path = dir / "layout.bmp";
  ASSERT_TRUE(PpuWriteBmp(path.c_str(), pic.data(), 256, 224));
  auto b = read_file(path);
  ASSERT_EQ(b.size(), 229430u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), 229430u);
  EXPECT_EQ(le32(b, 6), 0u);
  EXPECT_EQ(le32(b, 10), 54u);
  EXPECT_EQ(le32(b, 14), 40u);
  EXPECT_EQ(le32(b, 18), 256u);
  EXPECT_EQ((int32_t)le32(b, 22), -224);
  EXPECT_EQ(b[26] | b[27] << 8, 1);
  EXPECT_EQ(b[28] | b[29] << 8, 32);
  EXPECT_EQ(le32(b, 30), 0u);
  EXPECT_EQ(le32(b, 34), 256u * 224 * 4);
  for (int i = 38; i < 54; i++) EXPECT_EQ(b[i], 0) << i;
  size_t last = 54 + (pic.size() - 1) * 4;
  EXPECT_EQ(le32(b, 54 + 4), pic[1]) << "blue, green, red, 0 in memory order";
  EXPECT_EQ(b[54 + 4], pic[1] & 0xFF);
  EXPECT_EQ(le32(b, last), pic.back());
  EXPECT_FALSE(PpuWriteBmp("/nonexistent-dir/x.bmp", pic.data(), 256, 224));
}

int32_t g_frame;
int32_t fake_frame() { return g_frame; }

TEST(PpuPresent, CopiesRowsAndDumpsTheSeries) {
  testdir::TempDir scratch;
  std::string dir = scratch.path;
  std::optional<testdir::ScopedEnv> series(std::in_place, "RERIRERIRU_FRAME_BMP_DIR", dir);
  std::optional<testdir::ScopedEnv> step(std::in_place, "RERIRERIRU_FRAME_BMP_STEP", "0");  // below 1: 60
  PpuMachineLink link{nullptr, nullptr, fake_frame, nullptr};
  ppu_set_machine_link(&link);
  std::vector<uint32_t> src(4 * 3), dst(6 * 3, 0xAAAAAAAA);
  for (size_t i = 0; i < src.size(); i++) src[i] = (uint32_t)i + 1;
  for (int32_t frame : {0, 59, 60, 200}) {
    g_frame = frame;
    RtlWidescreenPresent(dst.data(), 6 * 4, src.data(), 4, 3);
  }
  ppu_set_machine_link(nullptr);
  series.reset();
  step.reset();
  EXPECT_EQ(dst[0], 1u);
  EXPECT_EQ(dst[3], 4u);
  EXPECT_EQ(dst[4], 0xAAAAAAAAu) << "destination pitch respected";
  EXPECT_EQ(dst[6], 5u);
  EXPECT_EQ(dst[12 + 3], 12u);
  for (int n : {0, 60, 120, 180}) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06d.bmp", n);
    auto b = read_file(dir + name);
    EXPECT_EQ(b.size(), 54u + 4 * 3 * 4) << name;
  }
  EXPECT_TRUE(read_file(dir + "/frame_000240.bmp").empty());
}

// A pipe in a dump's place is refused without waiting for a reader, and
// said once for each switch; the dumps after it go on.
TEST(PpuPresent, ADumpThatCannotBeWrittenIsSaid) {
  testdir::TempDir scratch;
  const std::string single = scratch / "single.bmp", dir = scratch.path;
  ASSERT_EQ(mkfifo(single.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir + "/frame_000000.bmp").c_str(), 0600), 0);
  testdir::ScopedEnv a("RERIRERIRU_FRAME_BMP", single), b("RERIRERIRU_FRAME_BMP_FRAME", "0"),
      c("RERIRERIRU_FRAME_BMP_DIR", dir), d("RERIRERIRU_FRAME_BMP_STEP", "1");
  PpuMachineLink link{nullptr, nullptr, fake_frame, nullptr};
  ppu_set_machine_link(&link);
  std::vector<uint32_t> src(4 * 3, 7), dst(4 * 3);
  testing::internal::CaptureStderr();
  for (int32_t frame : {0, 1}) {
    g_frame = frame;
    RtlWidescreenPresent(dst.data(), 4 * 4, src.data(), 4, 3);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  ppu_set_machine_link(nullptr);
  EXPECT_NE(err.find("[ppu] RERIRERIRU_FRAME_BMP: cannot write " + single + " ("), std::string::npos) << err;
  EXPECT_NE(err.find("[ppu] RERIRERIRU_FRAME_BMP_DIR: cannot write " + dir + "/frame_000000.bmp ("),
            std::string::npos)
      << err;
  EXPECT_EQ(read_file(dir + "/frame_000001.bmp").size(), 54u + 4 * 3 * 4) << "the next frame is written";
}

TEST(PpuPresent, ExtraSpaceCapsAndClearsBands) {
  Scene s;
  s.ppu->ws_anchor[1][1] = PpuAnchorBand{1, 9, 4, 200};
  s.ppu->ws_repeat_band[2][0] = 3;
  s.ppu->ws_mirror_mask = 5;
  PpuSetExtraSpace(s.ppu, 300);
  EXPECT_EQ(s.ppu->extra, 272);
  EXPECT_EQ(s.ppu->extra_left, 272);
  EXPECT_EQ(s.ppu->extra_right, 272);
  EXPECT_EQ(s.ppu->ws_anchor[1][1].end, 0);
  EXPECT_EQ(s.ppu->ws_repeat_band[2][0], 0);
  EXPECT_EQ(s.ppu->ws_mirror_mask, 0);
  PpuSetExtraSpace(s.ppu, 0x10010);
  EXPECT_EQ(s.ppu->extra, 16) << "low 16 bits";
}

TEST(PpuPresent, PlainWidthWritesExactly256Pixels) {
  Scene s;
  s.hide_all_sprites();
  s.ppu->cgram[0] = bgr(1, 2, 3);
  std::vector<uint32_t> wide(300 * 224, 0x12345678);
  for (uint32_t flags : {(uint32_t)kPpuRenderFast, 0u}) {
    PpuBeginDrawing(s.ppu, reinterpret_cast<uint8_t*>(wide.data()), 300 * 4, flags);
    PpuSetExtraSpace(s.ppu, 0);
    for (int l = 1; l <= 224; l++) ppu_runLine(s.ppu, l);
    EXPECT_EQ(wide[255], rgb_out(1, 2, 3));
    EXPECT_EQ(wide[256], 0x12345678u) << flags;
    EXPECT_EQ(wide[300 * 223 + 256], 0x12345678u) << flags;
    EXPECT_EQ(s.ppu->obj_line[271], 0) << "OBJ line cleared over 272-527 only";
    EXPECT_EQ(s.ppu->obj_line[528], 0);
    EXPECT_EQ(s.ppu->obj_line[272], 0x0500);
    EXPECT_EQ(s.ppu->obj_line[527], 0x0500);
  }
}

TEST(PpuPresent, WidescreenLineMatchesTheReference) {
  Scene s;
  s.hide_all_sprites();
  s.w(0x05, 0x01);
  s.w(0x2C, 0x11);
  s.w(0x07, 0x04);
  s.w(0x0B, 0x01);
  for (int t = 1; t <= 3; t++) {
    s.solid(0x1000, t, 4, t);
    s.ppu->cgram[16 + t] = bgr(t * 9, 31 - t * 9, t);
  }
  for (int i = 0; i < 1024; i++) s.ppu->vram[0x400 + i] = (uint16_t)(0x0400 | (1 + i % 3));
  s.w16(0x0D, 5);
  const int E = 16, W = 256 + 2 * E;
  std::vector<uint32_t> a(W * 224), b(W * 224);
  for (auto* out : {&a, &b}) {
    PpuBeginDrawing(s.ppu, reinterpret_cast<uint8_t*>(out->data()), W * 4, out == &a ? kPpuRenderFast : 0);
    PpuSetExtraSpace(s.ppu, E);
    for (int l = 1; l <= 224; l++) ppu_runLine(s.ppu, l);
  }
  EXPECT_EQ(a, b);
  EXPECT_NE(a[0], 0u) << "the map continues into the margin";
}

TEST(PpuPresent, Mode7HdSurfaceRepeatsTheHostRow) {
  Scene s;
  s.hide_all_sprites();
  s.ppu->cgram[0] = bgr(3, 6, 9);
  for (uint32_t scale : {1u, 2u}) {
    std::vector<uint32_t> hd(256 * scale * 224 * scale, 0x77777777);
    s.ppu->m7hd_pixels = reinterpret_cast<uint8_t*>(hd.data());
    s.ppu->m7hd_pitch = 256 * scale * 4;
    s.ppu->m7hd_width = 256;
    s.ppu->m7hd_height = 224;
    s.ppu->m7hd_scale = scale;
    auto f = s.fast();
    for (size_t i = 0; i < hd.size(); i++) ASSERT_EQ(hd[i], rgb_out(3, 6, 9)) << scale << " " << i;
    s.ppu->m7hd_width = 300;  // not the host row width: rows cleared
    std::vector<uint32_t> wide(300 * scale * 224 * scale, 0x77777777);
    s.ppu->m7hd_pixels = reinterpret_cast<uint8_t*>(wide.data());
    s.ppu->m7hd_pitch = 300 * scale * 4;
    s.fast();
    for (size_t i = 0; i < wide.size(); i++) ASSERT_EQ(wide[i], 0u) << scale << " " << i;
    s.ppu->m7hd_pixels = nullptr;
  }
}

TEST(PpuPresent, PostMortemLines) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ppudma_dump_json(f);
  std::rewind(f);
  char buf[512] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n),
            "  \"ppu_frames\": {\"disabled\":true,\"snaps\":[]},\n"
            "  \"wram_probes\": {\"disabled\":true},\n"
            "  \"dma_events\": {\"disabled\":true,\"events\":[]},\n");
}

}  // namespace
