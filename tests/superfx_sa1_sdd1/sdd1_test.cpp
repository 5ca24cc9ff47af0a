#include "snes/coproc/sdd1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/state_stream.h"

namespace {

// ---- a small encoder of the chip's stream format ----
// It mirrors the decoder's context model and probability states, and writes
// each run's Golomb codeword at the position where the decoder will read it
// (the run's start), filling it in once the run is complete.

const uint8_t kEvolution[33][3] = {
    {0, 25, 25}, {0, 2, 1},   {0, 3, 1},   {0, 4, 2},   {0, 5, 3},   {1, 6, 4},   {1, 7, 5},
    {1, 8, 6},   {1, 9, 7},   {2, 10, 8},  {2, 11, 9},  {2, 12, 10}, {2, 13, 11}, {3, 14, 12},
    {3, 15, 13}, {3, 16, 14}, {3, 17, 15}, {4, 18, 16}, {4, 19, 17}, {5, 20, 18}, {5, 21, 19},
    {6, 22, 20}, {6, 23, 21}, {7, 24, 22}, {7, 24, 23}, {0, 26, 1},  {1, 27, 2},  {2, 28, 4},
    {3, 29, 8},  {4, 30, 12}, {5, 31, 16}, {6, 32, 18}, {7, 24, 22},
};

// MPS count carried by an escape codeword "1 b" of order c.
uint32_t escape_count(uint32_t c, uint32_t b) {
  uint32_t inv = ~b & ((1u << c) - 1), r = 0;
  for (uint32_t i = 0; i < c; i++)
    if (inv & (1u << i)) r |= 1u << (c - 1 - i);
  return r;
}

struct Encoder {
  uint8_t type, cbi;
  uint8_t status[32] = {}, mps[32] = {};
  uint16_t prev[8] = {};
  uint8_t plane;
  uint16_t bit_number = 0;
  struct Run {
    uint32_t c;
    bool escape;
    uint32_t count;
  };
  std::vector<Run> runs;
  int open[8];
  uint32_t zeros[8] = {};

  Encoder(uint8_t header) : type(header & 0xC0), cbi(header & 0x30) {
    static const uint8_t first[4] = {1, 7, 3, 0};
    plane = first[type >> 6];
    for (int& o : open) o = -1;
  }

  void bit(uint32_t b) {
    switch (type) {
      case 0x00:
        plane ^= 1;
        break;
      case 0x40:
        plane = (bit_number & 0x7F) == 0 ? (uint8_t)(((plane ^ 1) + 2) & 7) : (uint8_t)(plane ^ 1);
        break;
      case 0x80:
        plane ^= 1;
        if ((bit_number & 0x7F) == 0) plane ^= 2;
        break;
      default:
        plane = bit_number & 7;
        break;
    }
    uint16_t p = prev[plane];
    uint32_t ctx = (uint32_t)(plane & 1) << 4;
    if (cbi == 0x00)
      ctx |= ((p >> 5) & 0xE) | (p & 1);
    else if (cbi == 0x10)
      ctx |= ((p >> 5) & 0xC) | (p & 1);
    else if (cbi == 0x20)
      ctx |= ((p >> 5) & 0x6) | (p & 1);
    else
      ctx |= ((p >> 5) & 0xC) | (p & 3);
    uint8_t st = status[ctx];
    uint32_t c = kEvolution[st][0];
    uint32_t raw = b ^ mps[ctx];
    if (open[c] < 0) {
      open[c] = (int)runs.size();
      runs.push_back({c, false, 0});
      zeros[c] = 0;
    }
    bool end = false;
    if (raw == 0) {
      if (++zeros[c] == (1u << c)) end = true;
    } else {
      runs[open[c]].escape = true;
      runs[open[c]].count = zeros[c];
      end = true;
    }
    if (end) {
      open[c] = -1;
      if (raw == 0) {
        status[ctx] = kEvolution[st][1];
      } else {
        if (st < 2) mps[ctx] ^= 1;
        status[ctx] = kEvolution[st][2];
      }
    }
    prev[plane] = (uint16_t)((p << 1) | b);
    bit_number++;
  }

  std::vector<uint8_t> finish(uint8_t header) {
    std::vector<bool> bits;
    for (int i = 7; i >= 4; i--) bits.push_back((header >> i) & 1);
    for (const Run& r : runs) {
      if (!r.escape) {
        bits.push_back(false);
        continue;
      }
      bits.push_back(true);
      uint32_t b = 0;
      while (escape_count(r.c, b) != r.count) b++;
      for (int i = (int)r.c - 1; i >= 0; i--) bits.push_back((b >> i) & 1);
    }
    std::vector<uint8_t> out((bits.size() + 7) / 8 + 4, 0);
    for (size_t i = 0; i < bits.size(); i++)
      if (bits[i]) out[i / 8] |= (uint8_t)(0x80 >> (i % 8));
    return out;
  }
};

std::vector<uint8_t> encode(uint8_t header, const std::vector<uint8_t>& data) {
  Encoder e(header);
  if ((header & 0xC0) == 0xC0) {
    for (uint8_t v : data)
      for (int i = 0; i < 8; i++) e.bit((v >> i) & 1);
  } else {
    for (size_t k = 0; k < data.size(); k += 2) {
      uint8_t a = data[k], b = k + 1 < data.size() ? data[k + 1] : 0;
      for (int i = 7; i >= 0; i--) {
        e.bit((a >> i) & 1);
        e.bit((b >> i) & 1);
      }
    }
  }
  return e.finish(header);
}

// Tile-like data: runs, gradients and some noise.
std::vector<uint8_t> sample(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; i++) {
    x = x * 1103515245u + 12345u;
    uint8_t noise = (uint8_t)(x >> 24);
    switch ((i / 64) % 4) {
      case 0:
        v[i] = 0;
        break;
      case 1:
        v[i] = (uint8_t)(i * 3);
        break;
      case 2:
        v[i] = (i & 8) ? 0xFF : 0x0F;
        break;
      default:
        v[i] = noise;
        break;
    }
  }
  return v;
}

TEST(Sdd1Decompress, RoundTripEveryTypeAndContextSetting) {
  for (uint8_t type : {0x00, 0x40, 0x80, 0xC0})
    for (uint8_t cbi : {0x00, 0x10, 0x20, 0x30})
      for (size_t n : {size_t{1}, size_t{31}, size_t{512}, size_t{2048}}) {
        uint8_t header = type | cbi;
        std::vector<uint8_t> data = sample(n, header + (uint32_t)n);
        std::vector<uint8_t> stream = encode(header, data);
        std::vector<uint8_t> out(n, 0xEE);
        ASSERT_EQ(sdd1_decompress(out.data(), stream.data(), (uint32_t)stream.size(), (uint32_t)n), n);
        ASSERT_EQ(out, data) << "header " << std::hex << (int)header << std::dec << " n " << n;
      }
}

TEST(Sdd1Decompress, KnownAnswers) {
  // All-zero stream: every run is a full MPS run, output all zero.
  const uint8_t zeros[8] = {};
  uint8_t out[4] = {1, 1, 1, 1};
  EXPECT_EQ(sdd1_decompress(out, zeros, sizeof zeros, 4), 4u);
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);

  // Header $08: the first codeword is an immediate LPS in state 0. The bit
  // is decoded with the MPS from before the flip, so it is 1 (pixel 0 of
  // plane 0, bit 7 of the first byte).
  const uint8_t lps[8] = {0x08};
  EXPECT_EQ(sdd1_decompress(out, lps, sizeof lps, 2), 2u);
  EXPECT_EQ(out[0] & 0x80, 0x80);

  // Mode-7 form: the first decoded bit lands in bit 0.
  const uint8_t m7[8] = {0xC8};
  EXPECT_EQ(sdd1_decompress(out, m7, sizeof m7, 1), 1u);
  EXPECT_EQ(out[0] & 0x01, 0x01);

  // A stream cut short reads zeros past its end instead of running off.
  const uint8_t one[1] = {0x0F};
  std::vector<uint8_t> big(4096);
  EXPECT_EQ(sdd1_decompress(big.data(), one, 1, 4096), 4096u);
  EXPECT_EQ(sdd1_decompress(big.data(), nullptr, 0, 16), 0u);
}

struct Board {
  std::vector<uint8_t> rom;
  Sdd1* s;
  explicit Board(uint32_t size = 0x400000) : rom(size, 0) {
    for (uint32_t i = 0; i < size; i += 0x100000) rom[i] = (uint8_t)(0xA0 + i / 0x100000);
    s = sdd1_create(rom.data(), size, nullptr, 0);
  }
  ~Board() { sdd1_destroy(s); }
  void arm_cpu_slot(int ch, uint32_t addr, uint16_t count) {
    uint16_t base = (uint16_t)(0x4300 + ch * 0x10);
    sdd1_dma_channel_write(s, base + 2, (uint8_t)addr);
    sdd1_dma_channel_write(s, base + 3, (uint8_t)(addr >> 8));
    sdd1_dma_channel_write(s, base + 4, (uint8_t)(addr >> 16));
    sdd1_dma_channel_write(s, base + 5, (uint8_t)count);
    sdd1_dma_channel_write(s, base + 6, (uint8_t)(count >> 8));
    sdd1_write(s, 0x4800, (uint8_t)(1 << ch));
    sdd1_write(s, 0x4801, (uint8_t)(1 << ch));
  }
};

TEST(Sdd1Controller, BankRegistersAndLoromFold) {
  Board b(0x800000);
  struct Case {
    uint16_t reg;
    uint8_t value;
    uint32_t addr;
    int32_t want;
  } cases[] = {
      {0, 0, 0xC00000, 0x000000}, {0, 0, 0xD00000, 0x100000},      {0, 0, 0xE00000, 0x200000},
      {0, 0, 0xF12345, 0x312345}, {0x4806, 5, 0xE00000, 0x500000}, {0x4807, 0x0F, 0xF00000, -1},
      {0, 0, 0xBF8000, -1},
  };
  for (const Case& c : cases) {
    if (c.reg) sdd1_write(b.s, c.reg, c.value);
    EXPECT_EQ(sdd1_mmc_offset(b.s, c.addr), c.want) << std::hex << c.addr;
  }
  EXPECT_EQ(sdd1_mmc_read(b.s, 0xE00000), 0xA5);
  EXPECT_EQ(sdd1_mmc_read(b.s, 0xF00000), 0);  // block 15 lies past the ROM
  EXPECT_EQ(sdd1_read(b.s, 0x4807), 0x0F);
  sdd1_write(b.s, 0x4804, 0xFF);
  EXPECT_EQ(sdd1_read(b.s, 0x4804), 0x8F);
  EXPECT_EQ(sdd1_read(b.s, 0x4803), 0);

  EXPECT_EQ(sdd1_lorom_window_offset(b.s, 0x20, 0x8000), 0x100000);
  sdd1_write(b.s, 0x4805, 0x80);
  EXPECT_EQ(sdd1_lorom_window_offset(b.s, 0x20, 0x8000), 0x000000);
  EXPECT_EQ(sdd1_lorom_window_offset(b.s, 0xA0, 0x8000), 0x100000);
  sdd1_write(b.s, 0x4807, 0x80);
  EXPECT_EQ(sdd1_lorom_window_offset(b.s, 0xA0, 0x8000), 0x000000);
  EXPECT_EQ(sdd1_lorom_window_offset(b.s, 0x00, 0x7FFF), -1);
  EXPECT_EQ(sdd1_lorom_window_offset(b.s, 0x40, 0x8000), -1);
}

TEST(Sdd1Interception, DmaDeliversTheStreamAndFullBlockCount) {
  Board b;
  std::vector<uint8_t> data = sample(65536, 7);
  std::vector<uint8_t> stream = encode(0x10, data);
  ASSERT_LT(stream.size(), 0x100000u);
  std::memcpy(&b.rom[0x100000], stream.data(), stream.size());  // $D0:0000

  sdd1_dma_init(b.s, 2, 0xD00000, 0);  // not enabled: ignored
  EXPECT_FALSE(sdd1_dma_active(b.s, 2));
  sdd1_write(b.s, 0x4800, 0x04);
  sdd1_write(b.s, 0x4801, 0x04);
  sdd1_dma_init(b.s, 2, 0xD00000, 0);  // 0 = 65,536 bytes
  ASSERT_TRUE(sdd1_dma_active(b.s, 2));
  EXPECT_EQ(sdd1_dma_src_addr(b.s, 2), 0xD00000u);
  for (size_t i = 0; i < data.size(); i++) {
    ASSERT_TRUE(sdd1_dma_active(b.s, 2)) << i;
    ASSERT_EQ(sdd1_dma_get_byte(b.s, 2), data[i]) << i;
  }
  EXPECT_FALSE(sdd1_dma_active(b.s, 2));
  EXPECT_EQ(sdd1_read(b.s, 0x4801) & 0x04, 0);
  EXPECT_EQ(sdd1_dma_get_byte(b.s, 9), 0);
  EXPECT_FALSE(sdd1_dma_active(b.s, -1));
}

TEST(Sdd1Interception, CpuReadsOfTheArmedAddressAndSaveLoad) {
  Board b;
  std::vector<uint8_t> data = sample(300, 3);
  std::vector<uint8_t> stream = encode(0x80, data);
  std::memcpy(&b.rom[0x1234], stream.data(), stream.size());
  b.arm_cpu_slot(5, 0xC01234, 300);

  std::vector<uint8_t> whole(300);
  EXPECT_EQ(sdd1_decompress_to_buf(b.s, 0xC01234, 300, whole.data(), 400), 300u);
  EXPECT_EQ(whole, data);
  std::fill(whole.begin(), whole.end(), 0);
  EXPECT_EQ(sdd1_test_decompress(b.s, 0xC01234, 300, whole.data(), 300), 300u);
  EXPECT_EQ(whole, data);

  uint8_t v = 0;
  EXPECT_FALSE(sdd1_cpu_read(b.s, 0xC01235, &v));  // another address reads ROM
  for (int i = 0; i < 100; i++) {
    ASSERT_TRUE(sdd1_cpu_read(b.s, 0xC01234, &v));
    ASSERT_EQ(v, data[i]) << i;
  }

  // Mid-stream save: the buffer and the slot travel with the state.
  StateStream measure = state_stream_memory_save(nullptr, 0);
  sdd1_saveload(b.s, &measure);
  std::vector<uint8_t> buf(measure.cursor);
  StateStream out = state_stream_memory_save(buf.data(), buf.size());
  sdd1_saveload(b.s, &out);
  ASSERT_FALSE(out.fail);

  Board c;
  std::memcpy(&c.rom[0x1234], stream.data(), stream.size());
  StateStream in = state_stream_memory_load(buf.data(), buf.size());
  sdd1_saveload(c.s, &in);
  ASSERT_FALSE(in.fail);
  for (int i = 100; i < 300; i++) {
    ASSERT_TRUE(sdd1_cpu_read(c.s, 0xC01234, &v)) << i;
    ASSERT_EQ(v, data[i]) << i;
  }
  EXPECT_EQ(sdd1_read(c.s, 0x4801) & 0x20, 0);  // finished: channel bit cleared
  EXPECT_FALSE(sdd1_cpu_read(c.s, 0xC01234, &v));

  // A damaged block (impossible buffer size) fails the load and leaves the chip reset.
  std::vector<uint8_t> bad = buf;
  bad[6 + 8 * 14] = 0xFF;
  bad[6 + 8 * 14 + 1] = 0xFF;
  bad[6 + 8 * 14 + 2] = 0xFF;
  Board d;
  sdd1_write(d.s, 0x4800, 0x11);
  StateStream in2 = state_stream_memory_load(bad.data(), bad.size());
  sdd1_saveload(d.s, &in2);
  EXPECT_TRUE(in2.fail);
  EXPECT_EQ(sdd1_read(d.s, 0x4800), 0);
  EXPECT_EQ(sdd1_read(d.s, 0x4805), 1);
}

TEST(Sdd1Interception, DisablingTheChannelDropsTheSlot) {
  Board b;
  std::vector<uint8_t> data = sample(64, 1);
  std::vector<uint8_t> stream = encode(0x00, data);
  std::memcpy(&b.rom[0], stream.data(), stream.size());
  b.arm_cpu_slot(0, 0xC00000, 64);
  uint8_t v;
  ASSERT_TRUE(sdd1_cpu_read(b.s, 0xC00000, &v));
  EXPECT_NE(b.s->slot[0].buffer, nullptr);
  sdd1_write(b.s, 0x4801, 0x00);
  EXPECT_EQ(b.s->slot[0].buffer, nullptr);
  EXPECT_FALSE(sdd1_cpu_read(b.s, 0xC00000, &v));
  sdd1_reset(nullptr);
  sdd1_destroy(nullptr);
}

}  // namespace
