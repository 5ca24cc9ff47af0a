#!/usr/bin/env python3
"""The symbol check itself, on libraries of its own: each library is the text
nm prints for it (a stand-in nm prints it back), and each case adds a few
symbols to a clean set and names what the report must say (None: it passes)."""
import os
import stat
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_symbols  # noqa: E402
from check_layers_test import finish, run, write_tree  # noqa: E402

TABLE = """a/base:
a/mid:    a/base
b/side:   a/base
c:        a/mid b/side
"""
# Every library defines something of its own and calls what it may.
CLEAN = {
    'a/base': ['base.o', 'base_fn T 0 10', 'printf U'],
    'a/mid': ['mid.o', 'mid_fn T 0 10', 'base_fn U'],
    'b/side': ['side.o', 'side_fn T 0 10', 'base_fn U'],
    'c': ['top.o', 'top_fn T 0 10', 'mid_fn U', 'side_fn U'],
}

CASES = [
    # (name, {folder: added nm lines}, text of the report; None: passes)
    ('a call down the table and one through a used folder pass', {'c': ['base_fn U']}, None),
    ('a symbol of the system or a third party is not judged', {'a/base': ['_ZSt4cout U', 'ImGui_Begin U']}, None),
    ('a call up the table fails', {'a/base': ['mid_fn U']}, '(a/base may not use a/mid)'),
    ('a call to a sibling the table does not name fails', {'b/side': ['mid_fn U']}, '(b/side may not use a/mid)'),
    ('a weak reference up the table fails', {'a/mid': ['top_fn w']}, '(a/mid may not use c)'),
    ('a weak object reference up the table fails', {'a/base': ['side_fn v']}, '(a/base may not use b/side)'),
    ('the report names the member that calls', {'a/base': ['late.o', 'mid_fn U']}, 'a_base.a[late.o]: uses mid_fn'),
    ('a symbol defined by another member of the same library passes',
     {'a/base': ['own.o', 'own_fn U', 'own2.o', 'own_fn T 0 4']}, None),
    ('an inline copy below the caller passes though one sits above too',
     {'a/base': ['inl_fn W 0 4'], 'a/mid': ['inl_fn U'], 'c': ['inl_fn W 0 4']}, None),
    ('a copy only above and beside fails', {'a/base': ['inl_fn U'], 'b/side': ['inl_fn W 0 4']},
     'defined in b/side (a/base may not use b/side)'),
    ('a library nm finds nothing in fails', {'b/side': None}, 'b/side: found no symbol'),
]


def run_check(table, libraries, leave_out=None):
    files = {'nm': '#!/bin/sh\neval last=\\${$#}\ncat "$last"\n'}
    for folder, lines in libraries.items():
        name = folder.replace('/', '_') + '.a'
        if folder != leave_out:
            files[name] = ''.join(f'{name}[{line}]:\n' if line.endswith('.o') else line + '\n' for line in lines)
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, table, files)
        nm = os.path.join(root, 'nm')
        os.chmod(nm, os.stat(nm).st_mode | stat.S_IXUSR)
        pairs = [f'{folder}={os.path.join(root, folder.replace("/", "_") + ".a")}' for folder in libraries]
        return run(check_symbols.main, ['--nm', nm, root] + pairs)


def main():
    failures = []
    for name, added, needle in CASES:
        libraries = {folder: list(lines) for folder, lines in CLEAN.items()}
        for folder, lines in added.items():
            libraries[folder] = libraries[folder] + lines if lines is not None else []
        status, out = run_check(TABLE, libraries)
        want = 1 if needle else 0
        if status != want or (needle and needle not in out) or (not needle and out.strip()):
            failures.append(f'{name}: status {status} (want {want})\n{out}')
    status, out = run_check(TABLE, CLEAN, leave_out='a/mid')
    if status != 1 or 'a/mid:' not in out or 'is not built' not in out:
        failures.append(f'a library not built must fail: status {status}\n{out}')
    status, out = run_check(TABLE, {k: v for k, v in CLEAN.items() if k != 'c'})
    if status != 1 or 'c: no library given' not in out:
        failures.append(f'a row without a library must fail: status {status}\n{out}')
    return finish(failures, f'{len(CASES) + 2} cases')


if __name__ == '__main__':
    sys.exit(main())
