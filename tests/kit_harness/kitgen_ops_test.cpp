// The generator's opcode tables against the interpreter: every opcode in
// every register width runs once on a bare interpreter, and its cycles and
// length must be what the generator charges and decodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "generated/kitgen_manifest.h"
#include "interp/interp816.h"

namespace {

struct Bus {
  std::vector<uint8_t> mem = std::vector<uint8_t>(1u << 24, 0);
};
uint8_t rd(void* ctx, uint32_t a) { return static_cast<Bus*>(ctx)->mem[a & 0xFFFFFF]; }
void wr(void* ctx, uint32_t a, uint8_t v) { static_cast<Bus*>(ctx)->mem[a & 0xFFFFFF] = v; }

bool conditional_branch(uint8_t op) { return (op & 0x1F) == 0x10; }

// Ops that leave PC elsewhere than after their bytes: their length is
// checked by the instructions that follow them in the listings.
bool transfers(uint8_t op) {
  switch (op) {
    case 0x00: case 0x02: case 0x20: case 0x22: case 0x40: case 0x4C: case 0x5C: case 0x60:
    case 0x6B: case 0x6C: case 0x7C: case 0xDC: case 0xFC:
      return true;
    default:
      return false;
  }
}

// Indexed reads pay one cycle more with a 16-bit index at run time (the kit
// charges it where the read happens, not in the block's base count).
bool pays_for_a_wide_index(uint8_t op) {
  switch (op) {
    case 0x11: case 0x19: case 0x1D: case 0x31: case 0x39: case 0x3C: case 0x3D: case 0x51: case 0x59:
    case 0x5D: case 0x71: case 0x79: case 0x7D: case 0xB1: case 0xB9: case 0xBC: case 0xBD: case 0xBE:
    case 0xD1: case 0xD9: case 0xDD: case 0xF1: case 0xF9: case 0xFD:
      return true;
    default:
      return false;
  }
}

TEST(KitgenOps, EveryOpcodeCostsAndMeasuresAsOnTheInterpreter) {
  Bus bus;
  Interp816* in = interp816_init(&bus, rd, wr);
  ASSERT_NE(in, nullptr);
  interp816_set_brk_hook_enabled(in, false);
  for (int st = 0; st < 4; st++) {
    const bool m8 = st & 2, x8 = st & 1;
    for (int op = 0; op < 256; op++) {
      // Operand bytes 0: direct page, absolute and long addresses all low,
      // no page crossed (X = Y = 0, D = 0), branch offsets 0.
      std::fill(bus.mem.begin() + 0x8000, bus.mem.begin() + 0x8010, 0);
      bus.mem[0x8000] = (uint8_t)op;
      in->pb = 0;
      in->pc = 0x8000;
      in->db = 0;
      in->dp = 0;
      in->sp = 0x01F0;
      in->a = 0;  // MVN/MVP move one byte
      in->x = in->y = 0;
      in->flag_e = 0;
      in->flag_m = m8;
      in->flag_x = x8;
      in->flag_i = 1;
      in->flag_d = 0;
      // A conditional branch is not taken (the kit charges a taken one
      // where it happens).
      in->flag_n = in->flag_v = in->flag_c = in->flag_z = 0;
      if (conditional_branch((uint8_t)op)) {
        const bool when_set = op & 0x20;  // BMI, BVS, BCS, BEQ branch on a set flag
        uint8_t* flag[4] = {&in->flag_n, &in->flag_v, &in->flag_c, &in->flag_z};
        *flag[op >> 6] = when_set ? 0 : 1;
      }
      in->waiting = in->stopped = in->irq_pending = in->nmi_pending = 0;
      const int32_t n = interp816_runOpcode(in);
      const uint32_t expected = kKitgenOpCycles[st][op] + (!x8 && pays_for_a_wide_index((uint8_t)op) ? 1 : 0);
      EXPECT_EQ((uint32_t)n, expected) << "opcode $" << std::hex << op << " m" << (int)!m8 << " x" << (int)!x8;
      if (!transfers((uint8_t)op)) {
        EXPECT_EQ(in->pc, 0x8000 + kKitgenOpLength[st][op]) << "opcode $" << std::hex << op << " m" << (int)!m8 << " x"
                                                             << (int)!x8;
      }
    }
  }
  interp816_free(in);
}

}  // namespace
