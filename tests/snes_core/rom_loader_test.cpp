// Header scoring, board kinds, copier headers, mirroring and battery-RAM size.
#include "snes/machine/rom_loader.h"

#include <cstring>
#include <vector>

#include "machine_fixture.h"

namespace {

struct Hdr {
  uint8_t map = 0x20;
  uint8_t chipset = 0x02;
  uint8_t romByte = 0x0A;
  uint8_t ramByte = 0x03;
  uint8_t maker = 0x01;
  bool checksumOk = true;
  uint16_t vector = 0x8000;
  uint8_t opcode = 0x78;  // SEI
  const char* title = "TEST CARTRIDGE";
  uint8_t subtype = 0;
  uint8_t exRamByte = 0;
};

// Writes a header at position p and the reset routine's first opcode.
void put_header(std::vector<uint8_t>& img, uint32_t p, const Hdr& h) {
  char title[21];
  std::memset(title, ' ', 21);
  std::memcpy(title, h.title, std::min<size_t>(21, std::strlen(h.title)));
  std::memcpy(&img[p], title, 21);
  img[p + 0x15] = h.map;
  img[p + 0x16] = h.chipset;
  img[p + 0x17] = h.romByte;
  img[p + 0x18] = h.ramByte;
  img[p + 0x1A] = h.maker;
  uint16_t sum = 0x1234, comp = h.checksumOk ? (uint16_t)(0xFFFF - sum) : 0;
  img[p + 0x1C] = (uint8_t)comp;
  img[p + 0x1D] = (uint8_t)(comp >> 8);
  img[p + 0x1E] = (uint8_t)sum;
  img[p + 0x1F] = (uint8_t)(sum >> 8);
  img[p + 0x3C] = (uint8_t)h.vector;
  img[p + 0x3D] = (uint8_t)(h.vector >> 8);
  img[p - 1] = h.subtype;
  img[p - 3] = h.exRamByte;
  uint32_t op = p + (h.vector & 0x7FFF) - 0x7FC0;
  if (op < img.size()) img[op] = h.opcode;
}

TEST(RomLoader, ScoreOfACleanLoromHeader) {
  std::vector<uint8_t> img(0x8000, 0xEA);
  put_header(img, 0x7FC0, Hdr{});
  CartHeader h;
  readHeader(img.data(), (int)img.size(), 0x7FC0, &h);
  EXPECT_EQ(h.score, 47);  // 10 + 7 + 8 - 12 + 28 + 6
  EXPECT_EQ(h.cartType, 1);
  EXPECT_EQ(h.ramSize, 8192u);
  EXPECT_EQ(std::string(h.name, 14), "TEST CARTRIDGE");

  // Each rule moves the score by its amount.
  struct Tweak {
    Hdr h;
    int score;
  };
  Hdr bad_map;
  bad_map.map = 0x4A;  // map type $A with speed 4: -6 instead of +10
  Hdr copro;
  copro.chipset = 0x72;
  Hdr chips;
  chips.chipset = 0x07;
  Hdr big;
  big.romByte = 21;
  Hdr sum;
  sum.checksumOk = false;
  Hdr low_vec;
  low_vec.vector = 0x7FFF;
  Hdr stp;
  stp.opcode = 0xDB;
  Hdr jml;
  jml.opcode = 0x5C;
  const Tweak tweaks[] = {{bad_map, 47 - 16}, {copro, 47 - 7}, {chips, 47 - 7}, {big, 47 - 7},
                          {sum, 47 - 14},     {stp, 47 - 12},  {jml, 47 - 3}};
  for (const Tweak& t : tweaks) {
    std::vector<uint8_t> im(0x8000, 0xEA);
    put_header(im, 0x7FC0, t.h);
    readHeader(im.data(), (int)im.size(), 0x7FC0, &h);
    EXPECT_EQ(h.score, t.score);
  }
  // A reset vector below $8000 loses the +28.
  std::vector<uint8_t> im(0x8000, 0xEA);
  put_header(im, 0x7FC0, low_vec);
  readHeader(im.data(), (int)im.size(), 0x7FC0, &h);
  EXPECT_EQ(h.score, 47 - 28);
  // A reset routine outside the image: -20 instead of the opcode's score;
  // header bytes past the end read as 0 rather than beyond the buffer.
  Hdr far;
  far.vector = 0xFFFF;
  put_header(im, 0x7FC0, far);
  readHeader(im.data(), 0x7FFE, 0x7FC0, &h);
  EXPECT_EQ(h.score, 10 + 7 + 8 - 12 + 28 - 20);
}

TEST(RomLoader, CandidatesCopierHeaderAndTies) {
  RomLoadPlan plan;
  // Below 32 KiB is refused.
  std::vector<uint8_t> tiny(0x7FFF, 0);
  EXPECT_FALSE(snes_plan_rom(tiny.data(), (int)tiny.size(), &plan));

  // Exactly 32 KiB: only candidate 0, buffer stays 32 KiB.
  std::vector<uint8_t> img(0x8000, 0xEA);
  put_header(img, 0x7FC0, Hdr{});
  ASSERT_TRUE(snes_plan_rom(img.data(), (int)img.size(), &plan));
  EXPECT_EQ(plan.winner, 0);
  EXPECT_EQ(plan.bufferSize, 0x8000u);

  // A valid header behind a 512-byte copier header with garbage at $7FC0.
  std::vector<uint8_t> copier(0x8200, 0x00);
  put_header(copier, 0x81C0, Hdr{});
  ASSERT_TRUE(snes_plan_rom(copier.data(), (int)copier.size(), &plan));
  EXPECT_EQ(plan.winner, 1);
  EXPECT_EQ(plan.strippedOffset, 512);
  EXPECT_EQ(plan.strippedSize, 0x8000);

  // Equal scores at $7FC0 and $FFC0 choose LoROM.
  std::vector<uint8_t> both(0x10000, 0xEA);
  Hdr hi;
  hi.map = 0x21;
  hi.vector = 0x8000;
  put_header(both, 0x7FC0, Hdr{});
  put_header(both, 0xFFC0, hi);
  CartHeader a, b;
  readHeader(both.data(), (int)both.size(), 0x7FC0, &a);
  readHeader(both.data(), (int)both.size(), 0xFFC0, &b);
  ASSERT_EQ(a.score, b.score);
  ASSERT_TRUE(snes_plan_rom(both.data(), (int)both.size(), &plan));
  EXPECT_EQ(plan.winner, 0);
  EXPECT_EQ(plan.kind, kCartLorom);

  // Equal scores at $FFC0 and $101C0 keep the unstripped HiROM.
  std::vector<uint8_t> hh(0x10200, 0x00);
  put_header(hh, 0xFFC0, hi);
  put_header(hh, 0x101C0, hi);
  ASSERT_TRUE(snes_plan_rom(hh.data(), (int)hh.size(), &plan));
  EXPECT_EQ(plan.winner, 2);
  EXPECT_EQ(plan.kind, kCartHirom);
  EXPECT_EQ(plan.strippedOffset, 0);
}

TEST(RomLoader, BoardKinds) {
  struct KindCase {
    uint8_t map, chipset, subtype;
    const char* title;
    uint8_t maker;
    int kind;  // -1 = refused
  };
  const KindCase cases[] = {
      {0x20, 0x02, 0, "PLAIN", 0x01, kCartLorom},
      {0x20, 0x13, 0, "GSU", 0x01, kCartSuperfx},
      {0x20, 0x35, 0, "SA1", 0x01, kCartSa1},
      {0x20, 0xF3, 0x10, "CX4", 0x33, kCartCx4},
      {0x20, 0xF3, 0x11, "OTHER CUSTOM", 0x33, kCartLorom},
      {0x20, 0x03, 0, "DSP", 0x01, kCartDsp1},
      {0x31, 0x05, 0, "DSP HIROM UNKNOWN", 0x01, -1},
      {0x30, 0x03, 0, "DSP FAST", 0x01, -1},
      {0x20, 0x43, 0, "SDD1 MARKED", 0x33, kCartSdd1},
      {0x20, 0x43, 0, "NOT MARKED", 0x01, kCartLorom},
  };
  for (const KindCase& k : cases) {
    SCOPED_TRACE(k.title);
    std::vector<uint8_t> img(0x8000, 0xEA);
    Hdr h;
    h.map = k.map;
    h.chipset = k.chipset;
    h.subtype = k.subtype;
    h.title = k.title;
    h.maker = k.maker;
    put_header(img, 0x7FC0, h);
    RomLoadPlan plan;
    bool ok = snes_plan_rom(img.data(), (int)img.size(), &plan);
    EXPECT_EQ(ok, k.kind >= 0);
    if (ok) {
      EXPECT_EQ(plan.kind, k.kind);
    }
  }
}

TEST(RomLoader, BatteryRamSizeAndCap) {
  struct SramCase {
    uint8_t chipset, ramByte;
    uint32_t sram;
    bool capped;
  };
  const SramCase cases[] = {
      {0x00, 0x03, 0, false},           // no battery chip
      {0x02, 0x03, 8192, false},        //
      {0x02, 0x00, 1024, false},        //
      {0x02, 0x07, 128 * 1024, false},  // largest plain board
      {0x02, 0x14, 128 * 1024, true},   // a header asking for 1 GiB
      {0x02, 0x15, 128 * 1024, true},   // 2 GiB
      {0x02, 0x16, 0, false},           // the 32-bit shift wraps to 0
      {0x13, 0x00, 65536, false},       // SuperFX default
      {0x13, 0x15, 256 * 1024, true},   //
      {0x35, 0x15, 256 * 1024, true},   // SA-1
      {0x03, 0x15, 128 * 1024, true},   // DSP-1
  };
  for (const SramCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "chipset " << int(c.chipset) << " ram " << int(c.ramByte));
    std::vector<uint8_t> img(0x8000, 0xEA);
    Hdr h;
    h.chipset = c.chipset;
    h.ramByte = c.ramByte;
    put_header(img, 0x7FC0, h);
    RomLoadPlan plan;
    ASSERT_TRUE(snes_plan_rom(img.data(), (int)img.size(), &plan));
    EXPECT_EQ(plan.sramSize, c.sram);
    EXPECT_EQ(plan.sramCapped, c.capped);
  }
}

TEST(RomLoader, MirroringToAPowerOfTwo) {
  const uint32_t kM = 1u << 20;
  // 1.25 MiB becomes 2 MiB as 1.25 + 0.25 + 0.5.
  std::vector<uint8_t> src = patterned_rom(kM + kM / 4);
  std::vector<uint8_t> out(2 * kM);
  snes_mirror_rom(src.data(), (uint32_t)src.size(), out.data(), (uint32_t)out.size());
  EXPECT_EQ(0, std::memcmp(out.data(), src.data(), src.size()));
  EXPECT_EQ(0, std::memcmp(out.data() + kM + kM / 4, src.data() + kM, kM / 4));
  EXPECT_EQ(0, std::memcmp(out.data() + kM + kM / 2, out.data() + kM, kM / 2));
  // 3 MiB becomes 4 MiB with its last 1 MiB repeated.
  src = patterned_rom(3 * kM);
  out.assign(4 * kM, 0);
  snes_mirror_rom(src.data(), (uint32_t)src.size(), out.data(), (uint32_t)out.size());
  EXPECT_EQ(0, std::memcmp(out.data() + 3 * kM, src.data() + 2 * kM, kM));
}

class LoadRom : public MachineTest {};

TEST_F(LoadRom, OddSizedLoromImageMirrorsItsUpperPart) {
  const uint32_t size = 0x180000;  // 1.5 MiB
  std::vector<uint8_t> img = patterned_rom(size);
  put_header(img, 0x7FC0, Hdr{});
  ASSERT_TRUE(snes_loadRom(snes_, img.data(), (int)img.size()));
  Cart* c = snes_->cart;
  EXPECT_EQ(c->type, kCartLorom);
  EXPECT_EQ(c->romSize, 0x200000u);
  EXPECT_EQ(c->romImageSize, size);
  EXPECT_EQ(c->sramSize, 8192u);
  // $30:8000 is ROM offset $180000, beyond the image: the mirror of $100000.
  EXPECT_EQ(rd(0x308000), img[0x100000]);
  EXPECT_EQ(rd(0x2F8000), img[0x178000]);
  // A refused image leaves an empty cartridge.
  std::vector<uint8_t> tiny(100, 0);
  EXPECT_FALSE(snes_loadRom(snes_, tiny.data(), (int)tiny.size()));
  EXPECT_EQ(snes_->cart->type, kCartUnknown);
  EXPECT_EQ(snes_->cart->rom, nullptr);
  EXPECT_EQ(rd(0x008000), 0);
}

}  // namespace
