// Routines $8800-$8B2F: the decimal split, the update-list start, the
// input-sequence player and the task steps, with their block cycles.
#include "callee_models.h"
#include "program2_fixture.h"

namespace {

class Tasks : public Prog2 {
 public:
  const std::vector<uint8_t>& rom() const { return image_; }
  uint16_t rom16(uint32_t a24) const {
    return (uint16_t)(image_[Prog2Image::offset(a24)] | image_[Prog2Image::offset(a24 + 1)] << 8);
  }
  // $04:DE2D's start values (D = 0).
  static void start_values(Ram& m) {
    m[0x0025] = 0x2E;
    m[0x0032] = 0x80;
    m[0x0019] = 0x01;
    m[0x0082] = m[0x0078];
    m[0x0223] = m[0x0219];
    m[0x00C5] = 0x01;
    m[0x0241] = 0x18;
    m[0x0067] = m[0x020C] = 0;
  }
  // $04:D860 with $04:D8C3: the palette words, the upload request, the
  // display cells and the record that $04:D926 names copied into the
  // tile-string buffer up to its end mark.
  void palette_and_display(Ram& m) const {
    const uint32_t pal = (m[0x0753] | m[0x0754]) ? 0x04D8A3 : 0x04D883;
    for (int i = 0; i < 32; i += 2) callee_model::put16(m, 0x1160 + i, rom16(pal + i));
    m[0x1200]++;
    m[0x0EEE] = 0xFF;
    m[0x0EEF] = m[0x0BA3] = 0;
    m[0x120B] = 0x15;
    m[0x120C] = 0x02;
    m[0x0000] = (uint8_t)(m[0x0753] << 2);
    uint16_t y = rom16(0x04D926 + ((m[0x0753] << 2 | (m[0x075F] & 0x08) >> 2) & 0xFF));
    uint16_t x = callee_model::w16(m, 0x1700);
    for (;; x++, y++) {
      const uint8_t b = image_[Prog2Image::offset(0x04D92E + y)];
      m[0x1702 + x] = b;
      if (b == 0xFF) break;
    }
    callee_model::put16(m, 0x1700, x);
  }
};

TEST_F(Tasks, DecimalSplit) {
  struct Case {
    uint8_t a, e4;
    uint16_t d;
    uint8_t a_after, e4_after;
    uint64_t cycles;
  } cases[] = {
      {5, 3, 0, 5, 3, 4 + 1 + 6},
      {10, 0, 0, 0, 1, 16 + 5 + 6},
      {99, 0, 0, 9, 9, 9 * 16 + 5 + 6},
      {255, 0, 0, 5, 25, 25 * 16 + 5 + 6},
      {12, 0xFF, 0x0100, 2, 0x00, 16 + 5 + 6},
      {12, 0, 0x0001, 2, 1, 16 + 1 + 5 + 6},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      boot();
      g_cpu.D = c.d;
      ram((uint16_t)(c.d + 0xE4)) = c.e4;
      g_cpu.A = 0xAB00 | c.a;
      g_cpu.X = 0x12;
      g_cpu.Y = 0x34;
      returned(call(fn_03_883A_M1X1));
      EXPECT_EQ(g_cpu.A, 0xAB00 | c.a_after) << (int)c.a;
      ram_is({{(uint16_t)(c.d + 0xE4), c.e4_after}}, "the tens counter alone");
      EXPECT_EQ(g_cpu.flag_c, 0);
      EXPECT_EQ(g_cpu.X, 0x12);
      EXPECT_EQ(g_cpu.Y, 0x34);
      EXPECT_EQ(cycles(), c.cycles) << (int)c.a;
    }
  });
}

TEST_F(Tasks, StoreAndReloadKeepsA) {
  ram(0x1FB00) = 0x44;
  g_cpu.A = 0x80;
  const uint8_t kept[5] = {0x31, 0x82, 0x33, 0x34, 0x35};  // $7F:FB01-$FB05
  for (int k = 0; k < 5; k++) ram(0x1FB01 + k) = kept[k];
  for (int i = 0; i < 6; i++) set_sram(0x1FE0 + i, (uint8_t)(0x61 + i));
  returned(call(fn_03_8846_M1X1));
  // A at $075F and $0766, then $05:C95B's reload over both and its other
  // cells, the battery bytes into $07C8-$07CD.
  ram_is({{0x075F, 0x44},
          {0x0766, 0x44},
          {0x075C, 0x31},
          {0x0763, 0x31},
          {0x0760, 0x83},
          {0x0767, 0x83},
          {0x075A, 0x33},
          {0x0761, 0x34},
          {0x07FC, 0x35},
          {0x0781, 0x35},
          {0x07C8, 0x61},
          {0x07C9, 0x62},
          {0x07CA, 0x63},
          {0x07CB, 0x64},
          {0x07CC, 0x65},
          {0x07CD, 0x66}},
         "the store and the reload");
  EXPECT_EQ(g_cpu.A & 0xFF, 0x80);
  EXPECT_EQ(g_cpu.flag_n, 1);
}

TEST_F(Tasks, UpdateListStart) {
  for (uint8_t sel : {0, 3}) {
    boot([](Prog2Image& img) {
      for (int i = 0; i < 14; i++) img.put(0x038853 + i, {(uint8_t)(0xB0 + i)});
    });
    ram(0x077A) = sel;
    g_cpu.A = 0x1234;
    returned(call(fn_03_8861_M1X1));
    std::vector<uint8_t> want;
    for (int i = 0; i < 14; i++) want.push_back((uint8_t)(0xB0 + i));
    if (sel) {
      want[6] = 0x24, want[7] = 0x10, want[10] = 0x2E, want[11] = 0x12;
    }
    Ram model = at_call();
    for (int i = 0; i < 14; i++) model[0x1700 + i] = want[i];
    ram_is(model, "the list start");
    EXPECT_EQ(g_cpu.Y, sel);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(cycles(), sel ? 5u + 7 * 17 + 6 + 6 + 16 + 9 : 5u + 7 * 17 + 6 + 7 + 9);
  }
  boot();
  g_cpu.flag_m = 0;
  g_cpu.A = 0x1234;
  returned(call(fn_03_8880_M0X1));
  ram_is(at_call(), "$8880 writes nothing");
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.A, 0x1234);
  EXPECT_EQ(cycles(), 9u);
}

TEST_F(Tasks, InputSequencePlayer) {
  auto tables = [](Prog2Image& img) {
    img.put(0x05EDF4, {0, 3, 0, 2});  // durations, pair A
    img.put(0x05EDDF, {0, 0xA1, 0xA2, 0xA3});
    img.put(0x05EE21, {0, 1});  // pair B
    img.put(0x05EE0A, {0, 0xB1});
  };
  struct Case {
    const char* name;
    uint8_t index, left, pair_b;
    uint8_t index_after, left_after, value;  // value 0: $0FF4 untouched
  } cases[] = {
      {"new step", 0, 0, 0, 1, 2, 0xA1},    {"current step", 1, 2, 0, 1, 1, 0xA1},
      {"zero duration", 1, 0, 0, 2, 0, 0},  {"step after it", 2, 0, 0, 3, 1, 0xA3},
      {"second pair", 0, 0, 1, 1, 0, 0xB1},
  };
  for (const Case& c : cases) {
    boot(tables);
    ram(0x0717) = c.index;
    ram(0x0718) = c.left;
    ram(0x07FB) = c.pair_b;
    ram(0x0FF4) = 0x55;
    returned(call(fn_03_8883_M1X1), c.name);
    ram_is({{0x0717, c.index_after}, {0x0718, c.left_after}, {0x0FF4, c.value ? c.value : (uint8_t)0x55}}, c.name);
  }
  boot(tables);
  ram(0x0717) = 1;
  ram(0x0718) = 2;
  ram(0x07FB) = 0;
  returned(call(fn_03_8883_M1X1));
  EXPECT_EQ(cycles(), 10u + 1 + 6 + 8 + 12 + 6);
}

TEST_F(Tasks, SimpleSteps) {
  constexpr int kSets = -1;
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t e754;
    int task;         // what the step adds to the task byte, or kSets: $04:8640's $0C
    uint64_t cycles;  // 0: a guest callee runs too
    void (*more)(const Tasks&, Ram&);  // the other cells: its own and its callees'
  } cases[] = {
      {"$8918 without $0754", bank_03_8918_M1X1, 0, 2, 6 + 1 + 18, nullptr},
      {"$8918 with $0754", bank_03_8918_M1X1, 1, 1, 0, [](const Tasks&, Ram& m) { start_values(m); }},
      {"$8955", bank_03_8955_M1X1, 0, 1, 18, [](const Tasks&, Ram& m) { m[0x0F87]++; }},
      {"$8981", bank_03_8981_M1X1, 0, 1, 12, nullptr},
      {"$8985", bank_03_8985_M1X1, 0, 1, 12, nullptr},
      {"$896B", bank_03_896B_M1X1, 0, 1, 0,
       [](const Tasks& t, Ram& m) {
         m[0x1602] = 0x0E;
         t.palette_and_display(m);
         callee_model::window_buffers(m);  // $05:DE12
         m[0x1204] = 0x22;
         m[0x1205] = 0x02;
         m[0x1207] = 0x15;
         m[0x1208] = 0x02;
       }},
      {"$897C", bank_03_897C_M1X1, 0, 0, 0,
       [](const Tasks& t, Ram& m) {
         // $04:DE8B's scene step, the window shape at its full radius.
         callee_model::scene_step(m, t.rom(), sram(0x000F));
       }},
      {"$8989", bank_03_8989_M1X1, 0, 1, 0,  // $04:862A advances it
       [](const Tasks&, Ram& m) {
         callee_model::window_box_setup(m);  // $05:DE31
         // $05:EB5A ($03:A287 changes nothing with $077A clear)
         m[0x07FC] = m[0x075D] = m[0x07FB] = m[0x076A] = m[0x1FB05] = 1;
         m[0x1602] = 0x80;
         m[0x075F] = m[0x0760] = m[0x075C] = m[0x075B] = m[0x0F0B] = 0;
         m[0x1204] = 0x22;
         m[0x1205] = 0x02;
       }},
      {"$898E", bank_03_898E_M1X1, 0, kSets, 0,  // $04:8640 reads port 0 as 0
       [](const Tasks&, Ram& m) { m[0x1680] = 0x80; }},
      {"$8B07", fn_03_8B07_M1X1, 0, 0, 6, nullptr},
  };
  for (const Case& c : cases) {
    boot();
    ram(0x0754) = c.e754;
    set16(0x1700, 0x0010);  // the tile-string fill offset ($896B's callee)
    ram(0x0B9A) = 0x30;     // the window shape drawn to its end ($897C's callee)
    returned(call(c.fn), c.name);
    Ram want = at_call();
    want[0x0772] = c.task == kSets ? 0x0C : (uint8_t)(want[0x0772] + c.task);
    if (c.more) c.more(*this, want);
    ram_is(want, c.name);
    if (c.cycles) {
      EXPECT_EQ(cycles(), c.cycles) << c.name;
    }
  }
}

TEST_F(Tasks, DigitTally) {
  ram(0x07B1) = 6;
  ram(0x07EB) = 2;
  returned(call(bank_03_8993_M1X1));
  ram_is(at_call(), "$07B1 = 6: nothing");
  EXPECT_EQ(cycles(), 8u + 1 + 6);

  // $4B with bit 7 clear or set: the request already stands; $B4, every
  // other bit, and $4B with one of bits 2, 4 or 5 more: it is made.
  for (uint8_t port : {0x4B, 0xCB, 0xB4, 0x4F, 0x5B, 0x6B}) {
    boot();
    ram(0x07B1) = 5;
    ram(0x0770) = 0;
    ram(0x07EB) = 2;
    ram(0x1603) = 0x44;
    g_snes->apu->portOut[3] = port;
    returned(call(bank_03_8993_M1X1));
    // $D809 with its gate $0770 closed adds nothing and appends its
    // records.
    Ram want = at_call();
    if (port != 0x4B && port != 0xCB) want[0x1603] = 0x4B;
    callee_model::digit_count_step(want, image_);
    ram_is(want, "port $" + std::to_string(port));
  }

  // $D809 runs translated: with the gate $0770 open it takes one off the
  // counter $07E6-$07EB through the digit adder.
  boot();
  ram(0x07B1) = 5;
  ram(0x0770) = 1;
  ram(0x07E9) = ram(0x07EA) = 0;
  ram(0x07EB) = 2;
  for (uint16_t a = 0x0144; a <= 0x014A; a++) ram(a) = 0;  // no addend pending
  returned(call(bank_03_8993_M1X1));
  Ram want = at_call();
  want[0x1603] = 0x4B;
  callee_model::digit_count_step(want, image_);
  EXPECT_EQ(want[0x07EB], 1);
  ram_is(want, "one off the tally");
  returned(call(bank_03_8993_M1X1));
  want = at_call();
  want[0x1603] = 0x4B;
  callee_model::digit_count_step(want, image_);
  EXPECT_EQ(want[0x07EB], 0);
  want[0x1603] = want[0x0E1A] = 0x4C;
  want[0x0788] = 0x30;
  want[0x07B1] = 6;
  want[0x0772]++;
  ram_is(want, "the tally done");
}

TEST_F(Tasks, TransferSetUpSteps) {
  ram(0x071B) = 4;
  ram(0x0F83) = 3;
  ram(0x0717) = 2;
  ram(0x07FC) = 0;
  returned(call(bank_03_89CC_M1X1));
  // $04:DE54 (battery-RAM $0F clear, $07FC clear: $075F and $0E24 cleared
  // and put back), then the shared tail.
  const uint8_t task = at_call()[0x0772];
  ram_is({{0x0F82, 1}, {0x0F83, 0}, {0x0717, 0}, {0x0203, 5}, {0x0772, (uint8_t)(task + 1)}}, "$89CC");
  boot();
  ram(0x071B) = 4;
  ram(0x0F7E) = 9;
  ram(0x0B9C) = 9;
  ram(0x0B76) = 0;  // the first pass
  ram(0x075F) = 3;  // not 7: the $C000 source
  returned(call(bank_03_89D2_M1X1));
  // First pass: $04:ECCA ($075F is not 7: source $C000) and no more.
  ram_is({{0x0287, 0x1E},
          {0x0288, 0x00},
          {0x0289, 0x08},
          {0x028A, 0x00},
          {0x028B, 0x78},
          {0x0285, 0x00},
          {0x0286, 0xC0},
          {0x0F7D, 0},
          {0x0F7E, 0},
          {0x0F7F, 0},
          {0x0B9C, 0},
          {0x0B76, 2}},
         "$89D2, first pass");
  uint64_t before = g_cpu.cycles;
  returned(call(bank_03_89D2_M1X1));
  // Second pass: $04:ED07 (VRAM $7C00, source from $04:ED5A + 0), then
  // the shared tail.
  ram_is({{0x028B, 0x7C},
          {0x0285, (uint8_t)rom16(0x04ED5A)},
          {0x0286, (uint8_t)(rom16(0x04ED5A) >> 8)},
          {0x0203, 5},
          {0x0772, (uint8_t)(at_call()[0x0772] + 1)}},
         "$89D2, second pass");
  EXPECT_GE(g_cpu.cycles - before, 6u + 8 + 13 + 12);
}

TEST_F(Tasks, WaitStepFinishesOnThe112thCall) {
  ram(0x0F7F) = 0;
  const uint8_t task = ram(0x0772);
  for (int n = 1; n <= 112; n++) {
    returned(call(bank_03_8A55_M1X1));
    if (n < 112) {
      ASSERT_NO_FATAL_FAILURE(ram_is({{0x0F7F, (uint8_t)n}}, "counting"));
    }
    if (n == 111) {
      EXPECT_EQ(ram(0x0772), task);
      EXPECT_EQ(cycles(), 14u + 1 + 6);
    }
  }
  ram_is({{0x0772, (uint8_t)(task + 1)}, {0x0F7E, 1}, {0x0F7F, 0}}, "the 112th call");
  EXPECT_EQ(cycles(), 14u + 16 + 6);
}

// $8A6B's steps over a model of work RAM.
void timed_step(std::vector<uint8_t>& m) {
  auto finish = [&] {
    m[0x07B1] = 6;
    m[0x0E67] = 6;
    m[0x0772]++;
  };
  auto count = [&] {  // E, then F when the high byte reaches 7
    const unsigned sum = m[0x0749] + 4u;
    m[0x0749] = (uint8_t)sum;
    m[0x0719] = (uint8_t)(m[0x0719] + (sum >> 8));
    if (m[0x0719] >= 7) finish();
  };
  if (m[0x0749]) return count();
  const uint8_t a = m[0x0719];
  uint8_t y;
  if (a == 0) {
    y = m[0x0753] ? 1 : 0;
  } else if (a >= 9) {
    return count();
  } else if (m[0x075F] == 7) {
    if (a < 3) return count();
    y = a;
  } else {
    if (a < 2) return count();
    y = a;
    if (y >= 4) return finish();
    if (y == 3) return count();
  }
  m[0x0773] = (uint8_t)(y + 0x0C);
  count();
}

TEST_F(Tasks, TimedStepCallCountsAndSelectors) {
  struct Case {
    uint8_t stage, player;
    int finish_call;
    std::vector<std::pair<int, uint8_t>> selectors;  // (call, $0773 after it)
  } cases[] = {
      {3, 0, 257, {{1, 0x0C}, {129, 0x0E}}},
      {3, 1, 257, {{1, 0x0D}, {65, 0x00}, {129, 0x0E}, {193, 0x00}}},
      {7, 0, 448, {{1, 0x0C}, {129, 0x00}, {193, 0x0F}, {257, 0x10}, {385, 0x12}}},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      boot();
      ram(0x075F) = c.stage;
      ram(0x0753) = c.player;
      ram(0x0749) = ram(0x0719) = 0;  // the call counter's start
      const uint8_t task = ram(0x0772);
      for (int n = 1; n <= c.finish_call; n++) {
        ram(0x0773) = 0;
        returned(call(bank_03_8A6B_M1X1));
        Ram want = at_call();
        timed_step(want);
        ASSERT_EQ(work_ram_mismatch(want), "") << (int)c.stage << " call " << n;
        for (auto& s : c.selectors) {
          if (s.first == n) {
            EXPECT_EQ(ram(0x0773), s.second) << (int)c.stage << " call " << n;
          }
        }
        if (n < c.finish_call) {
          ASSERT_EQ(ram(0x0772), task) << (int)c.stage << " call " << n;
        }
      }
      EXPECT_EQ(ram(0x0772), (uint8_t)(task + 1)) << (int)c.stage;
      EXPECT_EQ(ram(0x07B1), 6);
      EXPECT_EQ(ram(0x0E67), 6);
    }
  });
  boot();
  ram(0x0719) = 4;
  ram(0x0749) = 0;
  ram(0x075F) = 3;
  returned(call(bank_03_8A6B_M1X1));
  ram_is({{0x07B1, 6}, {0x0E67, 6}, {0x0772, (uint8_t)(at_call()[0x0772] + 1)}},
         "finished at once, $0749 not advanced");
}

TEST_F(Tasks, TaskEnd) {
  ram(0x07B1) = 1;
  returned(call(bank_03_8AD4_M1X1));
  ram_is(at_call(), "$07B1 set: nothing");
  EXPECT_EQ(cycles(), 6u + 1 + 6);

  boot();
  ram(0x07B1) = 0;
  ram(0x1680) = 0;
  ram(0x077A) = 0;
  ram(0x075F) = 3;
  ram(0x0772) = 9;
  ram(0x0760) = 1;
  returned(call(bank_03_8AD4_M1X1));
  // $03:A22B changes nothing ($077A clear); $04:C00B stores the entry
  // code and its group.
  {
    Ram want = at_call();
    want[0x0760] = want[0x075C] = want[0x0772] = 0;
    want[0x075F] = 4;
    want[0x0BA5] = 1;
    callee_model::entry_code(want, image_);
    want[0x0757]++;
    want[0x0770] = 1;
    EXPECT_EQ(want[0x0750], 0x45) << "the cartridge's code for stage 4";
    EXPECT_EQ(want[0x005C], 2);
    ram_is(want, "the stage moved on");
  }

  for (uint8_t flag : {0, 1}) {
    boot();
    ram(0x07B1) = 0;
    ram(0x077A) = 0;
    ram(0x075F) = 7;
    ram(0x1680) = flag;
    ram(0x0756) = 3;
    ram(0x0747) = 2;
    ram(0x000F) = 5;
    ram(0x0772) = 9;
    returned(call(bank_03_8AD4_M1X1));
    Ram want = at_call();  // the $A204 path
    callee_model::entry_code(want, image_);
    if (!flag) {
      want[0x0754] = 1;
      want[0x0756] = 0;
    }
    want[0x0757]++;
    want[0x0747] = want[0x000F] = want[0x0772] = 0;
    want[0x0770] = 1;
    ram_is(want, flag ? "$A204 with $1680" : "$A204");
  }
}

}  // namespace
