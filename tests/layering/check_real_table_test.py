#!/usr/bin/env python3
"""Both checks over the project's own table, with one use planted at a time
where the runtime core's folders meet: a use up the core's order (the core
base into the bridge, the audio pull into the bridge, the bridge into the
frame step, the frame drivers into the saves) and one across (coverage into
the audio pull) must each be refused; one down the order must pass.

  check_real_table_test.py [--nm NM] ROOT FOLDER=LIBRARY...

The includes are planted in a fresh tree that holds the table alone; the
calls are planted in the text nm prints for the built libraries (a stand-in
nm prints it back), naming a function the library above really defines."""
import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402
import check_symbols  # noqa: E402
from check_layers_test import finish, run, write_tree  # noqa: E402

CORE, COVERAGE, AUDIO = 'runtime/core', 'runtime/core/coverage', 'runtime/core/audio'
BRIDGE, FRAMES, STEP, SAVES = 'runtime/core/bridge', 'runtime/core/frames', 'runtime/core/step', 'runtime/core/saves'

REFUSED, ALLOWED = True, False

# (user folder, header it includes, the folder that header is in, verdict)
INCLUDES = [
    (CORE, 'runtime/core/bridge/interp_bridge.h', BRIDGE, REFUSED),
    (CORE, 'runtime/core/step/common_rtl.h', STEP, REFUSED),
    (AUDIO, 'runtime/core/bridge/interp_bridge.h', BRIDGE, REFUSED),
    (COVERAGE, 'runtime/core/audio/rtl_apu.h', AUDIO, REFUSED),
    (BRIDGE, 'runtime/core/step/common_rtl.h', STEP, REFUSED),
    (FRAMES, 'runtime/core/saves/save_slots.h', SAVES, REFUSED),
    (STEP, 'runtime/core/bridge/interp_bridge.h', BRIDGE, ALLOWED),
    (BRIDGE, 'runtime/core/common_rtl_regs.h', CORE, ALLOWED),
]

# (user folder, the library whose function it calls, the function's name as
# the source writes it, verdict)
CALLS = [
    (CORE, BRIDGE, 'interp_tier_run_call', REFUSED),
    (AUDIO, BRIDGE, 'interp_bridge_apu_settle_locked', REFUSED),
    (COVERAGE, AUDIO, 'rtl_sync_apu_to_cpu_locked', REFUSED),
    (BRIDGE, STEP, 'RtlRunFrame', REFUSED),
    (FRAMES, SAVES, 'RtlSnapshotBatteryRam', REFUSED),
    (STEP, BRIDGE, 'interp_tier_run_call', ALLOWED),
]


def check_includes(table):
    failures = []
    for number, (folder, header, target, refused) in enumerate(INCLUDES):
        path = f'{folder}/planted{number:02}.cpp'
        with tempfile.TemporaryDirectory() as root:
            with open(table, encoding='utf-8') as f:
                write_tree(root, f.read(), {path: f'#include "{header}"\nint planted;\n'})
            status, out = run(check_layers.main, [root])
        verdict = f'{path}: includes "{header}" ({folder} may not use {target})'
        if refused and (status != 1 or verdict not in out):
            failures.append(f'{path} including {header} must be refused: status {status}\n{out}')
        if not refused and (status != 0 or out.strip()):
            failures.append(f'{path} including {header} must pass: status {status}\n{out}')
    return failures


def defined_name(nm, library, name):
    """The mangled name of a function the library defines, by its plain name."""
    out = subprocess.run([nm, '-g', '-P', '--defined-only', library], capture_output=True, text=True,
                         check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2 and (fields[0] == name or fields[0].startswith(f'_Z{len(name)}{name}')):
            return fields[0]
    return None


def check_calls(root, nm, libraries):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        texts = {}
        for folder, path in libraries.items():
            texts[folder] = subprocess.run([nm, '-g', '-P', path], capture_output=True, text=True,
                                           check=True).stdout
        shutil.copy(os.path.join(root, 'cmake', 'layers.txt'), os.path.join(work, 'layers.txt'))
        stand_in = os.path.join(work, 'nm')
        with open(stand_in, 'w') as f:
            f.write('#!/bin/sh\neval last=\\${$#}\ncat "$last"\n')
        os.chmod(stand_in, os.stat(stand_in).st_mode | stat.S_IXUSR)
        for user, owner, name, refused in CALLS:
            symbol = defined_name(nm, libraries[owner], name)
            if symbol is None:
                failures.append(f'{owner} defines no {name}: the case plants nothing')
                continue
            with tempfile.TemporaryDirectory() as tree:
                write_tree(tree, open(os.path.join(work, 'layers.txt')).read(), {})
                pairs = []
                for folder, text in texts.items():
                    if folder == user:
                        text += f'{folder.replace("/", "_")}.a[planted.o]:\n{symbol} U\n'
                    listing = os.path.join(tree, folder.replace('/', '_') + '.txt')
                    with open(listing, 'w') as f:
                        f.write(text)
                    pairs.append(f'{folder}={listing}')
                status, out = run(check_symbols.main, ['--nm', stand_in, tree] + pairs)
            verdict = f'[planted.o]: uses {name}('
            if refused and (status != 1 or verdict not in out or f'({user} may not use {owner})' not in out):
                failures.append(f'{user} calling {name} of {owner} must be refused: status {status}\n{out}')
            if not refused and status != 0:
                failures.append(f'{user} calling {name} of {owner} must pass: status {status}\n{out}')
    return failures


def main(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument('--nm', default='nm')
    parser.add_argument('root')
    parser.add_argument('libraries', nargs='*', metavar='FOLDER=LIBRARY')
    args = parser.parse_args(argv)
    libraries = dict(item.split('=', 1) for item in args.libraries)
    failures = check_includes(os.path.join(args.root, 'cmake', 'layers.txt'))
    failures += check_calls(args.root, args.nm, libraries)
    return finish(failures, f'{len(INCLUDES)} planted includes and {len(CALLS)} planted calls')


if __name__ == '__main__':
    sys.exit(main())
