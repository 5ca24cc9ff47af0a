// Program 2, bank $03 on the machine: the per-slot step $E72E with the
// routines it runs or leaves into ($E789 / $E79D, $E7D6, $E83C, $E86D,
// $E894, $E8E1) and $E946, with recording stand-ins for the slot routines
// of the $C000 window they call.
#include "callee_models_16_19.h"
#include "grid_image.h"

uint32_t fn_03_E72E_M1X1(CpuState* cpu);
uint32_t bank_03_E789_M1X1(CpuState* cpu);
uint32_t bank_03_E79D_M1X1(CpuState* cpu);
uint32_t fn_03_E7D6_M1X1(CpuState* cpu);
uint32_t fn_03_E83C_M1X1(CpuState* cpu);
uint32_t fn_03_E86D_M1X1(CpuState* cpu);
uint32_t bank_03_E894_M1X1(CpuState* cpu);
uint32_t bank_03_E8E1_M1X1(CpuState* cpu);
uint32_t bank_03_E90C_M1X1(CpuState* cpu);
uint32_t fn_03_E92C_M1X1(CpuState* cpu);
uint32_t bank_03_E946_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kCntDD81 = 0x1F80;
constexpr uint16_t kCntD2B1 = 0x1F81;
constexpr uint16_t kCntC113 = 0x1F82;
constexpr uint16_t kCntC0AD = 0x1F83;
constexpr uint16_t kCntCF7C = 0x1F84;
constexpr uint16_t kCntE894 = 0x1F85;

class Step : public Prog2 {
 protected:
  void SetUp() override { boot_with(false); }
  void boot_with(bool e894_standin) {
    boot([e894_standin](Prog2Image& img) {
      grid_tables(img);
      // A counting stand-in: $DD81's own code steps the slot's motion and
      // side bytes that the step's cases check.
      img.standin_counter(0x03DD81, kCntDD81, false);
      img.count_calls(0x05D2B1, kCntD2B1);
      img.count_calls(0x03C113, kCntC113);
      img.count_calls(0x03C0AD, kCntC0AD);
      img.count_calls(0x03CF7C, kCntCF7C);
      // Where a table counts the entries into $E894 it is a counting
      // stand-in: its own probe moves the side and position bytes those
      // cases check.
      if (e894_standin) img.standin_counter(0x03E894, kCntE894, false);
      img.put(0x03E726, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xF8, 0x08});
      img.put(0x03CE5F, {0x01, 0x02, 0x10, 0x20});
      img.put(0x03CE63, {0x31, 0x32, 0x33, 0x34});
      img.put(0x03CEA1, {0x5A, 0xA5});
    });
    ram(0x009E) = kSlot;
    g_cpu.X = kSlot;
  }
  static constexpr uint8_t kSlot = 3;
  static uint8_t& slot(uint16_t table) { return ram(table + kSlot); }
  // The byte $E92C's probe reads for the slot (index slot + 1, Y = $15).
  static uint8_t& probed(int y = 0x15) { return ram(grid_cell(kSlot + 1, y)); }

  // Models of the steps, slot kSlot, binary mode.
  // The grid probe $03:EB1A for the slot after kSlot (table index y, by
  // $0219 with a non-zero selector) into the lookup $03:EB83; returns the
  // byte.
  uint8_t probe(Ram& m, uint8_t y = 0x15, uint8_t selector = 0) const {
    return callee_model::next_slot_probe(m, image_, kSlot, y, selector);
  }
  static bool one_of_five(uint8_t b) { return b == 0x2A || b == 0xE9 || b == 0xEA || b == 0x62 || b == 0x63; }
  // $03:E8CA: $03:C726's clears, then the low nibble of $0238+X set to 8.
  static void reset_nibble(Ram& m) {
    m[0x00A1 + kSlot] = 0;
    m[0x043D + kSlot] = 0;
    m[0x0238 + kSlot] = (uint8_t)((m[0x0238 + kSlot] & 0xF0) | 0x08);
  }
  // $03:E79D: the flag and position bytes, dp $A1+X, the side by the sign
  // of the slot's position against index 0 ($03:E8BC leaves the low byte
  // of the difference in dp $00), the offset from $E72C. $03:E789 with A
  // first rewrites the slot's state for the selectors $09 and $0D-$10.
  void rewrite(Ram& m, int a = -1) const {
    const uint8_t x = kSlot;
    if (a >= 0x09 && a < 0x11 && (a == 0x09 || a >= 0x0D)) m[0x001C + x] = a & 1;
    m[0x0029 + x] = (uint8_t)((m[0x0029 + x] & 0xF0) | 0x02);
    m[0x0238 + x] = (uint8_t)(m[0x0238 + x] - 2);
    m[0x00A1 + x] = (m[0x001C + x] == 0x07 || !m[0x005C]) ? 0xFF : 0xFD;
    const uint16_t d = (uint16_t)((m[0x0079 + x] << 8 | m[0x021A + x]) - (m[0x0078] << 8 | m[0x0219]));
    m[0x0000] = (uint8_t)d;
    const uint8_t y = (d & 0x8000) ? 2 : 1;
    if (m[0x001C + x] != 0x33 && m[0x001C + x] != 0x08) m[0x0047 + x] = y;
    m[0x005E + x] = image_[Prog2Image::offset(0x03E72C + y - 1)];
  }
  // $03:E894 for a slot x in state $05 (with dp $9E = x): phase A's
  // effect start, then phase C's rewrite through the counted $C113 (its
  // preset and the motion step of the next slot) and $C0AD (the packed
  // step of the next slot).
  void long_rewrite(Ram& m, uint8_t x) const {
    auto rom = [&](uint32_t a24) { return image_[Prog2Image::offset(a24)]; };
    if (x != 0x09 && (m[0x0029 + x] & 0x80)) {
      m[0x1600] = 0x01;
      callee_model::effect_start(m, x, 0);
      m[kCntD2B1]++;
    }
    auto c113 = [&] {
      m[0x0000] = m[0x0029 + x] == 0x05 ? 0x20 : 0x3D;
      m[0x0002] = 0x03;
      callee_model::motion_step(m, (uint8_t)(x + 1), false);
      m[kCntC113]++;
    };
    auto c0ad = [&] {
      callee_model::packed_step(m, (uint8_t)(x + 1));
      m[kCntC0AD]++;
    };
    m[0x0000] = 0;
    m[0x00A1 + x] = 0xFA;
    m[0x0029 + x] |= 0x01;
    m[0x0792 + x] = rom(0x03CEA1);
    m[0x020F + x] = m[0x07B8 + x] | 0xC0;
    m[0x005E + x] = (m[0x0009] & 0x40) ? 0xFC : 0x04;
    const uint16_t d = (uint16_t)((m[0x0079 + x] << 8 | m[0x021A + x]) - (m[0x0078] << 8 | m[0x0219]));
    m[0x0000] = (uint8_t)d;
    uint8_t y = 1;
    if (!(d & 0x8000)) {
      y = 2;
      if (!m[0x07A2 + x]) m[0x005E + x] = 0xF8;
    }
    m[0x0047 + x] = y;
    y = 0;
    const uint8_t v = m[0x0029 + x];
    bool at12 = false;
    if (v & 0x40) {
      at12 = true;
    } else if (!(v & 0x80)) {
      if (v & 0x20) {
        c113();
        return c0ad();
      }
      // $CF21 and $CF25 compare dp $29+X AND 7 (as the slot flag step's
      // description has it), not X.
      if (v & 0x07) {
        if ((v & 0x07) == 0x05 || (v & 0x07) < 0x03) {
          at12 = true;
        } else {
          if (m[0x07A2 + x]) return (void)m[kCntCF7C]++;
          m[0x0029 + x] = 0;
          y = (uint8_t)((m[0x0009] & 1) + 1);
          m[0x0047 + x] = y;
          y = (uint8_t)(y - 1 + (m[0x076A] ? 2 : 0));
          m[0x005E + x] = rom(0x03CE63 + y);
          return;
        }
      }
    }
    if (at12) {
      c113();
      const uint8_t a = m[0x0029 + x];
      if (a == 0x02) return c0ad();
      if ((a & 0x40) && m[0x001C + x] != 0x2E) y = 1;
    }
    const uint8_t a = m[0x005E + x];
    if (a & 0x80) y += 2;
    m[0x005E + x] = (uint8_t)(a + rom(0x03CE5F + y));
    c0ad();
    m[0x005E + x] = a;
  }
  // $03:E83C's code: the reset, then dp $29+X cleared or its bit 6 dropped.
  static void flag_clear(Ram& m) {
    reset_nibble(m);
    uint8_t& v = m[0x0029 + kSlot];
    v = (v & 0x80) ? (uint8_t)(v & 0xBF) : 0;
  }
  // $03:E7D6 (binary mode): the stretch $E851 for dp $04 - 8 of 5 or
  // more, else the ways by dp $29+X and the state. $E894 is modelled only
  // as the counting stand-in (e894_standin).
  void by_place(Ram& m, bool e894_standin = false) const {
    const uint8_t x = kSlot;
    uint8_t& v29 = m[0x0029 + x];
    auto e894 = [&] {
      if (!e894_standin) ADD_FAILURE() << "$E894 is modelled as its stand-in only";
      m[kCntE894]++;
    };
    if ((uint8_t)(m[0x0004] - 8) >= 5) {
      if (m[0x001C + x] == 0x03 && v29 == 0) return e894();
      v29 = (v29 & 0x80) ? (uint8_t)(v29 | 0x40) : image_[Prog2Image::offset(0x03E726 + v29)];
      if (side_probe(m)) e894();
      return;
    }
    const uint8_t v = v29;
    if (v & 0x40) return flag_clear(m);
    if ((v & 0x80) || v == 0) {
      if (side_probe(m)) e894();
      return;
    }
    if (v != 0x05) {
      if (v >= 0x03) return;
      if (v == 0x02) {
        m[0x07A2 + x] = m[0x001C + x] == 0x12 ? 0x00 : 0x10;
        v29 = 0x03;
        return reset_nibble(m);
      }
    }
    const uint8_t code = m[0x001C + x];
    if (code == 0x12) {
      m[0x0047 + x] = 0x01;
      m[0x005E + x] = 0x08;
    }
    if (code != 0x06 && !(code == 0x12 && (m[0x0009] & 7) == 0)) {
      // Step 11: the side by $03:E8BC (dp $00 the difference's low byte).
      const uint16_t d = (uint16_t)((m[0x0079 + x] << 8 | m[0x021A + x]) - (m[0x0078] << 8 | m[0x0219]));
      m[0x0000] = (uint8_t)d;
      if (((d & 0x8000) ? 2 : 1) == m[0x0047 + x]) e894();
    }
    flag_clear(m);
  }
  // $03:E86D: the probes at table index $16 and $17 beside the slot for
  // the side dp $47+X names; true where a find goes on into $E894.
  bool side_probe(Ram& m) const {
    if (m[0x0238 + kSlot] < 0x20) return false;
    for (m[0x00EB] = 2; m[0x00EB]; m[0x00EB]--) {
      if (m[0x00EB] != m[0x0047 + kSlot]) continue;
      const uint8_t b = probe(m, (uint8_t)(0x18 - m[0x00EB]), 1);
      if (b && !one_of_five(b)) return true;
    }
    return false;
  }
};

// $E789 / $E79D: the selector adjustment, then the rewrite of the slot.
TEST_F(Step, SelectorAdjustmentAndRewrite) {
  struct Case {
    uint8_t a;
    int want1c;  // -1: not written
  } cases[] = {{0x08, -1}, {0x11, -1}, {0x09, 0x01}, {0x0A, -1}, {0x0C, -1},
               {0x0D, 0x01}, {0x0E, 0x00}, {0x0F, 0x01}, {0x10, 0x00}};
  for (const Case& c : cases) {
    SetUp();
    slot(0x001C) = 0x07;
    ram(0x005C) = 1;
    g_cpu.A = c.a;
    returned(call(bank_03_E789_M1X1));
    Ram m = at_call();
    rewrite(m, c.a);
    ram_is(m, std::to_string(c.a));
    EXPECT_EQ(slot(0x001C), c.want1c < 0 ? 0x07 : c.want1c) << (int)c.a;
    // Step 5 tests the selector as written: $07 gives $FF, else dp $5C set
    // gives $FD.
    EXPECT_EQ(slot(0x00A1), c.want1c < 0 ? 0xFF : 0xFD) << (int)c.a;
  }
  struct Rewrite {
    const char* name;
    uint8_t code, dp5c, v238, v29;
    uint16_t slot_value, ref;
    uint8_t want238, want29, wanta1, want47, y;
  } rewrites[] = {
      {"$0238 = 1 becomes $FF", 0x02, 0, 0x01, 0x57, 0x0100, 0x0100, 0xFF, 0x52, 0xFF, 0x01, 0},
      {"$0238 = 0 becomes $FE", 0x02, 1, 0x00, 0x50, 0x0100, 0x0100, 0xFE, 0x52, 0xFD, 0x01, 0},
      {"code $07: $FF whatever dp $5C", 0x07, 1, 0x10, 0x00, 0x00FF, 0x0100, 0x0E, 0x02, 0xFF, 0x02, 1},
      {"code $33 keeps dp $47+X", 0x33, 0, 0x10, 0x00, 0x00FF, 0x0100, 0x0E, 0x02, 0xFF, 0x09, 1},
      {"code $08 keeps dp $47+X", 0x08, 0, 0x10, 0x00, 0x0100, 0x0100, 0x0E, 0x02, 0xFF, 0x09, 0},
      {"dp $29 $A8: its high nibble kept", 0x02, 0, 0x01, 0xA8, 0x0100, 0x0100, 0xFF, 0xA2, 0xFF, 0x01, 0},
  };
  for (const Rewrite& r : rewrites) {
    SetUp();
    slot(0x001C) = r.code;
    ram(0x005C) = r.dp5c;
    slot(0x0238) = r.v238;
    slot(0x0029) = r.v29;
    slot(0x0047) = 0x09;
    ram(0x0219) = (uint8_t)r.ref;
    ram(0x0078) = (uint8_t)(r.ref >> 8);
    slot(0x021A) = (uint8_t)r.slot_value;
    slot(0x0079) = (uint8_t)(r.slot_value >> 8);
    returned(call(bank_03_E79D_M1X1), r.name);
    Ram m = at_call();
    rewrite(m);
    ram_is(m, r.name);
    EXPECT_EQ(slot(0x0238), r.want238) << r.name;
    EXPECT_EQ(slot(0x0029), r.want29) << r.name;
    EXPECT_EQ(slot(0x00A1), r.wanta1) << r.name;
    EXPECT_EQ(slot(0x0047), r.want47) << r.name;
    EXPECT_EQ(slot(0x005E), r.y ? 0x08 : 0xF8) << r.name << ": $E72C / $E72D";
    EXPECT_EQ(g_cpu.Y, r.y) << r.name;
  }
}

// $E83C: the reset, then dp $29+X cleared or its bit 6 dropped.
TEST_F(Step, FlagClear) {
  for (auto [v, want] :
       {std::pair<uint8_t, uint8_t>{0xC5, 0x85}, {0x45, 0x00}, {0x80, 0x80}, {0x3A, 0x00}, {0xFF, 0xBF}}) {
    SetUp();
    slot(0x0029) = v;
    slot(0x0238) = 0x37;
    slot(0x00A1) = 0x44;
    returned(call(fn_03_E83C_M1X1));
    Ram m = at_call();
    flag_clear(m);
    ram_is(m, std::to_string(v));
    EXPECT_EQ(slot(0x0029), want) << (int)v;
    EXPECT_EQ(slot(0x0238), 0x38) << (int)v;
    EXPECT_EQ(slot(0x00A1), 0x00) << (int)v;
    EXPECT_EQ(g_cpu.flag_z, want == 0) << (int)v;
  }
}

// $E86D: the probes beside the slot for the side dp $47+X names.
TEST_F(Step, SideProbe) {
  struct Case {
    const char* name;
    uint8_t v238, side, at16, at17;
    bool probe_leaves;  // into $E894
    uint8_t y, eb;
  } cases[] = {
      {"$0238 = $1F returns at once", 0x1F, 2, 0x30, 0x30, false, 0x00, 0x00},
      {"side 0: no probe", 0x40, 0, 0x30, 0x30, false, 0x18, 0x00},
      {"side 3: no probe", 0x40, 3, 0x30, 0x30, false, 0x18, 0x00},
      {"side 2 at Y = $16: into $E894", 0x40, 2, 0x30, 0x00, true, 0x16, 0x02},
      {"side 1 at Y = $17: into $E894", 0x40, 1, 0x00, 0x30, true, 0x17, 0x01},
      {"side 2, byte $E9: on, and out after the second pass", 0x40, 2, 0xE9, 0x30, false, 0x18, 0x00},
  };
  for (const Case& c : cases) {
    boot_with(true);
    slot(0x0238) = c.v238;
    slot(0x0047) = c.side;
    probed(0x16) = c.at16;
    probed(0x17) = c.at17;
    returned(call(fn_03_E86D_M1X1), c.name);
    Ram m = at_call();
    if (side_probe(m)) m[kCntE894]++;
    ram_is(m, c.name);
    EXPECT_EQ(ram(kCntE894), c.probe_leaves ? 1 : 0) << c.name;
    if (c.v238 < 0x20) {
      EXPECT_EQ(g_cpu.flag_c, 0) << c.name;
      continue;
    }
    EXPECT_EQ(g_cpu.Y, c.y) << c.name;
    EXPECT_EQ(ram(0x00EB), c.eb) << c.name;
    if (!c.probe_leaves) {
      EXPECT_EQ(g_cpu.flag_c + g_cpu.flag_z, 2) << c.name;
    }
  }
}

// $E8E1: range test, dp $A1+X, the probe, then the mark; always on into
// $E86D (here with $0238 below $20, so that it returns at once).
TEST_F(Step, MarkBeforeTheSideProbe) {
  struct Case {
    const char* name;
    uint8_t v238, a1, probe;
    bool marked;
  } cases[] = {
      {"$0238 = $05: straight on", 0x05, 0x00, 0x30, false},
      {"dp $A1 = $FE: straight on", 0x10, 0xFE, 0x30, false},
      {"dp $A1 = $FF: straight on", 0x10, 0xFF, 0x30, false},
      {"dp $A1 = $00: straight on", 0x10, 0x00, 0x30, false},
      {"dp $A1 = $01: probe, mark", 0x10, 0x01, 0x30, true},
      {"dp $A1 = $FD: probe, mark", 0x10, 0xFD, 0x30, true},
      {"probed zero: no mark", 0x10, 0x01, 0x00, false},
      {"probed $2A: no mark", 0x10, 0x01, 0x2A, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      slot(0x0238) = c.v238;
      slot(0x00A1) = c.a1;
      slot(0x043D) = 0x66;
      probed() = c.probe;
      returned(call(bank_03_E8E1_M1X1), c.name);
      Ram m = at_call();
      if ((uint8_t)(m[0x0238 + kSlot] + 0x3E) >= 0x44 && (uint8_t)(m[0x00A1 + kSlot] + 2) >= 3) {
        probe(m);
        if (c.probe && !one_of_five(c.probe)) {
          reset_nibble(m);
          m[0x00A1 + kSlot] = 0xFD;
        }
      }
      if (side_probe(m)) m[kCntE894]++;
      ram_is(m, c.name);
      EXPECT_EQ(slot(0x00A1), c.marked ? 0xFD : c.a1) << c.name;
      EXPECT_EQ(slot(0x043D), c.marked ? 0x00 : 0x66) << c.name;
      EXPECT_EQ(slot(0x0238), c.marked ? 0x18 : c.v238) << c.name;
      EXPECT_EQ(g_cpu.flag_c, 0) << c.name << ": $E86D returned at once";
    }
  });
}

// $E92C: the probe through $EB1A with Y = $15 and A's high byte kept.
TEST_F(Step, ProbeSetUp) {
  probed() = 0x44;
  g_cpu.A = 0xAB99;
  returned(call(fn_03_E92C_M1X1));
  Ram m = at_call();
  probe(m);
  ram_is(m, "the probe's scratch only");
  EXPECT_EQ(g_cpu.A, 0xAB44);
  EXPECT_EQ(g_cpu.Y, 0x15);
  EXPECT_EQ(g_cpu.X, kSlot);
  EXPECT_EQ(g_cpu.flag_c, 1);
}

// $E90C: $DD81, then dp $A1+X := $FC.
TEST_F(Step, UpdateMark) {
  returned(call(bank_03_E90C_M1X1));
  ram_is({{kCntDD81, 1}, {0x00A1 + kSlot, 0xFC}}, "$DD81, then the mark");
  EXPECT_EQ(ram(kCntDD81), 1);
  EXPECT_EQ(slot(0x00A1), 0xFC);
  EXPECT_EQ(g_cpu.flag_n, 1);
}

// $E946: the probe below the slot through $EB2E.
TEST_F(Step, ProbeBelow) {
  struct Case {
    const char* name;
    uint8_t v242, probe, ab, v20d;
    uint8_t want242, want20d, wantab, want33, want1600, a;
  } cases[] = {
      {"$0242 = $17: no probe, $020D cleared", 0x17, 0x30, 0x00, 0x05, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00},
      {"$0242 = $18, probed 0: cleared", 0x18, 0x00, 0x00, 0x05, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00},
      {"dp $AB = $80: dp $33 and $1600", 0x1F, 0x30, 0x80, 0x00, 0x1F, 0x00, 0x80, 0x80, 0x01, 0x01},
      {"dp $AB = $7F, $020D = 0: marked", 0x1F, 0x30, 0x7F, 0x00, 0x18, 0x01, 0xFD, 0x00, 0x00, 0x18},
      {"marked from $27", 0x27, 0x30, 0x7F, 0x00, 0x20, 0x01, 0xFD, 0x00, 0x00, 0x20},
      {"$020D set: dp $33 and $1600", 0x1F, 0x30, 0x00, 0x01, 0x1F, 0x01, 0x00, 0x80, 0x01, 0x01},
      // The height's low three bits cleared, the others kept.
      {"marked from $C7", 0xC7, 0x30, 0x7F, 0x00, 0xC0, 0x01, 0xFD, 0x00, 0x00, 0xC0},
      {"marked from $38", 0x38, 0x30, 0x7F, 0x00, 0x38, 0x01, 0xFD, 0x00, 0x00, 0x38},
  };
  for (const Case& c : cases) {
    SetUp();
    slot(0x0242) = c.v242;
    slot(0x00AB) = c.ab;
    slot(0x020D) = c.v20d;
    ram(grid_cell(kSlot + 0x0B, 0x1A)) = c.probe;
    returned(call(bank_03_E946_M1X1), c.name);
    Ram m = at_call();
    callee_model::probe_below(m, image_, kSlot);
    ram_is(m, c.name);
    EXPECT_EQ(slot(0x0242), c.want242) << c.name;
    EXPECT_EQ(slot(0x020D), c.want20d) << c.name;
    EXPECT_EQ(slot(0x00AB), c.wantab) << c.name;
    const Ram start = at_call();
    EXPECT_EQ(slot(0x0033), c.want33 ? c.want33 : start[0x0033 + kSlot]) << c.name;
    EXPECT_EQ(ram(0x1600), c.want1600 ? c.want1600 : start[0x1600]) << c.name;
    EXPECT_EQ(g_cpu.A & 0xFF, c.a) << c.name;
  }
}

// $E894: the turn (phase B) or, for code $05, the long rewrite (phase C).
TEST_F(Step, TurnOrRewrite) {
  struct Case {
    const char* name;
    uint8_t x, v29, code, v5e;
    int d2b1;
    uint8_t want5e, want47;
  } cases[] = {
      {"bit 7 of dp $29: $D2B1, then the turn", 3, 0x80, 0x02, 0x01, 1, 0xFF, 0x02},
      {"slot 9 skips $D2B1", 9, 0x80, 0x02, 0x01, 0, 0xFF, 0x02},
      {"dp $5E = $80 negates to $80", 3, 0x00, 0x02, 0x80, 0, 0x80, 0x02},
      {"dp $5E = $00 stays", 3, 0x00, 0x02, 0x00, 0, 0x00, 0x02},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x009E) = c.x;
    ram(0x0029 + c.x) = c.v29;
    ram(0x001C + c.x) = c.code;
    ram(0x005E + c.x) = c.v5e;
    ram(0x0047 + c.x) = 0x01;
    g_cpu.X = c.x;
    returned(call(bank_03_E894_M1X1), c.name);
    // Phase A's effect start ($05:D2B1, counted) for bit 7 of dp $29+X
    // outside slot 9, then phase B's turn.
    Ram m = at_call();
    if (c.x != 0x09 && (m[0x0029 + c.x] & 0x80)) {
      m[0x1600] = 0x01;
      callee_model::effect_start(m, c.x, 0);
      m[kCntD2B1]++;
    }
    m[0x005E + c.x] = (uint8_t)(-m[0x005E + c.x]);
    m[0x0047 + c.x] ^= 0x03;
    ram_is(m, c.name);
    EXPECT_EQ(ram(kCntD2B1), c.d2b1) << c.name;
    EXPECT_EQ(ram(0x1600), c.d2b1 ? 0x01 : at_call()[0x1600]) << c.name;
    EXPECT_EQ(ram(0x005E + c.x), c.want5e) << c.name;
    EXPECT_EQ(ram(0x0047 + c.x), c.want47) << c.name;
  }
}

TEST_F(Step, LongRewrite) {
  struct Case {
    const char* name;
    uint8_t x, v29, dp09, v7a2, v76a;
    uint16_t value;  // slot value against index 0's $0100
    int c113, c0ad, cf7c;
    uint8_t want29, want47;
    int want5e;  // -1: not checked
    uint8_t v7b8 = 0x03, want20f = 0xC3;  // $020F+X: $07B8+X with bits 6-7 set
  } cases[] = {
      // $CF21 compares dp $29+X AND 7 (bit 0 set by the stretch's start)
      // with 5 and 3, as the slot flag step's own description says; so a
      // slot with bits 5-7 clear goes through $C113 and $CF2C.
      {"bits 5-7 clear: $C113, then $CF45 with $C0AD", 3, 0x00, 0x00, 0x00, 0x00, 0x0200, 1, 1, 0, 0x01, 0x02, -1},
      {"bit 6: $C113 and the pair offset", 3, 0x40, 0x00, 0x00, 0x00, 0x0200, 1, 1, 0, 0x41, 0x02, -1},
      {"bit 7: straight to $CF45", 3, 0x80, 0x00, 0x00, 0x00, 0x0200, 0, 1, 0, 0x81, 0x02, -1},
      {"bit 5: $C113, then on into $C0AD", 3, 0x20, 0x00, 0x00, 0x00, 0x0200, 1, 1, 0, 0x21, 0x02, -1},
      {"negative difference: dp $47 = 1", 3, 0x80, 0x40, 0x00, 0x00, 0x0080, 0, 1, 0, 0x81, 0x01, -1},
      // dp $29+X with bits 1-4 set keeps them; $07B8+X's other bits.
      {"bits 0-4 set: the reload", 3, 0x1F, 0x00, 0x00, 0x00, 0x0200, 0, 0, 0, 0x00, 0x01, -1, 0x7C, 0xFC},
      {"bit 7 with bits 0-4: straight to $CF45", 3, 0x9F, 0x00, 0x00, 0x00, 0x0200, 0, 1, 0, 0x9F, 0x02, -1,
       0x80, 0xC0},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x009E) = c.x;
    ram(0x001C + c.x) = 0x05;
    ram(0x0029 + c.x) = c.v29;
    ram(0x0009) = c.dp09;
    ram(0x07A2 + c.x) = c.v7a2;
    ram(0x076A) = c.v76a;
    ram(0x07B8 + c.x) = c.v7b8;
    ram(0x0219) = 0x00;
    ram(0x0078) = 0x01;
    ram(0x021A + c.x) = (uint8_t)c.value;
    ram(0x0079 + c.x) = (uint8_t)(c.value >> 8);
    g_cpu.X = c.x;
    returned(call(bank_03_E894_M1X1), c.name);
    Ram m = at_call();
    long_rewrite(m, c.x);
    ram_is(m, c.name);
    EXPECT_EQ(ram(0x00A1 + c.x), 0xFA) << c.name;
    EXPECT_EQ(ram(0x0792 + c.x), 0x5A) << c.name << ": index 0 of $CEA1";
    EXPECT_EQ(ram(0x020F + c.x), c.want20f) << c.name;
    EXPECT_EQ(ram(kCntC113), c.c113) << c.name;
    EXPECT_EQ(ram(kCntC0AD), c.c0ad) << c.name;
    EXPECT_EQ(ram(kCntCF7C), c.cf7c) << c.name;
    EXPECT_EQ(ram(0x0029 + c.x), c.want29) << c.name;
    EXPECT_EQ(ram(0x0047 + c.x), c.want47) << c.name;
  }
}

// Phase C's dp $5E+X: $FC / $04 by bit 6 of dp $09, $F8 when the difference
// is not negative and $07A2+X is zero, and back to that value after the
// pair offset's call of $C0AD.
TEST_F(Step, LongRewriteKeepsDp5E) {
  struct Case {
    uint8_t dp09, v7a2;
    uint16_t value;
    uint8_t want5e;
  } cases[] = {{0x40, 0x01, 0x0200, 0xFC}, {0x00, 0x01, 0x0200, 0x04}, {0x00, 0x00, 0x0200, 0xF8},
               {0x00, 0x00, 0x0080, 0x04}, {0xBF, 0x01, 0x0200, 0x04}, {0x57, 0x01, 0x0200, 0xFC}};
  for (const Case& c : cases) {
    SetUp();
    slot(0x001C) = 0x05;
    slot(0x0029) = 0x80;
    ram(0x0009) = c.dp09;
    slot(0x07A2) = c.v7a2;
    ram(0x0078) = 0x01;
    slot(0x021A) = (uint8_t)c.value;
    slot(0x0079) = (uint8_t)(c.value >> 8);
    returned(call(bank_03_E894_M1X1));
    Ram m = at_call();
    long_rewrite(m, kSlot);
    ram_is(m, std::to_string(c.want5e));
    EXPECT_EQ(slot(0x005E), c.want5e) << (int)c.want5e;
    EXPECT_EQ(g_cpu.A & 0xFF, c.want5e);
  }
}

// $E7D6: the slot by dp $04 and dp $29+X.
TEST_F(Step, ByTheProbedPlace) {
  struct Case {
    const char* name;
    uint8_t dp04, v29, code;
    char path;  // 'S' stretch $E851, 'C' code of $E83C, 'P' code of $E86D,
                // '8' step 8, 'R' return at $E813
  } cases[] = {
      {"dp $04 = $07: stretch", 0x07, 0x01, 0x02, 'S'},
      {"dp $04 = $0D: stretch", 0x0D, 0x01, 0x02, 'S'},
      {"bit 6: $E83C", 0x0A, 0x45, 0x02, 'C'},
      {"$C0: $E83C", 0x0A, 0xC0, 0x02, 'C'},
      {"$80: $E86D", 0x0A, 0x80, 0x02, 'P'},
      {"$00: $E86D", 0x0A, 0x00, 0x02, 'P'},
      {"$02: step 8", 0x0A, 0x02, 0x02, '8'},
      {"$03: return", 0x0A, 0x03, 0x02, 'R'},
      {"$3F: return", 0x0A, 0x3F, 0x02, 'R'},
      {"$01, code $06: $E83C", 0x0A, 0x01, 0x06, 'C'},
      {"$05, code $06: $E83C", 0x0C, 0x05, 0x06, 'C'},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0004) = c.dp04;
      slot(0x0029) = c.v29;
      slot(0x001C) = c.code;
      slot(0x0238) = 0x1F;  // the code of $E86D returns at once
      slot(0x07A2) = 0x77;
      returned(call(fn_03_E7D6_M1X1), c.name);
      Ram m = at_call();
      by_place(m);
      ram_is(m, c.name);
      const uint8_t v29 = slot(0x0029);
      switch (c.path) {
        case 'S':
          EXPECT_EQ(v29, 0x22) << c.name << ": $E726 + 1";
          break;
        case 'C':
          EXPECT_EQ(slot(0x0238), 0x18) << c.name;
          EXPECT_EQ(v29, (c.v29 & 0x80) ? (uint8_t)(c.v29 & 0xBF) : 0x00) << c.name;
          break;
        case 'P':
          EXPECT_EQ(v29, c.v29) << c.name;
          EXPECT_EQ(g_cpu.flag_c, 0) << c.name;
          break;
        case '8':
          EXPECT_EQ(v29, 0x03) << c.name;
          EXPECT_EQ(slot(0x07A2), 0x10) << c.name;
          EXPECT_EQ(slot(0x0238), 0x18) << c.name;
          break;
        case 'R':
          EXPECT_EQ(v29, c.v29) << c.name;
          EXPECT_EQ(slot(0x0238), 0x1F) << c.name;
          break;
      }
    }
  });
}

// Step 8 stores $00 at $07A2+X for selector $12; step 10's selector $12
// sets dp $47 and dp $5E, and step 11 calls $E894 when the side matches.
TEST_F(Step, SelectorTwelve) {
  SetUp();
  ram(0x0004) = 0x0A;
  slot(0x0029) = 0x02;
  slot(0x001C) = 0x12;
  returned(call(fn_03_E7D6_M1X1));
  {
    Ram m = at_call();
    by_place(m);
    ram_is(m, "step 8, selector $12");
  }
  EXPECT_EQ(slot(0x07A2), 0x00);
  struct Case {
    uint8_t dp09;
    uint16_t value;
    int e894;
  } cases[] = {{0x00, 0x0200, 0}, {0x01, 0x0200, 1}, {0x01, 0x0080, 0}, {0xF8, 0x0200, 0},
               {0x07, 0x0200, 1}, {0x02, 0x0200, 1}, {0x04, 0x0200, 1}};
  both_carries([&] {
    for (const Case& c : cases) {
      boot_with(true);
      ram(0x0004) = 0x0A;
      slot(0x0029) = 0x01;
      slot(0x001C) = 0x12;
      ram(0x0009) = c.dp09;
      ram(0x0078) = 0x01;
      slot(0x021A) = (uint8_t)c.value;
      slot(0x0079) = (uint8_t)(c.value >> 8);
      returned(call(fn_03_E7D6_M1X1));
      Ram m = at_call();
      by_place(m, true);
      ram_is(m, std::to_string(c.dp09) + " " + std::to_string(c.value));
      EXPECT_EQ(slot(0x0047), 0x01);
      EXPECT_EQ(slot(0x005E), 0x08);
      EXPECT_EQ(ram(kCntE894), c.e894) << (int)c.dp09 << " " << c.value;
    }
  });
}

// The stretch $E851: a selector $03 with dp $29+X zero leaves into $E894.
TEST_F(Step, StretchOfE851) {
  struct Case {
    uint8_t code, v29, want29;
    int e894;
  } cases[] = {{0x03, 0x00, 0x00, 1}, {0x03, 0x02, 0x33, 0}, {0x02, 0x00, 0x11, 0},
               {0x02, 0x80, 0xC0, 0}, {0x02, 0xC1, 0xC1, 0}, {0x02, 0xBE, 0xFE, 0},
               {0x02, 0x04, 0x55, 0},
               // Bit 7 alone takes the ORA: each of bits 3-6 without it
               // indexes past the table, into $E72E's code.
               {0x02, 0x08, 0xB5, 0}, {0x02, 0x10, 0xE8, 0}, {0x02, 0x20, 0xC0, 0},
               {0x02, 0x40, 0x51, 0}};
  both_carries([&] {
    for (const Case& c : cases) {
      boot_with(true);
      ram(0x0004) = 0x00;
      slot(0x001C) = c.code;
      slot(0x0029) = c.v29;
      slot(0x0238) = 0x1F;
      returned(call(fn_03_E7D6_M1X1));
      Ram m = at_call();
      by_place(m, true);
      ram_is(m, std::to_string(c.code) + " " + std::to_string(c.v29));
      EXPECT_EQ(ram(kCntE894), c.e894) << (int)c.code << " " << (int)c.v29;
      EXPECT_EQ(slot(0x0029), c.want29) << (int)c.code << " " << (int)c.v29;
    }
  });
}

// $E72E: the gates, the dispatch on the selector and the byte found.
TEST_F(Step, PerSlotStep) {
  struct Case {
    const char* name;
    uint8_t v29, v238, code, probe;
    char path;  // 'G' gate return, 'E' E8E1 (mark), 'L' lookup, 'F' selector 5,
                // 'K' selector 5 with a byte found and $0792+X zero
    uint8_t want29 = 0x01;  // after the stretch $E903
  } cases[] = {
      {"bit 5 returns", 0x20, 0x40, 0x02, 0x30, 'G'},
      {"out of range returns", 0x00, 0x05, 0x02, 0x30, 'G'},
      {"selector $12 at $24 returns", 0x00, 0x24, 0x12, 0x30, 'G'},
      {"selector $12 at $25 looks up", 0x00, 0x25, 0x12, 0x30, 'L'},
      {"selector $07 returns", 0x00, 0x40, 0x07, 0x30, 'G'},
      {"selector $06 looks up", 0x00, 0x40, 0x06, 0x30, 'L'},
      {"selector $2E looks up", 0x00, 0x40, 0x2E, 0x30, 'L'},
      {"selector $0E: $E8E1", 0x00, 0x40, 0x0E, 0x30, 'E'},
      {"selector $05: the stretch $E903", 0x00, 0x40, 0x05, 0x00, 'F'},
      // Bit 5 alone gates; the stretch sets bit 0 over the others.
      {"bit 5 with the others returns", 0xFF, 0x40, 0x02, 0x30, 'G'},
      {"$98, selector $05: the stretch $E903", 0x98, 0x40, 0x05, 0x00, 'F', 0x99},
      {"$D7, selector $05: the stretch $E903", 0xD7, 0x40, 0x05, 0x00, 'F', 0xD7},
      // A byte found with $0792+X zero: bits 3 and 7 of dp $29+X kept, the
      // reset, then $E86D.
      {"$DF, selector $05, $30 found: $88", 0xDF, 0x40, 0x05, 0x30, 'K', 0x88},
      {"$57, selector $05, $30 found: 0", 0x57, 0x40, 0x05, 0x30, 'K', 0x00},
      {"$08, selector $05, $30 found: $08", 0x08, 0x40, 0x05, 0x30, 'K', 0x08},
  };
  for (const Case& c : cases) {
    SetUp();
    slot(0x0029) = c.v29;
    slot(0x0238) = c.v238;
    slot(0x001C) = c.code;
    slot(0x00A1) = 0x01;
    if (c.path == 'K') slot(0x0792) = 0x00;
    probed() = c.probe;
    const auto before = ram_now();
    returned(call(fn_03_E72E_M1X1), c.name);
    Ram m = at_call();
    switch (c.path) {
      case 'G':
        break;
      case 'L':
        // $E92C's probe finds the byte, not one of the five, not $27: on
        // into $E7D6 with the probe's nibble in dp $04; dp $29+X is 0, so
        // $E86D is not reached.
        probe(m);
        by_place(m);
        break;
      case 'E':
        // $E8E1: in range with dp $A1+X = 1, the probe, the mark; then
        // $E86D, whose side 0 probes nothing.
        probe(m);
        reset_nibble(m);
        m[0x00A1 + kSlot] = 0xFD;
        if (side_probe(m)) m[kCntE894]++;
        break;
      case 'F':
        // $E903: the probe finds zero; bit 0 of dp $29+X set.
        probe(m);
        m[0x0029 + kSlot] |= 0x01;
        break;
      case 'K':
        probe(m);
        m[0x0029 + kSlot] &= 0x88;
        reset_nibble(m);
        if (side_probe(m)) m[kCntE894]++;
        break;
    }
    ram_is(m, c.name);
    switch (c.path) {
      case 'G':
        EXPECT_TRUE(changed_outside(before, {}).empty()) << c.name;
        break;
      case 'L':
        EXPECT_EQ(ram(0x0003), c.probe) << c.name;
        break;
      case 'E':
        EXPECT_EQ(slot(0x00A1), 0xFD) << c.name << ": marked by $E8E1";
        break;
      case 'F':
        EXPECT_EQ(slot(0x0029), c.want29) << c.name << ": probed zero sets bit 0";
        break;
      case 'K':
        EXPECT_EQ(slot(0x0029), c.want29) << c.name;
        break;
    }
  }
}

// A looked-up $27: cleared, then by the selector $E90C, $E07E and the
// stretch of $E789; other bytes to $E851 or $E7D6.
TEST_F(Step, ByteTwentySeven) {
  struct Case {
    const char* name;
    uint8_t code;
    int dd81;
    bool refreshed;  // $E07E with A = 1
  } cases[] = {
      {"selector $2E: $E789 with A = $2E", 0x2E, 0, false},
      {"selector $06: $E90C, then $E07E", 0x06, 1, true},
      {"selector $12: $E07E", 0x12, 0, true},
      {"selector $02: $E07E", 0x02, 0, true},
  };
  for (const Case& c : cases) {
    SetUp();
    slot(0x0238) = 0x40;
    slot(0x001C) = c.code;
    slot(0x0029) = 0x07;
    slot(0x0110) = 0x00;        // below $E07E's A of 1: refreshed
    uint8_t& found = probed();  // where the probe reads before the rewrite moves the slot
    found = 0x27;
    returned(call(fn_03_E72E_M1X1), c.name);
    // The probe finds $27: cleared through the probe's pointer; below $15
    // the selector goes through $E90C (for $06: $DD81 and the mark) and
    // $E07E with A = 1, whose A $E789 then takes; else $E789 with A = the
    // selector.
    Ram m = at_call();
    probe(m);
    m[(uint32_t)callee_model::w16(m, 0x0006) + m[0x0002]] = 0x00;
    uint8_t a = c.code;
    if (a < 0x15) {
      if (a == 0x06) {
        m[kCntDD81]++;
        m[0x00A1 + kSlot] = 0xFC;
      }
      a = callee_model::slot_refresh(m, kSlot, 0x01);
    }
    rewrite(m, a);
    ram_is(m, c.name);
    EXPECT_EQ(found, 0x00) << c.name;
    EXPECT_EQ(ram(kCntDD81), c.dd81) << c.name;
    EXPECT_EQ(slot(0x0110), c.refreshed ? 0x01 : at_call()[0x0110 + kSlot]) << c.name;
    EXPECT_EQ(slot(0x0029), 0x02) << c.name << ": $E79D's rewrite";
    EXPECT_EQ(slot(0x0238), 0x3E) << c.name;
  }
  for (uint8_t probe : {0x2A, 0xE9, 0xEA, 0x62, 0x63, 0x00}) {
    boot_with(true);
    slot(0x0238) = 0x40;
    slot(0x001C) = 0x02;
    slot(0x0029) = 0x01;
    probed() = probe;
    returned(call(fn_03_E72E_M1X1));
    // Zero or one of the five: the stretch $E851 by dp $29+X.
    Ram m = at_call();
    this->probe(m);
    m[0x0029 + kSlot] = image_[Prog2Image::offset(0x03E726 + m[0x0029 + kSlot])];
    if (side_probe(m)) m[kCntE894]++;
    ram_is(m, std::to_string(probe));
    EXPECT_EQ(slot(0x0029), 0x22) << (int)probe << ": the stretch $E851";
  }
}

}  // namespace
