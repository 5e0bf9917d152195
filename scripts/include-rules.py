#!/usr/bin/env python3
"""Fails on any #include in src/ that runs up or sideways between folders.

The allowed folder-to-folder dependencies are in scripts/layers.txt. Prints
each offending include as file:line, then exits 1.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_rules(path):
    rules = {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, _, below = line.partition(":")
        if not _:
            sys.exit(f"{path}:{number}: expected '<folder>: <folders below>'")
        rules[name.strip()] = below.split()
    for name, below in rules.items():
        for b in below:
            if b not in rules:
                sys.exit(f"{path}: {name} names {b}, which has no line of its own")
    return rules


def closure(rules):
    allowed = {}

    def visit(name, trail):
        if name in allowed:
            return allowed[name]
        if name in trail:
            sys.exit("layers.txt has a cycle: " + " -> ".join(trail + [name]))
        result = {name}
        for b in rules[name]:
            result |= visit(b, trail + [name])
        allowed[name] = result
        return result

    for name in rules:
        visit(name, [])
    return allowed


def component(folder, rules):
    """The component a folder belongs to: its longest listed prefix."""
    parts = folder.split("/")
    for n in range(len(parts), 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in rules:
            return candidate
    return None


def main():
    rules = read_rules(ROOT / "scripts" / "layers.txt")
    allowed = closure(rules)
    problems = []
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(SRC)
        own = component(str(rel.parent), rules)
        if own is None:
            problems.append(f"src/{rel}: folder src/{rel.parent} has no line in scripts/layers.txt")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or "/" not in m.group(1):
                continue
            target = component(str(pathlib.PurePosixPath(m.group(1)).parent), rules)
            if target is None:
                if (SRC / m.group(1)).exists():
                    problems.append(f"src/{rel}:{number}: includes {m.group(1)}, a folder with no layer")
                continue
            if target not in allowed[own]:
                problems.append(
                    f"src/{rel}:{number}: {own} may not include {m.group(1)} ({target})")
    for p in problems:
        print(p)
    if problems:
        print(f"layer check: {len(problems)} include(s) break scripts/layers.txt", file=sys.stderr)
        return 1
    print("layer check: every include follows scripts/layers.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
