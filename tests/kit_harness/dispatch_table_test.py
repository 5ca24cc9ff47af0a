#!/usr/bin/env python3
"""kitgen's dispatch table: a table of its own per case, run through
`kitgen.py dispatch`; a malformed one fails with the line it is on, and no
unit is written. With the listings' debug files (--listings) every row is
held against what they declare: a table or a listing that departs from the
other fails with the row, and no unit is written."""
import os
import subprocess
import sys
import tempfile

KITGEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "kitgen", "kitgen.py")

GOOD = """# a comment, and a blank line

00836C    variants     I_IRQ         M0X0 M0X1 M1X0 M1X1
03825F    interpreter                 # a comment after a row
038880    variants     fn_03_8880    M0X1
05E6B1    variants     fn_05_E6B1    M0X0 M1X1
0FFC40    bare
"""

CASES = [
    # (name, line that replaces line 5 of GOOD, error text; the line is 5)
    ("an address of five digits", "03888     variants     fn_03_8880    M0X1", "'03888' is no address"),
    ("an address in lower case", "038a80    variants     fn_03_8A80    M0X1", "'038a80' is no address"),
    ("no plan", "038880", "$038880 needs a plan"),
    ("an unknown plan", "038880    translated   fn_03_8880    M0X1", "$038880 needs a plan"),
    ("a translated row without states", "038880    variants     fn_03_8880", "needs a routine and at least one state"),
    ("a translated row without a routine", "038880    variants     M0X1 M1X1", "'M0X1' is no routine name"),
    ("a routine name no C++ name can be", "038880    variants     fn-03-8880    M0X1", "'fn-03-8880' is no routine"),
    ("an unknown state", "038880    variants     fn_03_8880    M2X1", "'M2X1' is no entry state"),
    ("a state twice", "038880    variants     fn_03_8880    M0X1 M0X1", "the states repeat or are out of order"),
    ("states out of order", "038880    variants     fn_03_8880    M1X1 M0X1", "the states repeat or are out of order"),
    ("a bare row with a routine", "038880    bare         fn_03_8880", "$038880 is bare: a row without"),
    ("an interpreter row with states", "038880    interpreter  M1X1", "$038880 is interpreter: a row without"),
    ("a second row for an address", "03825F    bare", "a second row for $03825F (the first is line 4)"),
    ("a row out of order", "00836D    bare", "$00836D after $03825F: the rows are sorted"),
    ("a routine named for another address", "038880    variants     fn_03_8881    M0X1",
     "$038880: fn_03_8881 is the routine of $038881"),
]

# What GOOD's listings declare, as debug files (only their sym lines matter):
# window name -> [(label, value)].
DECLARED = {
    "bank00": [("E__I_IRQ__M0X0__irq", 0x836C), ("E__I_IRQ__M0X1__irq", 0x836C), ("E__I_IRQ__M1X0__irq", 0x836C),
               ("E__I_IRQ__M1X1__irq", 0x836C), ("B_836C", 0x836C)],
    "bank03_part00": [("I__fn_03_825F", 0x825F), ("E__fn_03_8880__M0X1__jsr", 0x8880), ("A_8885", 0x8885)],
    "bank05": [("E__fn_05_E6B1__M0X0__jsr", 0xE6B1), ("E__fn_05_E6B1__M1X1__jsl__sched", 0xE6B1)],
}

LISTING_CASES = [
    # (name, table rows replaced (address -> row, None: dropped), declarations
    # changed (window -> labels added, labels dropped), error text)
    ("an interpreter row one byte off", {"03825F": "038260    interpreter"}, {},
     "$038260 (interpreter, line 4): no listing declares an interpreted routine there"),
    ("an interpreted routine one byte off", {}, {"bank03_part00": ([("I__fn_03_825F", 0x8260)], ["I__fn_03_825F"])},
     "$03825F (interpreter, line 4): no listing declares an interpreted routine there"),
    ("an interpreter row two listings declare", {}, {"bank03_part01": ([("I__fn_03_825F", 0x825F)], [])},
     "$03825F (interpreter, line 4): declared interpreted by bank03_part00 and bank03_part01"),
    ("an interpreter row with an entry", {}, {"bank03_part00": ([("E__fn_03_825F__M1X1__jsr", 0x825F)], [])},
     "$03825F (interpreter, line 4): the listings declare an entry there"),
    ("a state the listing lacks", {}, {"bank05": ([], ["E__fn_05_E6B1__M1X1__jsl__sched"])},
     "$05E6B1 (variants, line 6): the listings declare fn_05_E6B1_M0X0 there, not fn_05_E6B1_M0X0 fn_05_E6B1_M1X1"),
    ("a state the row lacks", {}, {"bank03_part00": ([("E__fn_03_8880__M1X1__jsr", 0x8880)], [])},
     "$038880 (variants, line 5): the listings declare fn_03_8880_M0X1, fn_03_8880_M1X1 there, not fn_03_8880_M0X1"),
    ("an entry under another name", {}, {"bank03_part00": ([("E__fn_03_8881__M0X1__jsr", 0x8880)],
                                                          ["E__fn_03_8880__M0X1__jsr"])},
     "$038880 (variants, line 5): the listings declare fn_03_8881_M0X1 there, not fn_03_8880_M0X1"),
    ("a translated row declared interpreted", {}, {"bank03_part00": ([("I__fn_03_8880", 0x8880)], [])},
     "$038880 (variants, line 5): bank03_part00 declares fn_03_8880 interpreted there"),
    ("a bare row a listing declares", {}, {"bank0f": ([("I__fn_0F_FC40", 0xFC40)], [])},
     "$0FFC40 (bare, line 7): a listing declares a routine there"),
    ("a declaration without a row", {}, {"bank03_part00": ([("E__fn_03_9000__M1X1__jsr", 0x9000)], [])},
     "$039000: a listing declares a routine there, and the table has no row for it"),
    ("a translated row no listing declares", {}, {"bank03_part00": ([], ["E__fn_03_8880__M0X1__jsr"])},
     "$038880 (variants, line 5): the listings declare no entry there, not fn_03_8880_M0X1"),
    ("a row dropped from the table", {"038880": None}, {},
     "$038880: a listing declares a routine there, and the table has no row for it"),
]


def run(table_text, root, declared=None):
    table = os.path.join(root, "table.txt")
    out = os.path.join(root, "dispatch.cpp")
    with open(table, "w") as f:
        f.write(table_text)
    listings = []
    for window, labels in (declared or {}).items():
        path = os.path.join(root, window + ".dbg")
        with open(path, "w") as f:
            f.write('version\tmajor=2,minor=0\n')
            for k, (name, val) in enumerate(labels):
                f.write(f'sym\tid={k},name="{name}",addrsize=absolute,scope=0,def={k},val=0x{val:X},type=lab\n')
        listings.append(path)
    p = subprocess.run([sys.executable, KITGEN, "dispatch", "--table", table, "--out", out]
                       + (["--listings"] + listings if declared is not None else []),
                       capture_output=True, text=True)
    return p, table, out


def refused(name, p, at, error, outputs):
    """The faults of a run that should have failed with at...error on
    standard error and written none of outputs."""
    faults = []
    if p.returncode != 1 or not p.stderr.startswith(at) or error not in p.stderr:
        faults.append(f"{name}: exit {p.returncode}, {p.stderr.strip()!r}; expected {at}...{error}")
    faults += [f"{name}: {os.path.basename(o)} was written" for o in outputs if os.path.exists(o)]
    return faults


def report(failed, cases):
    """Prints the faults and the count; the exit status."""
    for f in failed:
        print("FAIL:", f)
    print(f"{cases} cases, {len(failed)} failures")
    return 1 if failed else 0


def with_rows(replaced):
    """GOOD with the rows of the given addresses replaced (None: dropped)."""
    lines = []
    for line in GOOD.split("\n"):
        addr = line.split()[0] if line.strip() and not line.startswith("#") else None
        if addr in replaced:
            if replaced[addr] is not None:
                lines.append(replaced[addr])
        else:
            lines.append(line)
    return "\n".join(lines)


def listing_cases(failed):
    with tempfile.TemporaryDirectory() as root:
        p, table, out = run(GOOD, root, DECLARED)
        if p.returncode != 0:
            failed.append(f"the good table against its listings fails: {p.stderr.strip()}")
        else:
            held = open(out).read()
            os.remove(out)
            if run(GOOD, root)[0].returncode != 0 or open(out).read() != held:
                failed.append("the good table's unit differs with its listings held against it")
    for name, rows, changes, error in LISTING_CASES:
        declared = {w: list(labels) for w, labels in DECLARED.items()}
        for window, (added, dropped) in changes.items():
            kept = [lab for lab in declared.get(window, []) if lab[0] not in dropped]
            declared[window] = kept + added
        with tempfile.TemporaryDirectory() as case_root:
            p, table, out = run(with_rows(rows), case_root, declared)
            failed += refused(name, p, f"kitgen: error: {table}: ", error, [out])
    with tempfile.TemporaryDirectory() as root:
        p, table, out = run(GOOD, root, {"kit_ops": []})
        if p.returncode != 1 or "does not start with bank and two hex digits" not in p.stderr:
            failed.append(f"a debug file named for no bank: exit {p.returncode}, {p.stderr.strip()!r}")


def main():
    failed = []
    with tempfile.TemporaryDirectory() as root:
        p, table, out = run(GOOD, root)
        if p.returncode != 0:
            failed.append(f"the good table fails: {p.stderr.strip()}")
        else:
            text = open(out).read()
            for want in ("KIT_SLOT(I_IRQ_M0X0)", "KIT_SLOT(fn_05_E6B1_M1X1)",
                         "    {0x05E6B1, {fn_05_E6B1_M0X0, _, _, fn_05_E6B1_M1X1}, 0},",
                         "    {0x03825F, {_, _, _, _}, 0},", "    {0x05E6B1, 0x9, kPlanVariants},",
                         "    {0x03825F, 0x0, kPlanInterpreterOnly},", "    {0x0FFC40, 0x0, kPlanBare},"):
                if want not in text:
                    failed.append(f"the good table's unit lacks {want!r}")
            if text.count("KIT_SLOT(") != 1 + 4 + 1 + 2:
                failed.append("the good table's unit names another number of slots than 7")
        for name, line, error in CASES:
            lines = GOOD.split("\n")
            lines[4] = line
            with tempfile.TemporaryDirectory() as case_root:
                p, table, out = run("\n".join(lines), case_root)
                failed += refused(name, p, f"kitgen: error: {table}:5: ", error, [out])
        p, table, out = run("# only a comment\n", root)
        if p.returncode != 1 or f"{table}: no rows" not in p.stderr:
            failed.append(f"an empty table: exit {p.returncode}, {p.stderr.strip()!r}")
    listing_cases(failed)
    return report(failed, len(CASES) + len(LISTING_CASES) + 4)


if __name__ == "__main__":
    sys.exit(main())
