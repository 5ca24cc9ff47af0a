#!/usr/bin/env python3
"""kitgen: routine-kit C++ from an assembled 65816 listing.

  kitgen.py cfg LISTING.s OUT.cfg
      the ld65 configuration that places each `chunk` of the listing at its
      own address in one 32 KiB bank image.
  kitgen.py gen --window NAME --bank BB --bin B --dbg D --dispatch TABLE.txt
                --cycles TABLES.cpp --out OUT.cpp... --manifest MANIFEST.cpp
      the translated routines of the window, cut into as many translation
      units as --out names, and the harness manifest. With --gate (the
      program's own table) every direct call tests the callee's slot flag
      of the image check, and the first unit holds the window's proofs:
      per variant entry the guest bytes it runs natively and their FNV-1a.
  kitgen.py dispatch --table TABLE.txt --out OUT.cpp [--listings DBG...]
      the program's dispatch unit (its table, the weak reference behind each
      slot, the plan of entry states) from the dispatch table, the plain file
      (generated/dispatch_v2.txt) that gen reads as well. With the debug
      files of the program's listings every row is held against them first:
      a translated row's entries, an interpreter row's one `interpreted`
      declaration, nothing at a bare row.
  kitgen.py index --out INDEX.cpp --proofs PROOFS.cpp WINDOW...
      the harness's list of the windows and the program's list of their
      proofs.
  kitgen.py ops --cycles TABLES.cpp --out OUT.cpp
      the generator's cycle and length tables of every opcode, for the test
      that holds them against the interpreter.
  kitgen.py forms --out OUT.cpp
      every instruction the generator translates, by opcode and widths, as
      its own kit statement with the operand a parameter: the table test
      runs each against the interpreter.

The listing names, through the labels of generated/listings/kit.inc, the
entries (E__name__state__return[__sched]), block starts (B_addr[_n], Q_...
for a block without a deadline test), hand-over points (H_addr), indexed
tables (T_addr_count), other named addresses (A_addr), interpreter-only
routines (I__name), entry rows that the bodies reaching them carry
inline (IN_addr) and block starts on the operand bytes of an instruction
(OB_addr_join_n: the path from there decodes those bytes as other
instructions until it lands on the listing's own boundary join). The generator decodes the bytes from every entry,
follows the control flow with the register widths, and writes one body per
variant entry in which every guest instruction is one kit operation. A BRA
forward over nothing but unreachable $FF filler, to an address that starts
no block, stays inside its block (the listing's way of leaving room before
a named address without running filler).
"""
import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ops import OPS, BRANCHES, op_len, op_cycles  # noqa: E402
import dispatch_table  # noqa: E402


class GenError(Exception):
    pass


# ---- inputs -------------------------------------------------------------------

def read_cycles(path):
    text = open(path).read()
    m = re.search(r"cyclesPerOpcode\[256\]\s*=\s*\{(.*?)\};", text, re.S)
    if not m:
        raise GenError(f"{path}: no cyclesPerOpcode table")
    body = re.sub(r"//[^\n]*", "", m.group(1))
    vals = [int(v) for v in re.findall(r"\d+", body)]
    if len(vals) != 256:
        raise GenError(f"{path}: cyclesPerOpcode has {len(vals)} values")
    return vals


def read_dispatch(path):
    """addr24 -> [slot names or None] * 4 from the dispatch table, addr24 ->
    the row's number in it, and addr24 -> its plan."""
    return dispatch_table.slot_map(dispatch_table.read(path))


def read_dbg(path):
    syms = {}
    segs = []
    for line in open(path):
        if line.startswith("sym\t"):
            f = dict(kv.split("=", 1) for kv in line[4:].strip().split(","))
            syms[f["name"].strip('"')] = int(f["val"], 16)
        elif line.startswith("seg\t"):
            f = dict(kv.split("=", 1) for kv in line[4:].strip().split(","))
            if f.get("type") == "ro" and int(f["size"], 16) > 0:
                segs.append((int(f["start"], 16), int(f["size"], 16)))
    return syms, segs


STATES = {"M0X0": 0, "M0X1": 1, "M1X0": 2, "M1X1": 3}
ENTRY_FLAG = re.compile(r"sched|endless|binary|dpdb|pushed[234]?|[xy]sel[1-9]\d*")
STATE_NAMES = {v: k for k, v in STATES.items()}


# ---- the listing's labels -------------------------------------------------------
# Every label kit.inc writes, as a pattern of the whole name and the handler
# that records it on the listing; a name no pattern matches (the listing's own
# labels) is none of the generator's. The first matching row reads a label.

def _hex(text):
    return int(text, 16)


def _scope(lo, hi):
    """The entries lo..hi a harness cell is scoped to, or (0, 0) for all."""
    return (_hex(lo), _hex(hi)) if lo else (0, 0)


def _block(lst, m, name, val):
    a = _hex(m.group(2))
    lst.blocks[a] = int(m.group(3)) if m.group(3) else None
    if m.group(1) == "Q":
        lst.quiet.add(a)


def _operand_block(lst, m, name, val):
    a = _hex(m.group(1))
    lst.blocks[a] = int(m.group(3))
    lst.operand_runs[a] = _hex(m.group(2))


def _into(attr):
    """A label that only adds its address to one of the listing's sets."""
    return lambda lst, m, name, val: getattr(lst, attr).add(_hex(m.group(1)))


def _table(lst, m, name, val):
    lst.tables[_hex(m.group(1))] = int(m.group(2))


def _entry(lst, m, name, val):
    m = ENTRY_LABEL.fullmatch(name)
    if not m:
        raise GenError(f"{name}: an entry label needs a name, a state M0X0-M1X1 and jsr, jsl, irq or jmp")
    flags = [f for f in (m.group(4) or "").split("_") if f]
    for flag in flags:
        if not ENTRY_FLAG.fullmatch(flag):
            raise GenError(f"{name}: unknown entry flag {flag!r} (sched, endless, binary, dpdb, "
                           "pushed, pushed2, pushed3, pushed4, yselN, xselN)")
    key = (val, STATES[m.group(2)])
    lst.entries.append((m.group(1), key[1], val, m.group(3), "sched" in flags))
    for flag in flags:
        ys = re.fullmatch(r"([xy])sel(\d+)", flag)
        if ys:
            (lst.x_below if ys.group(1) == "x" else lst.y_below)[key] = int(ys.group(2))
    for flag, where in (("endless", lst.endless), ("binary", lst.binary), ("dpdb", lst.dpdb)):
        if flag in flags:
            where.add(key)
    for flag in flags:
        pm = re.fullmatch(r"pushed(\d?)", flag)
        if pm:
            lst.pushed[key] = int(pm.group(1) or 1)


# Where each kind of harness cell lies, from the hex fields of its name.
CELL_ADDRESS = {"HC": lambda f: f[0],
                "HP": lambda f: 0xFE0000,         # a page for D
                "HA": lambda f: 0xFD0000,         # the accumulator's low byte at entry
                "HX": lambda f: 0xFC0000,         # X's low byte at entry
                "HK": lambda f: 0xFA0000,         # a page for S
                "HU": lambda f: 0xFB0000 | f[0],  # what a sound CPU port reads
                "HJ": lambda f: 0xF90000 | f[0],  # a byte of pad 1's automatic read
                "HQ": lambda f: 0xF80000,         # the first byte found above the return address
                "HW": lambda f: 0xF70000 | f[0],  # a direct-page cell holding X's low byte
                "HD": lambda f: 0xFF0000 | f[0]}  # a direct-page cell: bank $FF stands for D


def _cell(lst, m, name, val):
    # A harness cell, window-wide or for the entries lo..hi only; a weight
    # names its value that many times.
    scope = _scope(m.group(4), m.group(5))
    f = [_hex(x) for x in m.group(2).split("_")]
    addr = CELL_ADDRESS[m.group(1)](f)
    weight = int(m.group(3)) if m.group(3) else 1
    if weight < 1:
        raise GenError(f"{name}: a weight of at least 1")
    lst.cells.setdefault((addr, scope), []).extend([f[-1]] * weight)


def _seeds(lst, m, name, val):
    scope = _scope(m.group(2), m.group(3))
    if scope in lst.seeds:
        raise GenError(f"{name}: a second seed count for the same entries")
    lst.seeds[scope] = int(m.group(1))


def _rom_byte(lst, m, name, val):
    a, v = _hex(m.group(1)), _hex(m.group(2))
    if lst.rom_bytes.setdefault(a, v) != v:
        raise GenError(f"{name}: two harness bytes at ${a:06X}")


def _vram_event(lst, m, name, val):
    lst.vram_events.append((_hex(m.group(1)), _hex(m.group(2)), _hex(m.group(3)), _scope(m.group(4), m.group(5))))


def _block_sites(lst, m, name, val):
    lst.window_block_sites = True


def _data_bank(lst, m, name, val):
    lst.data_bank = val


def _interp(lst, m, name, val):
    lst.interp[val] = m.group(1)


A4 = "([0-9A-F]{4})"
SCOPE = "(?:_S([0-9A-F]{4})_([0-9A-F]{4}))?"
ENTRY_LABEL = re.compile(r"E__(\w+?)__(M[01]X[01])__(jsr|jsl|irq|jmp)(?:__(\w+))?")
LABELS = [(re.compile(pattern), handler) for pattern, handler in (
    (r"([BQ])_" + A4 + r"(?:_(\d+))?", _block),         # block start; Q_ without a deadline test
    (r"H_" + A4, _into("handovers")),                    # hand-over point
    (r"OB_" + A4 + "_" + A4 + r"_(\d+)", _operand_block),  # block start on an instruction's operand bytes
    (r"IN_" + A4, _into("inline")),                      # entry row the bodies reaching it carry inline
    (r"TS_" + A4, _into("tail_sites")),                  # a jump that stays a tail call to an inline row
    (r"BS_" + A4, _into("block_sites")),                 # a tail hand-over that names its block
    (r"W_" + A4, _into("waits")),                        # wait on a cell interrupt code sets
    (r"U_" + A4, _into("uncounted")),                    # a BRA charged without its taken cycle
    (r"T_" + A4 + r"_(\d+)", _table),                    # indexed table and its entry count
    (r"A_" + A4, _into("named")),                        # other named address
    (r"E__.*", _entry),                                  # variant entry
    (r"(H[CDPAXUKJQW])_([0-9A-F_]+?)(?:_W(\d+))?" + SCOPE, _cell),  # harness cell
    (r"HS_(\d+)" + SCOPE, _seeds),                       # harness start states
    (r"HR_([0-9A-F]{6})_([0-9A-F]{2})", _rom_byte),      # cartridge byte outside every listing
    (r"HV_" + A4 + r"_([0-9A-F]{6})_([0-9A-F]{2})" + SCOPE, _vram_event),  # cell a VRAM transfer sets
    (r"KIT_BLOCK_SITES", _block_sites),                  # every tail transfer names its block
    (r"KIT_DATA_BANK", _data_bank),                      # the data bank the window's entries run with
    (r"I__(\w+)", _interp),                              # interpreter-only routine
)]


def read_labels(lst, syms):
    for name, val in syms.items():
        for pattern, handler in LABELS:
            m = pattern.fullmatch(name)
            if m:
                handler(lst, m, name, val)
                break


class Listing:
    def __init__(self, window, bank, binary, syms, segs, dispatch, cycles, gated=False):
        self.window = window
        dispatch, self.row_index, self.plans = dispatch
        self.gated = gated  # calls test the image check's flag of the callee
        self.bank = bank
        self.bin = binary
        self.segs = sorted(segs)
        self.dispatch = dispatch
        self.cycles = cycles
        self.blocks = {}      # addr -> expected n or None
        self.quiet = set()
        self.handovers = set()
        self.tables = {}      # addr -> known count
        self.named = set()
        self.entries = []     # (alias, state, addr, ret, sched)
        self.interp = {}      # addr -> alias
        self.endless = set()  # (addr, state) of entries that need not return
        self.binary = set()   # (addr, state) of entries never entered in decimal mode
        self.dpdb = set()     # (addr, state) of entries entered with D and DB pushed after the return
        self.pushed = {}      # (addr, state) -> bytes pushed above the return
        self.y_below = {}     # (addr, state) -> the bound Y starts below (flag yselN)
        self.x_below = {}     # (addr, state) -> the bound X starts below (flag xselN)
        self.data_bank = bank
        self.cells = {}       # (addr24, (lo, hi) or (0, 0)) -> the values the harness gives it
        self.seeds = {}       # (lo, hi) or (0, 0) -> the start states the harness runs those entries from
        self.rom_bytes = {}   # addr24 -> a cartridge byte outside every listing, for the harness
        self.vram_events = []  # (VRAM word, addr24, value, (lo, hi) or (0, 0)): cells a VRAM transfer sets
        self.inline = set()   # entry rows whose branches stay in the body that reaches them
        self.tail_sites = set()  # jumps and branches that stay tail calls to an inline row
        self.block_sites = set()  # jumps and branches whose tail hand-over names their block as the site
        self.waits = set()    # wait blocks on interrupt-set cells: the loop-back hands over outside a slice
        self.uncounted = set()  # BRAs the guest's charge counts as 2 cycles (none for taking them)
        self.window_block_sites = False  # every tail transfer names its block's first address as the site
        self.operand_runs = {}  # block start inside an instruction -> where its decoding joins the listing's
        read_labels(self, syms)
        self.entries.sort(key=lambda e: (e[2], e[1]))
        for a in sorted(self.waits - set(self.blocks)):
            raise GenError(f"wait ${a:04X}: an interrupt wait is a block with a deadline test")

    def covered(self, addr):
        return any(s <= addr < s + n for s, n in self.segs)

    def byte(self, addr):
        if not self.covered(addr):
            raise GenError(f"${self.bank:02X}:{addr:04X} is outside the listing's code")
        return self.bin[addr - 0x8000]

    def a24(self, addr):
        return self.bank << 16 | addr

    def row(self, addr24):
        return self.dispatch.get(addr24)

    def slot_index(self, addr24, state):
        """The dispatch slot's number in the table's slot flags, or None."""
        k = self.row_index.get(addr24)
        return None if k is None else 4 * k + state


# ---- decoding and flow ----------------------------------------------------------

class Insn:
    __slots__ = ("addr", "op", "mnem", "mode", "len", "operand", "m8", "x8", "after", "skip", "rest", "uncounted")


# Instructions the interpreter runs at a hand-over: the block before them
# does not count them.
HANDOFF_OPS = ("BRK", "COP", "WAI", "STP")


def block_cycles(cycles, insns):
    """A block's base count: its instructions but a hand-over's last one (a
    BRA the guest's charge counts without its taken cycle, one less)."""
    return sum(op_cycles(cycles, i.op, i.m8, i.x8) - (1 if i.uncounted else 0)
               for i in insns if i.mnem not in HANDOFF_OPS)


def decode(lst, addr, m8, x8):
    i = Insn()
    i.addr, i.m8, i.x8 = addr, m8, x8
    i.op = lst.byte(addr)
    i.mnem, i.mode = OPS[i.op]
    i.len = op_len(i.op, m8, x8)
    v = 0
    for k in range(1, i.len):
        v |= lst.byte((addr + k) & 0xFFFF) << (8 * (k - 1))
    i.operand = v
    i.uncounted = addr in lst.uncounted
    if i.uncounted and i.mnem != "BRA":
        raise GenError(f"${addr:04X}: an uncounted taken branch is a BRA, not {i.mnem}")
    return i


def after_state(i, m8, x8):
    if i.mnem == "REP":
        return (m8 and not (i.operand & 0x20)), (x8 and not (i.operand & 0x10))
    if i.mnem == "SEP":
        return (m8 or bool(i.operand & 0x20)), (x8 or bool(i.operand & 0x10))
    if i.mnem in ("PLP", "XCE", "RTI"):
        return getattr(i, "after", None)
    return m8, x8


def branch_target(i):
    if i.mode == "rel8":
        off = i.operand - 256 if i.operand >= 128 else i.operand
        return (i.addr + 2 + off) & 0xFFFF
    if i.mode == "rel16":
        return (i.addr + 3 + i.operand) & 0xFFFF
    return i.operand


class Routine:
    """One variant entry: the blocks reachable from its entry with their
    register widths."""

    def __init__(self, lst, alias, state, addr, ret, sched):
        self.lst, self.alias, self.state, self.addr, self.ret, self.sched = lst, alias, state, addr, ret, sched
        self.name = f"{alias}_{STATE_NAMES[state]}"
        self.blocks = {}  # (addr, m8, x8) -> [Insn]
        self.externals = []  # (addr24, kind) reached outside translated code
        self.baked = []  # (table addr, count): jump-table words the body holds as constants
        self.run_on_from = {}  # block key -> the block that runs on into it (not by a branch)
        self.walk()

    def site_block(self, key):
        """The start of the block a hand-over site names: a quiet block
        reached by running on is part of the block before it."""
        seen = set()
        while key[0] in self.lst.quiet and key in self.run_on_from and key not in seen:
            seen.add(key)
            key = self.run_on_from[key]
        return key[0]

    def is_entry_row(self, addr):
        return self.lst.row(self.lst.a24(addr)) is not None and addr != self.addr

    def transfer_kind(self, addr, site=None):
        """How a jump or branch to addr in this bank is translated."""
        if addr in self.lst.handovers:
            return "handover"
        if site in self.lst.tail_sites and self.is_entry_row(addr):
            return "tail"
        if addr in self.lst.inline:
            return "inline"
        if self.is_entry_row(addr) or addr in self.lst.interp:
            return "tail"
        return "inline"

    def walk(self):
        lst = self.lst
        m8, x8 = bool(self.state & 2), bool(self.state & 1)
        if self.addr not in lst.blocks:
            raise GenError(f"{self.name}: the entry ${self.addr:04X} is no block start")
        todo = [(self.addr, m8, x8)]
        # The widths each PHP on the path pushed, so that a PLP can name the
        # widths it restores (a block keeps the stack of its first path).
        self.pstack_at = {todo[0]: ()}
        while todo:
            key = todo.pop()
            if key in self.blocks:
                continue
            addr, m8, x8 = key
            if addr not in lst.blocks:
                raise GenError(f"{self.name}: ${addr:04X} starts a block in the flow but has no block label")
            insns = []
            self.blocks[key] = insns
            self.pstack = list(self.pstack_at.get(key, ()))
            # A block on an instruction's operand decodes other instructions
            # than the listing's until it lands on their boundary at join.
            join = lst.operand_runs.get(addr)
            a = addr
            while True:
                i = decode(lst, a, m8, x8)
                insns.append(i)
                on_operand = join is not None and a < join
                if on_operand and a + i.len > join:
                    raise GenError(f"{self.name}: the decoding from ${addr:04X} passes its join ${join:04X} "
                                   f"inside the instruction at ${a:04X}")
                for k in range(1, i.len):
                    inner = (a + k) & 0xFFFF
                    if on_operand or inner in lst.operand_runs:
                        continue  # the other decoding's labels, or the entry on this operand
                    if inner in lst.blocks or inner in lst.named or inner in lst.handovers:
                        raise GenError(f"{self.name}: label ${inner:04X} falls inside the instruction at ${a:04X}")
                nxt = (a + i.len) & 0xFFFF
                st = after_state(i, m8, x8)
                mn = i.mnem
                if mn in BRANCHES:
                    self.follow(branch_target(i), m8, x8, todo, i, branch=True)
                    self.follow(nxt, m8, x8, todo, i, branch=False)
                    break
                if mn == "BRA" and self.skips_filler(i):
                    # Over unreachable filler to code that starts no block:
                    # the path goes on in this block.
                    i.skip = True
                    a = branch_target(i)
                    continue
                if mn in ("BRA", "BRL") or (mn == "JMP" and i.mode == "abs"):
                    self.follow(branch_target(i), m8, x8, todo, i, branch=True)
                    break
                if mn in ("JSR", "JSL"):
                    if mn == "JSR" and i.mode == "abs":
                        self.call_target(lst.a24(i.operand), "jsr", m8, x8)
                    elif mn == "JSL":
                        self.call_target(i.operand, "jsl", m8, x8)
                    else:
                        self.table(i, m8, x8, "jsr")
                    self.follow(nxt, m8, x8, todo, i, branch=False, must_block=True)
                    break
                if mn == "JMP" and i.mode == "absxind":
                    self.table(i, m8, x8, "jmp")
                    break
                if mn == "JML" and i.mode == "long":
                    self.call_target(i.operand, "jmp", m8, x8)
                    break
                if mn in ("RTS", "RTL", "RTI"):
                    break
                if mn in HANDOFF_OPS:
                    # The interpreter runs it (and charges it): a hand-over at
                    # the instruction itself.
                    self.externals.append((lst.a24(a), self.ret))
                    break
                if (mn, i.mode) in (("JMP", "absind"), ("JML", "abslongind")):
                    break  # a target read at run time, through the dispatch table
                if mn in ("MVN", "MVP") and a == addr:
                    raise GenError(f"{self.name}: the block move at ${a:04X} starts a block; it repeats at its own "
                                   "address, so it moves inside the block it ends or runs on")
                if mn == "PHP":
                    self.pstack.append((m8, x8))
                if mn == "PLP":
                    # The widths of the PHP it pairs with, else those it is
                    # reached with; any others hand over at the next instruction.
                    st = self.pstack.pop() if self.pstack else (m8, x8)
                elif mn == "XCE":
                    st = (m8, x8)  # into emulation mode the interpreter goes on
                i.after = st
                m8, x8 = st
                if nxt in lst.handovers:
                    self.externals.append((lst.a24(nxt), self.ret))
                    break
                if nxt in lst.blocks:
                    self.pstack_at.setdefault((nxt, m8, x8), tuple(self.pstack))
                    self.run_on_from.setdefault((nxt, m8, x8), key)
                    todo.append((nxt, m8, x8))
                    break
                a = nxt

    def skips_filler(self, i):
        """A forward BRA whose skipped bytes are all $FF filler (with no label
        among them) to an address that starts no block."""
        lst = self.lst
        t = branch_target(i)
        nxt = (i.addr + i.len) & 0xFFFF
        if t <= nxt or t in lst.blocks or t in lst.handovers:
            return False
        gap = range(nxt, t)
        # A branch past the listing's own bytes (to another routine's code)
        # skips no filler.
        if not all(lst.covered(k) for k in gap):
            return False
        return all(lst.byte(k) == 0xFF and k not in lst.blocks and k not in lst.named for k in gap)

    def follow(self, dest, m8, x8, todo, i, branch, must_block=False):
        self.pstack_at.setdefault((dest, m8, x8), tuple(self.pstack))
        kind = self.transfer_kind(dest, i.addr) if branch else ("handover" if dest in self.lst.handovers else "inline")
        if kind == "handover":
            self.externals.append((self.lst.a24(dest), self.ret))
            return
        if kind == "tail":
            self.call_target(self.lst.a24(dest), "jmp", m8, x8)
            return
        if dest not in self.lst.blocks:
            what = "the return point of the call" if must_block else ("branch target" if branch else "fall-through")
            raise GenError(f"{self.name}: {what} ${dest:04X} after ${i.addr:04X} {i.mnem} is no block start")
        todo.append((dest, m8, x8))

    def call_target(self, a24, kind, m8, x8):
        # Targets outside the window's own bytes: the harness gives them a
        # stand-in unless another listing of the image covers them.
        if not self.lst.covered(a24 & 0xFFFF) or (a24 >> 16) != self.lst.bank:
            self.externals.append((a24, kind if kind in ("jsr", "jsl") else self.ret))

    def table(self, i, m8, x8, kind):
        count = self.lst.tables.get(i.operand)
        if count is None:
            raise GenError(f"{self.name}: the table ${i.operand:04X} of ${i.addr:04X} has no table label")
        self.baked.append((i.operand, count))
        for k in range(count):
            w = self.lst.byte(i.operand + 2 * k) | self.lst.byte(i.operand + 2 * k + 1) << 8
            # A word the translation knows is a routine's entry: one that
            # names no row (inside another routine's code) is no target.
            if self.lst.row(self.lst.a24(w)) is None:
                raise GenError(f"{self.name}: word {k} of the table ${i.operand:04X} of ${i.addr:04X} is ${w:04X}, "
                               "where the dispatch table has no row")
            self.call_target(self.lst.a24(w), kind, m8, x8)

    def executed(self):
        """The guest bytes the body stands for: every instruction of its
        blocks (inline fragments included) and the table words it bakes in,
        as sorted (start, length) runs. Filler a BRA skips and tables read at
        run time are not among them."""
        at = set()
        for insns in self.blocks.values():
            for i in insns:
                at.update((i.addr + k) & 0xFFFF for k in range(i.len))
        for t, count in self.baked:
            at.update((t + k) & 0xFFFF for k in range(2 * count))
        runs = []
        for a in sorted(at):
            if runs and runs[-1][0] + runs[-1][1] == a:
                runs[-1][1] += 1
            else:
                runs.append([a, 1])
        return [tuple(r) for r in runs]

    def slot(self, a24, m8, x8):
        row = self.lst.row(a24)
        if row is None:
            return None
        return row[(2 if m8 else 0) | (1 if x8 else 0)]


# ---- emission -------------------------------------------------------------------

def h2(v):
    return f"0x{v:02X}"


def h4(v):
    return f"0x{v:04X}"


def h6(v):
    return f"0x{v:06X}"


def label(key):
    a, m8, x8 = key
    return f"b_{a:04X}_m{int(m8)}x{int(x8)}"


# KITGEN_LITERAL=1 writes the plain forms the generator wrote before its
# faster ones (full-width index registers, the check after a call byte by
# byte), for comparing the two.
LITERAL = os.environ.get("KITGEN_LITERAL") == "1"

# Instructions whose translation does not depend on the operand or the widths.
FIXED_OPS = {
    "TXS": "cpu->S = cpu->X;",
    "TCS": "cpu->S = cpu->A;",
    "TSC": "kit_lda16(cpu, cpu->S);",
    "TDC": "kit_lda16(cpu, cpu->D);",
    "TCD": "kit_tcd(cpu);",
    "XBA": "kit_xba(cpu);",
    "PHB": "kit_push8(cpu, cpu->DB);",
    "PHK": "kit_push8(cpu, cpu->PB);",
    "PLB": "kit_plb(cpu);",
    "PHD": "kit_push16(cpu, cpu->D);",
    "PLD": "kit_pld(cpu);",
    "PHP": "kit_php(cpu);",
}


class Emitter:
    def __init__(self, r):
        self.r = r
        self.lst = r.lst
        self.out = []
        self.refs = set()   # variant names referenced
        self.tables = []    # static KitTarget arrays

    def index(self, i, reg):
        """An index register as an address takes it: with x = 1 its high
        byte is zero (SEP and PLP clear it), which the byte form tells the
        compiler, so that a sum that cannot carry costs no carry."""
        return f"(uint8_t)cpu->{reg}" if i.x8 and not LITERAL else f"cpu->{reg}"

    def ea(self, i, read):
        o, md = i.operand, i.mode
        if md == "dp":
            return f"kit_dp(cpu, {h2(o)})"
        if md == "dpx":
            return f"kit_dp(cpu, {h2(o)}, {self.index(i, 'X')})"
        if md == "dpy":
            return f"kit_dp(cpu, {h2(o)}, {self.index(i, 'Y')})"
        if md == "dpind":
            return f"kit_dp_ind(cpu, {h2(o)})"
        if md == "dpxind":
            return f"kit_dp_x_ind(cpu, {h2(o)})"
        if md == "dpindy":
            return f"kit_dp_ind_y(cpu, {h2(o)}, {'true' if read else 'false'})"
        if md == "dplong":
            return f"kit_dp_long(cpu, {h2(o)})"
        if md == "dplongy":
            return f"kit_dp_long(cpu, {h2(o)}, cpu->Y)"
        if md == "abs":
            return f"kit_abs(cpu, {h4(o)})"
        if md in ("absx", "absy"):
            reg = self.index(i, "X" if md == "absx" else "Y")
            return f"kit_absi{'_read' if read else ''}(cpu, {h4(o)}, {reg})"
        if md == "long":
            return f"kit_long({h6(o)})"
        if md == "longx":
            return f"kit_longi({h6(o)}, {self.index(i, 'X')})"
        if md == "sr":
            return f"kit_sr(cpu, {h2(o)})"
        if md == "srindy":
            return f"kit_sr_ind_y(cpu, {h2(o)})"
        raise GenError(f"{self.r.name}: no effective address for mode {md} at ${i.addr:04X}")

    def value(self, i, wide):
        """The operand value of a read instruction at the given width."""
        if i.mode in ("immm", "immx"):
            return h4(i.operand) if wide else h2(i.operand)
        return f"kit_rd{'16' if wide else '8'}(cpu, {self.ea(i, True)})"

    def emit(self, s):
        self.out.append("  " + s)

    def insn(self, i):
        mn, md = i.mnem, i.mode
        m16, x16 = not i.m8, not i.x8
        e = self.emit
        w = "16" if m16 else "8"
        wx = "16" if x16 else "8"
        a_cast = "cpu->A" if m16 else "(uint8_t)cpu->A"
        if mn in ("LDA", "ORA", "AND", "EOR", "ADC", "SBC"):
            e(f"kit_{mn.lower()}{w}(cpu, {self.value(i, m16)});")
        elif mn in ("LDX", "LDY"):
            e(f"kit_{mn.lower()}{wx}(cpu, {self.value(i, x16)});")
        elif mn == "CMP":
            e(f"kit_cmp{w}(cpu, {a_cast}, {self.value(i, m16)});")
        elif mn in ("CPX", "CPY"):
            reg = "cpu->X" if mn == "CPX" else "cpu->Y"
            e(f"kit_cmp{wx}(cpu, {reg if x16 else '(uint8_t)' + reg}, {self.value(i, x16)});")
        elif mn == "BIT":
            if md == "immm":
                e(f"kit_bit_imm{w}(cpu, {self.value(i, m16)});")
            else:
                e(f"kit_bit{w}(cpu, {self.value(i, m16)});")
        elif mn in ("STA", "STZ"):
            v = "0" if mn == "STZ" else ("cpu->A" if m16 else "(uint8_t)cpu->A")
            e(f"kit_wr{w}(cpu, {self.ea(i, False)}, {v});")
        elif mn in ("STX", "STY"):
            reg = "cpu->X" if mn == "STX" else "cpu->Y"
            e(f"kit_wr{wx}(cpu, {self.ea(i, False)}, {reg if x16 else '(uint8_t)' + reg});")
        elif mn in ("ASL", "LSR", "ROL", "ROR", "INC", "DEC", "TSB", "TRB"):
            fn = f"kit_{mn.lower()}{w}"
            if md == "acc":
                if m16:
                    e(f"cpu->A = {fn}(cpu, cpu->A);")
                else:
                    e(f"kit_set_a8(cpu, {fn}(cpu, (uint8_t)cpu->A));")
            else:
                wr = "kit_wr16_rmw" if m16 else "kit_wr8"
                e(f"{{ KitEa ea = {self.ea(i, False)}; {wr}(cpu, ea, {fn}(cpu, kit_rd{w}(cpu, ea))); }}")
        elif mn in ("INX", "INY", "DEX", "DEY"):
            reg = "cpu->X" if mn[2] == "X" else "cpu->Y"
            fn = f"kit_{'inc' if mn[0] == 'I' else 'dec'}{wx}"
            e(f"{reg} = {fn}(cpu, {reg if x16 else '(uint8_t)' + reg});")
        elif mn in ("TAX", "TAY", "TSX", "TXY", "TYX"):
            src = {"TAX": "cpu->A", "TAY": "cpu->A", "TSX": "cpu->S", "TXY": "cpu->X", "TYX": "cpu->Y"}[mn]
            dst = "x" if mn in ("TAX", "TSX", "TYX") else "y"
            e(f"kit_ld{dst}{wx}(cpu, {src if x16 else '(uint8_t)' + src});")
        elif mn in ("TXA", "TYA"):
            src = "cpu->X" if mn == "TXA" else "cpu->Y"
            e(f"kit_lda{w}(cpu, {src if m16 else '(uint8_t)' + src});")
        elif mn in FIXED_OPS:
            e(FIXED_OPS[mn])
        elif mn == "PHA":
            e(f"kit_push{w}(cpu, {a_cast});")
        elif mn == "PLA":
            e(f"kit_lda{w}(cpu, kit_pull{w}(cpu));")
        elif mn in ("PHX", "PHY"):
            reg = "cpu->X" if mn == "PHX" else "cpu->Y"
            e(f"kit_push{wx}(cpu, {reg if x16 else '(uint8_t)' + reg});")
        elif mn in ("PLX", "PLY"):
            e(f"kit_ld{mn[2].lower()}{wx}(cpu, kit_pull{wx}(cpu));")
        elif mn == "PEA":
            e(f"kit_push16(cpu, {h4(i.operand)});")
        elif mn == "PEI":
            e(f"kit_push16(cpu, kit_rd16(cpu, kit_dp(cpu, {h2(i.operand)})));")
        elif mn == "PER":
            e(f"kit_push16(cpu, {h4((i.addr + 3 + i.operand) & 0xFFFF)});")
        elif mn in ("CLC", "SEC", "CLI", "SEI", "CLD", "SED", "CLV"):
            flag = {"C": "c", "I": "i", "D": "d", "V": "v"}[mn[2]]
            e(f"cpu->flag_{flag} = {1 if mn[0] == 'S' else 0};")
        elif mn == "REP":
            e(f"kit_rep(cpu, {h2(i.operand)});")
        elif mn == "SEP":
            e(f"kit_sep(cpu, {h2(i.operand)});")
        elif mn in ("NOP", "WDM"):
            e("// " + mn)
        elif mn == "BRA" and getattr(i, "skip", False):
            e(f"// BRA over filler to ${branch_target(i):04X}")
        elif mn == "PLP":
            nxt = (i.addr + i.len) & 0xFFFF
            st = (2 if i.after[0] else 0) | (1 if i.after[1] else 0)
            e("kit_plp(cpu);")
            e(f"if (kit_state_of(cpu) != {st}) return kit_hand_over_in_block(f, {h4(nxt)}, {i.rest});")
        elif mn == "XCE":
            nxt = (i.addr + i.len) & 0xFFFF
            e(f"if (kit_xce(cpu)) return kit_hand_over_in_block(f, {h4(nxt)}, {i.rest});")
        elif mn in ("MVN", "MVP"):
            dst, src = i.operand & 0xFF, i.operand >> 8
            e(f"kit_move(cpu, {h2(dst)}, {h2(src)}, {1 if mn == 'MVN' else -1});")
        else:
            return False
        return True

    def fn_ref(self, name):
        if name is None:
            return "nullptr"
        self.refs.add(name)
        return name

    def slot_of(self, a24, m8, x8):
        """The flag number of the callee's slot when calls are gated, else
        the kit's mark for an ungated target."""
        k = self.lst.slot_index(a24, (2 if m8 else 0) | (1 if x8 else 0)) if self.lst.gated else None
        return "kKitUngated" if k is None else str(k)

    def callee(self, a24, m8, x8):
        """The callee's variant as a direct call takes it: null while the
        image check keeps the callee on the interpreter."""
        fn = self.r.slot(a24, m8, x8)
        if fn is None:
            return "nullptr"
        k = self.slot_of(a24, m8, x8)
        return self.fn_ref(fn) if k == "kKitUngated" else f"kit_gate({k}, {self.fn_ref(fn)})"

    def transfer(self, dest24, site, m8, x8):
        """A tail transfer to dest24 (a jump or a taken branch)."""
        r = self.r
        pb_site = f"(uint32_t)cpu->PB << 16 | {h4(site)}"
        if (dest24 & 0xFFFF) in self.lst.handovers and dest24 >> 16 == self.lst.bank:
            return f"return kit_fall_into_untranslated(f, {h4(dest24 & 0xFFFF)});"
        fn = r.slot(dest24, m8, x8)
        if dest24 >> 16 == self.lst.bank:
            tgt = f"(uint32_t)cpu->PB << 16 | {h4(dest24 & 0xFFFF)}"
            return f"return kit_tail(f, {tgt}, {pb_site}, {self.callee(dest24, m8, x8)});"
        if fn is None:
            return f"return kit_jml_untranslated(f, {h6(dest24)}, {pb_site});"
        return (f"cpu->PB = {h2(dest24 >> 16)}; return kit_tail(f, {h6(dest24)}, {pb_site}, "
                f"{self.callee(dest24, m8, x8)});")

    def site_of(self, i):
        """The site a tail transfer at i passes: the jump's own address, or
        its block's first address where the listing names this jump's block
        as the site (a quiet block it runs on into counts as part of the
        block before it) or the whole window names block sites."""
        if i.addr in self.lst.block_sites:
            return self.r.site_block(self.cur_key)
        return self.block_start if self.lst.window_block_sites else i.addr

    def goto_or_transfer(self, dest, i, branch):
        r = self.r
        kind = r.transfer_kind(dest, i.addr) if branch else ("handover" if dest in self.lst.handovers else "inline")
        if kind == "handover":
            return f"return kit_fall_into_untranslated(f, {h4(dest)});"
        if kind == "tail":
            return self.transfer(self.lst.a24(dest), self.site_of(i), i.m8, i.x8)
        st = after_state(i, i.m8, i.x8)
        return f"goto {label((dest, st[0], st[1]))};"

    def call(self, i, nxt, call):
        """A call, then the path after it: on in the caller's widths only
        where the callee left them. A callee the interpreter ran
        (untranslated, or kept off by the image check) may leave others,
        or the other mode (native or emulation); the console goes on from
        the return address in what it left, and so does the interpreter
        here. A REP or SEP of both widths there sets them whatever the
        callee left, so only the mode is held there. The check compares the
        mode byte of the call and the flag bytes m, x and e at once."""
        st = (2 if i.m8 else 0) | (1 if i.x8 else 0)
        first = self.r.blocks[(nxt, i.m8, i.x8)][0]
        both = first.mnem in ("REP", "SEP") and first.operand & 0x30 == 0x30
        hand_over = f"return kit_fall_into_untranslated(f, {h4(nxt)});"
        if LITERAL:
            # The plain form: the mode read before the call, the flag bytes
            # after it one by one.
            left = "kit_left_other_mode_plain(cpu, e)" if both else f"kit_left_other_widths_plain(cpu, {st}, e)"
            self.emit("{")
            self.emit("  const uint8_t e = cpu->flag_e;")
            self.emit(f"  KIT_CALL({call[:-1]}, true));")
            self.emit(f"  if ({left}) {hand_over}")
            self.emit("}")
        else:
            left = "kit_left_other_mode(cpu)" if both else f"kit_left_other_widths(cpu, {st})"
            self.emit(f"KIT_CALL({call});")
            self.emit(f"if ({left}) {hand_over}")
        self.emit(f"goto {label((nxt, i.m8, i.x8))};")

    def known_table(self, i, kind):
        count = self.lst.tables[i.operand]
        name = f"kTable_{i.addr:04X}_m{int(i.m8)}x{int(i.x8)}"
        rows = []
        for k in range(count):
            w = self.lst.byte(i.operand + 2 * k) | self.lst.byte(i.operand + 2 * k + 1) << 8
            fn = self.r.slot(self.lst.a24(w), i.m8, i.x8)
            st = (2 if i.m8 else 0) | (1 if i.x8 else 0)
            gate = self.slot_of(self.lst.a24(w), i.m8, i.x8) if fn else "kKitUngated"
            rows.append(f"{{{h4(w)}, {self.fn_ref(fn)}, {st}, {gate}}}")
        self.tables.append(f"static const KitTarget {name}[{count}] = {{{', '.join(rows)}}};")
        return name, count

    def block(self, key, insns):
        a, m8, x8 = key
        lst = self.lst
        self.block_start = a
        self.cur_key = key
        self.out.append(f"{label(key)}:")
        n = block_cycles(lst.cycles, insns)
        expected = lst.blocks.get(a)
        if expected is not None and expected != n:
            raise GenError(f"{self.r.name}: block ${a:04X} counts {n} cycles, the listing names {expected}")
        if a in lst.quiet:
            self.emit(f"kit_block_charge(f, {n});")
        else:
            self.emit(f"KIT_BLOCK(f, {h4(a)}, {n});")
        for idx, i in enumerate(insns):
            last = idx == len(insns) - 1
            mn = i.mnem
            nxt = (i.addr + i.len) & 0xFFFF
            # What the block's count holds of the instructions after this
            # one: a hand-over here gives it back (the interpreter charges
            # what it runs).
            i.rest = block_cycles(lst.cycles, insns[idx + 1:])
            if self.insn(i):
                if last:
                    st = after_state(i, i.m8, i.x8)
                    if nxt in lst.handovers:
                        self.emit(f"return kit_fall_into_untranslated(f, {h4(nxt)});")
                    else:
                        self.emit(f"goto {label((nxt, st[0], st[1]))};")
                continue
            if mn in BRANCHES:
                t = branch_target(i)
                # A wait's loop-back outside a scheduler slice: no deadline
                # can end it natively, so the interpreter takes the loop head.
                wait = (f"if (!interp_bridge_in_lle_scheduler()) return kit_fall_into_untranslated(f, {h4(t)}); "
                        if t == a and t in lst.waits else "")
                self.emit(f"if (kit_branch(cpu, {BRANCHES[mn]})) {{ {wait}{self.goto_or_transfer(t, i, True)} }}")
                self.emit(self.goto_or_transfer(nxt, i, False))
            elif mn in ("BRA", "BRL") or (mn == "JMP" and i.mode == "abs"):
                self.emit(self.goto_or_transfer(branch_target(i), i, True))
            elif mn == "JSR" and i.mode == "abs":
                st = (2 if i.m8 else 0) | (1 if i.x8 else 0)
                fn = self.callee(lst.a24(i.operand), i.m8, i.x8)
                self.call(i, nxt, f"kit_jsr(cpu, {h4(i.addr)}, {h4(i.operand)}, {fn}, {st})")
            elif mn == "JSL":
                st = (2 if i.m8 else 0) | (1 if i.x8 else 0)
                fn = self.callee(i.operand, i.m8, i.x8)
                self.call(i, nxt, f"kit_jsl(cpu, {h4(i.addr)}, {h6(i.operand)}, {fn}, {st})")
            elif mn == "JSR":
                name, count = self.known_table(i, "jsr")
                self.call(i, nxt, f"kit_jsr_table(cpu, {h4(i.addr)}, {h4(i.operand)}, {name}, {count})")
            elif mn == "JMP" and i.mode == "absxind":
                name, count = self.known_table(i, "jmp")
                self.emit(f"return kit_jmp_table(f, {h4(i.addr)}, {h4(i.operand)}, {name}, {count});")
            elif mn == "JMP" and i.mode == "absind":
                self.emit(f"return kit_jmp_ind(f, {h4(i.addr)}, {h4(i.operand)});")
            elif mn == "JML" and i.mode == "abslongind":
                self.emit(f"return kit_jml_ind(f, {h4(i.addr)}, {h4(i.operand)});")
            elif mn == "JML":
                self.emit(self.transfer(i.operand, self.site_of(i), i.m8, i.x8))
            elif mn in HANDOFF_OPS:
                self.emit(f"return kit_fall_into_untranslated(f, {h4(i.addr)});")
            elif mn == "RTS":
                self.emit(f"return kit_rts(f, {h4(i.addr)});")
            elif mn == "RTL":
                self.emit(f"return kit_rtl(f, {h4(i.addr)});")
            elif mn == "RTI":
                self.emit("return kit_rti(f);")
            else:
                raise GenError(f"{self.r.name}: ${i.addr:04X} {mn} has no translation")

    def body(self, fname):
        r = self.r
        first = (r.addr, bool(r.state & 2), bool(r.state & 1))
        self.out.append(f"static uint32_t {fname}(CpuState* cpu) {{")
        self.emit("KitFrame f = kit_prologue(cpu);")
        self.emit(f"goto {label(first)};")
        for key in sorted(r.blocks, key=lambda k: (k != first, k)):
            self.block(key, r.blocks[key])
        self.out.append("}")
        # Labels by order of appearance, so that variants whose translated
        # code is the same come out as the same text and share one body.
        text = "\n".join(self.out)
        names = {}
        for m in re.finditer(r"b_([0-9A-F]{4})_m[01]x[01]", text):
            names.setdefault(m.group(0), f"L{m.group(1)}_{len(names)}")
        return re.sub(r"b_[0-9A-F]{4}_m[01]x[01]", lambda m: names[m.group(0)], text)


def generate(lst, parts=1):
    """The routines of the window and the text of its translation units:
    the bodies in address order, cut into `parts` units of about equal
    size, each variant entry in its body's unit."""
    routines = [Routine(lst, *e) for e in lst.entries]
    names = {r.name for r in routines}
    for r in routines:
        row = lst.row(lst.a24(r.addr))
        if row is None or row[r.state] != r.name:
            raise GenError(f"{r.name}: the dispatch table has no slot for it at ${lst.bank:02X}:{r.addr:04X}")
    # Every interpreter-only routine the listing declares has its row, and
    # its name, where it carries an address, carries this one.
    for addr, alias in sorted(lst.interp.items()):
        a24 = lst.a24(addr)
        plan = lst.plans.get(a24)
        if plan != "interpreter":
            raise GenError(f"{alias}: declared interpreted at ${a24:06X}, where the dispatch table has "
                           + (f"a {plan} row" if plan else "no row"))
        named = dispatch_table.named_address(alias)
        if named is not None and named != a24:
            raise GenError(f"{alias}: declared interpreted at ${a24:06X}, but it is the routine of ${named:06X}")
    # Every planned slot of an address the listing starts a block at must be
    # filled here.
    for a24, row in sorted(lst.dispatch.items()):
        if a24 >> 16 != lst.bank or (a24 & 0xFFFF) not in lst.blocks or (a24 & 0xFFFF) in lst.inline:
            continue
        for s, nm in enumerate(row):
            if nm and nm not in names:
                raise GenError(f"{nm}: planned at ${a24:06X} but the listing declares no such entry")

    # One body per distinct translated text: (name, text, refs, tables, variants).
    bodies = []
    by_text = {}
    for r in routines:
        em = Emitter(r)
        text = em.body("@BODY@")
        if text not in by_text:
            fname = f"body_{r.name}"
            by_text[text] = len(bodies)
            bodies.append((fname, text.replace("@BODY@", fname), set(em.refs), list(em.tables), []))
        bodies[by_text[text]][4].append(r)

    # Contiguous runs of bodies (neighbours call each other most), cut where
    # the text reaches its share.
    parts = max(1, min(parts, len(bodies)))
    total = sum(len(b[1]) for b in bodies)
    groups = [[] for _ in range(parts)]
    done = 0
    for b in bodies:
        k = min(parts - 1, done * parts // max(total, 1))
        groups[k].append(b)
        done += len(b[1])

    head = [f"// Generated by tools/kitgen from generated/listings/{lst.window}.s: do not edit.",
            '#include "generated/dispatch_v2.h"',
            '#include "generated/routine_kit.h"',
            "",
            "#pragma GCC diagnostic ignored \"-Wunused-label\"",
            ""]
    texts = []
    for k, group in enumerate(groups):
        out = list(head)
        refs = set()
        tables = []
        for _, _, rf, tb, _ in group:
            refs |= rf
            tables += [t for t in tb if t not in tables]
        for r in routines:
            out.append(f"uint32_t {r.name}(CpuState* cpu);")
        for nm in sorted(refs - names):
            out.append(f"KIT_WEAK_ENTRY({nm});")
        out.append("")
        out.extend(tables)
        out.append("")
        for _, text, _, _, _ in group:
            out.append(text)
        out.append("")
        for fname, _, _, _, variants in group:
            for r in variants:
                sched = "true" if r.sched else "false"
                out.append(f"uint32_t {r.name}(CpuState* cpu) {{ return kit_variant(cpu, \"{r.name}\", "
                           f"{h4(r.addr)}, {sched}, {fname}); }}")
        if k == 0:
            out.append("")
            aliases = {}
            for r in routines:
                aliases.setdefault((r.addr, r.alias), [None] * 4)[r.state] = r.name
            for (addr, alias), slots in sorted(aliases.items()):
                vs = ", ".join(s or "nullptr" for s in slots)
                out.append(f"uint32_t {alias}(CpuState* cpu) {{")
                out.append(f"  static const TrovikEntryFn variants[4] = {{{vs}}};")
                base = lst.slot_index(lst.a24(addr), 0) if lst.gated else None
                out.append(f"  return kit_alias(cpu, \"{alias}\", {h6(lst.a24(addr))}, variants, "
                           f"{'kKitUngated' if base is None else base});")
                out.append("}")
            for addr, alias in sorted(lst.interp.items()):
                out.append(f"KIT_ALIAS_INTERPRETED({alias}, {h6(lst.a24(addr))})")
            if lst.gated:
                out.extend(proofs(lst, routines))
        texts.append("\n".join(out) + "\n")
    return routines, texts


def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def proofs(lst, routines):
    """Per variant entry the guest bytes it runs natively and the FNV-1a of
    the listing's bytes over them, in address order: at load the runtime
    hashes the image's bytes over the same runs and keeps a variant on the
    interpreter unless they agree."""
    out = ["", "static const RoutineProofRange kProofRanges[] = {"]
    recs = []
    first = 0
    for r in routines:
        runs = r.executed()
        data = bytes(lst.byte(a + k) for a, n in runs for k in range(n))
        for a, n in runs:
            out.append(f"  {{{h6(lst.a24(a))}, {n}}},")
        slot = lst.slot_index(lst.a24(r.addr), r.state)
        recs.append(f"  {{\"{r.name}\", {slot}, 0x{fnv1a(data):08X}u, {first}, {len(runs)}}},")
        first += len(runs)
    out.append("};")
    out.append("static const RoutineProof kProofs[] = {")
    out.extend(recs)
    out.append("};")
    out.append(f"extern const RoutineProofWindow kRoutineProofs_{lst.window};")
    out.append(f"const RoutineProofWindow kRoutineProofs_{lst.window} = {{\"{lst.window}\", kProofs, "
               f"{len(recs)}, kProofRanges}};")
    return out


def manifest(lst, routines):
    w = lst.window
    out = [f"// Generated by tools/kitgen from generated/listings/{w}.s: the harness's view of the window.",
           '#include "generated/kitgen_manifest.h"', ""]
    for r in routines:
        out.append(f"uint32_t {r.name}(CpuState* cpu);")
    out.append("")
    # The window's bytes, chunk by chunk.
    chunks = []
    for k, (s, n) in enumerate(lst.segs):
        data = lst.bin[s - 0x8000:s - 0x8000 + n]
        out.append(f"static const uint8_t kChunk{k}[] = {{")
        for j in range(0, len(data), 24):
            out.append("  " + ", ".join(f"0x{b:02X}" for b in data[j:j + 24]) + ",")
        out.append("};")
        chunks.append(f"{{{h6(lst.a24(s))}, {n}, kChunk{k}}}")
    out.append(f"static const KitgenChunk kChunks[] = {{{', '.join(chunks)}}};")
    # Base cycles of each block per entry state it is reached in (0xFFFF: never).
    charge = {a: [0xFFFF] * 4 for a in lst.blocks}
    for r in routines:
        for (a, m8, x8), insns in r.blocks.items():
            charge[a][(2 if m8 else 0) | (1 if x8 else 0)] = block_cycles(lst.cycles, insns)
    blocks = sorted(lst.blocks)
    out.append("static const KitgenBlock kBlocks[] = {" + ", ".join(
        f"{{{h6(lst.a24(a))}, {'true' if a in lst.quiet else 'false'}, {{{', '.join(str(n) for n in charge[a])}}}, "
        f"{'true' if a in lst.inline else 'false'}}}"
        for a in blocks) + "};")
    tables = sorted(lst.tables.items())
    out.append("static const KitgenTable kTables[] = {" + (", ".join(
        f"{{{h6(lst.a24(a))}, {c}}}" for a, c in tables) or "{0, 0}") + "};")
    hands = sorted(lst.handovers)
    out.append("static const uint32_t kHandovers[] = {" + (", ".join(h6(lst.a24(a)) for a in hands) or "0") + "};")
    ext = {}
    for r in routines:
        for a24, kind in r.externals:
            ext.setdefault(a24, kind)
    out.append("static const KitgenExternal kExternals[] = {" + (", ".join(
        f"{{{h6(a)}, kKitgenReturn_{k}}}" for a, k in sorted(ext.items())) or "{0, kKitgenReturn_jsr}") + "};")
    vals, cells = [], []
    # Window-wide cells sort before the scoped ones that replace them, and a
    # wider scope before a narrower one inside it.
    def cell_order(item):
        (a, (lo, hi)), _ = item
        return (a, hi != 0, -(hi - lo), lo)
    for (a, (lo, hi)), vs in sorted(lst.cells.items(), key=cell_order):
        cells.append(f"{{{h6(a)}, {len(vals)}, {len(vs)}, {h4(lo)}, {h4(hi)}}}")
        vals.extend(sorted(vs))
    out.append("static const uint8_t kCellValues[] = {" + (", ".join(h2(v) for v in vals) or "0") + "};")
    out.append("static const KitgenCell kCells[] = {" + (", ".join(cells) or "{0, 0, 0, 0, 0}") + "};")
    def seeds_of(addr):
        scoped = [n for (lo, hi), n in lst.seeds.items() if hi and lo <= addr <= hi]
        if len(scoped) > 1:
            raise GenError(f"${addr:04X}: two scoped seed counts apply")
        return scoped[0] if scoped else lst.seeds.get((0, 0), 0)

    out.append("static const KitgenVramEvent kVramEvents[] = {" + (", ".join(
        f"{{{h4(v)}, {h6(a)}, {h2(x)}, {h4(lo)}, {h4(hi)}}}" for v, a, x, (lo, hi) in sorted(lst.vram_events))
        or "{0, 0, 0, 0, 0}") + "};")
    # The widths each PLP leaves the path in, by the widths it is reached
    # with: other widths after it hand over to the interpreter.
    plps = {}
    for r in routines:
        for insns in r.blocks.values():
            for i in insns:
                if i.mnem == "PLP":
                    before = (2 if i.m8 else 0) | (1 if i.x8 else 0)
                    after = (2 if i.after[0] else 0) | (1 if i.after[1] else 0)
                    if plps.setdefault((i.addr, before), after) != after:
                        raise GenError(f"${i.addr:04X}: PLP expects two widths after it on paths of the same widths")
    out.append("static const KitgenPlp kPlps[] = {" + (", ".join(
        f"{{{h6(lst.a24(a))}, {b}, {x}}}" for (a, b), x in sorted(plps.items())) or "{0, 0, 0}") + "};")
    for a in lst.rom_bytes:
        if a >> 16 == lst.bank and lst.covered(a & 0xFFFF):
            raise GenError(f"${a:06X}: a harness byte inside the listing's own code")
    out.append("static const KitgenRomByte kRomBytes[] = {" + (", ".join(
        f"{{{h6(a)}, {h2(v)}}}" for a, v in sorted(lst.rom_bytes.items())) or "{0, 0}") + "};")
    out.append("static const uint32_t kUncounted[] = {" + (", ".join(
        h6(lst.a24(a)) for a in sorted(lst.uncounted)) or "0") + "};")
    out.append("static const uint32_t kWaits[] = {" + (", ".join(
        h6(lst.a24(a)) for a in sorted(lst.waits)) or "0") + "};")
    out.append("static const uint32_t kTailSites[] = {" + (", ".join(
        h6(lst.a24(a)) for a in sorted(lst.tail_sites)) or "0") + "};")
    out.append("static const uint32_t kInterpreted[] = {" + (", ".join(
        h6(lst.a24(a)) for a in sorted(lst.interp)) or "0") + "};")
    # The blocks each variant entry's body holds, with the widths of each
    # copy: the harness counts its coverage per body copy.
    body_blocks, body_at = [], {}
    for r in routines:
        body_at[r.name] = len(body_blocks)
        for a, m8, x8 in sorted(r.blocks):
            body_blocks.append(f"{h6(lst.a24(a) << 2 | (2 if m8 else 0) | (1 if x8 else 0))}")
    out.append("static const uint32_t kBodyBlocks[] = {" + (", ".join(body_blocks) or "0") + "};")
    ents = []
    for r in routines:
        key = (r.addr, r.state)
        ents.append(f"{{\"{r.name}\", {h6(lst.a24(r.addr))}, {r.state}, {r.name}, kKitgenReturn_{r.ret}, "
                    f"{'true' if r.sched else 'false'}, {'true' if key in lst.endless else 'false'}, "
                    f"{'true' if key in lst.binary else 'false'}, {'true' if key in lst.dpdb else 'false'}, "
                    f"{lst.pushed.get(key, 0)}, {lst.y_below.get(key, 0)}, {lst.x_below.get(key, 0)}, "
                    f"{seeds_of(r.addr)}, {body_at[r.name]}, {len(r.blocks)}}}")
    out.append("static const KitgenEntry kEntries[] = {")
    for e in ents:
        out.append(f"  {e},")
    out.append("};")
    out.append(f"extern const KitgenWindow kKitgenWindow_{w};")
    out.append(f"const KitgenWindow kKitgenWindow_{w} = {{\"{w}\", {h2(lst.bank)}, {h2(lst.data_bank)}, kChunks, {len(chunks)}, kBlocks, "
               f"{len(blocks)}, kTables, {len(tables)}, kHandovers, {len(hands)}, kExternals, {len(ext)}, kEntries, "
               f"{len(ents)}, kCells, {len(cells)}, kCellValues, kVramEvents, {len(lst.vram_events)}, "
               f"kRomBytes, {len(lst.rom_bytes)}, kPlps, {len(plps)}, kUncounted, {len(lst.uncounted)}, "
               f"kWaits, {len(lst.waits)}, kBodyBlocks, kTailSites, {len(lst.tail_sites)}, "
               f"kInterpreted, {len(lst.interp)}}};")
    return "\n".join(out) + "\n"


# ---- commands -------------------------------------------------------------------

def chunk_starts(src):
    """The chunk addresses of a listing and of the fragments it includes."""
    starts = []
    for line in open(src):
        m = re.match(r"\s*chunk\s+\$([0-9A-Fa-f]{4})\b", line)
        if m:
            starts.append(int(m.group(1), 16))
        m = re.match(r'\s*\.include\s+"([^"]+)"', line)
        if m and m.group(1) != "kit.inc":
            starts += chunk_starts(os.path.join(os.path.dirname(src), m.group(1)))
    return starts


def cmd_cfg(src, out):
    starts = chunk_starts(src)
    if not starts:
        raise GenError(f"{src}: no chunk")
    segs = "\n".join(f"  C{a:04X}: load = ROM, type = ro, start = ${a:04X};" for a in sorted(set(starts)))
    text = ("MEMORY { ROM: start = $8000, size = $8000, fill = yes, fillval = $00, file = %O; }\n"
            f"SEGMENTS {{\n{segs}\n}}\n")
    if not os.path.exists(out) or open(out).read() != text:
        with open(out, "w") as f:
            f.write(text)


def write_if_changed(path, text):
    if os.path.exists(path) and open(path).read() == text:
        return
    with open(path, "w") as f:
        f.write(text)


def cmd_gen(a):
    binary = open(a.bin, "rb").read()
    if len(binary) != 0x8000:
        raise GenError(f"{a.bin}: {len(binary)} bytes, not one 32 KiB bank")
    syms, segs = read_dbg(a.dbg)
    lst = Listing(a.window, int(a.bank, 16), binary, syms, segs, read_dispatch(a.dispatch), read_cycles(a.cycles),
                  a.gate)
    outs = a.out
    routines, texts = generate(lst, len(outs))
    for k, path in enumerate(outs):
        # A window with fewer bodies than units leaves the last ones empty.
        write_if_changed(path, texts[k] if k < len(texts) else
                         f"// Generated by tools/kitgen from generated/listings/{lst.window}.s: no body here.\n")
    write_if_changed(a.manifest, manifest(lst, routines))


def cmd_ops(a):
    """The generator's count and length of every opcode in every width, for
    the test that holds them against the interpreter."""
    cycles = read_cycles(a.cycles)
    out = ["// Generated by tools/kitgen: every opcode's base cycles and length as the generator",
           "// charges and decodes them, by (m << 1) | x.", '#include "generated/kitgen_manifest.h"', ""]
    for name, fn in (("kKitgenOpCycles", lambda op, m8, x8: op_cycles(cycles, op, m8, x8)),
                     ("kKitgenOpLength", op_len)):
        out.append(f"const uint8_t {name}[4][256] = {{")
        for st in range(4):
            vals = [fn(op, bool(st & 2), bool(st & 1)) for op in range(256)]
            out.append("  {" + ", ".join(str(v) for v in vals) + "},")
        out.append("};")
    # The operand forms whose data lies in bank DB.
    db_forms = {"abs": 1, "absx": 2, "absy": 3, "dpind": 4, "dpxind": 5, "dpindy": 6, "srindy": 7}
    vals = []
    for op in range(256):
        mnem, mode = OPS[op]
        vals.append(0 if mnem in ("JMP", "JSR", "PEA") else db_forms.get(mode, 0))
    out.append("const uint8_t kKitgenOpDataBankForm[256] = {" + ", ".join(str(v) for v in vals) + "};")
    write_if_changed(a.out, "\n".join(out) + "\n")


def op_forms():
    """Every instruction the generator translates into kit statements, by
    opcode and widths, as (opcode, state, mnemonic, mode, text, branch):
    the operand a parameter `op` of the form."""
    class _Form:
        name = "form"
        lst = None
    em = Emitter.__new__(Emitter)
    em.r, em.lst, em.refs, em.tables = _Form(), None, set(), []
    sentinels = {2: 0xA7, 3: 0xB6C5, 4: 0xD4E3F2}
    forms = []
    for st in range(4):
        m8, x8 = bool(st & 2), bool(st & 1)
        for op in range(256):
            i = Insn()
            i.addr, i.op, i.m8, i.x8 = 0xFF00, op, m8, x8
            i.mnem, i.mode = OPS[op]
            i.len = op_len(op, m8, x8)
            i.operand = sentinels.get(i.len, 0)
            i.uncounted, i.skip, i.rest = False, False, 0
            i.after = (m8, x8)
            if i.mnem in BRANCHES:
                forms.append((op, st, i.mnem, i.mode, f"return kit_branch(cpu, {BRANCHES[i.mnem]});", True))
                continue
            em.out = []
            if not em.insn(i):
                continue
            lines = [ln.strip() for ln in em.out]
            lines = [f"/* {ln[3:]} */" if ln.startswith("// ") else ln for ln in lines]
            if i.mnem == "PLP":
                lines = lines[:1]  # the hand-over test after it is the block's
            elif i.mnem == "XCE":
                lines = ["(void)kit_xce(cpu);"]
            text = " ".join(lines)
            if i.mode == "bm":
                text = text.replace("0xC5", "(uint8_t)op").replace("0xB6", "(uint8_t)(op >> 8)")
            else:
                text = (text.replace("0xD4E3F2", "(op & 0xFFFFFF)").replace("0xB6C5", "(uint16_t)op")
                        .replace(h4((0xFF03 + 0xB6C5) & 0xFFFF), "(uint16_t)(0xFF03 + op)")
                        .replace("0xA7", "(uint8_t)op"))
            for left in ("0xA7", "0xB6", "0xC5", "0xD4", "0xE3", "0xF2", "0xB5C8"):
                if left in text:
                    raise GenError(f"opcode ${op:02X}: the operand stays in {text!r}")
            forms.append((op, st, i.mnem, i.mode, text, False))
    return forms


def cmd_forms(a):
    """The table test's forms: one function per translated instruction and
    widths, running the generator's own statement for it."""
    out = ["// Generated by tools/kitgen: every instruction the generator translates, by opcode and",
           "// widths, as the generator's own kit statement with the operand a parameter.",
           '#include "generated/kitgen_manifest.h"', '#include "generated/routine_kit.h"', "",
           "namespace {"]
    rows = []
    for op, st, mnem, mode, text, branch in op_forms():
        fn = f"form_{op:02X}_{st}"
        if branch:
            out.append(f"bool {fn}(CpuState* cpu, uint32_t) {{ {text} }}")
        else:
            out.append(f"bool {fn}([[maybe_unused]] CpuState* cpu, [[maybe_unused]] uint32_t op) {{ {text} return false; }}")
        esc = text.replace("\\", "\\\\").replace('"', '\\"')
        rows.append(f'  {{0x{op:02X}, {st}, "{mnem}", "{mode}", {"true" if branch else "false"}, {fn}, "{esc}"}},')
    out.append("}  // namespace")
    out.append("const KitgenOpForm kKitgenOpForms[] = {")
    out.extend(rows)
    out.append("};")
    out.append(f"const uint32_t kKitgenOpFormCount = {len(rows)};")
    write_if_changed(a.out, "\n".join(out) + "\n")


def listing_declarations(dbgs):
    """What the assembled listings declare, from their debug files (each
    named for its window, bank first): {addr24: {(routine, state): [window,
    ...]}} of the variant entries and {addr24: [(alias, window), ...]} of
    the interpreter-only routines."""
    entries, interpreted = {}, {}
    for path in dbgs:
        window = os.path.basename(path).rsplit(".", 1)[0]
        m = re.match(r"bank([0-9A-Fa-f]{2})", window)
        if not m:
            raise GenError(f"{path}: the window's name does not start with bank and two hex digits")
        bank = int(m.group(1), 16)
        syms, _ = read_dbg(path)
        for name, val in syms.items():
            e = ENTRY_LABEL.fullmatch(name)
            if e:
                key = (e.group(1), STATES[e.group(2)])
                entries.setdefault(bank << 16 | val, {}).setdefault(key, []).append(window)
            i = re.fullmatch(r"I__(\w+)", name)
            if i:
                interpreted.setdefault(bank << 16 | val, []).append((i.group(1), window))
    return entries, interpreted


def cmd_dispatch(a):
    rows = dispatch_table.read(a.table)
    if a.listings:
        # The table is the program's: every row as the listings declare it.
        entries, interpreted = listing_declarations(a.listings)
        fault = dispatch_table.held(rows, entries, interpreted)
        if fault:
            raise GenError(f"{a.table}: {fault}")
    write_if_changed(a.out, dispatch_table.cpp(rows, a.table))


def cmd_index(a):
    out = ["// Generated by tools/kitgen: every listing window of the build.", '#include "generated/kitgen_manifest.h"',
           ""]
    for w in a.windows:
        out.append(f"extern const KitgenWindow kKitgenWindow_{w};")
    out.append("const KitgenWindow* const kKitgenWindows[] = {" + ", ".join(f"&kKitgenWindow_{w}" for w in a.windows)
               + "};")
    out.append(f"const uint32_t kKitgenWindowCount = {len(a.windows)};")
    write_if_changed(a.out, "\n".join(out) + "\n")
    # The program's own index: the image-check records of the same windows.
    out = ["// Generated by tools/kitgen: the image-check records of every listing window of the program.",
           '#include "runtime/core/program_module.h"', ""]
    for w in a.windows:
        out.append(f"extern const RoutineProofWindow kRoutineProofs_{w};")
    out.append("extern const RoutineProofWindow* const g_routine_proof_windows[] = {"
               + ", ".join(f"&kRoutineProofs_{w}" for w in a.windows) + "};")
    out.append(f"extern const uint32_t g_routine_proof_window_count = {len(a.windows)};")
    write_if_changed(a.proofs, "\n".join(out) + "\n")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    c = sub.add_parser("cfg")
    c.add_argument("src")
    c.add_argument("out")
    g = sub.add_parser("gen")
    for k in ("window", "bank", "bin", "dbg", "dispatch", "cycles", "manifest"):
        g.add_argument("--" + k, required=True)
    g.add_argument("--out", required=True, nargs="+", help="the translation units to cut the window into")
    g.add_argument("--gate", action="store_true",
                   help="the program's own table: calls honour the image check, and the window's proofs are emitted")
    o = sub.add_parser("ops")
    o.add_argument("--cycles", required=True)
    o.add_argument("--out", required=True)
    fo = sub.add_parser("forms")
    fo.add_argument("--out", required=True)
    d = sub.add_parser("dispatch")
    d.add_argument("--table", required=True)
    d.add_argument("--out", required=True)
    d.add_argument("--listings", nargs="*", default=[],
                   help="the debug files of the program's listings: every row is held against them")
    ix = sub.add_parser("index")
    ix.add_argument("--out", required=True)
    ix.add_argument("--proofs", required=True, help="the program's index of the windows' image-check records")
    ix.add_argument("windows", nargs="+")
    a = p.parse_args()
    try:
        if a.cmd == "cfg":
            cmd_cfg(a.src, a.out)
        elif a.cmd == "gen":
            cmd_gen(a)
        elif a.cmd == "ops":
            cmd_ops(a)
        elif a.cmd == "forms":
            cmd_forms(a)
        elif a.cmd == "dispatch":
            cmd_dispatch(a)
        else:
            cmd_index(a)
    except (GenError, dispatch_table.TableError) as e:
        print(f"kitgen: error: {e}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
