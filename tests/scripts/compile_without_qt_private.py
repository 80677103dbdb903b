#!/usr/bin/env python3
"""Compiles each source of the kit that reaches for a private header of Qt with those headers out of
reach, as on a system without Qt's private development package: the source must still compile (its
guard leaves out the step that needs the header).

Usage: compile_without_qt_private.py BUILD_DIR SOURCE_DIR. Reads the build's compile_commands.json
and checks the syntax only (no object is written).
"""
import json
import os
import re
import shlex
import subprocess
import sys

# Qt keeps its private headers in a folder named after its version: .../QtGui/6.4.2/QtGui/qpa.
PRIVATE_DIR = re.compile(r"/Qt\w+/\d+\.\d+\.\d+(/|$)")
PRIVATE_INCLUDE = re.compile(r"#\s*include\s*<(qpa/|Qt\w+/private/)")
INCLUDE_FLAGS = ("-I", "-isystem", "-iquote", "-idirafter")
# Flags that write files, each with the argument that follows it.
OUTPUT_FLAGS = ("-o", "-MT", "-MF", "-MQ")


def without_private(arguments):
    kept, skip = [], False
    for i, a in enumerate(arguments):
        if skip:
            skip = False
            continue
        if a in OUTPUT_FLAGS:
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD"):
            continue
        if a in INCLUDE_FLAGS and i + 1 < len(arguments) and PRIVATE_DIR.search(arguments[i + 1]):
            skip = True
            continue
        if any(a.startswith(f) and len(a) > len(f) and PRIVATE_DIR.search(a[len(f):]) for f in INCLUDE_FLAGS):
            continue
        kept.append(a)
    return kept


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir, source_dir = sys.argv[1:3]
    kit = os.path.join(os.path.realpath(source_dir), "RidgelarkKit") + os.sep
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    checked, failed = 0, 0
    for entry in entries:
        source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if not source.startswith(kit):
            continue
        with open(source, errors="replace") as f:
            if not PRIVATE_INCLUDE.search(f.read()):
                continue
        arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        if os.path.basename(arguments[0]).startswith("ccache"):
            arguments = arguments[1:]
        arguments = [a for a in without_private(arguments) if os.path.realpath(os.path.join(entry["directory"], a)) != source]
        run = subprocess.run(arguments + ["-fsyntax-only", source], cwd=entry["directory"], capture_output=True, text=True)
        checked += 1
        name = os.path.relpath(source, source_dir)
        if run.returncode != 0:
            failed += 1
            print(f"{name} does not compile without Qt's private headers:\n{run.stderr}", file=sys.stderr)
        else:
            print(f"{name}: compiles without Qt's private headers")
    if checked == 0:
        print("no source of the kit includes a private header of Qt", file=sys.stderr)
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
