// Instruction cases by family and addressing mode, native and emulation
// mode, both register widths. Every table also runs with the word hooks
// installed: results and cycles must not depend on them.
#include "tests/interp816/case_runner.h"

static void run_both(const std::vector<InsnCase>& cases) {
  run_cases(cases, false);
  run_cases(cases, true);
}

TEST(Interp816Insn, LoadsByAddressingMode) {
  run_both({
      {"LDA #8 keeps B", "A=1234", {0xA9, 0x80}, "A=1280 P=B0 cyc=2"},
      {"LDA #8 zero", "A=FF12", {0xA9, 0x00}, "A=FF00 P=32 cyc=2"},
      {"LDA #16", "P=00", {0xA9, 0x00, 0x80}, "A=8000 P=80 cyc=3"},
      {"LDA dp", "@0010=5A", {0xA5, 0x10}, "A=5A cyc=3"},
      {"LDA dp DL!=0", "D=0001 @0011=5A", {0xA5, 0x10}, "A=5A cyc=4"},
      {"LDA dp DL=0 DH!=0", "D=0100 @0110=5A", {0xA5, 0x10}, "A=5A cyc=3"},
      {"LDA dp wraps in bank 0", "D=FFF0 @0010=77", {0xA5, 0x20}, "A=77 cyc=4"},
      {"LDA dp16 high byte wraps", "P=00 D=FF00 @00FFFF=34 @0000=12", {0xA5, 0xFF}, "A=1234 cyc=4"},
      {"LDA dp,X16 wraps", "P=00 D=FFF0 X=0020 @0010=CD,AB", {0xB5, 0x00}, "A=ABCD P=80 cyc=6"},
      {"LDA abs", "DB=12 @123456=99", {0xAD, 0x56, 0x34}, "A=99 P=B0 cyc=4"},
      {"LDA abs16 runs into next bank", "P=00 DB=7E @7EFFFF=34 @7F0000=12", {0xAD, 0xFF, 0xFF},
       "A=1234 cyc=5"},
      {"LDA abs,X runs into next bank", "DB=7E X=01 @7F0000=99", {0xBD, 0xFF, 0xFF}, "A=99 P=B0 cyc=5"},
      {"LDA abs,X page cross x=1", "X=20 @001110=42", {0xBD, 0xF0, 0x10}, "A=42 cyc=5"},
      {"LDA abs,X no cross x=1", "X=10 @001010=42", {0xBD, 0x00, 0x10}, "A=42 cyc=4"},
      {"LDA abs,X no cross x=0", "P=20 X=0010 @001010=42", {0xBD, 0x00, 0x10}, "A=42 cyc=5"},
      {"LDA abs,Y16 x=0", "P=00 Y=0002 @001002=34,12", {0xB9, 0x00, 0x10}, "A=1234 cyc=6"},
      {"LDA long", "@123456=33", {0xAF, 0x56, 0x34, 0x12}, "A=33 cyc=5"},
      {"LDA long,X into next bank", "X=10 @130008=44", {0xBF, 0xF8, 0xFF, 0x12}, "A=44 cyc=5"},
      {"LDA (dp)", "DB=12 @0020=00,80 @128000=AB", {0xB2, 0x20}, "A=AB P=B0 cyc=5"},
      {"LDA (dp) pointer wraps in bank 0", "D=FF00 DB=01 @00FFFF=00 @0000=80 @018000=66", {0xB2, 0xFF},
       "A=66 cyc=5"},
      {"LDA (dp,X)", "X=04 @0024=34,12 @001234=CD", {0xA1, 0x20}, "A=CD P=B0 cyc=6"},
      {"LDA (dp),Y crosses page and bank", "Y=10 DB=7E @0020=F8,FF @7F0008=EE", {0xB1, 0x20},
       "A=EE P=B0 cyc=6"},
      {"LDA (dp),Y no cross", "Y=01 DB=7E @0020=00,20 @7E2001=01", {0xB1, 0x20}, "A=01 cyc=5"},
      {"LDA [dp]", "@0030=00,90,7F @7F9000=11", {0xA7, 0x30}, "A=11 cyc=6"},
      {"LDA [dp],Y into next bank", "Y=02 @0030=FF,FF,7E @7F0001=22", {0xB7, 0x30}, "A=22 cyc=6"},
      {"LDA sr,S", "S=01F0 @01F3=44", {0xA3, 0x03}, "A=44 cyc=4"},
      {"LDA sr,S16 wraps", "P=00 S=FFF0 @00FFFF=34 @0000=12", {0xA3, 0x0F}, "A=1234 cyc=5"},
      {"LDA (sr,S),Y", "S=01F0 Y=05 DB=7E @01F2=00,20 @7E2005=55", {0xB3, 0x02}, "A=55 cyc=7"},
      {"LDX #16", "P=00", {0xA2, 0x34, 0x12}, "X=1234 cyc=3"},
      {"LDX abs,Y16", "P=00 Y=0001 @001001=00,80", {0xBE, 0x00, 0x10}, "X=8000 P=80 cyc=6"},
      {"LDX dp,Y", "Y=02 @0012=80", {0xB6, 0x10}, "X=80 P=B0 cyc=4"},
      {"LDY dp,X", "X=02 @0012=00", {0xB4, 0x10}, "P=32 cyc=4"},
      {"LDY abs,X page cross", "X=FF @001100=07", {0xBC, 0x01, 0x10}, "Y=07 cyc=5"},
      {"emulation dp,X does not wrap in page", "E=1 X=FF @010F=5A", {0xB5, 0x10}, "A=5A cyc=4"},
  });
}

TEST(Interp816Insn, Stores) {
  run_both({
      {"STA dp8", "A=1242", {0x85, 0x10}, "@0010=42 cyc=3"},
      {"STA dp16", "P=00 A=BEEF", {0x85, 0x10}, "@0010=EF,BE cyc=4"},
      {"STA abs,X always pays", "X=20 A=42", {0x9D, 0xF0, 0x10}, "@001110=42 cyc=5"},
      {"STA abs,X no cross", "X=01 A=42", {0x9D, 0x00, 0x10}, "@001001=42 cyc=5"},
      {"STA (dp),Y no read penalty", "Y=10 A=42 @0020=F8,00", {0x91, 0x20}, "@000108=42 cyc=6"},
      {"STA abs16 into next bank", "P=00 DB=7E A=1234", {0x8D, 0xFF, 0xFF}, "@7EFFFF=34 @7F0000=12 cyc=5"},
      {"STA long,X16", "P=00 X=0001 A=1234", {0x9F, 0x00, 0x00, 0x7E}, "@7E0001=34,12 cyc=6"},
      {"STZ abs16", "P=00 @002000=FF,FF", {0x9C, 0x00, 0x20}, "@002000=00,00 cyc=5"},
      {"STZ dp,X8", "X=01 @0011=FF", {0x74, 0x10}, "@0011=00 cyc=4"},
      {"STX dp8", "X=12", {0x86, 0x10}, "@0010=12 cyc=3"},
      {"STX dp,Y16", "P=00 X=1234 Y=0002", {0x96, 0x10}, "@0012=34,12 cyc=5"},
      {"STY abs16", "P=00 Y=1234", {0x8C, 0x00, 0x30}, "@003000=34,12 cyc=5"},
  });
}

TEST(Interp816Insn, ArithmeticLogicCompare) {
  run_both({
      {"ADC8 overflow", "A=7F", {0x69, 0x01}, "A=80 P=F0 cyc=2"},
      {"ADC8 carry out", "P=31 A=FF", {0x69, 0x00}, "A=00 P=33"},
      {"ADC16 overflow", "P=00 A=7FFF", {0x69, 0x01, 0x00}, "A=8000 P=C0 cyc=3"},
      {"ADC16 dp", "P=00 A=1000 @0010=34,12", {0x65, 0x10}, "A=2234 P=00 cyc=4"},
      {"SBC8 borrow", "P=31 A=50", {0xE9, 0xF0}, "A=60 P=30"},
      {"SBC8 overflow", "P=31 A=80", {0xE9, 0x01}, "A=7F P=71"},
      {"SBC16 borrow", "P=01 A=0000", {0xE9, 0x01, 0x00}, "A=FFFF P=80"},
      {"AND8", "A=F0F0", {0x29, 0x0F}, "A=F000 P=32"},
      {"ORA16", "P=00 A=F0F0", {0x09, 0x0F, 0x00}, "A=F0FF P=80 cyc=3"},
      {"EOR8 abs", "A=FF @002000=FF", {0x4D, 0x00, 0x20}, "A=00 P=32 cyc=4"},
      {"CMP8 equal", "A=40", {0xC9, 0x40}, "P=33"},
      {"CMP8 less", "A=40", {0xC9, 0x41}, "P=B0"},
      {"CMP16 unsigned", "P=00 A=8000", {0xC9, 0x00, 0x00}, "P=81 cyc=3"},
      {"CMP8 ignores B", "A=FF40", {0xC9, 0x40}, "P=33"},
      {"CPX16 less", "P=00 X=1000", {0xE0, 0x00, 0x20}, "P=80 cyc=3"},
      {"CPY8 dp", "Y=05 @0010=05", {0xC4, 0x10}, "P=33 cyc=3"},
      {"BIT8 dp", "A=01 @0010=C0", {0x24, 0x10}, "P=F2 cyc=3"},
      {"BIT16 abs", "P=00 A=0001 @002000=00,C0", {0x2C, 0x00, 0x20}, "P=C2 cyc=5"},
      {"BIT #16 only Z", "P=C0 A=0001", {0x89, 0x00, 0x80}, "P=C2 cyc=3"},
      {"BIT #8 only Z", "P=30 A=01", {0x89, 0xC0}, "P=32 cyc=2"},
  });
}

TEST(Interp816Insn, DecimalMode) {
  run_both({
      {"ADC8 15+27", "P=38 A=15", {0x69, 0x27}, "A=42 P=38"},
      {"ADC8 99+01", "P=38 A=99", {0x69, 0x01}, "A=00 P=3B"},
      {"ADC8 carry in", "P=39 A=58", {0x69, 0x46}, "A=05 P=79"},
      {"SBC8 42-15", "P=39 A=42", {0xE9, 0x15}, "A=27 P=39"},
      {"SBC8 00-01", "P=39 A=00", {0xE9, 0x01}, "A=99 P=B8"},
      {"ADC16 9999+0001", "P=08 A=9999", {0x69, 0x01, 0x00}, "A=0000 P=0B cyc=3"},
      {"ADC16 1234+4321", "P=08 A=1234", {0x69, 0x21, 0x43}, "A=5555 P=08"},
      {"SBC16 1000-0001", "P=09 A=1000", {0xE9, 0x01, 0x00}, "A=0999 P=09"},
      {"SBC16 0000-0001", "P=09 A=0000", {0xE9, 0x01, 0x00}, "A=9999 P=88"},
  });
}

TEST(Interp816Insn, ReadModifyWrite) {
  run_both({
      {"INC dp8 wraps", "@0010=FF", {0xE6, 0x10}, "@0010=00 P=32 cyc=5"},
      {"INC abs16", "P=00 @002000=FF,00", {0xEE, 0x00, 0x20}, "@002000=00,01 cyc=8"},
      {"DEC abs,X8 no index penalty", "X=01 @002100=01", {0xDE, 0xFF, 0x20}, "@002100=00 P=32 cyc=7"},
      {"ROL abs,X16", "P=00 X=0002 @002002=00,80", {0x3E, 0x00, 0x20}, "@002002=00,00 P=03 cyc=9"},
      {"LSR dp8", "@0010=01", {0x46, 0x10}, "@0010=00 P=33 cyc=5"},
      {"ROR dp16 carry in", "P=01 @0010=02,00", {0x66, 0x10}, "@0010=01,80 P=80 cyc=7"},
      {"ASL dp,X8", "X=01 @0011=81", {0x16, 0x10}, "@0011=02 P=31 cyc=6"},
      {"TSB dp8", "A=0F @0010=30", {0x04, 0x10}, "@0010=3F P=32 cyc=5"},
      {"TRB abs16", "P=00 A=00FF @002000=0F,F0", {0x1C, 0x00, 0x20}, "@002000=00,F0 P=00 cyc=8"},
      {"ASL A8 keeps B", "A=1281", {0x0A}, "A=1202 P=31 cyc=2"},
      {"ROR A16", "P=01 A=0002", {0x6A}, "A=8001 P=80 cyc=2"},
      {"ROL A8", "P=31 A=FF80", {0x2A}, "A=FF01 P=31"},
      {"LSR A16", "P=00 A=8001", {0x4A}, "A=4000 P=01"},
      {"INC A16 wraps", "P=00 A=FFFF", {0x1A}, "A=0000 P=02"},
      {"DEC A8", "A=1200", {0x3A}, "A=12FF P=B0"},
      {"INX8 wraps", "X=FF", {0xE8}, "X=00 P=32"},
      {"DEY16 wraps", "P=00 Y=0000", {0x88}, "Y=FFFF P=80"},
      {"INY16", "P=00 Y=00FF", {0xC8}, "Y=0100 P=00"},
      {"DEX8", "X=00", {0xCA}, "X=FF P=B0"},
  });
}

TEST(Interp816Insn, BranchesAndJumps) {
  run_both({
      {"BNE taken across page", "PC=80F0", {0xD0, 0x20}, "PC=8112 cyc=3"},
      {"BNE not taken", "P=32", {0xD0, 0x20}, "cyc=2"},
      {"BEQ backwards", "P=32", {0xF0, 0xFE}, "PC=8000 cyc=3"},
      {"BCC/BCS", "P=31", {0xB0, 0x04}, "PC=8006 cyc=3"},
      {"BMI not taken", "", {0x30, 0x04}, "cyc=2"},
      {"BVS taken", "P=70", {0x70, 0x04}, "PC=8006 cyc=3"},
      {"BPL taken in emulation across page", "E=1 PC=80F0", {0x10, 0x20}, "PC=8112 cyc=3"},
      {"BRA", "", {0x80, 0x10}, "PC=8012 cyc=3"},
      {"BRA wraps in bank", "PB=12 PC=FFFE", {0x80, 0x05}, "PC=0005 cyc=3"},
      {"BRL wraps", "", {0x82, 0x00, 0x80}, "PC=0003 cyc=4"},
      {"JMP abs", "", {0x4C, 0x34, 0x12}, "PC=1234 cyc=3"},
      {"JML long", "", {0x5C, 0x56, 0x34, 0x12}, "PB=12 PC=3456 cyc=4"},
      {"JMP (abs)", "@001000=78,56", {0x6C, 0x00, 0x10}, "PC=5678 cyc=5"},
      {"JMP (abs) pointer wraps", "@00FFFF=78 @0000=56", {0x6C, 0xFF, 0xFF}, "PC=5678 cyc=5"},
      {"JMP (abs,X) in program bank", "PB=12 X=02 @121002=CD,AB", {0x7C, 0x00, 0x10}, "PC=ABCD cyc=6"},
      {"JML [abs]", "@002000=00,90,7E", {0xDC, 0x00, 0x20}, "PB=7E PC=9000 cyc=6"},
      {"JSR abs", "", {0x20, 0x00, 0x90}, "PC=9000 S=01FD @01FE=02,80 cyc=6"},
      {"JSR (abs,X)", "X=04 @001004=00,A0", {0xFC, 0x00, 0x10}, "PC=A000 S=01FD @01FE=02,80 cyc=8"},
      {"JSL", "", {0x22, 0x56, 0x34, 0x12}, "PB=12 PC=3456 S=01FC @01FD=03,80,00 cyc=8"},
      {"RTS", "S=01FD @01FE=02,80", {0x60}, "PC=8003 S=01FF cyc=6"},
      {"RTL", "S=01FC @01FD=03,80,12", {0x6B}, "PB=12 PC=8004 S=01FF cyc=6"},
      {"RTS wraps", "S=01FD @01FE=FF,FF", {0x60}, "PC=0000 S=01FF"},
  });
}

TEST(Interp816Insn, StackOperations) {
  run_both({
      {"PHA8", "A=1234", {0x48}, "S=01FE @01FF=34 cyc=3"},
      {"PHA16", "P=00 A=1234", {0x48}, "S=01FD @01FE=34,12 cyc=4"},
      {"PLA8 keeps B", "A=AB00 S=01FE @01FF=80", {0x68}, "A=AB80 S=01FF P=B0 cyc=4"},
      {"PLA16", "P=00 A=FFFF S=01FD @01FE=00,00", {0x68}, "A=0000 S=01FF P=02 cyc=5"},
      {"PHX16", "P=00 X=1234", {0xDA}, "S=01FD @01FE=34,12 cyc=4"},
      {"PHY8", "Y=12", {0x5A}, "S=01FE @01FF=12 cyc=3"},
      {"PLX16", "P=00 S=01FD @01FE=00,80", {0xFA}, "X=8000 S=01FF P=80 cyc=5"},
      {"PLY8", "Y=05 S=01FE @01FF=00", {0x7A}, "Y=00 S=01FF P=32 cyc=4"},
      {"PHB", "DB=7E", {0x8B}, "S=01FE @01FF=7E cyc=3"},
      {"PHK", "PB=12", {0x4B}, "S=01FE @01FF=12 cyc=3"},
      {"PHD", "D=1234", {0x0B}, "S=01FD @01FE=34,12 cyc=4"},
      {"PLB", "S=01FE @01FF=80", {0xAB}, "DB=80 S=01FF P=B0 cyc=4"},
      {"PLD", "D=1234 S=01FD @01FE=00,00", {0x2B}, "D=0000 S=01FF P=32 cyc=5"},
      {"PEA", "", {0xF4, 0x34, 0x12}, "S=01FD @01FE=34,12 cyc=5"},
      {"PEA $C2AE is an ordinary push", "P=00 Y=1234", {0xF4, 0xAE, 0xC2}, "S=01FD @01FE=AE,C2 cyc=5"},
      {"PEI", "@0010=CD,AB", {0xD4, 0x10}, "S=01FD @01FE=CD,AB cyc=6"},
      {"PEI DL!=0", "D=0001 @0011=CD,AB", {0xD4, 0x10}, "S=01FD @01FE=CD,AB cyc=7"},
      {"PER", "", {0x62, 0x10, 0x00}, "S=01FD @01FE=13,80 cyc=6"},
      {"PHP", "P=A5", {0x08}, "S=01FE @01FF=A5 cyc=3"},
      {"native push wraps at 16 bits", "S=0000", {0x48}, "S=FFFF @0000=00"},
      {"native pull wraps at 16 bits", "S=FFFF @0000=01", {0x68}, "A=01 S=0000 P=30"},
      {"emulation push wraps in page 1", "E=1 S=0100 A=42", {0x48}, "S=01FF @0100=42"},
      {"emulation pull wraps in page 1", "E=1 S=01FF @0100=00", {0x68}, "S=0100 P=32"},
      {"emulation PEA wraps in page 1", "E=1 S=0100", {0xF4, 0x34, 0x12}, "S=01FE @0100=12 @01FF=34"},
      {"emulation JSL wraps in page 1", "E=1 S=0101", {0x22, 0x00, 0x90, 0x12},
       "PB=12 PC=9000 S=01FE @0101=00 @0100=80 @01FF=03"},
      {"emulation PLD wraps in page 1", "E=1 S=01FF @0100=34,12", {0x2B}, "D=1234 S=0101 P=30"},
  });
}

TEST(Interp816Insn, StatusAndTransfers) {
  run_both({
      {"REP #$30 native", "", {0xC2, 0x30}, "P=00 cyc=3"},
      {"REP #$30 emulation keeps m and x", "E=1", {0xC2, 0x30}, "P=30"},
      {"SEP #$10 clears index high bytes", "P=00 X=1234 Y=ABCD", {0xE2, 0x10}, "X=0034 Y=00CD P=10 cyc=3"},
      {"PLP native", "P=00 S=01FE X=1234 @01FF=FF", {0x28}, "S=01FF X=0034 P=FF cyc=4"},
      {"PLP emulation pins m and x", "E=1 S=01FE @01FF=00", {0x28}, "S=01FF P=30"},
      {"XCE into emulation", "P=01 X=1234 Y=5678 S=1FF0", {0xFB}, "E=1 X=0034 Y=0078 S=01F0 P=30 cyc=2"},
      {"XCE out of emulation", "E=1 P=30", {0xFB}, "E=0 P=31"},
      {"CLC SEC", "P=31", {0x18}, "P=30"},
      {"SED", "", {0xF8}, "P=38"},
      {"CLV", "P=70", {0xB8}, "P=30"},
      {"CLI SEI", "P=34", {0x58}, "P=30"},
      {"TAX8", "A=1280", {0xAA}, "X=0080 P=B0"},
      {"TAX16", "P=00 A=1280", {0xAA}, "X=1280 P=00"},
      {"TAY16", "P=00 A=8000", {0xA8}, "Y=8000 P=80"},
      {"TXA8 keeps B", "A=FF00 X=01", {0x8A}, "A=FF01 P=30"},
      {"TXA m16 x8", "P=10 X=80", {0x8A}, "A=0080 P=10"},
      {"TYA16", "P=00 Y=0000 A=1234", {0x98}, "A=0000 P=02"},
      {"TSX8", "S=01F0", {0xBA}, "X=F0 P=B0"},
      {"TXY16", "P=00 X=8001", {0x9B}, "Y=8001 P=80"},
      {"TYX8", "Y=00 X=05", {0xBB}, "X=00 P=32"},
      {"TCS native", "A=1234", {0x1B}, "S=1234"},
      {"TCS emulation copies 16 bits", "E=1 A=1234", {0x1B}, "S=1234"},
      {"TXS emulation copies 16 bits", "E=1 X=42", {0x9A}, "S=0042"},
      {"TSC is 16 bits", "S=01F0", {0x3B}, "A=01F0 P=30"},
      {"TCD is 16 bits", "A=8000", {0x5B}, "D=8000 P=B0"},
      {"TDC is 16 bits", "A=FFFF", {0x7B}, "A=0000 P=32"},
      {"XBA flags from low byte", "A=8000", {0xEB}, "A=0080 P=B0 cyc=3"},
      {"WDM skips its byte", "", {0x42, 0xFF}, "cyc=2"},
      {"NOP", "", {0xEA}, "cyc=2"},
  });
}

// Where the high byte or a pointer byte of each mode lands at a boundary.
TEST(Interp816Insn, WrapRules) {
  run_both({
      {"(dp,X) pointer wraps in bank 0", "D=FF00 X=01 DB=02 @00FFFF=00 @0000=90 @029000=5A", {0xA1, 0xFE},
       "A=5A cyc=6"},
      {"(dp),Y16 high byte runs into next bank", "P=00 DB=7E @0040=FF,FF @7EFFFF=34 @7F0000=12", {0xB1, 0x40},
       "Y=0000 A=1234 cyc=7"},
      {"[dp] bank byte wraps in bank 0", "D=FFFE @00FFFE=00,80 @0000=7E @7E8000=66", {0xA7, 0x00},
       "A=66 cyc=7"},
      {"[dp],Y16 high byte into next bank", "P=00 Y=0001 @0030=FE,FF,7E @7EFFFF=CD @7F0000=AB", {0xB7, 0x30},
       "A=ABCD P=80 cyc=7"},
      {"dp,X16 RMW high byte wraps", "P=00 D=FF00 X=00FF @00FFFF=FF @0000=FF", {0xF6, 0x00},
       "@00FFFF=00 @0000=00 P=02 cyc=8"},
      {"JMP (abs,X) pointer wraps in program bank", "PB=12 X=01 @12FFFF=34 @120000=12", {0x7C, 0xFE, 0xFF},
       "PC=1234 cyc=6"},
      {"JML [abs] bank byte wraps in bank 0", "@00FFFE=00,90 @0000=05", {0xDC, 0xFE, 0xFF}, "PB=05 PC=9000"},
      {"PEI pointer wraps in bank 0", "D=FF00 @00FFFF=CD @0000=AB", {0xD4, 0xFF}, "S=01FD @01FE=CD,AB"},
      {"JSR pushes at 16-bit S wrap", "S=0000", {0x20, 0x00, 0x90}, "PC=9000 S=FFFE @0000=80 @FFFF=02"},
      {"long,X16 into next bank", "P=00 X=0002 @7F0001=34,12", {0xBF, 0xFF, 0xFF, 0x7E}, "A=1234 cyc=6"},
      {"operand fetch wraps in program bank", "PB=03 PC=FFFF @030000=42", {0xA9}, "PC=0001 A=42 cyc=2"},
  });
}

// The run loop finds the next sequential instruction with k_interp_op_len
// (plus one for a 16-bit immediate); the executor must advance PC exactly
// that far for every opcode that does not transfer control. Operand bytes
// are zero, so branches with offset 0 land on the next instruction as well.
TEST(Interp816Insn, LengthTableMatchesExecutor) {
  const std::vector<uint8_t> transfers = {0x00, 0x02, 0x20, 0x22, 0x40, 0x4C, 0x5C, 0x60,
                                          0x6B, 0x6C, 0x7C, 0xDC, 0xFC};
  const std::vector<uint8_t> imm_m = {0x09, 0x29, 0x49, 0x69, 0x89, 0xA9, 0xC9, 0xE9};
  const std::vector<uint8_t> imm_x = {0xA0, 0xA2, 0xC0, 0xE0};
  auto has = [](const std::vector<uint8_t>& v, int op) {
    for (uint8_t o : v)
      if (o == op) return true;
    return false;
  };
  for (uint8_t p : {0x30, 0x00}) {
    for (int op = 0; op < 256; op++) {
      if (has(transfers, op)) continue;
      FlatBus bus;
      CpuPtr c = make_cpu(bus);
      set_native(c.get(), p);
      bus.mem[0x8000] = (uint8_t)op;
      interp816_runOpcode(c.get());
      int len = k_interp_op_len[op];
      if (p == 0x00 && (has(imm_m, op) || has(imm_x, op))) len++;
      EXPECT_EQ(c->pc, 0x8000 + len) << "opcode " << std::hex << op << " P=" << (int)p;
      EXPECT_EQ(c->pb, 0);
    }
  }
}
