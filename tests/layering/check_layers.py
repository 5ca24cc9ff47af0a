#!/usr/bin/env python3
"""Checks every include of the program's sources against cmake/layers.txt.

A source may include a header of its own folder, or of a folder its folder
may use (directly or through the folders those may use). Every source of the
program's folders must sit in a folder the table names. Exit status 1 lists
each include that points up or across; 0 when there is none.
"""
import os
import re
import sys

CODE = ('.c', '.cpp', '.h', '.inc')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
ROW = re.compile(r'^([A-Za-z0-9_/]+):(.*)$')


def read_table(path):
    """Folders in table order and each one's direct uses (plus pending ones)."""
    order, uses, pending = [], {}, {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].rstrip()
            if not line.strip():
                continue
            m = ROW.match(line.strip())
            if not m:
                raise SystemExit(f'{path}:{number}: not "folder: uses..."')
            folder, rest = m.group(1), m.group(2)
            direct, _, later = rest.partition('|')
            later = later.replace('pending:', ' ')
            if folder in uses:
                raise SystemExit(f'{path}:{number}: {folder} is named twice')
            for used in direct.split():
                # Bottom first: a folder may only use folders named above it,
                # which keeps the table free of circles.
                if used not in uses:
                    raise SystemExit(f'{path}:{number}: {folder} uses {used}, which is not named above it')
            order.append(folder)
            uses[folder] = direct.split()
            pending[folder] = later.split()
    return order, uses, pending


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


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
    order, uses, pending = read_table(os.path.join(root, 'cmake', 'layers.txt'))
    reach = closure(uses)
    tops = sorted({folder.split('/')[0] for folder in order})
    problems, waiting = [], []
    for top in tops:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(CODE):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')
                folder = folder_of(path, order)
                if folder is None:
                    problems.append(f'{path}: its folder is not in cmake/layers.txt')
                    continue
                with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for header in INCLUDE.findall(text):
                    target = folder_of(header, order)
                    if target is None or target == folder or target in reach[folder]:
                        continue
                    edge = f'{path}: includes {header} ({folder} may not use {target})'
                    if target in pending[folder]:
                        waiting.append(edge)
                    else:
                        problems.append(edge)
    for line in waiting:
        print('pending:', line)
    for line in problems:
        print(line)
    if problems:
        print(f'{len(problems)} include(s) break the layer table', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
