// Damaged save states: loading random bytes must never leave a chip in a
// state that reads or writes outside its buffers once it runs again.
#include <gtest/gtest.h>

#include <vector>

#include "base/state_stream.h"
#include "snes/coproc/sa1.h"
#include "snes/coproc/sdd1.h"
#include "snes/coproc/superfx.h"

namespace {

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = (uint8_t)x;
  }
  return v;
}

TEST(StateGarbage, EveryChipSurvivesRandomBlocks) {
  std::vector<uint8_t> rom = noise(0x40000, 99), ram(0x10000, 0);
  for (uint32_t seed = 1; seed <= 40; seed++) {
    SCOPED_TRACE(seed);
    {
      SuperFx* s = superfx_create(rom.data(), (uint32_t)rom.size(), ram.data(), (uint32_t)ram.size());
      std::vector<uint8_t> blk = noise(kSuperFxStateBytes, seed);
      StateStream in = state_stream_memory_load(blk.data(), blk.size());
      superfx_saveload(s, &in);
      ASSERT_FALSE(in.fail);
      s->cycle_budget = 0;  // bound the run, not the state
      superfx_sync(s, s->last_sync + 200000);
      for (int a = 0x3000; a < 0x3040; a++) superfx_cpu_read_io(s, (uint16_t)a);
      superfx_destroy(s);
    }
    {
      std::vector<uint8_t> bw(0x2000, 0);
      Sa1* s = sa1_create(rom.data(), (uint32_t)rom.size(), bw.data(), (uint32_t)bw.size());
      StateStream measure = state_stream_memory_save(nullptr, 0);
      sa1_saveload(s, &measure);
      std::vector<uint8_t> blk = noise(measure.cursor, seed);
      StateStream in = state_stream_memory_load(blk.data(), blk.size());
      sa1_saveload(s, &in);
      ASSERT_FALSE(in.fail);
      sa1_sync(s, sa1_master_clock(s) + 20000);
      for (int a = 0x2300; a < 0x2310; a++) sa1_bus_read(s, (uint32_t)a);
      for (uint32_t bank : {0x00u, 0x40u, 0x60u}) sa1_cpu_read(s, (uint8_t)bank, 0x6000, 0);
      sa1_destroy(s);
    }
    {
      Sdd1* s = sdd1_create(rom.data(), (uint32_t)rom.size(), nullptr, 0);
      std::vector<uint8_t> blk = noise(4096, seed);
      StateStream in = state_stream_memory_load(blk.data(), blk.size());
      sdd1_saveload(s, &in);
      for (int ch = 0; ch < 8; ch++) {
        sdd1_dma_get_byte(s, ch);
        uint8_t v;
        sdd1_cpu_read(s, 0xC00000, &v);
      }
      sdd1_destroy(s);
    }
  }
}

}  // namespace
