#!/usr/bin/env python3
"""Checks every include of the program's sources against cmake/layers.txt.

A source may include a header of its own folder, or of a folder its folder
may use (directly or through the folders those may use). Every source of the
program's folders must sit in a folder the table names. Each include, quoted
or angled, is resolved as the compiler would find it in the tree: against the
source's own folder and against the root (an include folder of every target),
with "../" and "./" folded; one that names no file of the tree but a path in
a folder of the table is judged by that path, read from the root first. Exit status 1 lists each include
that points up or across; 0 when there is none.
"""
import os
import posixpath
import re
import sys

# Every C and C++ source and header ending; a name is compared in lower case.
CODE = ('.c', '.cc', '.cp', '.cpp', '.cxx', '.c++', '.h', '.hh', '.hp', '.hpp', '.hxx', '.h++',
        '.inl', '.inc', '.ipp', '.tcc', '.tpp', '.txx', '.ixx', '.cppm')
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"\n]+)"|<([^>\n]+)>)', re.M)
ROW = re.compile(r'^([A-Za-z0-9_/]+):(.*)$')


def read_table(path):
    """The libraries' folders in table order and each one's direct uses."""
    order, uses = [], {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].rstrip()
            if not line.strip():
                continue
            m = ROW.match(line.strip())
            if not m:
                raise SystemExit(f'{path}:{number}: not "folder: uses..."')
            folder, direct = m.group(1), m.group(2).split()
            if folder in uses:
                raise SystemExit(f'{path}:{number}: {folder} is named twice')
            for used in direct:
                # Bottom first: a folder may only use folders named above it,
                # which keeps the table free of circles.
                if used not in uses:
                    raise SystemExit(f'{path}:{number}: {folder} uses {used}, which is not named above it')
            order.append(folder)
            uses[folder] = direct
    return order, uses


def closure(uses):
    reach = {}
    for folder in uses:  # table order: every use is resolved before its user
        seen = set()
        for used in uses[folder]:
            seen.add(used)
            seen |= reach[used]
        reach[folder] = seen
    return reach


def folder_of(path, order):
    best = None
    for folder in order:
        if path.startswith(folder + '/') and (best is None or len(folder) > len(best)):
            best = folder
    return best


def is_code(name):
    return name.lower().endswith(CODE)


def in_tree(path):
    """A root-relative path folded, or None when it leaves the root."""
    path = posixpath.normpath(path)
    if path == '..' or path.startswith('../') or path.startswith('/'):
        return None
    return path


def resolve(root, source, header, angled, order):
    """The tree path an include of `source` reaches, or None for one outside
    the tree (the system's and third parties' headers, generated ones)."""
    here = posixpath.dirname(source)
    if posixpath.isabs(header):
        bases = [None]
    else:
        # The compiler looks beside the source first for a quoted name and
        # in the include folders first for an angled one.
        bases = ['', here] if angled else [here, '']
    candidates = []
    for base in bases:
        path = header if base is None else posixpath.join(base, header)
        if base is None:
            path = os.path.relpath(path, root).replace(os.sep, '/')
        path = in_tree(path)
        if path is not None:
            candidates.append(path)
    for path in candidates:
        if os.path.isfile(os.path.join(root, path)):
            return path
    # A name the tree lacks can only come from another include folder (the
    # build's generated headers mirror the tree), so the root's reading of
    # it counts first.
    for path in sorted(candidates, key=lambda path: path != in_tree(header)):
        if folder_of(path, order) is not None:
            return path
    return None


def sources(root, order):
    for top in sorted({folder.split('/')[0] for folder in order}):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if is_code(name):
                    yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    root = os.path.abspath(argv[0] if argv else os.path.join(os.path.dirname(__file__), '..', '..'))
    order, uses = read_table(os.path.join(root, 'cmake', 'layers.txt'))
    reach = closure(uses)

    problems = []
    for path in sources(root, order):
        folder = folder_of(path, order)
        if folder is None:
            problems.append(f'{path}: its folder is not in cmake/layers.txt')
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for quoted, angled in INCLUDE.findall(text):
            header = quoted or angled
            found = resolve(root, path, header, bool(angled), order)
            target = folder_of(found, order) if found else None
            if target is None or target == folder or target in reach[folder]:
                continue
            written = f'"{header}"' if quoted else f'<{header}>'
            shown = written if found == header else f'{written} = {found}'
            problems.append(f'{path}: includes {shown} ({folder} may not use {target})')
    return report(problems, 'include(s)')


def report(problems, what):
    """Prints the problems; the exit status."""
    for line in problems:
        print(line)
    if problems:
        print(f'{len(problems)} {what} break the layer table', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
