// Each operation's result, flags and carries in both widths and in decimal
// mode, held to the processor's rules. The interpreter is the oracle the
// translated code and every listing are held against, so a fault of its own
// must show here and not only where the kit happens to disagree with it.
// First tables of cases worked out by hand from the rules, the flags an
// operation must leave alone preset both ways; then the rules themselves, a
// small model written from the instruction set's definition (not from the
// executor), swept over the operands that make each rule's edges show.
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/interp816/case_runner.h"

namespace {

void run_both(const std::vector<InsnCase>& cases) {
  run_cases(cases, false);
  run_cases(cases, true);
}

}  // namespace

TEST(Interp816Rules, AddAndSubtractInBinary) {
  run_both({
      {"ADC8 carry stays out of B", "A=12FF", {0x69, 0x01}, "A=1200 P=33"},
      {"ADC8 V and N from bit 7, B ignored", "A=FF7F", {0x69, 0x01}, "A=FF80 P=F0"},
      {"ADC8 clears N V Z", "P=F2 A=01", {0x69, 0x01}, "A=02 P=30"},
      {"ADC16 carry out of the low byte", "P=00 A=00FF", {0x69, 0x01, 0x00}, "A=0100 P=00 cyc=3"},
      {"ADC16 V and N from bit 15, not bit 7", "P=00 A=007F", {0x69, 0x01, 0x00}, "A=0080 P=00"},
      {"ADC16 carry out of bit 15", "P=00 A=FFFF", {0x69, 0x01, 0x00}, "A=0000 P=03"},
      {"ADC16 carry in runs through both bytes", "P=01 A=00FF", {0x69, 0x00, 0xFF}, "A=0000 P=03"},
      {"ADC16 two negatives overflow", "P=00 A=8000", {0x69, 0x00, 0x80}, "A=0000 P=43"},
      {"ADC16 signs differ: no overflow", "P=40 A=7FFF", {0x69, 0x00, 0x80}, "A=FFFF P=80"},
      {"ADC16 clears N V Z C", "P=C3 A=0001", {0x69, 0x01, 0x00}, "A=0003 P=00"},
      {"ADC16 dp", "P=01 A=1234 @0010=CD,AB", {0x65, 0x10}, "A=BE02 P=80 cyc=4"},
      {"SBC8 equal", "P=31 A=42", {0xE9, 0x42}, "A=00 P=33"},
      {"SBC8 borrow stays out of B", "P=31 A=AB00", {0xE9, 0x01}, "A=ABFF P=B0"},
      {"SBC8 borrow in", "P=30 A=10", {0xE9, 0x00}, "A=0F P=31"},
      {"SBC16 borrow from the high byte", "P=01 A=0100", {0xE9, 0x01, 0x00}, "A=00FF P=01"},
      {"SBC16 borrow in", "P=00 A=1000", {0xE9, 0x00, 0x00}, "A=0FFF P=01"},
      {"SBC16 V from bit 15, not bit 7", "P=01 A=0080", {0xE9, 0x01, 0x00}, "A=007F P=01"},
      {"SBC16 positive minus negative overflows", "P=01 A=7FFF", {0xE9, 0xFF, 0xFF}, "A=8000 P=C0"},
      {"SBC16 negative minus positive overflows", "P=01 A=8000", {0xE9, 0x01, 0x00}, "A=7FFF P=41"},
      {"SBC16 clears V and N", "P=C1 A=0005", {0xE9, 0x02, 0x00}, "A=0003 P=01"},
  });
}

// Decimal mode: the digit adjustments of both widths, digits above 9 as the
// rules compute them, and V taken before the top digit's adjustment.
TEST(Interp816Rules, AddAndSubtractInDecimal) {
  run_both({
      {"ADC8 09+01 carries into the tens", "P=38 A=09", {0x69, 0x01}, "A=10 P=38"},
      {"ADC8 79+01 sets V and N", "P=38 A=79", {0x69, 0x01}, "A=80 P=F8"},
      {"ADC8 50+50 sets V, C and Z", "P=38 A=50", {0x69, 0x50}, "A=00 P=7B"},
      {"ADC8 80+80 sets V and C", "P=38 A=80", {0x69, 0x80}, "A=60 P=79"},
      {"ADC8 99+99+1", "P=39 A=99", {0x69, 0x99}, "A=99 P=F9"},
      {"ADC8 0F+01: a digit above 9", "P=38 A=0F", {0x69, 0x01}, "A=16 P=38"},
      {"ADC8 0A+0A", "P=38 A=0A", {0x69, 0x0A}, "A=1A P=38"},
      {"ADC8 9A+00 carries out", "P=38 A=9A", {0x69, 0x00}, "A=00 P=3B"},
      {"ADC8 A0+00 carries out", "P=38 A=A0", {0x69, 0x00}, "A=00 P=3B"},
      {"ADC8 FF+FF", "P=38 A=FF", {0x69, 0xFF}, "A=54 P=39"},
      {"ADC8 FF+00+1", "P=39 A=FF", {0x69, 0x00}, "A=66 P=39"},
      {"ADC8 keeps B", "P=38 A=12F0", {0x69, 0x10}, "A=1260 P=39"},
      {"SBC8 10-01 borrows from the tens", "P=39 A=10", {0xE9, 0x01}, "A=09 P=39"},
      {"SBC8 80-01 sets V", "P=39 A=80", {0xE9, 0x01}, "A=79 P=79"},
      {"SBC8 00-80 sets V and borrows", "P=39 A=00", {0xE9, 0x80}, "A=20 P=78"},
      {"SBC8 50-00 with a borrow in", "P=38 A=50", {0xE9, 0x00}, "A=49 P=39"},
      {"SBC8 FF-FF", "P=39 A=FF", {0xE9, 0xFF}, "A=00 P=3B"},
      {"SBC8 0A-00: a digit above 9 stays", "P=39 A=0A", {0xE9, 0x00}, "A=0A P=39"},
      {"SBC8 00-0F", "P=39 A=00", {0xE9, 0x0F}, "A=9B P=B8"},
      {"SBC8 AA-0B", "P=39 A=AA", {0xE9, 0x0B}, "A=99 P=B9"},
      {"SBC8 20-0A", "P=39 A=20", {0xE9, 0x0A}, "A=10 P=39"},
      {"SBC8 FA-01", "P=39 A=FA", {0xE9, 0x01}, "A=F9 P=B9"},
      {"SBC8 keeps B", "P=39 A=3400", {0xE9, 0x01}, "A=3499 P=B8"},
      {"ADC16 0099+0001 carries into the hundreds", "P=08 A=0099", {0x69, 0x01, 0x00}, "A=0100 P=08"},
      {"ADC16 0999+0001 carries through three digits", "P=08 A=0999", {0x69, 0x01, 0x00}, "A=1000 P=08"},
      {"ADC16 0050+0050: no V at 16 bits", "P=48 A=0050", {0x69, 0x50, 0x00}, "A=0100 P=08"},
      {"ADC16 7999+0001 sets V and N", "P=08 A=7999", {0x69, 0x01, 0x00}, "A=8000 P=C8"},
      {"ADC16 5000+5000 sets V, C and Z", "P=08 A=5000", {0x69, 0x00, 0x50}, "A=0000 P=4B"},
      {"ADC16 9999+9999+1", "P=09 A=9999", {0x69, 0x99, 0x99}, "A=9999 P=C9"},
      {"ADC16 00FF+0001: digits above 9", "P=08 A=00FF", {0x69, 0x01, 0x00}, "A=0166 P=08"},
      {"ADC16 0F00+0100", "P=08 A=0F00", {0x69, 0x00, 0x01}, "A=1600 P=08"},
      {"ADC16 0A0A+0A0A", "P=08 A=0A0A", {0x69, 0x0A, 0x0A}, "A=1A1A P=08"},
      {"ADC16 999A+0000 carries out", "P=08 A=999A", {0x69, 0x00, 0x00}, "A=0000 P=0B"},
      {"ADC16 FFFF+0001", "P=08 A=FFFF", {0x69, 0x01, 0x00}, "A=6666 P=09"},
      {"SBC16 0100-0001 borrows from the hundreds", "P=09 A=0100", {0xE9, 0x01, 0x00}, "A=0099 P=09"},
      {"SBC16 1000-0000 with a borrow in", "P=08 A=1000", {0xE9, 0x00, 0x00}, "A=0999 P=09"},
      {"SBC16 8000-0001 sets V", "P=09 A=8000", {0xE9, 0x01, 0x00}, "A=7999 P=49"},
      {"SBC16 0000-8000 sets V and borrows", "P=09 A=0000", {0xE9, 0x00, 0x80}, "A=2000 P=48"},
      {"SBC16 00A0-0001", "P=09 A=00A0", {0xE9, 0x01, 0x00}, "A=0099 P=09"},
      {"SBC16 0A00-0001", "P=09 A=0A00", {0xE9, 0x01, 0x00}, "A=0999 P=09"},
      {"SBC16 2000-00A0", "P=09 A=2000", {0xE9, 0xA0, 0x00}, "A=1900 P=09"},
      {"SBC16 FFFF-0001", "P=09 A=FFFF", {0xE9, 0x01, 0x00}, "A=FFFE P=89"},
      {"SBC16 0000-FFFF", "P=09 A=0000", {0xE9, 0xFF, 0xFF}, "A=AAAB P=88"},
      {"SBC16 dp", "P=09 A=0100 @0010=01,00", {0xE5, 0x10}, "A=0099 P=09 cyc=4"},
  });
}

TEST(Interp816Rules, Compares) {
  run_both({
      {"CMP8 N from bit 7 of the difference", "A=00", {0xC9, 0x01}, "P=B0"},
      {"CMP8 keeps V, ignores B", "P=70 A=FF40", {0xC9, 0x40}, "P=73"},
      {"CMP8 in decimal mode is binary", "P=38 A=10", {0xC9, 0x09}, "P=39"},
      {"CMP16 the high bytes count", "P=00 A=0100", {0xC9, 0xFF, 0x00}, "P=01"},
      {"CMP16 N from bit 15", "P=03 A=0001", {0xC9, 0x02, 0x00}, "P=80"},
      {"CMP16 unsigned across the sign", "P=80 A=8000", {0xC9, 0xFF, 0x7F}, "P=01"},
      {"CMP16 equal", "P=80 A=1234", {0xC9, 0x34, 0x12}, "P=03"},
      {"CMP16 dp in decimal mode", "P=08 A=1000 @0010=01,00", {0xC5, 0x10}, "P=09 cyc=4"},
      {"CPX8 greater", "X=80", {0xE0, 0x7F}, "P=31"},
      {"CPX8 with a 16-bit A", "P=10 X=10", {0xE0, 0x10}, "P=13 cyc=2"},
      {"CPX16 with an 8-bit A", "P=20 X=1234", {0xE0, 0x34, 0x12}, "P=23 cyc=3"},
      {"CPX16 less", "P=03 X=00FF", {0xE0, 0x00, 0x01}, "P=80"},
      {"CPY8 less", "Y=05", {0xC0, 0x06}, "P=B0"},
      {"CPY16 dp less across the sign", "P=00 Y=8000 @0010=01,80", {0xC4, 0x10}, "P=80 cyc=4"},
      {"CPY16 the high bytes count", "P=80 Y=0100", {0xC0, 0xFF, 0x00}, "P=01"},
  });
}

TEST(Interp816Rules, LogicAndBitTests) {
  run_both({
      {"AND8 keeps B, N from bit 7", "A=FF80", {0x29, 0x80}, "A=FF80 P=B0"},
      {"AND8 keeps V and C", "P=71 A=0F", {0x29, 0xF0}, "A=00 P=73"},
      {"AND16 N from bit 15", "P=00 A=8001", {0x29, 0x00, 0x80}, "A=8000 P=80"},
      {"AND16 zero over both bytes", "P=80 A=FF00", {0x29, 0xFF, 0x00}, "A=0000 P=02"},
      {"ORA8 keeps B", "A=5500", {0x09, 0x00}, "A=5500 P=32"},
      {"ORA16 the high byte counts", "P=02 A=0000", {0x09, 0x00, 0x01}, "A=0100 P=00"},
      {"EOR8 keeps B", "A=5500", {0x49, 0xFF}, "A=55FF P=B0"},
      {"EOR16 N from bit 15", "P=C3 A=FFFF", {0x49, 0xFF, 0x7F}, "A=8000 P=C1"},
      {"BIT #8 keeps N and V set", "P=F0 A=00", {0x89, 0x3F}, "P=F2"},
      {"BIT #8 keeps N and V clear", "P=32 A=FF", {0x89, 0xC0}, "P=30"},
      {"BIT #8 ignores B", "A=FF00", {0x89, 0xFF}, "P=32"},
      {"BIT #16 keeps N and V set", "P=C0 A=0000", {0x89, 0x00, 0xC0}, "P=C2 cyc=3"},
      {"BIT #16 keeps N and V clear", "P=02 A=8000", {0x89, 0x00, 0xC0}, "P=00"},
      {"BIT #16 Z from the high byte", "P=02 A=0100", {0x89, 0x00, 0x01}, "P=00"},
      {"BIT8 dp clears N and V", "P=F2 A=01 @0010=01", {0x24, 0x10}, "P=30"},
      {"BIT8 dp ignores both high bytes", "A=FF00 @0010=00,FF", {0x24, 0x10}, "P=32"},
      {"BIT8 dp keeps C", "P=31 A=40 @0010=40", {0x24, 0x10}, "P=71"},
      {"BIT16 dp N and V from bits 15 and 14", "P=00 A=0001 @0010=00,C0", {0x24, 0x10}, "P=C2 cyc=4"},
      {"BIT16 dp not from bits 7 and 6", "P=C2 A=00C0 @0010=C0,00", {0x24, 0x10}, "P=00"},
      {"BIT16 abs", "P=01 A=4000 @002000=00,40", {0x2C, 0x00, 0x20}, "P=41 cyc=5"},
  });
}

TEST(Interp816Rules, IncrementsAndDecrements) {
  run_both({
      {"INC A8 keeps B, V and C", "P=71 A=12FF", {0x1A}, "A=1200 P=73"},
      {"INC A8 in decimal mode is binary", "P=38 A=09", {0x1A}, "A=0A P=38"},
      {"INC A16 carries into the high byte", "P=00 A=00FF", {0x1A}, "A=0100 P=00"},
      {"INC A16 N from bit 15", "P=00 A=7FFF", {0x1A}, "A=8000 P=80"},
      {"DEC A8 N from bit 7", "A=0081", {0x3A}, "A=0080 P=B0"},
      {"DEC A16 borrows from the high byte", "P=02 A=0100", {0x3A}, "A=00FF P=00"},
      {"DEC A16 to zero keeps C", "P=81 A=0001", {0x3A}, "A=0000 P=03"},
      {"INC dp8 leaves the next byte", "@0010=FF,12", {0xE6, 0x10}, "@0010=00,12 P=32"},
      {"INC dp16 carries into the high byte", "P=00 @0010=FF,00", {0xE6, 0x10}, "@0010=00,01 P=00 cyc=7"},
      {"INC dp16 in decimal mode is binary", "P=08 @0010=99,99", {0xE6, 0x10}, "@0010=9A,99 P=88"},
      {"DEC dp8 keeps V", "P=70 @0010=01", {0xC6, 0x10}, "@0010=00 P=72"},
      {"DEC dp16 wraps, keeps C", "P=01 @0010=00,00", {0xC6, 0x10}, "@0010=FF,FF P=81"},
      {"DEC dp16 N from bit 15", "P=00 @0010=00,80", {0xC6, 0x10}, "@0010=FF,7F P=00"},
      {"INX16 carries into the high byte", "P=00 X=00FF", {0xE8}, "X=0100 P=00"},
      {"INX8 with a 16-bit A", "P=10 X=7F", {0xE8}, "X=80 P=90"},
      {"INY8 keeps C and V", "P=71 Y=FF", {0xC8}, "Y=00 P=73"},
      {"DEX16 N from bit 15", "P=80 X=8000", {0xCA}, "X=7FFF P=00"},
      {"DEY16 with an 8-bit A", "P=20 Y=0100", {0x88}, "Y=00FF P=20"},
  });
}

TEST(Interp816Rules, ShiftsAndRotates) {
  run_both({
      {"ASL A8 carry from bit 7, B kept", "A=4080", {0x0A}, "A=4000 P=33"},
      {"ASL A8 keeps V", "P=70 A=01", {0x0A}, "A=02 P=70"},
      {"ASL A16 bit 7 into bit 8", "P=00 A=0080", {0x0A}, "A=0100 P=00"},
      {"ASL A16 carry from bit 15", "P=00 A=8001", {0x0A}, "A=0002 P=01"},
      {"LSR A8 B not shifted in", "A=0100", {0x4A}, "A=0100 P=32"},
      {"LSR A8 clears N", "P=B0 A=80", {0x4A}, "A=40 P=30"},
      {"LSR A16 bit 8 into bit 7", "P=00 A=0100", {0x4A}, "A=0080 P=00"},
      {"ROL A8 carry into bit 0, B kept", "P=31 A=1200", {0x2A}, "A=1201 P=30"},
      {"ROL A16 bit 7 into bit 8", "P=00 A=00C0", {0x2A}, "A=0180 P=00"},
      {"ROL A16 carry through both ends", "P=01 A=8000", {0x2A}, "A=0001 P=01"},
      {"ROR A8 carry into bit 7, not bit 15", "P=31 A=0000", {0x6A}, "A=0080 P=B0"},
      {"ROR A16 carry into bit 15", "P=01 A=0000", {0x6A}, "A=8000 P=80"},
      {"ROR A16 bit 8 into bit 7", "P=00 A=0100", {0x6A}, "A=0080 P=00"},
      {"ASL dp16 bit 7 into bit 8", "P=00 @0010=80,40", {0x06, 0x10}, "@0010=00,81 P=80 cyc=7"},
      {"ASL dp8 leaves the next byte", "@0010=C0,01", {0x06, 0x10}, "@0010=80,01 P=B1"},
      {"LSR dp16 bit 8 into bit 7", "P=00 @0010=01,01", {0x46, 0x10}, "@0010=80,00 P=01"},
      {"ROL dp8 leaves the next byte", "P=31 @0010=80,55", {0x26, 0x10}, "@0010=01,55 P=31"},
      {"ROL dp16 carry out of bit 15", "P=00 @0010=00,80", {0x26, 0x10}, "@0010=00,00 P=03"},
      {"ROR dp8 carry into bit 7", "P=31 @0010=00,00", {0x66, 0x10}, "@0010=80,00 P=B0"},
      {"ROR dp16 carry out of bit 0", "P=00 @0010=01,00", {0x66, 0x10}, "@0010=00,00 P=03"},
  });
}

TEST(Interp816Rules, TestAndSetOrReset) {
  run_both({
      {"TSB8 Z set, N V C kept", "P=F1 A=0F @0010=F0", {0x04, 0x10}, "@0010=FF P=F3"},
      {"TSB8 Z clear", "P=32 A=01 @0010=01", {0x04, 0x10}, "@0010=01 P=30"},
      {"TSB8 ignores B and the next byte", "A=FF00 @0010=00,00", {0x04, 0x10}, "@0010=00,00 P=32"},
      {"TSB16 Z from the high bytes", "P=02 A=0100 @0010=00,01", {0x04, 0x10}, "@0010=00,01 P=00 cyc=7"},
      {"TSB16 sets the high byte", "P=00 A=8000 @0010=01,00", {0x04, 0x10}, "@0010=01,80 P=02"},
      {"TRB8 leaves the next byte", "A=FF @0010=0F,0F", {0x14, 0x10}, "@0010=00,0F P=30"},
      {"TRB8 keeps N V C", "P=F1 A=80 @002000=80", {0x1C, 0x00, 0x20}, "@002000=00 P=F1"},
      {"TRB16 Z set when no bit is shared", "P=00 A=00FF @0010=00,FF", {0x14, 0x10}, "@0010=00,FF P=02"},
      {"TRB16 clears the high byte", "P=02 A=FF00 @0010=FF,FF", {0x14, 0x10}, "@0010=FF,00 P=00"},
  });
}

// N and Z by the destination's width, in all four width pairs.
TEST(Interp816Rules, TransfersInEveryWidth) {
  run_both({
      {"TAX m16 x8", "P=12 A=1280", {0xAA}, "X=0080 P=90"},
      {"TAX m8 x16 takes all of A", "P=22 A=8012", {0xAA}, "X=8012 P=A0"},
      {"TAX m8 x16 Z from 16 bits", "P=22 A=0100", {0xAA}, "X=0100 P=20"},
      {"TAY m16 x8 Z from the low byte", "P=90 A=1200", {0xA8}, "Y=0000 P=12"},
      {"TAY m16 x16", "P=02 A=8000", {0xA8}, "Y=8000 P=80"},
      {"TXA m8 x16 only the low byte", "P=22 X=1280 A=FFFF", {0x8A}, "A=FF80 P=A0"},
      {"TXA m16 x8 N from 16 bits", "P=90 X=80 A=FFFF", {0x8A}, "A=0080 P=10"},
      {"TXA m16 x16", "P=02 X=8000", {0x8A}, "A=8000 P=80"},
      {"TYA m8 x16 Z from the low byte", "P=A0 Y=1200 A=0034", {0x98}, "A=0000 P=22"},
      {"TYA m16 x8", "P=12 Y=FF A=1234", {0x98}, "A=00FF P=10"},
      {"TXY m16 x8", "P=12 X=80", {0x9B}, "Y=0080 P=90"},
      {"TYX m8 x16", "P=22 Y=0100", {0xBB}, "X=0100 P=20"},
      {"TSX x16", "P=02 S=01F0", {0xBA}, "X=01F0 P=00"},
      {"TSX x8 low byte", "P=32 S=0180", {0xBA}, "X=0080 P=B0"},
      {"TSC m8 all 16 bits", "P=B2 S=01F0 A=1234", {0x3B}, "A=01F0 P=30"},
      {"TCD m8 all 16 bits", "P=B2 A=0080", {0x5B}, "D=0080 P=30"},
      {"TDC m8 all 16 bits", "P=32 D=8000 A=1234", {0x7B}, "A=8000 P=B0"},
      {"TCS and TXS leave the flags", "P=F3 X=42", {0x9A}, "S=0042"},
      {"XBA m16 N from the new low byte", "P=02 A=8000", {0xEB}, "A=0080 P=80"},
      {"XBA m16 Z from the new low byte", "P=80 A=00FF", {0xEB}, "A=FF00 P=02"},
  });
}

// --- the rules as a model ----------------------------------------------------

namespace {

constexpr uint8_t kN = 0x80, kV = 0x40, kM = 0x20, kX = 0x10, kD = 0x08, kI = 0x04, kZ = 0x02, kC = 0x01;

uint32_t mask_of(bool wide) { return wide ? 0xFFFF : 0xFF; }
uint32_t sign_of(bool wide) { return wide ? 0x8000 : 0x80; }
uint8_t nz_of(uint32_t v, bool wide) {
  v &= mask_of(wide);
  return (uint8_t)((v == 0 ? kZ : 0) | (v & sign_of(wide) ? kN : 0));
}

// What an operation leaves: its value (at the width) and the flags it sets;
// `touched` names the flags it changes, the others keep theirs.
struct Outcome {
  uint32_t value;
  uint8_t flags;
  uint8_t touched;
};

// Binary addition: C is the carry out of the top bit; V is set when both
// addends have one sign and the sum the other.
Outcome add_binary(uint32_t a, uint32_t m, bool c, bool wide) {
  const uint32_t r = a + m + (c ? 1 : 0);
  const uint32_t s = sign_of(wide);
  const bool v = (a & s) == (m & s) && (r & s) != (a & s);
  return {r & mask_of(wide), (uint8_t)(nz_of(r, wide) | (v ? kV : 0) | (r > mask_of(wide) ? kC : 0)),
          kN | kV | kZ | kC};
}

// Decimal addition, a digit at a time from the bottom: a digit's sum of $A
// or more is raised by 6 and carries into the next digit. V compares the
// signs before the top digit's adjustment; C is what the top digit carries.
Outcome add_decimal(uint32_t a, uint32_t m, bool c, bool wide) {
  const int digits = wide ? 4 : 2;
  int32_t r = c ? 1 : 0;
  for (int k = 0; k < digits - 1; k++) {
    const int32_t unit = 1 << (4 * k), digit = 0xF * unit;
    r += (int32_t)(a & digit) + (int32_t)(m & digit);
    if (r >= 0xA * unit) r = ((r + 6 * unit) & (0x10 * unit - 1)) + 0x10 * unit;
  }
  const int32_t unit = 1 << (4 * (digits - 1)), digit = 0xF * unit;
  r += (int32_t)(a & digit) + (int32_t)(m & digit);
  const uint32_t s = sign_of(wide);
  const bool v = (a & s) == (m & s) && ((uint32_t)r & s) != (m & s);
  if (r >= 0xA * unit) r += 6 * unit;
  const bool carry = r > (int32_t)mask_of(wide);
  return {(uint32_t)r & mask_of(wide), (uint8_t)(nz_of((uint32_t)r, wide) | (v ? kV : 0) | (carry ? kC : 0)),
          kN | kV | kZ | kC};
}

// Decimal subtraction adds the operand's complement a digit at a time: a
// digit that carries nothing out is lowered by 6 (and, when that goes below
// zero, keeps only its own digit, borrowing from the next). The top digit
// is lowered by 6 unless it carries out; C is that carry.
Outcome sub_decimal(uint32_t a, uint32_t m, bool c, bool wide) {
  const uint32_t mc = ~m & mask_of(wide);
  const int digits = wide ? 4 : 2;
  int32_t r = c ? 1 : 0;
  for (int k = 0; k < digits - 1; k++) {
    const int32_t unit = 1 << (4 * k), digit = 0xF * unit;
    r += (int32_t)(a & digit) + (int32_t)(mc & digit);
    if (r < 0x10 * unit) r = (r - 6 * unit) & (r < 6 * unit ? 0x10 * unit - 1 : 0x20 * unit - 1);
  }
  const int32_t unit = 1 << (4 * (digits - 1)), digit = 0xF * unit;
  r += (int32_t)(a & digit) + (int32_t)(mc & digit);
  const uint32_t s = sign_of(wide);
  const bool v = (a & s) == (mc & s) && ((uint32_t)r & s) != (mc & s);
  if (r < 0x10 * unit) r -= 6 * unit;
  const bool carry = r > (int32_t)mask_of(wide);
  return {(uint32_t)r & mask_of(wide), (uint8_t)(nz_of((uint32_t)r, wide) | (v ? kV : 0) | (carry ? kC : 0)),
          kN | kV | kZ | kC};
}

enum class Op {
  kAdc,
  kSbc,
  kCmp,
  kAnd,
  kOra,
  kEor,
  kBitImm,
  kBit,
  kInc,
  kDec,
  kAsl,
  kLsr,
  kRol,
  kRor,
  kTsb,
  kTrb
};

// The rule of op for the register value r and the operand m (for the
// read-modify-write forms m is what they change: the memory byte or word,
// or r itself), with the carry and decimal flags given.
Outcome rule(Op op, uint32_t r, uint32_t m, bool c, bool d, bool wide) {
  const uint32_t k = mask_of(wide), s = sign_of(wide);
  r &= k;
  m &= k;
  auto nz = [&](uint32_t v, uint8_t more = 0, uint8_t touched_more = 0) {
    return Outcome{v & k, (uint8_t)(nz_of(v, wide) | more), (uint8_t)(kN | kZ | touched_more)};
  };
  switch (op) {
    case Op::kAdc:
      return d ? add_decimal(r, m, c, wide) : add_binary(r, m, c, wide);
    case Op::kSbc:
      return d ? sub_decimal(r, m, c, wide) : add_binary(r, ~m & k, c, wide);
    case Op::kCmp:
      return nz(r - m, r >= m ? kC : 0, kC);
    case Op::kAnd:
      return nz(r & m);
    case Op::kOra:
      return nz(r | m);
    case Op::kEor:
      return nz(r ^ m);
    case Op::kBitImm:
      return {0, (uint8_t)((r & m) == 0 ? kZ : 0), kZ};
    case Op::kBit:
      return {0, (uint8_t)(((r & m) == 0 ? kZ : 0) | (m & s ? kN : 0) | (m & (s >> 1) ? kV : 0)),
              kN | kV | kZ};
    case Op::kInc:
      return nz(m + 1);
    case Op::kDec:
      return nz(m - 1);
    case Op::kAsl:
      return nz(m << 1, m & s ? kC : 0, kC);
    case Op::kLsr:
      return nz(m >> 1, m & 1 ? kC : 0, kC);
    case Op::kRol:
      return nz(m << 1 | (c ? 1 : 0), m & s ? kC : 0, kC);
    case Op::kRor:
      return nz(m >> 1 | (c ? s : 0), m & 1 ? kC : 0, kC);
    case Op::kTsb:
      return {m | r, (uint8_t)((r & m) == 0 ? kZ : 0), kZ};
    case Op::kTrb:
      return {m & ~r & k, (uint8_t)((r & m) == 0 ? kZ : 0), kZ};
  }
  return {};
}

enum class Reg { kA, kX, kY };
enum class Src { kImm, kDp, kSelf };   // the operand: immediate, dp $10, the register itself
enum class Dst { kReg, kMem, kNone };  // where the value goes

struct Form {
  const char* name;
  uint8_t opcode;
  Op op;
  Reg reg;  // the register taking part; its width (m for A, x for X and Y) is the operation's
  Src src;
  Dst dst;
};

const Form kForms[] = {
    {"ADC #", 0x69, Op::kAdc, Reg::kA, Src::kImm, Dst::kReg},
    {"ADC dp", 0x65, Op::kAdc, Reg::kA, Src::kDp, Dst::kReg},
    {"SBC #", 0xE9, Op::kSbc, Reg::kA, Src::kImm, Dst::kReg},
    {"SBC dp", 0xE5, Op::kSbc, Reg::kA, Src::kDp, Dst::kReg},
    {"CMP #", 0xC9, Op::kCmp, Reg::kA, Src::kImm, Dst::kNone},
    {"CMP dp", 0xC5, Op::kCmp, Reg::kA, Src::kDp, Dst::kNone},
    {"CPX #", 0xE0, Op::kCmp, Reg::kX, Src::kImm, Dst::kNone},
    {"CPX dp", 0xE4, Op::kCmp, Reg::kX, Src::kDp, Dst::kNone},
    {"CPY #", 0xC0, Op::kCmp, Reg::kY, Src::kImm, Dst::kNone},
    {"CPY dp", 0xC4, Op::kCmp, Reg::kY, Src::kDp, Dst::kNone},
    {"AND #", 0x29, Op::kAnd, Reg::kA, Src::kImm, Dst::kReg},
    {"AND dp", 0x25, Op::kAnd, Reg::kA, Src::kDp, Dst::kReg},
    {"ORA #", 0x09, Op::kOra, Reg::kA, Src::kImm, Dst::kReg},
    {"ORA dp", 0x05, Op::kOra, Reg::kA, Src::kDp, Dst::kReg},
    {"EOR #", 0x49, Op::kEor, Reg::kA, Src::kImm, Dst::kReg},
    {"EOR dp", 0x45, Op::kEor, Reg::kA, Src::kDp, Dst::kReg},
    {"BIT #", 0x89, Op::kBitImm, Reg::kA, Src::kImm, Dst::kNone},
    {"BIT dp", 0x24, Op::kBit, Reg::kA, Src::kDp, Dst::kNone},
    {"INC A", 0x1A, Op::kInc, Reg::kA, Src::kSelf, Dst::kReg},
    {"DEC A", 0x3A, Op::kDec, Reg::kA, Src::kSelf, Dst::kReg},
    {"INC dp", 0xE6, Op::kInc, Reg::kA, Src::kDp, Dst::kMem},
    {"DEC dp", 0xC6, Op::kDec, Reg::kA, Src::kDp, Dst::kMem},
    {"INX", 0xE8, Op::kInc, Reg::kX, Src::kSelf, Dst::kReg},
    {"INY", 0xC8, Op::kInc, Reg::kY, Src::kSelf, Dst::kReg},
    {"DEX", 0xCA, Op::kDec, Reg::kX, Src::kSelf, Dst::kReg},
    {"DEY", 0x88, Op::kDec, Reg::kY, Src::kSelf, Dst::kReg},
    {"ASL A", 0x0A, Op::kAsl, Reg::kA, Src::kSelf, Dst::kReg},
    {"LSR A", 0x4A, Op::kLsr, Reg::kA, Src::kSelf, Dst::kReg},
    {"ROL A", 0x2A, Op::kRol, Reg::kA, Src::kSelf, Dst::kReg},
    {"ROR A", 0x6A, Op::kRor, Reg::kA, Src::kSelf, Dst::kReg},
    {"ASL dp", 0x06, Op::kAsl, Reg::kA, Src::kDp, Dst::kMem},
    {"LSR dp", 0x46, Op::kLsr, Reg::kA, Src::kDp, Dst::kMem},
    {"ROL dp", 0x26, Op::kRol, Reg::kA, Src::kDp, Dst::kMem},
    {"ROR dp", 0x66, Op::kRor, Reg::kA, Src::kDp, Dst::kMem},
    {"TSB dp", 0x04, Op::kTsb, Reg::kA, Src::kDp, Dst::kMem},
    {"TRB dp", 0x14, Op::kTrb, Reg::kA, Src::kDp, Dst::kMem},
};

// Values whose digits, signs and byte boundaries make each rule's edges show.
constexpr uint16_t kEdges[] = {0x0000, 0x0001, 0x0009, 0x000A, 0x000F, 0x0010, 0x0040, 0x0050,
                               0x007F, 0x0080, 0x0099, 0x009A, 0x00A0, 0x00FF, 0x0100, 0x0999,
                               0x0A00, 0x0FFF, 0x1000, 0x4000, 0x5000, 0x7FFF, 0x8000, 0x8001,
                               0x9999, 0x999A, 0x9FFF, 0xA000, 0xC000, 0xFF00, 0xFFFE, 0xFFFF};

// One machine for the sweep: the bus and an instance reused case by case.
class Sweep {
 public:
  Sweep() : cpu_(make_cpu(bus_)) {}
  Interp816* cpu() { return cpu_.get(); }
  FlatBus& bus() { return bus_; }
  // Runs one instruction at $00:8000 in native mode from the registers set.
  void run(const uint8_t* code, int n) {
    bus_.log.clear();
    for (int i = 0; i < n; i++) bus_.mem[0x8000 + i] = code[i];
    cpu_->pc = 0x8000;
    cpu_->pb = 0;
    cpu_->db = 0;
    cpu_->flag_e = 0;
    interp816_runOpcode(cpu_.get());
  }

 private:
  FlatBus bus_;
  CpuPtr cpu_;
};

std::string hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// Counts a form's mismatches and describes the first few.
struct Misses {
  const char* form;
  int count = 0;
  void add(const std::string& what) {
    if (count++ < 4) ADD_FAILURE() << form << ": " << what;
  }
  ~Misses() {
    if (count > 4) ADD_FAILURE() << form << ": " << count << " cases differ from the rules in all";
  }
};

// The operand pairs a form is swept over at one width: every 8-bit pair for
// the arithmetic and compares (every digit, valid or not, against every
// other), the edges against each other, and seeded pairs.
std::vector<std::pair<uint16_t, uint16_t>> pairs_for(const Form& f, bool wide, std::mt19937& rng) {
  std::vector<std::pair<uint16_t, uint16_t>> v;
  const uint32_t k = mask_of(wide);
  const bool whole =
      !wide && (f.op == Op::kAdc || f.op == Op::kSbc || f.op == Op::kCmp) && f.src == Src::kImm;
  if (whole) {
    for (uint32_t a = 0; a < 0x100; a++)
      for (uint32_t m = 0; m < 0x100; m++) v.emplace_back((uint16_t)a, (uint16_t)m);
    return v;
  }
  for (uint16_t a : kEdges)
    for (uint16_t m : kEdges) v.emplace_back((uint16_t)(a & k), (uint16_t)(m & k));
  for (int i = 0; i < 3000; i++) v.emplace_back((uint16_t)(rng() & k), (uint16_t)(rng() & k));
  return v;
}

}  // namespace

// Every form at both widths (the other register width set both ways), with
// C and D both ways and the flags the operation must keep set or clear.
TEST(Interp816Rules, EveryOperandFollowsTheRules) {
  Sweep sw;
  Interp816* c = sw.cpu();
  std::mt19937 rng(0x65816);
  for (const Form& f : kForms) {
    Misses miss{f.name};
    for (bool wide : {false, true}) {
      const auto pairs = pairs_for(f, wide, rng);
      for (size_t i = 0; i < pairs.size(); i++) {
        const auto [rv, mv] = pairs[i];
        const bool other_narrow = i & 1;  // the width of the registers the form does not use
        const uint8_t widths = f.reg == Reg::kA ? (uint8_t)((wide ? 0 : kM) | (other_narrow ? kX : 0))
                                                : (uint8_t)((wide ? 0 : kX) | (other_narrow ? kM : 0));
        const uint8_t kept = (i >> 1) & 1 ? (uint8_t)(kN | kV | kZ | kI) : 0;
        for (uint8_t cd : {0, 1, 2, 3}) {
          const bool carry = cd & 1, dec = cd & 2;
          const uint8_t p = (uint8_t)(widths | kept | (carry ? kC : 0) | (dec ? kD : 0));
          // Registers: the one taking part holds rv; the others, and A's
          // high byte in 8-bit mode, seeded values that must stay.
          const uint16_t seed = (uint16_t)rng();
          const bool x8 = p & kX;
          uint16_t a = (uint16_t)(seed ^ 0x5AA5), x = (uint16_t)(seed * 3), y = (uint16_t)(seed * 7);
          if (x8) {
            x &= 0xFF;
            y &= 0xFF;
          }
          uint16_t& reg = f.reg == Reg::kA ? a : f.reg == Reg::kX ? x : y;
          reg = wide ? rv : (uint16_t)((f.reg == Reg::kA ? reg & 0xFF00 : 0) | rv);
          const uint8_t guard = (uint8_t)(seed >> 8);  // the byte above an 8-bit memory operand
          uint8_t code[3] = {f.opcode, (uint8_t)mv, (uint8_t)(mv >> 8)};
          int len = 1;
          if (f.src == Src::kImm) len = wide ? 3 : 2;
          if (f.src == Src::kDp) {
            code[1] = 0x10;
            len = 2;
            sw.bus().mem[0x10] = (uint8_t)mv;
            sw.bus().mem[0x11] = wide ? (uint8_t)(mv >> 8) : guard;
          }
          c->a = a;
          c->x = x;
          c->y = y;
          c->sp = 0x01F0;
          c->dp = 0;
          interp816_setFlags(c, p);
          sw.run(code, len);

          const Outcome want = rule(f.op, rv, f.src == Src::kSelf ? rv : mv, carry, dec, wide);
          const uint8_t want_p = (uint8_t)((p & ~want.touched) | want.flags);
          if (f.dst == Dst::kReg) reg = wide ? (uint16_t)want.value : (uint16_t)((reg & 0xFF00) | want.value);
          const uint16_t want_a = a, want_x = x, want_y = y;
          uint16_t want_mem = (uint16_t)(mv | (wide ? 0 : guard << 8));
          if (f.dst == Dst::kMem)
            want_mem = wide ? (uint16_t)want.value : (uint16_t)(guard << 8 | want.value);
          const uint16_t got_mem = sw.bus().peek16(0x10);
          if (c->a != want_a || c->x != want_x || c->y != want_y || interp816_getFlags(c) != want_p ||
              (f.src == Src::kDp && got_mem != want_mem) || c->pc != 0x8000 + len) {
            miss.add(
                "P=" + hex(p, 2) + " r=" + hex(rv, 4) + " m=" + hex(mv, 4) + ": want A=" + hex(want_a, 4) +
                " X=" + hex(want_x, 4) + " Y=" + hex(want_y, 4) + " P=" + hex(want_p, 2) +
                (f.src == Src::kDp ? " mem=" + hex(want_mem, 4) : std::string()) + ", got A=" + hex(c->a, 4) +
                " X=" + hex(c->x, 4) + " Y=" + hex(c->y, 4) + " P=" + hex(interp816_getFlags(c), 2) +
                (f.src == Src::kDp ? " mem=" + hex(got_mem, 4) : std::string()));
          }
        }
      }
    }
  }
}

namespace {

struct Transfer {
  const char* name;
  uint8_t opcode;
  char src, dst;  // 'A', 'X', 'Y', 'S', 'D'; dst 'B' for XBA
};
const Transfer kTransfers[] = {
    {"TAX", 0xAA, 'A', 'X'}, {"TAY", 0xA8, 'A', 'Y'}, {"TXA", 0x8A, 'X', 'A'}, {"TYA", 0x98, 'Y', 'A'},
    {"TXY", 0x9B, 'X', 'Y'}, {"TYX", 0xBB, 'Y', 'X'}, {"TSX", 0xBA, 'S', 'X'}, {"TXS", 0x9A, 'X', 'S'},
    {"TCS", 0x1B, 'A', 'S'}, {"TSC", 0x3B, 'S', 'A'}, {"TCD", 0x5B, 'A', 'D'}, {"TDC", 0x7B, 'D', 'A'},
    {"XBA", 0xEB, 'A', 'B'},
};

}  // namespace

// Transfers: into X or Y at the x width, into A at the m width (TSC and TDC
// always 16 bits), into S and D all 16 bits; N and Z from what the
// destination's width takes, none for TXS and TCS, XBA's from the new low
// byte. N and Z start as the opposite of what either width would give.
TEST(Interp816Rules, EveryTransferFollowsTheRules) {
  Sweep sw;
  Interp816* c = sw.cpu();
  std::mt19937 rng(0x816);
  std::vector<uint16_t> values(std::begin(kEdges), std::end(kEdges));
  for (int i = 0; i < 200; i++) values.push_back((uint16_t)rng());
  for (const Transfer& t : kTransfers) {
    Misses miss{t.name};
    for (uint8_t widths : {(uint8_t)0, kX, kM, (uint8_t)(kM | kX)}) {
      const bool m8 = widths & kM, x8 = widths & kX;
      for (size_t i = 0; i < values.size(); i++) {
        const uint16_t v = values[i];
        const uint16_t seed = (uint16_t)rng();
        // A, X, Y, S, D; the source holds v, the others seeded values.
        uint16_t r[5] = {(uint16_t)(seed ^ 0xA55A), (uint16_t)(seed * 5), (uint16_t)(seed * 11), 0x01F0,
                         (uint16_t)(seed * 13)};
        auto slot = [](char n) { return n == 'A' ? 0 : n == 'X' ? 1 : n == 'Y' ? 2 : n == 'S' ? 3 : 4; };
        r[slot(t.src)] = v;
        if (x8) {
          r[1] &= 0xFF;
          r[2] &= 0xFF;
        }
        const uint16_t src = r[slot(t.src)];
        const uint8_t opposite = (uint8_t)(~nz_of(src, i & 1) & (kN | kZ));
        const uint8_t p = (uint8_t)(widths | opposite | kV | kC | (i & 2 ? kI | kD : 0));
        c->a = r[0];
        c->x = r[1];
        c->y = r[2];
        c->sp = r[3];
        c->dp = r[4];
        interp816_setFlags(c, p);
        const uint8_t code[1] = {t.opcode};
        sw.run(code, 1);

        uint16_t w[5] = {r[0], r[1], r[2], r[3], r[4]};
        uint8_t flags = p;
        auto set_nz = [&](uint32_t value, bool wide) {
          flags = (uint8_t)((flags & ~(kN | kZ)) | nz_of(value, wide));
        };
        switch (t.dst) {
          case 'X':
          case 'Y':
            w[slot(t.dst)] = x8 ? (uint16_t)(src & 0xFF) : src;
            set_nz(src, !x8);
            break;
          case 'A':
            if (t.src == 'S' || t.src == 'D' || !m8) {
              w[0] = src;
              set_nz(src, true);
            } else {
              w[0] = (uint16_t)((r[0] & 0xFF00) | (src & 0xFF));
              set_nz(src, false);
            }
            break;
          case 'S':
            w[3] = src;
            break;
          case 'D':
            w[4] = src;
            set_nz(src, true);
            break;
          case 'B':
            w[0] = (uint16_t)(src << 8 | src >> 8);
            set_nz(src >> 8, false);
            break;
        }
        if (c->a != w[0] || c->x != w[1] || c->y != w[2] || c->sp != w[3] || c->dp != w[4] ||
            interp816_getFlags(c) != flags) {
          miss.add("P=" + hex(p, 2) + " value=" + hex(v, 4) + ": want A=" + hex(w[0], 4) +
                   " X=" + hex(w[1], 4) + " Y=" + hex(w[2], 4) + " S=" + hex(w[3], 4) + " D=" + hex(w[4], 4) +
                   " P=" + hex(flags, 2) + ", got A=" + hex(c->a, 4) + " X=" + hex(c->x, 4) +
                   " Y=" + hex(c->y, 4) + " S=" + hex(c->sp, 4) + " D=" + hex(c->dp, 4) +
                   " P=" + hex(interp816_getFlags(c), 2));
        }
      }
    }
  }
}
