#!/usr/bin/env python3
"""The layer check itself, on small trees of its own.

INCLUDES plants one include per source in one fixture tree: each include that
points up the table or across to a sibling, in every way one can be written,
must be reported on its own source's line, and each allowed one not at all.
CASES are whole trees: the exit status and the text the output must hold."""
import contextlib
import io
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

TABLE = """# folder  may use
a/base:
a/mid:    a/base
a/mid/up: a/mid
b/side:   a/base
c:        a/mid b/side
"""
HEADERS = ('a/base/x.h', 'a/base/sub/y.h', 'a/mid/m.h', 'a/mid/up/u.h', 'b/side/s.h', 'c/top.h')

UP, ACROSS, TOP = 'a/base may not use a/mid', 'b/side may not use a/mid', 'a/base may not use c'
INCLUDES = [
    # (folder, ending, include line, what the report must say; None: allowed)
    ('a/base', '.cpp', '#include "a/mid/m.h"', UP),
    ('a/base', '.cpp', '#include <a/mid/m.h>', UP),
    ('a/base', '.cpp', '#include "../mid/m.h"', UP),
    ('a/base', '.cpp', '#include <../mid/m.h>', UP),
    ('a/base', '.cpp', '#include "../../a/mid/m.h"', UP),
    ('a/base', '.cpp', '#include <../../a/mid/m.h>', UP),
    ('a/base', '.cpp', '#include "./../base/../mid/m.h"', UP),
    ('a/base', '.cpp', '#include "a/base/../mid/m.h"', UP),
    ('a/base', '.cpp', '#include <a//mid/./m.h>', UP),
    ('a/base', '.cpp', '  #  include\t<a/mid/m.h>  // spaced', UP),
    ('a/base', '.cpp', '#include"a/mid/m.h"', UP),
    ('a/base', '.cpp', '#include "a/mid/gone.h"', UP),
    ('a/base', '.cpp', '#include "../mid/gone.h"', UP),
    ('a/base', '.cpp', '#include "../../c/top.h"', TOP),
    ('b/side', '.cpp', '#include "a/mid/m.h"', ACROSS),
    ('b/side', '.cpp', '#include <a/mid/m.h>', ACROSS),
    ('b/side', '.cpp', '#include "../../a/mid/m.h"', ACROSS),
    ('b/side', '.cpp', '#include <../../a/mid/m.h>', ACROSS),
] + [('a/base', ending, '#include <a/mid/m.h>', UP)
     for ending in ('.c', '.cc', '.cxx', '.h', '.hh', '.hpp', '.hxx', '.inl', '.inc', '.ipp', '.tcc', '.HPP')] + [
    ('a/mid', '.cpp', '#include "a/base/x.h"', None),
    ('a/mid', '.cpp', '#include <a/base/x.h>', None),
    ('a/mid', '.cpp', '#include "../base/x.h"', None),
    ('a/mid', '.cpp', '#include "../base/sub/y.h"', None),
    ('a/mid', '.cpp', '#include "m.h"', None),
    ('a/mid', '.cpp', '#include "./m.h"', None),
    ('a/mid', '.cpp', '#include <vector>', None),
    ('a/mid', '.cpp', '#include <stdio.h>', None),
    ('a/mid', '.cpp', '#include "imgui.h"', None),
    ('a/base', '.cpp', '#include "sub/y.h"', None),
    ('a/base', '.cpp', '#include "../../../outside/m.h"', None),
    ('c', '.cpp', '#include "../a/mid/m.h"', None),
    ('c', '.cpp', '#include <b/side/s.h>', None),
    ('c', '.cpp', '#include "../b/side/../side/s.h"', None),
    ('c', '.hpp', '#include "a/base/sub/y.h"', None),
    # A folder with a row of its own inside another is a library above it.
    ('a/mid/up', '.cpp', '#include "../m.h"', None),
    ('a/mid', '.cpp', '#include "up/u.h"', 'a/mid may not use a/mid/up'),
    ('c', '.cpp', '#include "a/mid/up/u.h"', 'c may not use a/mid/up'),
    # Not C or C++: never read.
    ('a/base', '.md', '#include "a/mid/m.h"', None),
    ('a/base', '.s', '#include "a/mid/m.h"', None),
    ('a/base', '.txt', '#include <a/mid/m.h>', None),
]

CASES = [
    # (name, table, {path: text}, expected status, text the output must hold)
    ('a folder outside the table fails', TABLE,
     {'a/other/o.h': '#pragma once\n'}, 1, ['a/other/o.h: its folder is not in cmake/layers.txt']),
    ('a use of a folder named later is refused', 'a/base: a/mid\na/mid:\n', {}, 1, ['not named above it']),
    # One folder, one library: a row cannot put a folder into another's.
    ('a row that joins another library is refused', 'a/base:\na/j: = a/base\n', {}, 1,
     ['a/j uses =, which is not named above it']),
]


def write_tree(root, table, files):
    """The table and the given files ({path: text}) in a fresh folder."""
    files = {**files, 'cmake/layers.txt': table}
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)


def run(main, argv):
    """A check's exit status and all it printed, run in this process."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
        try:
            status = main(argv)
        except SystemExit as stop:  # a table the check refuses
            status = stop.code if isinstance(stop.code, int) else 1
            print(stop.code)
    return status, out.getvalue()


def finish(failures, summary):
    for text in failures:
        print('FAIL', text)
    print(f'{summary}: {len(failures)} failure(s)')
    return 1 if failures else 0


def run_check(table, files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, table, files)
        return run(check_layers.main, [root])


def check_includes(rows):
    """One run over a tree of every row; the failures as text."""
    files = {path: '#pragma once\n' for path in HEADERS}
    paths = []
    for number, (folder, ending, line, _) in enumerate(rows):
        paths.append(f'{folder}/row{number:02}{ending}')
        files[paths[-1]] = f'// row {number}\n{line}\nint row{number};\n'
    status, out = run_check(TABLE, files)
    lines = out.splitlines()
    failures = []
    for path, (_, _, line, verdict) in zip(paths, rows):
        said = [text for text in lines if text.startswith(path + ':')]
        if verdict is None and said:
            failures.append(f'{line!r} in {path} is allowed, but: {said}')
        elif verdict is not None and (len(said) != 1 or f'({verdict})' not in said[0]):
            failures.append(f'{line!r} in {path} must be reported ({verdict}), got: {said}')
    want = 1 if any(row[3] for row in rows) else 0
    if status != want:
        failures.append(f'status {status} (want {want})\n{out}')
    return failures


def main():
    failures = check_includes(INCLUDES) + [f'allowed rows alone: {text}'
                                           for text in check_includes([r for r in INCLUDES if r[3] is None])]
    for name, table, files, status, needles in CASES:
        got, out = run_check(table, files)
        if got != status or not all(n in out for n in needles):
            failures.append(f'{name}: status {got} (want {status})\n{out}')
    return finish(failures, f'{len(INCLUDES)} planted includes and {len(CASES)} trees')


if __name__ == '__main__':
    sys.exit(main())
