"""The dispatch table in its plain form (generated/dispatch_v2.txt): one row
per guest entry address, sorted, each the address, what the row is planned
to hold and, for a translated row, the routine and its entry states:

    # address  plan         routine        states
    00836C     variants     I_IRQ          M0X0 M0X1 M1X0 M1X1
    03825F     interpreter
    0080DE     bare

A slot's name is the routine's with the state appended (I_IRQ_M0X0); the
listing's entry label declares the same. `#` starts a comment. kitgen reads
the table for the slots it fills, and writes the program's dispatch unit
from it (`kitgen.py dispatch`).
"""
import re

STATES = ("M0X0", "M0X1", "M1X0", "M1X1")  # by (m << 1) | x
PLANS = {"variants": "kPlanVariants", "interpreter": "kPlanInterpreterOnly", "bare": "kPlanBare"}
ADDRESS = re.compile(r"[0-9A-F]{6}")
ROUTINE = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
# A routine named for its address (fn_03_F074, bank_0D_F2AF): the name's
# bank and address, which the row's must be.
NAMED_ADDRESS = re.compile(r"(?:fn|bank)_([0-9A-F]{2})_([0-9A-F]{4})")


def named_address(name):
    """The 24-bit address a routine's name carries, or None."""
    m = NAMED_ADDRESS.fullmatch(name)
    return int(m.group(1), 16) << 16 | int(m.group(2), 16) if m else None


class TableError(Exception):
    pass


class Row:
    __slots__ = ("addr", "plan", "routine", "states", "line")

    def __init__(self, addr, plan, routine, states, line):
        self.addr, self.plan, self.routine, self.states, self.line = addr, plan, routine, states, line

    def slots(self):
        """The slot names by state, None where the row holds no variant."""
        return [f"{self.routine}_{st}" if k in self.states else None for k, st in enumerate(STATES)]

    def mask(self):
        return sum(1 << k for k in self.states)


def parse_row(fields, line, where):
    addr, rest = fields[0], fields[1:]
    if not ADDRESS.fullmatch(addr):
        raise TableError(f"{where}: {addr!r} is no address (six hex digits, upper case, bank first)")
    if not rest or rest[0] not in PLANS:
        raise TableError(f"{where}: ${addr} needs a plan: variants, interpreter or bare")
    plan, rest = rest[0], rest[1:]
    if plan != "variants":
        if rest:
            raise TableError(f"{where}: ${addr} is {plan}: a row without a routine or states, not {' '.join(rest)!r}")
        return Row(int(addr, 16), plan, None, (), line)
    if len(rest) < 2:
        raise TableError(f"{where}: ${addr} is translated: it needs a routine and at least one state")
    routine, names = rest[0], rest[1:]
    if not ROUTINE.fullmatch(routine) or routine in STATES:
        raise TableError(f"{where}: ${addr}: {routine!r} is no routine name")
    named = named_address(routine)
    if named is not None and named != int(addr, 16):
        raise TableError(f"{where}: ${addr}: {routine} is the routine of ${named:06X}")
    states = []
    for st in names:
        if st not in STATES:
            raise TableError(f"{where}: ${addr}: {st!r} is no entry state (M0X0, M0X1, M1X0, M1X1)")
        k = STATES.index(st)
        if states and k <= states[-1]:
            raise TableError(f"{where}: ${addr}: the states repeat or are out of order (M0X0 M0X1 M1X0 M1X1)")
        states.append(k)
    return Row(int(addr, 16), plan, routine, tuple(states), line)


def read(path):
    """Every row of the table, sorted by address, none twice."""
    rows = []
    with open(path) as f:
        for n, text in enumerate(f, 1):
            fields = text.split("#", 1)[0].split()
            if not fields:
                continue
            where = f"{path}:{n}"
            row = parse_row(fields, n, where)
            if rows and row.addr == rows[-1].addr:
                raise TableError(f"{where}: a second row for ${row.addr:06X} (the first is line {rows[-1].line})")
            if rows and row.addr < rows[-1].addr:
                raise TableError(f"{where}: ${row.addr:06X} after ${rows[-1].addr:06X}: the rows are sorted by address")
            rows.append(row)
    if not rows:
        raise TableError(f"{path}: no rows")
    return rows


def slot_map(rows):
    """What the generator reads: addr24 -> the slot names by state,
    addr24 -> the row's number in the table, and addr24 -> the row's plan."""
    return {r.addr: r.slots() for r in rows}, {r.addr: k for k, r in enumerate(rows)}, {r.addr: r.plan for r in rows}


def held(rows, entries, interpreted):
    """Every row against what the listings declare, entries as
    {addr24: {(routine, state number): [window, ...]}} and interpreter-only
    routines as {addr24: [(alias, window), ...]}: a translated row is
    declared with exactly its states, under its routine's name; an
    interpreter row by one listing alone, as interpreted; a bare row by
    none. A declaration at an address with no row is refused too. Returns
    the first row (or declaration) that is not held, as text, or None."""
    by_addr = {r.addr: r for r in rows}
    for r in rows:
        got = set(entries.get(r.addr, {}))
        interp = interpreted.get(r.addr, [])
        where = f"${r.addr:06X} ({r.plan}, line {r.line})"
        if r.plan == "variants":
            want = {(r.routine, k) for k in r.states}
            if interp:
                return f"{where}: {interp[0][1]} declares {interp[0][0]} interpreted there"
            if got != want:
                have = ", ".join(f"{n}_{STATES[k]}" for n, k in sorted(got)) or "no entry"
                return f"{where}: the listings declare {have} there, not {' '.join(r.slots()[k] for k in r.states)}"
        elif r.plan == "interpreter":
            if got:
                return f"{where}: the listings declare an entry there"
            if len(interp) != 1:
                return f"{where}: " + ("no listing declares an interpreted routine there" if not interp else
                                       "declared interpreted by " + " and ".join(w for _, w in interp))
        elif got or interp:
            return f"{where}: a listing declares a routine there"
    for a in sorted(set(entries) | set(interpreted)):
        if a not in by_addr:
            return f"${a:06X}: a listing declares a routine there, and the table has no row for it"
    return None


def cpp(rows, source):
    """The program's dispatch unit: a weak reference per slot, the table and
    its plan, in the table's order."""
    out = [f"// Generated by tools/kitgen from {source}: the dispatch table of the",
           "// translated program, one row per guest entry address, sorted, with the",
           "// variant entries by (m << 1) | x, and the plan of entry states behind it.",
           "// The slots are weak references: a routine whose bank is not built yet",
           "// leaves its slot null, and the runtime core runs the interpreter there.",
           '#include "generated/dispatch_v2.h"', "",
           '#include "runtime/core/cpu_state.h"', "",
           "#define KIT_SLOT(name) uint32_t name(CpuState*) __attribute__((weak));"]
    for r in rows:
        out.extend(f"KIT_SLOT({s})" for s in r.slots() if s)
    out += ["#undef KIT_SLOT", "", "#define _ nullptr", "extern const DispatchEntry g_dispatch_table[] = {"]
    for r in rows:
        out.append(f"    {{0x{r.addr:06X}, {{{', '.join(s or '_' for s in r.slots())}}}, 0}},")
    out += ["};", "#undef _", "",
            "extern const uint32_t g_dispatch_table_count = sizeof g_dispatch_table / sizeof g_dispatch_table[0];",
            "static_assert(sizeof g_dispatch_table / sizeof g_dispatch_table[0] == kDispatchRowsV2);", "",
            "// The entry states each row is translated for, whether built yet or not.",
            "extern const DispatchPlanRow g_dispatch_plan_v2[] = {"]
    for r in rows:
        out.append(f"    {{0x{r.addr:06X}, 0x{r.mask():X}, {PLANS[r.plan]}}},")
    out += ["};",
            "extern const uint32_t g_dispatch_plan_v2_count = sizeof g_dispatch_plan_v2 / sizeof g_dispatch_plan_v2[0];",
            "static_assert(sizeof g_dispatch_plan_v2 / sizeof g_dispatch_plan_v2[0] == kDispatchRowsV2);"]
    return "\n".join(out) + "\n"
