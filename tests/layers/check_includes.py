#!/usr/bin/env python3
"""Fails when an include of the project's sources crosses an edge that
allowed-edges.txt does not list.

    check_includes.py [ROOT [TABLE]]

ROOT is the project folder (by default the one above tests/), TABLE the
table of edges (by default the one beside this script). Prints one line per
crossing include and exits 1 when there is any, 2 when the table is bad.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
SOURCES = ('.h', '.cpp', '.h.in', '.cpp.in')


class TableError(Exception):
    pass


def read_table(path):
    """The table as {layer: set of layers it sits on}."""
    below = {}
    with open(path, encoding='utf-8') as table:
        for number, line in enumerate(table, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            layer, sep, rest = line.partition(':')
            if not sep or not layer.strip():
                raise TableError(f'{path}:{number}: se esperaba "capa: capas de abajo"')
            below[layer.strip()] = set(rest.split())
    for layer, names in below.items():
        unknown = names - below.keys()
        if unknown:
            raise TableError(f'{path}: {layer} se apoya en capas que la tabla no define: {" ".join(sorted(unknown))}')
    return below


def reachable(below):
    """Every layer a layer may include: the table's edges followed down."""
    allowed = {}
    for layer in below:
        seen, todo = set(), [layer]
        while todo:
            for lower in below[todo.pop()]:
                if lower not in seen:
                    seen.add(lower)
                    todo.append(lower)
        if layer in seen:
            raise TableError(f'la tabla tiene un ciclo que pasa por {layer}')
        allowed[layer] = seen
    return allowed


def layer_of(path, layers):
    """The deepest layer whose folder holds `path` (a path from the root)."""
    best = None
    for layer in layers:
        if path == layer or path.startswith(layer + '/'):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def crossings(root, below):
    allowed = reachable(below)
    layers = list(below)
    tops = sorted({layer.split('/')[0] for layer in layers})
    for top in tops:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')
                source = layer_of(path, layers)
                with open(os.path.join(root, path), encoding='utf-8', errors='replace') as text:
                    content = text.read()
                for match in INCLUDE.finditer(content):
                    target = layer_of(match.group(1), layers)
                    if target is None or target == source or target in allowed[source]:
                        continue
                    line = content.count('\n', 0, match.start()) + 1
                    yield f'{path}:{line}: {source} incluye {match.group(1)} ({target}), arista fuera de la tabla'


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(here))
    table = argv[2] if len(argv) > 2 else os.path.join(here, 'allowed-edges.txt')
    try:
        found = list(crossings(root, read_table(table)))
    except TableError as e:
        print(e, file=sys.stderr)
        return 2
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
