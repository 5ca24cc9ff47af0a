#!/usr/bin/env python3
"""kitgen's dispatch table: a table of its own per case, run through
`kitgen.py dispatch`; a malformed one fails with the line it is on, and no
unit is written."""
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
]


def run(table_text, root):
    table = os.path.join(root, "table.txt")
    out = os.path.join(root, "dispatch.cpp")
    with open(table, "w") as f:
        f.write(table_text)
    p = subprocess.run([sys.executable, KITGEN, "dispatch", "--table", table, "--out", out],
                       capture_output=True, text=True)
    return p, table, out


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
                at = f"kitgen: error: {table}:5: "
                if p.returncode != 1 or not p.stderr.startswith(at) or error not in p.stderr:
                    failed.append(f"{name}: exit {p.returncode}, {p.stderr.strip()!r}; expected {at}...{error}")
                if os.path.exists(out):
                    failed.append(f"{name}: a unit was written")
        p, table, out = run("# only a comment\n", root)
        if p.returncode != 1 or f"{table}: no rows" not in p.stderr:
            failed.append(f"an empty table: exit {p.returncode}, {p.stderr.strip()!r}")
    for f in failed:
        print("FAIL:", f)
    print(f"{len(CASES) + 2} cases, {len(failed)} failures")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
