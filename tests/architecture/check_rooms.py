#!/usr/bin/env python3
"""Checks the #include lines of the app against its room order (app/rooms.txt) and its include
layout, and prints the graph of the rooms (room -> room: number of includes).

Fails, naming file, line and include, when
- a file of app/ includes a file of a room above its own or beside it on the same level;
- a file of platform/ includes a file of app/;
- a C++ file of app/ lies in no room;
- an app header is not spelled as its path below app/ in quotes ("model/proxy/CountriesProxy.h");
- a platform library's public header is not spelled "library/Header.h" in quotes;
- a shared test fixture is not spelled as its path below tests/ ("core/TestHome.h"), or a header
  of the reference server not as its name in quotes ("BirdingStore.h");
- the includes at the top of a file are not in blocks of this order: the file's own header (in a
  .cpp), app headers, platform headers, Qt, the standard library (test fixtures and the server's
  headers may stand anywhere among the quoted ones).
Files that app/rooms.txt names on a line beginning with "!" are left alone.

Usage: check_rooms.py [--root REPOSITORY]
"""

import argparse
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_SUFFIXES = ('.h', '.cpp')
# Folders whose C++ sources include app or platform headers.
SCANNED = ('app', 'platform', 'tests', 'bench', 'fuzz', 'tools')
# Folders searched, after the includer's own, for a quoted include (the include directories).
SEARCHED = ('app', 'tests', 'server/src', 'bench')


def read_rooms(rooms_file):
    """The room order, a list of levels (bottom first, each a list of room names), and the
    files below app/ left unchecked (the lines that begin with "!")."""
    levels = []
    unchecked = set()
    with open(rooms_file, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line.startswith('!'):
                unchecked.update(line[1:].split())
            elif line:
                levels.append(line.split())
    return levels, unchecked


def source_files(root, top):
    base = os.path.join(root, top)
    for folder, _, names in os.walk(base):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


class Tree:
    """Where an include leads and how it should be spelled, for one checkout."""

    def __init__(self, root):
        self.root = root
        self.app = os.path.join(root, 'app')
        self.platform = os.path.join(root, 'platform')
        self.app_headers = {}  # file name -> path below app/
        for path in source_files(root, 'app'):
            if path.endswith('.h'):
                self.app_headers[os.path.basename(path)] = os.path.relpath(path, self.app)
        # A platform library's public headers sit in platform/LIB/LIB/ (include root platform/LIB,
        # the headers beside its sources private) or, without that folder, directly in
        # platform/LIB/ (include root platform/): either way spelled "LIB/Header.h".
        self.platform_public = {}  # absolute path -> "LIB/Header.h"
        if os.path.isdir(self.platform):
            for lib in sorted(os.listdir(self.platform)):
                folder = os.path.join(self.platform, lib, lib)
                if not os.path.isdir(folder):
                    folder = os.path.join(self.platform, lib)
                if not os.path.isdir(folder):
                    continue
                for name in sorted(os.listdir(folder)):
                    if name.endswith('.h'):
                        self.platform_public[os.path.join(folder, name)] = lib + '/' + name
        self.tests = os.path.join(root, 'tests')
        self.server = os.path.join(root, 'server', 'src')
        self.test_headers = collections.defaultdict(list)  # file name -> paths below tests/
        for path in source_files(root, 'tests'):
            if path.endswith('.h'):
                self.test_headers[os.path.basename(path)].append(path)
        self.platform_by_name = {}
        for path, spelling in self.platform_public.items():
            self.platform_by_name.setdefault(os.path.basename(path), path)

    def resolve(self, includer, spelled):
        """The file an include leads to, or None for one outside the checkout (Qt, std...)."""
        candidates = [os.path.join(os.path.dirname(includer), spelled)]
        candidates += [os.path.join(self.root, folder, spelled) for folder in SEARCHED]
        if os.path.isdir(self.platform):
            candidates += [os.path.join(self.platform, spelled)]
            candidates += [os.path.join(self.platform, lib, spelled) for lib in sorted(os.listdir(self.platform))]
        for candidate in candidates:
            if os.path.isfile(candidate):
                return os.path.normpath(candidate)
        # A bare name found through an include directory (the QML module's folders).
        name = os.path.basename(spelled)
        if name in self.app_headers:
            return os.path.join(self.app, self.app_headers[name])
        if name in self.platform_by_name:
            return self.platform_by_name[name]
        if len(self.test_headers.get(name, [])) == 1:
            return self.test_headers[name][0]
        return None

    def spelling(self, includer, target):
        """How an include of `target` is written, or None when the layout leaves it free."""
        if target.startswith(self.app + os.sep):
            return '"' + os.path.relpath(target, self.app) + '"'
        if target in self.platform_public:
            return '"' + self.platform_public[target] + '"'
        if target.startswith(self.tests + os.sep) and target.endswith('.h'):
            return '"' + os.path.relpath(target, self.tests) + '"'
        if os.path.dirname(target) == self.server and not includer.startswith(self.server):
            return '"' + os.path.basename(target) + '"'
        return None


def room_of(levels, relative_path):
    """The room of a path below app/: the longest room folder holding it, or the file itself."""
    best = None
    for level in levels:
        for room in level:
            if relative_path == room or relative_path.startswith(room + '/'):
                if best is None or len(room) > len(best):
                    best = room
    return best


def level_of(levels, room):
    for index, level in enumerate(levels):
        if room in level:
            return index
    raise KeyError(room)


# Blocks of the include order at the top of a file.
APP_BLOCK, PLATFORM_BLOCK, QT_BLOCK, STANDARD_BLOCK = range(4)
BLOCK_NAMES = ('app headers', 'platform headers', 'Qt headers', 'standard headers')


def top_of_file(lines):
    """The line numbers (1-based) before the file's first line of code."""
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if stripped and not stripped.startswith(('#', '//')):
            return number
    return len(lines) + 1


def check(root):
    """Returns (problems, edges): lines naming each fault, and room -> room include counts."""
    levels, unchecked = read_rooms(os.path.join(root, 'app', 'rooms.txt'))
    tree = Tree(root)
    problems = []
    edges = collections.Counter()
    for top in SCANNED:
        for path in source_files(root, top):
            shown = os.path.relpath(path, root)
            if os.path.relpath(path, tree.app) in unchecked:
                continue
            in_app = path.startswith(tree.app + os.sep)
            in_platform = path.startswith(tree.platform + os.sep)
            own_room = room_of(levels, os.path.relpath(path, tree.app)) if in_app else None
            if in_app and own_room is None:
                problems.append(f'{shown}: lies in no room of app/rooms.txt')
                continue
            with open(path, encoding='utf-8', errors='replace') as f:
                lines = f.readlines()
            code_starts = top_of_file(lines)
            own_header = os.path.splitext(path)[0] + '.h' if path.endswith('.cpp') else None
            blocks = []  # (line, block, written) of the includes at the top, in file order
            reported = len(problems)
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                bracket, spelled = match.groups()
                written = ('"' + spelled + '"') if bracket == '"' else ('<' + spelled + '>')
                target = tree.resolve(path, spelled)
                if number < code_starts and len(problems) == reported:
                    if bracket == '<':
                        block = QT_BLOCK if spelled.startswith('Q') else STANDARD_BLOCK
                    elif target is not None and target.startswith(tree.app + os.sep):
                        block = APP_BLOCK
                    elif target is not None and target.startswith(tree.platform + os.sep):
                        block = PLATFORM_BLOCK
                    else:
                        block = None
                    if block is not None and target != own_header:
                        blocks.append((number, block, written))
                if target is None:
                    continue
                expected = tree.spelling(path, target)
                if expected is not None and written != expected:
                    problems.append(f'{shown}:{number}: #include {written} is spelled {expected}')
                if not target.startswith(tree.app + os.sep):
                    if in_app and target.startswith(tree.platform + os.sep):
                        edges[(own_room, 'platform')] += 1
                    continue
                target_room = room_of(levels, os.path.relpath(target, tree.app))
                if in_platform:
                    problems.append(f'{shown}:{number}: #include {written}: platform/ includes nothing of app/')
                    continue
                if not in_app or target_room is None or target_room == own_room:
                    continue
                edges[(own_room, target_room)] += 1
                mine, theirs = level_of(levels, own_room), level_of(levels, target_room)
                if theirs > mine:
                    problems.append(f'{shown}:{number}: #include {written}: {own_room} may not include {target_room}, '
                                    f'which lies above it')
                elif theirs == mine:
                    problems.append(f'{shown}:{number}: #include {written}: {own_room} may not include {target_room}, '
                                    f'which lies beside it')
            if len(problems) == reported:
                highest = None
                for number, block, written in blocks:
                    if highest is not None and block < highest[1]:
                        problems.append(f'{shown}:{number}: #include {written}: {BLOCK_NAMES[block]} come before '
                                        f'{BLOCK_NAMES[highest[1]]} ({highest[2]}, line {highest[0]})')
                        break
                    if highest is None or block > highest[1]:
                        highest = (number, block, written)
    return problems, edges


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
    args = parser.parse_args(argv)
    problems, edges = check(os.path.abspath(args.root))
    print('Includes between rooms (room -> room: count):')
    for (source, target), count in sorted(edges.items()):
        print(f'  {source} -> {target}: {count}')
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
