#!/usr/bin/env python3
"""kitgen against the dispatch rows a window's listing names: a small
listing of its own per case, assembled with ca65 and ld65 and run through
`kitgen.py gen`. A jump-table word that names no row (one inside another
routine's first instruction) and an interpreter-only routine declared where
the table has no interpreter row for it, or under the name of another
address, fail the window with the routine and the address; no unit is
written.

    kitgen_rows_test.py CA65 LD65
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the import below leaves nothing beside the test
from dispatch_table_test import refused, report  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
KITGEN = os.path.join(ROOT, "tools", "kitgen", "kitgen.py")
INCLUDES = os.path.join(ROOT, "generated", "listings")
CYCLES = os.path.join(ROOT, "interp", "interp816_tables.cpp")

# A dispatcher through a table of two words to two routines, and an
# interpreter-only routine at $8030.
LISTING = """.include "kit.inc"
data_bank $00

chunk $8000
entry fn_3E_8000, M1X1, jsr
block $8000
  lda $10
  asl a
  tax
at $8004
  jmp ($8007,x)
jump_table $8007, 2
  .word $8010, {word}
  .res $8010 - *, $FF

entry fn_3E_8010, M1X1, jsr
block $8010
  lda #$01
  sta $20
  rts
  .res $8020 - *, $FF

entry fn_3E_8020, M1X1, jsr
block $8020
  lda #$02
  sta $20
  rts

interpreted {alias}, {at}
"""

TABLE = """3E8000    variants     fn_3E_8000    M1X1
3E8010    variants     fn_3E_8010    M1X1
3E8020    variants     fn_3E_8020    M1X1
3E8030    {plan}
"""

GOOD = {"word": "$8020", "alias": "fn_3E_8030", "at": "$8030", "plan": "interpreter"}

CASES = [
    # (name, what differs from GOOD, error text)
    ("a table word inside a routine's first instruction", {"word": "$8021"},
     "fn_3E_8000_M1X1: word 1 of the table $8007 of $8004 is $8021, where the dispatch table has no row"),
    ("an interpreted routine one byte off its row", {"at": "$8031"},
     "fn_3E_8030: declared interpreted at $3E8031, where the dispatch table has no row"),
    ("an interpreted routine at a bare row", {"plan": "bare"},
     "fn_3E_8030: declared interpreted at $3E8030, where the dispatch table has a bare row"),
    ("an interpreted routine under another address's name", {"alias": "fn_3E_8031"},
     "fn_3E_8031: declared interpreted at $3E8030, but it is the routine of $3E8031"),
]


def run(ca65, ld65, fields, root):
    src = os.path.join(root, "bank3E_rows.s")
    table = os.path.join(root, "dispatch.txt")
    with open(src, "w") as f:
        f.write(LISTING.format(**fields))
    with open(table, "w") as f:
        f.write(TABLE.format(**fields))
    cfg, obj, binary, dbg = (os.path.join(root, "bank3E_rows." + e) for e in ("cfg", "o", "bin", "dbg"))
    out, man = os.path.join(root, "bank3E_rows_1.cpp"), os.path.join(root, "bank3E_rows_manifest.cpp")
    for cmd in ([sys.executable, KITGEN, "cfg", src, cfg],
                [ca65, "--cpu", "65816", "-g", "-I", INCLUDES, "-o", obj, src],
                [ld65, "-C", cfg, "-o", binary, "--dbgfile", dbg, obj]):
        p = subprocess.run(cmd, capture_output=True, text=True)
        if p.returncode:
            raise RuntimeError(f"{' '.join(cmd)}: {p.stderr.strip()}")
    p = subprocess.run([sys.executable, KITGEN, "gen", "--window", "bank3E_rows", "--bank", "3E", "--bin", binary,
                        "--dbg", dbg, "--dispatch", table, "--cycles", CYCLES, "--out", out, "--manifest", man],
                       capture_output=True, text=True)
    return p, out, man


def main():
    ca65, ld65 = sys.argv[1:3]
    failed = []
    with tempfile.TemporaryDirectory() as root:
        p, out, man = run(ca65, ld65, GOOD, root)
        if p.returncode != 0:
            failed.append(f"the good listing fails: {p.stderr.strip()}")
        elif "fn_3E_8020_M1X1" not in open(out).read() or "kInterpreted[] = {0x3E8030}" not in open(man).read():
            failed.append("the good listing's units lack the table's second routine or the interpreted one")
    for name, change, error in CASES:
        with tempfile.TemporaryDirectory() as root:
            p, out, man = run(ca65, ld65, {**GOOD, **change}, root)
            failed += refused(name, p, "kitgen: error: ", error, [out, man])
    return report(failed, len(CASES) + 1)


if __name__ == "__main__":
    sys.exit(main())
