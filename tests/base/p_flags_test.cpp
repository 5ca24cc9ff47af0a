// P into the flag bytes of a CPU record.
#include <gtest/gtest.h>

#include <cstring>

#include "base/p_flags.h"

namespace {

// The fields in an order of their own: the unpack goes by name.
struct Flags {
  uint8_t flag_m, flag_x, flag_e, flag_n, flag_v, flag_z, flag_c, flag_i, flag_d;
};

TEST(PFlags, EachBitToItsFlag) {
  const uint8_t Flags::*kByBit[8] = {&Flags::flag_c, &Flags::flag_z, &Flags::flag_i, &Flags::flag_d,
                                     &Flags::flag_x, &Flags::flag_m, &Flags::flag_v, &Flags::flag_n};
  for (int p = 0; p < 256; ++p) {
    Flags f;
    std::memset(&f, 7, sizeof f);
    p_flags_unpack(&f, (uint8_t)p);
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(f.*kByBit[bit], (p >> bit) & 1) << "P=" << p << " bit " << bit;
    EXPECT_EQ(f.flag_e, 7) << "e is not part of P";
  }
}

}  // namespace
