#!/usr/bin/env python3
"""Checks the built libraries' calls against cmake/layers.txt.

Includes do not show every use: a function declared by hand, or a weak
reference, reaches a library without a header. So every symbol a library
leaves undefined, where some library of the table defines it, must be
defined in the library itself or in one of the libraries its folder may use
(directly or through the folders those may use). Symbols no library of the
table defines (the system's, third parties') are not judged.

  check_symbols.py [--nm NM] ROOT FOLDER=LIBRARY...

one FOLDER=LIBRARY per row of ROOT/cmake/layers.txt. Exit status 1 lists each
symbol that is defined only above or beside its user; 0 when there is none.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import closure, read_table, report  # noqa: E402

UNDEFINED = {'U', 'w', 'v'}  # nm's types of an undefined (or weak undefined) symbol


def read_library(nm, path):
    """(defined, {undefined symbol: first member that uses it}) of one archive."""
    out = subprocess.run([nm, '-g', '-P', path], capture_output=True, text=True, check=True).stdout
    defined, undefined, member = set(), {}, os.path.basename(path)
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 1 and fields[0].endswith(':'):
            member = os.path.basename(fields[0][:-1])  # "lib.a[file.o]:"
        elif len(fields) >= 2:
            if fields[1] in UNDEFINED:
                undefined.setdefault(fields[0], member)
            else:
                defined.add(fields[0])
    return defined, {name: used for name, used in undefined.items() if name not in defined}


def symbols_by_member(nm, path):
    """{member: [(symbol, undefined)]} of one archive's external symbols."""
    out = subprocess.run([nm, '-g', '-P', path], capture_output=True, text=True, check=True).stdout
    member, found = os.path.basename(path), {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 1 and fields[0].endswith(':'):
            member = os.path.basename(fields[0][:-1].split('[')[-1].rstrip(']'))
        elif len(fields) >= 2:
            found.setdefault(member, []).append((fields[0], fields[1] in UNDEFINED))
    return found


def built_libraries(argv):
    """(nm, {folder: library}) from [--nm NM] FOLDER=LIBRARY...; None after
    naming the libraries that are not built."""
    parser = argparse.ArgumentParser()
    parser.add_argument('--nm', default='nm')
    parser.add_argument('libraries', nargs='+', metavar='FOLDER=LIBRARY')
    args = parser.parse_args(argv)
    libraries = dict(item.split('=', 1) for item in args.libraries)
    missing = [f'{folder}: {path} is not built' for folder, path in libraries.items() if not os.path.isfile(path)]
    if missing:
        print('\n'.join(missing))
        return None
    return args.nm, libraries


def demangle(names):
    tool = shutil.which('c++filt')
    if not tool or not names:
        return {name: name for name in names}
    out = subprocess.run([tool], input='\n'.join(names), capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, out)) if len(out) == len(names) else {name: name for name in names}


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument('--nm', default='nm')
    parser.add_argument('root')
    parser.add_argument('libraries', nargs='*', metavar='FOLDER=LIBRARY')
    args = parser.parse_args(argv)
    order, uses = read_table(os.path.join(args.root, 'cmake', 'layers.txt'))
    reach = closure(uses)
    libraries = dict(item.split('=', 1) for item in args.libraries)
    problems = [f'{folder}: not a folder of cmake/layers.txt' for folder in libraries if folder not in uses]
    problems += [f'{folder}: no library given' for folder in order if folder not in libraries]
    problems += [f'{folder}: {path} is not built' for folder, path in libraries.items() if not os.path.isfile(path)]
    if problems:
        print('\n'.join(problems))
        return 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        read = dict(zip(order, pool.map(lambda folder: read_library(args.nm, libraries[folder]), order)))
    definers = {}
    for folder in order:
        if not read[folder][0]:
            problems.append(f'{folder}: found no symbol in {libraries[folder]} ({args.nm})')
        for name in read[folder][0]:
            definers.setdefault(name, []).append(folder)
    edges = []  # (folder, member, symbol, folders that define it)
    for folder in order:
        allowed = reach[folder] | {folder}
        for name, member in sorted(read[folder][1].items()):
            where = definers.get(name)
            if where and not allowed.intersection(where):
                edges.append((folder, member, name, where))
    shown = demangle([name for _, _, name, _ in edges])
    for folder, member, name, where in edges:
        problems.append(f'{member}: uses {shown[name]}, defined in {" ".join(where)} ({folder} may not use {where[0]})')
    return report(problems, 'symbol(s)')


if __name__ == '__main__':
    sys.exit(main())
