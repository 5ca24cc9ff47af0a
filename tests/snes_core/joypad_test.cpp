// Serial pad reads, multitap halves, auto-joypad results.
#include "machine_fixture.h"

namespace {

class Joypad : public MachineTest {
 protected:
  void strobe() {
    wr(0x4016, 1);
    wr(0x4016, 0);
  }
};

TEST_F(Joypad, SerialBitsIdBitsAndEndOfDataOnes) {
  snes_->padInput1 = 0x0881;  // B, Right, R
  snes_->padInput2 = 0x0002;  // Y
  wr(0x4016, 1);
  EXPECT_EQ(rd(0x4016), 1);  // strobed: bit 0 of the live word, no advance
  EXPECT_EQ(rd(0x4016), 1);
  wr(0x4016, 0);
  std::vector<int> bits;
  for (int i = 0; i < 20; i++) bits.push_back(rd(0x4016));
  const std::vector<int> want = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1};
  EXPECT_EQ(bits, want);
  EXPECT_EQ(snes_->joySerialIndex1, 16);
  EXPECT_EQ(rd(0x4017), 0);
  EXPECT_EQ(rd(0x4017), 1);
  EXPECT_EQ(joypad_read_port(nullptr, 0), 1);
  EXPECT_EQ(joypad_read_port(snes_, 2), 1);
}

TEST_F(Joypad, MultitapPresenceHalvesAndConnectedFlags) {
  joypad_set_multitap(0, 1);
  EXPECT_EQ(joypad_player_count(), 5);
  joypad_set_pad(0, 0x001);  // pad 1: B
  joypad_set_pad(1, 0x002);  // pad 2: Y
  joypad_set_pad(2, 0x004);  // pad 3: Select
  joypad_set_pad(3, 0x008);  // pad 4: Start
  joypad_set_connected(3, 0);
  wr(0x4016, 1);
  EXPECT_EQ(rd(0x4016), 2);  // the multitap's presence signal
  wr(0x4016, 0);
  wr(0x4201, 0x40);  // I/O line 1: pads 1 (D0) and 2 (D1)
  EXPECT_EQ(rd(0x4016), 0x1);
  EXPECT_EQ(rd(0x4016), 0x2);
  // Switch to the other half and back: each keeps its own count.
  wr(0x4201, 0x00);
  EXPECT_EQ(rd(0x4016), 0);
  EXPECT_EQ(rd(0x4016), 0);
  EXPECT_EQ(rd(0x4016), 0x1);  // pad 3 bit 2
  EXPECT_EQ(rd(0x4016), 0x2);  // pad 4 bit 3
  wr(0x4201, 0x40);
  for (int i = 2; i < 16; i++) EXPECT_EQ(rd(0x4016), 0);
  EXPECT_EQ(rd(0x4016), 0x3);  // 17th: connected flags of pads 1 and 2
  EXPECT_EQ(rd(0x4016), 0x3);
  wr(0x4201, 0x00);
  for (int i = 4; i < 16; i++) rd(0x4016);
  EXPECT_EQ(rd(0x4016), 0x1);  // pad 3 connected, pad 4 not
  EXPECT_EQ(rd(0x4213) & 0xC0, 0x00);
  // Port 2 without a multitap carries pad 5.
  joypad_set_pad(4, 0x001);
  strobe();
  EXPECT_EQ(rd(0x4017), 1);
}

TEST_F(Joypad, ConnectionsAcrossMultitapChanges) {
  joypad_set_multitap(0, 1);
  joypad_set_multitap(1, 1);
  EXPECT_EQ(joypad_player_count(), 8);
  for (int p = 0; p < 8; p++) EXPECT_EQ(joypad_get_connected(p), 1);
  joypad_set_multitap(0, 0);
  joypad_set_multitap(1, 0);
  for (int p = 0; p < 8; p++) EXPECT_EQ(joypad_get_connected(p), 1) << p;
  joypad_reset_state();
  for (int p = 0; p < 8; p++) EXPECT_EQ(joypad_get_connected(p), p < 2 ? 1 : 0) << p;
  joypad_set_pad(9, 0xFFF);
  EXPECT_EQ(joypad_get_pad(9), 0);
  joypad_set_pad(0, 0xFFFF);
  EXPECT_EQ(joypad_get_pad(0), 0x0FFF);
}

TEST_F(Joypad, JoyRegistersLiveWithoutMultitapLatchedWithOne) {
  snes_->padInput1 = 0x0100;  // A
  EXPECT_EQ(rd(0x4218), 0x80);
  EXPECT_EQ(rd(0x4219), 0x00);
  snes_->padInput1 = 0x0001;  // B, before any auto-read
  EXPECT_EQ(rd(0x4219), 0x80);
  EXPECT_EQ(rd(0x421C), 0);

  joypad_set_multitap(0, 1);
  joypad_set_pad(0, 0x0010);  // pad 1 Up
  joypad_set_pad(1, 0x0020);  // pad 2 Down
  joypad_set_pad(2, 0x0040);  // pad 3 Left
  joypad_set_pad(3, 0x0080);  // pad 4 Right
  joypad_set_pad(4, 0x0800);  // pad 5 R
  EXPECT_EQ(rd(0x4219), 0);   // no auto-read yet
  wr(0x4201, 0x00);           // I/O line 0: pads 3 and 4
  joypad_auto_read(snes_);
  EXPECT_EQ(rd(0x4219), 0x02);  // JOY1 = pad 3 Left
  EXPECT_EQ(rd(0x421D), 0x01);  // JOY3 = pad 4 Right
  EXPECT_EQ(rd(0x421A), 0x10);  // JOY2 = pad 5 R
  EXPECT_EQ(rd(0x421F), 0x00);
  EXPECT_EQ(g_jp.serialCount[1], 16);
  EXPECT_EQ(snes_->joySerialIndex1, 16);
  EXPECT_EQ(SwapInputBits(0x0001), 0x8000);
}

}  // namespace
