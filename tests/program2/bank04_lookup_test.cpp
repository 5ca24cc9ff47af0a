// Bank $04's scene code lookup and header decode on the machine: the cases
// of their description, over tables laid out in the image.
#include "program2_fixture.h"

uint32_t fn_04_C00B_M1X1(CpuState* cpu);
uint32_t fn_04_C01F_M1X1(CpuState* cpu);
uint32_t fn_04_C034_M1X1(CpuState* cpu);
uint32_t fn_04_C041_M1X1(CpuState* cpu);
uint32_t fn_04_C10B_M1X1(CpuState* cpu);

namespace {

// The selections' base offsets (the last near the top, for the wrap) and
// the codes after them: code i is any byte unlike its neighbours.
constexpr uint8_t kBase[8] = {0, 4, 8, 12, 16, 20, 24, 0xF0};
uint8_t code_at(int i) { return (uint8_t)(0x80 | ((i * 5 + 3) & 0x7F)); }
// The decoder's tables: the groups' base indexes and base scene numbers,
// the first data pointer of index i, the command-stream pointer of scene s.
constexpr uint8_t kGroupIndex[4] = {0, 8, 16, 24};
constexpr uint8_t kGroupScene[4] = {0x00, 0x10, 0x12, 0xE0};
uint16_t first_pointer(int i) { return (uint16_t)(0xB010 + 0x0101 * i); }
uint16_t stream_pointer(int s) { return (uint16_t)(0xD000 + 4 * s); }

void tables(Prog2Image& img) {
  for (int s = 0; s < 8; s++) img.put(0x04C11C + s, {kBase[s]});
  for (int i = 0; i < 36; i++) img.put(0x04C124 + i, {code_at(i)});
  for (int g = 0; g < 4; g++) {
    img.put(0x04C148 + g, {kGroupIndex[g]});
    img.put(0x04C190 + g, {kGroupScene[g]});
  }
  for (int i = 0; i < 34; i++) {
    img.put(0x04C14C + i, {(uint8_t)first_pointer(i)});
    img.put(0x04C16E + i, {(uint8_t)(first_pointer(i) >> 8)});
    img.put(0x04C194 + i, {(uint8_t)stream_pointer(i)});
    img.put(0x04C1B6 + i, {(uint8_t)(stream_pointer(i) >> 8)});
  }
}

class Lookup : public Prog2 {
 protected:
  void SetUp() override { boot(tables); }
  // A JSL from bank $03 code with X and the data bank that must come back.
  uint32_t run(TrovikEntryFn fn) {
    g_cpu.X = 0x5A;
    g_cpu.DB = 0x03;
    g_cpu.PB = 0x04;
    return call(fn, 3);
  }
};

TEST_F(Lookup, SelectionAndSubIndexGiveTheCode) {
  struct Case {
    uint8_t sel, sub;
    uint8_t index;  // Y after, the code's offset
    bool reset;     // $075F, $0760 and $075C cleared
  } cases[] = {{3, 2, 14, false}, {0, 0, 0, false}, {7, 0x20, 0x10, false},  // base $F0 + $20 wraps to $10
               {8, 5, 0, true},   {0xFF, 9, 0, true}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x075F) = c.sel;
      ram(0x0760) = c.sub;
      ram(0x075C) = 0x33;
      returned(run(fn_04_C01F_M1X1));
      EXPECT_EQ(g_cpu.A & 0xFF, code_at(c.index)) << (int)c.sel;
      EXPECT_EQ(g_cpu.Y, c.index) << (int)c.sel;
      Ram want = at_call();
      if (c.reset) want[0x075F] = want[0x0760] = want[0x075C] = 0;
      ram_is(want, "selection " + std::to_string(c.sel));
      EXPECT_EQ(g_cpu.X, 0x5A);
      EXPECT_EQ(g_cpu.DB, 0x03);
    }
  });
}

// $C00B: the code into $0750, its bits 5-6 as the group into A and dp $5C
// with the carry clear.
TEST_F(Lookup, EntryCodeAndGroup) {
  // The table's last code made $7B, with bit 7 clear and bits 0-4 set,
  // against the others: only bits 5 and 6 give the group.
  struct Case {
    uint8_t sel, sub, code;
  } cases[] = {{1, 1, code_at(5)}, {3, 1, code_at(13)}, {5, 1, code_at(21)}, {6, 11, 0x7B}};
  for (const Case& c : cases) {
    const uint8_t sel = c.sel, code = c.code;
    boot([](Prog2Image& img) {
      tables(img);
      img.put(0x04C124 + 35, {0x7B});
    });
    ram(0x075F) = sel;
    ram(0x0760) = c.sub;
    g_cpu.flag_c = 1;
    returned(run(fn_04_C00B_M1X1));
    EXPECT_EQ(g_cpu.A & 0xFF, (code >> 5) & 3) << (int)sel;
    ram_is({{0x0750, code}, {0x5C, (uint8_t)((code >> 5) & 3)}}, "selection " + std::to_string(sel));
    EXPECT_EQ(g_cpu.flag_c, 0);
    EXPECT_EQ(g_cpu.Y, kBase[sel] + c.sub);
    EXPECT_EQ(g_cpu.X, 0x5A);
    EXPECT_EQ(g_cpu.DB, 0x03);
  }
}

// $C034: the table read with the data bank $04, Y the selection and the
// caller's data bank pushed above the return address.
TEST_F(Lookup, TableReadEntry) {
  both_carries_afresh([&] {
    ram(0x0760) = 2;
    g_cpu.PB = 0x04;
    frame(3);
    const uint16_t s = g_cpu.S;
    kit_push8(&g_cpu, 0x03);
    cpu_tailcall_inherit_return_context(s, 3);
    g_cpu.DB = 0x04;
    g_cpu.Y = 5;
    note_ram();
    returned(fn_04_C034_M1X1(&g_cpu));
    ram_is(at_call(), "a read only");
    EXPECT_EQ(g_cpu.A & 0xFF, code_at(kBase[5] + 2));
    EXPECT_EQ(g_cpu.Y, kBase[5] + 2);
    EXPECT_EQ(g_cpu.DB, 0x03);
  });
}

struct Decode {
  const char* name;
  uint8_t code;           // $0750
  uint8_t header[2];      // at the scene's command stream
  uint16_t pointer;       // the scene's stream pointer, 0: its table's
  uint8_t e743;           // $0743 before ($0744 is $99 and $0236 $55 before)
  uint8_t scene, cls;     // dp $DB, dp $BA
  uint8_t e741, e744, e710, e715, e727, e742, e743_after, e733, e236;
};

// Header bytes 0 and 0 give zeros; $0743 = 1 before keeps $C10B out.
constexpr Decode kDecodes[] = {
    {"scene 0", 0x00, {0, 0}, 0, 1, 0, 0, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"scene 1", 0x01, {0, 0}, 0, 1, 1, 0, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"scene 2", 0x02, {0, 0}, 0, 1, 2, 3, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"scene 3", 0x03, {0, 0}, 0, 1, 3, 1, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"scene 24", 0x18, {0, 0}, 0, 1, 24, 1, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"scene 25", 0x19, {0, 0}, 0, 1, 25, 2, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"scene 27", 0x1B, {0, 0}, 0, 1, 27, 2, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"scene 28", 0x1C, {0, 0}, 0, 1, 28, 3, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"scene 255", 0x7F, {0, 0}, 0xD300, 1, 0xFF, 3, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"bits 0-2 of byte 0 at 5", 0x05, {0xED, 0}, 0, 1, 5, 1, 0, 4, 5, 3, 0, 0, 1, 0, 0x55},
    {"bits 0-2 of byte 0 at 3", 0x05, {0x03, 0}, 0, 1, 5, 1, 3, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"bits 0-2 of byte 0 at 2, bit 4 set", 0x05, {0x12, 0}, 0, 1, 5, 1, 2, 0x99, 2, 0, 0, 0, 1, 0, 0x55},
    {"bits 0-2 of byte 0 at 0, the others set", 0x05, {0xE8, 0}, 0, 1, 5, 1, 0, 0x99, 5, 3, 0, 0, 1, 0, 0x55},
    {"bit 7 of the code is no part of the entry", 0x85, {0, 0}, 0, 1, 5, 1, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"bits 4-5 of byte 1 at 0", 0x05, {0, 0x0F}, 0, 1, 5, 1, 0, 0x99, 0, 0, 0x0F, 0, 1, 0, 0x55},
    {"bits 4-5 of byte 1 at 1", 0x05, {0, 0x10}, 0, 1, 5, 1, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"bits 4-5 of byte 1 at 2", 0x05, {0, 0x25}, 0, 1, 5, 1, 0, 0x99, 0, 0, 5, 2, 1, 0, 0x55},
    {"bits 4-5 of byte 1 at 3", 0x05, {0, 0x30}, 0, 1, 5, 1, 0, 0x99, 0, 0, 0, 3, 1, 0, 0x55},
    {"bits 6-7 of byte 1 at 3, scene $12", 0x40, {0, 0xC0}, 0, 0, 0x12, 1, 0, 0x99, 0, 0, 0, 0, 3, 0, 0x55},
    {"bits 6-7 of byte 1 at 1", 0x05, {0, 0x40}, 0, 0, 5, 1, 0, 0x99, 0, 0, 0, 0, 0, 1, 0x55},
    {"scene $12 with $0743 zero", 0x40, {0, 0}, 0, 0, 0x12, 1, 0, 0x99, 0, 0, 0, 0, 0, 0, 0x01},
    {"scene $13 with $0743 zero", 0x41, {0, 0}, 0, 0, 0x13, 1, 0, 0x99, 0, 0, 0, 0, 0, 0, 0x55},
    {"stream at $D0FE: the advance carries", 0x05, {0, 0}, 0xD0FE, 1, 5, 1, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
    {"stream at $FFFE: the advance wraps in bank $04", 0x05, {0, 0}, 0xFFFE, 1, 5, 1, 0, 0x99, 0, 0, 0, 0, 1, 0, 0x55},
};

TEST_F(Lookup, HeaderDecode) {
  both_carries_afresh([&] {
    for (const Decode& c : kDecodes) {
      const int group = (c.code >> 5) & 3, entry = c.code & 0x1F;
      const uint16_t at = c.pointer ? c.pointer : stream_pointer(c.scene);
      boot([&](Prog2Image& img) {
        tables(img);
        if (c.pointer) {
          img.put(0x04C194 + c.scene, {(uint8_t)c.pointer});
          img.put(0x04C1B6 + c.scene, {(uint8_t)(c.pointer >> 8)});
        }
        img.put(0x040000 | at, {c.header[0], c.header[1]});
      });
      ram(0x0750) = c.code;
      ram(0x0743) = c.e743;
      ram(0x0744) = 0x99;
      ram(0x0236) = 0x55;
      ram(0x0EE8) = 0x77;
      ram(0xBA) = 0x66;
      returned(run(fn_04_C041_M1X1), c.name);
      // The first data pointer comes from the tables at the index, within
      // them or past them (index 34 and on read the next table's bytes).
      const uint32_t index = (uint32_t)(kGroupIndex[group] + entry);
      Ram want = at_call();
      want[0x5C] = (uint8_t)group;
      want[0x074F] = (uint8_t)entry;
      want[0xDB] = c.scene;
      want[0xBA] = c.cls;
      want[0xFD] = image_[Prog2Image::offset(0x04C14C + index)];
      want[0xFE] = image_[Prog2Image::offset(0x04C16E + index)];
      if (index < 34) {
        EXPECT_EQ((uint16_t)(want[0xFD] | want[0xFE] << 8), first_pointer((int)index)) << c.name;
      }
      want[0xFF] = 0x04;
      put16(want, 0xFA, (uint16_t)(at + 2));  // past the two header bytes
      want[0xFC] = 0x04;
      want[0x0741] = c.e741;
      want[0x0744] = c.e744;
      want[0x0710] = c.e710;
      want[0x0715] = c.e715;
      want[0x0727] = c.e727;
      want[0x0742] = c.e742;
      want[0x0743] = c.e743_after;
      want[0x0733] = c.e733;
      want[0x0236] = c.e236;
      want[0x0EE8] = 0;
      ram_is(want, c.name);
      EXPECT_EQ(g_cpu.X, 0x5A) << c.name;
      EXPECT_EQ(g_cpu.DB, 0x03) << c.name;
    }
  });
}

// $C10B alone: $0236 = 1 only for scene $12 with $0743 zero.
TEST_F(Lookup, SceneTwelveFlag) {
  struct Case {
    uint8_t e743, scene, e236;
  } cases[] = {{0, 0x12, 1}, {0, 0x13, 0x55}, {3, 0x12, 0x55}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0743) = c.e743;
    ram(0xDB) = c.scene;
    ram(0x0236) = 0x55;
    g_cpu.DB = 0x04;
    g_cpu.PB = 0x04;
    g_cpu.X = 0x5A;
    g_cpu.Y = 0x21;
    returned(call(fn_04_C10B_M1X1));
    ram_is({{0x0236, c.e236}}, std::to_string(c.e743) + " " + std::to_string(c.scene));
    EXPECT_EQ(g_cpu.X, 0x5A);
    EXPECT_EQ(g_cpu.Y, 0x21);
  }
}

}  // namespace
