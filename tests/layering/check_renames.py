#!/usr/bin/env python3
"""Every file the program writes through a temporary file goes through the
one writer, base/file_replace.cpp: its temporary names are the writer's own
("<file>.tmp-<pid>-XXXXXX", locked while written, swept when left), so two
copies never share one. Judged by what the built code calls, not by its text:
a member of a library of the table that calls rename, renameat, renameat2 or
std::filesystem::rename, other than the writer, fails, unless it is listed
below with the existing file or folder it moves. A listed member that no
longer calls one fails too, so that the list stays the program's own.

  check_renames.py [--nm NM] FOLDER=LIBRARY...
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import report  # noqa: E402
from check_symbols import built_libraries, demangle, symbols_by_member  # noqa: E402

WRITER = ('base', 'file_replace.cpp.o')

# (folder, member): what it moves, each an existing file or folder.
MOVES = {
    ('mods', 'mod_archive_install.cpp.o'):
        "the mod install's staging swap: the installed version folder aside, the staging folder in its place, "
        "the old one back on failure",
    ('host/rebuild', 'rerireriru_codegen_host_unpack.cpp.o'):
        "the rebuild's unpack swap: the old toolchain pack folder aside, the unpacked one in its place, "
        "the old one back on failure",
    ('runtime/core/saves', 'save_slots.cpp.o'):
        "the old slot names' migration: a state saved as save0.sav (and its thumbnail) takes the slot's name",
    ('runtime/core/saves', 'save_gather.cpp.o'):
        "the gathering of an image's two folders: its save in saves/<sha>/ takes its name in saves/ from the older "
        "one there, which a dated copy keeps first",
    ('runtime/core/coverage', 'tier2_capture.cpp.o'):
        "the coverage capture keeps a named checkpoint of an earlier capture as <file>.<id>.previous.json",
}

C_RENAMES = {'rename', 'renameat', 'renameat2'}
CXX_RENAME = re.compile(r'^std::(experimental::)?filesystem::(\w+::)*rename\(')


def renames_by_member(nm, path):
    """{member: [rename symbols it leaves undefined]} of one archive."""
    members = symbols_by_member(nm, path)
    undefined = [(member, name) for member, names in members.items() for name, out in names if out]
    shown = demangle(sorted({name for _, name in undefined}))
    found = {}
    for member, name in undefined:
        plain = name.split('@')[0]
        if plain in C_RENAMES or CXX_RENAME.match(shown.get(name, name)):
            found.setdefault(member, []).append(shown.get(name, name))
    return found


def main(argv=None):
    built = built_libraries(argv)
    if built is None:
        return 1
    nm, libraries = built
    problems = []
    seen = set()
    for folder, path in sorted(libraries.items()):
        for member, names in sorted(renames_by_member(nm, path).items()):
            key = (folder, member)
            seen.add(key)
            if key == WRITER or key in MOVES:
                continue
            problems.append(f'{folder}: {member} calls {", ".join(sorted(set(names)))}: write the file through '
                            'file_replace (base/file_replace.h), or list the move it makes with its reason')
    if WRITER not in seen:
        problems.append(f'{WRITER[0]}: {WRITER[1]} calls no rename: is the writer still there?')
    for key, reason in MOVES.items():
        if key not in seen:
            problems.append(f'{key[0]}: {key[1]} no longer calls a rename; drop it from the list ({reason})')
    return report(problems, 'rename(s) outside the one writer')


if __name__ == '__main__':
    sys.exit(main())
