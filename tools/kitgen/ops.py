"""The 65816 instruction set as the generator decodes it: mnemonic and
addressing mode per opcode, operand lengths and the width each operation
works at."""

# Addressing modes and their operand byte counts (immediates of the m or x
# width are resolved by the caller).
MODE_LEN = {
    "imp": 0, "acc": 0, "immm": None, "immx": None, "imm8": 1,
    "dp": 1, "dpx": 1, "dpy": 1, "dpind": 1, "dpxind": 1, "dpindy": 1,
    "dplong": 1, "dplongy": 1, "abs": 2, "absx": 2, "absy": 2, "long": 3,
    "longx": 3, "sr": 1, "srindy": 1, "rel8": 1, "rel16": 2, "absind": 2,
    "absxind": 2, "abslongind": 2, "bm": 2,
}

_TABLE = """
BRK imm8|ORA dpxind|COP imm8|ORA sr|TSB dp|ORA dp|ASL dp|ORA dplong|PHP imp|ORA immm|ASL acc|PHD imp|TSB abs|ORA abs|ASL abs|ORA long
BPL rel8|ORA dpindy|ORA dpind|ORA srindy|TRB dp|ORA dpx|ASL dpx|ORA dplongy|CLC imp|ORA absy|INC acc|TCS imp|TRB abs|ORA absx|ASL absx|ORA longx
JSR abs|AND dpxind|JSL long|AND sr|BIT dp|AND dp|ROL dp|AND dplong|PLP imp|AND immm|ROL acc|PLD imp|BIT abs|AND abs|ROL abs|AND long
BMI rel8|AND dpindy|AND dpind|AND srindy|BIT dpx|AND dpx|ROL dpx|AND dplongy|SEC imp|AND absy|DEC acc|TSC imp|BIT absx|AND absx|ROL absx|AND longx
RTI imp|EOR dpxind|WDM imm8|EOR sr|MVP bm|EOR dp|LSR dp|EOR dplong|PHA imp|EOR immm|LSR acc|PHK imp|JMP abs|EOR abs|LSR abs|EOR long
BVC rel8|EOR dpindy|EOR dpind|EOR srindy|MVN bm|EOR dpx|LSR dpx|EOR dplongy|CLI imp|EOR absy|PHY imp|TCD imp|JML long|EOR absx|LSR absx|EOR longx
RTS imp|ADC dpxind|PER rel16|ADC sr|STZ dp|ADC dp|ROR dp|ADC dplong|PLA imp|ADC immm|ROR acc|RTL imp|JMP absind|ADC abs|ROR abs|ADC long
BVS rel8|ADC dpindy|ADC dpind|ADC srindy|STZ dpx|ADC dpx|ROR dpx|ADC dplongy|SEI imp|ADC absy|PLY imp|TDC imp|JMP absxind|ADC absx|ROR absx|ADC longx
BRA rel8|STA dpxind|BRL rel16|STA sr|STY dp|STA dp|STX dp|STA dplong|DEY imp|BIT immm|TXA imp|PHB imp|STY abs|STA abs|STX abs|STA long
BCC rel8|STA dpindy|STA dpind|STA srindy|STY dpx|STA dpx|STX dpy|STA dplongy|TYA imp|STA absy|TXS imp|TXY imp|STZ abs|STA absx|STZ absx|STA longx
LDY immx|LDA dpxind|LDX immx|LDA sr|LDY dp|LDA dp|LDX dp|LDA dplong|TAY imp|LDA immm|TAX imp|PLB imp|LDY abs|LDA abs|LDX abs|LDA long
BCS rel8|LDA dpindy|LDA dpind|LDA srindy|LDY dpx|LDA dpx|LDX dpy|LDA dplongy|CLV imp|LDA absy|TSX imp|TYX imp|LDY absx|LDA absx|LDX absy|LDA longx
CPY immx|CMP dpxind|REP imm8|CMP sr|CPY dp|CMP dp|DEC dp|CMP dplong|INY imp|CMP immm|DEX imp|WAI imp|CPY abs|CMP abs|DEC abs|CMP long
BNE rel8|CMP dpindy|CMP dpind|CMP srindy|PEI dp|CMP dpx|DEC dpx|CMP dplongy|CLD imp|CMP absy|PHX imp|STP imp|JML abslongind|CMP absx|DEC absx|CMP longx
CPX immx|SBC dpxind|SEP imm8|SBC sr|CPX dp|SBC dp|INC dp|SBC dplong|INX imp|SBC immm|NOP imp|XBA imp|CPX abs|SBC abs|INC abs|SBC long
BEQ rel8|SBC dpindy|SBC dpind|SBC srindy|PEA abs|SBC dpx|INC dpx|SBC dplongy|SED imp|SBC absy|PLX imp|XCE imp|JSR absxind|SBC absx|INC absx|SBC longx
"""

OPS = []
for _row in _TABLE.strip().splitlines():
    for _cell in _row.split("|"):
        _m, _mode = _cell.split()
        OPS.append((_m, _mode))
assert len(OPS) == 256

# Operations working at the accumulator width (m) or the index width (x).
M_OPS = {"ORA", "AND", "EOR", "ADC", "SBC", "CMP", "LDA", "STA", "BIT", "STZ", "TSB", "TRB",
         "ASL", "LSR", "ROL", "ROR", "INC", "DEC", "PHA", "PLA"}
X_OPS = {"LDX", "LDY", "STX", "STY", "CPX", "CPY", "INX", "INY", "DEX", "DEY", "PHX", "PHY", "PLX", "PLY"}
RMW_OPS = {"ASL", "LSR", "ROL", "ROR", "INC", "DEC", "TSB", "TRB"}
BRANCHES = {"BPL": "!cpu->flag_n", "BMI": "cpu->flag_n", "BVC": "!cpu->flag_v", "BVS": "cpu->flag_v",
            "BCC": "!cpu->flag_c", "BCS": "cpu->flag_c", "BNE": "!cpu->flag_z", "BEQ": "cpu->flag_z"}


def op_len(opcode, m8, x8):
    """Instruction length in bytes for the register widths."""
    mnem, mode = OPS[opcode]
    n = MODE_LEN[mode]
    if n is None:
        n = 1 if (m8 if mode == "immm" else x8) else 2
    return 1 + n


def width_class(opcode):
    """The width cost class the interpreter applies on top of its base count:
    'm1' one cycle more with m = 0, 'm2' two more, 'x1' one more with x = 0."""
    mnem, mode = OPS[opcode]
    if mnem in RMW_OPS and mode != "acc":
        return "m2"
    if mnem in ("INC", "DEC", "ASL", "LSR", "ROL", "ROR"):
        return None  # accumulator forms cost the same at both widths
    if mnem in M_OPS:
        return "m1"
    if mnem in ("LDX", "LDY", "STX", "STY", "CPX", "CPY", "PHX", "PHY", "PLX", "PLY"):
        return "x1"
    return None


def op_cycles(base, opcode, m8, x8):
    """Base cycles of one instruction for the path's register widths: the
    interpreter's table plus its width costs (RTI and COP count their
    native-mode 7 and 8)."""
    n = base[opcode]
    if opcode in (0x40, 0x02):
        n += 1  # the table holds RTI's and COP's emulation-mode counts
    cls = width_class(opcode)
    if cls == "m1" and not m8:
        n += 1
    elif cls == "m2" and not m8:
        n += 2
    elif cls == "x1" and not x8:
        n += 1
    return n
