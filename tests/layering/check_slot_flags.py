#!/usr/bin/env python3
"""The image check is the one writer of its slot flags: a routine the image
does not hold stays on the interpreter only while nothing else turns its flag
back on. Judged by what the built code reaches, not by its text: the flags
live in the check's own object under a name no header declares, and the rest
of the program reads them through a const view (the generated code's gates
and the dispatch lookup). A member of a library of the table other than the
check that reaches the flags themselves, calls what clears or sets them (the
tests' own tools), or defines either name a second time, fails. So does a
check that no longer defines them, or a dispatch that no longer reads the
view, so that the check stays the program's own.

  check_slot_flags.py [--nm NM] FOLDER=LIBRARY...
"""
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import report  # noqa: E402
from check_symbols import built_libraries, demangle, symbols_by_member  # noqa: E402

CHECK = ('runtime/core', 'routine_proof.cpp.o')
DISPATCH = ('runtime/core', 'program_module.cpp.o')
FLAGS = 'g_dispatch_slot_flags'  # the flags themselves: the check's alone
VIEW = 'g_dispatch_slot_off'  # the const view every reader goes through
# What writes them, by the demangled name's start.
WRITERS = ('routine_proof_clear(', 'routine_proof_set_slot_off(', 'routine_proof_set_checking(')


def main(argv=None):
    built = built_libraries(argv)
    if built is None:
        return 1
    nm, libraries = built
    problems = []
    members = {}
    for folder, path in sorted(libraries.items()):
        for member, names in symbols_by_member(nm, path).items():
            members[(folder, member)] = names
    shown = demangle(sorted({name for names in members.values() for name, _ in names}))
    for key, names in sorted(members.items()):
        if key == CHECK:
            continue
        where = f'{key[0]}: {key[1]}'
        for name, undefined in names:
            plain = shown.get(name, name)
            if name == FLAGS:
                problems.append(f'{where} {"reaches" if undefined else "defines"} the image check\'s slot flags '
                                f'({FLAGS}): read them through {VIEW} (runtime/core/routine_proof.h)')
            elif name == VIEW and not undefined:
                problems.append(f'{where} defines {VIEW} a second time: the view is the image check\'s')
            elif undefined and plain.startswith(WRITERS):
                problems.append(f'{where} calls {plain}: only the image check writes its slot flags '
                                '(the tests alone clear or set them by hand)')
    check = {name: undefined for name, undefined in members.get(CHECK, [])}
    for name in (FLAGS, VIEW):
        if check.get(name, True):
            problems.append(f'{CHECK[0]}: {CHECK[1]} does not define {name}: is the image check still there?')
    if not any(name == VIEW and undefined for name, undefined in members.get(DISPATCH, [])):
        problems.append(f'{DISPATCH[0]}: {DISPATCH[1]} does not read {VIEW}: is the dispatch lookup still gated?')
    return report(problems, 'write(s) of the slot flags outside the image check')


if __name__ == '__main__':
    sys.exit(main())
