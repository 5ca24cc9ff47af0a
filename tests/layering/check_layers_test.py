#!/usr/bin/env python3
"""The layer check itself, on small trees of its own: each case is a table and
a few sources, and the exit status and the lines the check must print."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check_layers.py')

TABLE = """# folder  may use
a/base:
a/mid:    a/base
b/side:   a/base
c:        a/mid b/side
"""

CASES = [
    # (name, table, {path: text}, expected status, text every line must contain)
    ('down and within a folder pass', TABLE,
     {'a/mid/m.cpp': '#include "a/base/x.h"\n#include "a/mid/m.h"\n#include <vector>\n',
      'c/top.cpp': '#include "a/base/x.h"\n#include "b/side/s.h"\n'}, 0, []),
    ('an include up the table fails', TABLE,
     {'a/base/x.cpp': '#include "a/mid/m.h"\n'}, 1, ['a/base/x.cpp', 'a/base may not use a/mid']),
    ('a sibling the table does not name fails', TABLE,
     {'b/side/s.cpp': '  #  include "a/mid/m.h"\n'}, 1, ['b/side may not use a/mid']),
    ('a folder outside the table fails', TABLE,
     {'a/other/o.h': '#pragma once\n'}, 1, ['a/other/o.h: its folder is not in cmake/layers.txt']),
    ('a pending use is reported but passes', TABLE.replace('a/base:\n', 'a/base: | pending: a/mid\n'),
     {'a/base/x.cpp': '#include "a/mid/m.h"\n'}, 0, ['pending:']),
    ('a use of a folder named later is refused', 'a/base: a/mid\na/mid:\n', {}, 1, ['not named above it']),
]


def run_case(table, files):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'cmake'))
        with open(os.path.join(root, 'cmake', 'layers.txt'), 'w') as f:
            f.write(table)
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, (done.stdout + done.stderr).strip()


def main():
    failures = 0
    for name, table, files, status, needles in CASES:
        got, out = run_case(table, files)
        ok = got == status and all(n in out for n in needles)
        if not ok:
            failures += 1
            print(f'FAIL {name}: status {got} (want {status})\n{out}')
    print(f'{len(CASES) - failures} of {len(CASES)} cases pass')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
