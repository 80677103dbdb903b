#!/usr/bin/env python3
"""Checks every header a compiled file really included against the layer order.

The compiler tells ninja which headers each object was built from (its dependency log, read with
`ninja -t deps`), whatever the spelling of the include that pulled them in and however deep in
other headers it stood. A file of RidgelarkKit/<Layer>/ may use its own layer and the layers below
it; the loadable modules (RidgelarkKit/<Layer>/...Module.cpp) and the web helper (helpers/) the
platform layer only. The layer is the first folder under RidgelarkKit/, however deep the file sits.

A dependency path that does not exist is an error too. Ninja stores a path with its ".." steps
folded away without following links, so a header reached by climbing out of a layer's include
tree (BUILD_DIR/layers/<Layer>/, links to the folders the layer may see) through one of its links
is stored as a path inside that tree, which does not exist: layers/Platform/Widgets/Kit/X.h for
Widgets/Kit/X.h reached from a Platform file. Such a path is read as the kit's file it stands for
(the tree mirrors RidgelarkKit/), so the message names the layer it climbed into.

With --text SOURCE_DIR it reads the kit's files themselves instead, before anything compiles, so
a header is judged by its own layer and not only through the files that happen to include it (a
Platform header included only from Widgets files would otherwise pass with an include of Widgets).
Every include directive of the kit (after line continuations are joined and comments taken out,
as the compiler reads them) must name its path literally, "..." or <...>: a path that comes from
a macro is refused. The path is then found as the compiler would find it (beside the file for
"...", else through the layers' folders; links followed) and the file it names must belong to the
file's own layer or one below it. Exits 1 naming each file, line and include.

Usage: check-layers.py BUILD_DIR SOURCE_DIR [NINJA]. The build runs it once the kit's objects are
compiled (there is no log before); it may run while that build goes on, so it only reads the log
(a dry run: ninja neither opens it for writing nor compacts it). Only objects the build still
makes are checked (the log keeps those of files since taken out of it). Exits 1 naming each file
and the header of a higher layer it includes or the dependency that does not exist, 2 when there
is no log.
"""
import os
import subprocess
import sys

# Lowest first; the same list as RIDGELARK_LAYERS in CMakeLists.txt.
LAYERS = ["Platform", "Services", "Theme", "Widgets", "Notch", "Debug", "App"]


def layer_of(path, kit):
    """The layer a path inside RidgelarkKit/ belongs to, or None for a path outside it."""
    rel = os.path.relpath(path, kit)
    if rel.startswith(".."):
        return None
    first = rel.split(os.sep, 1)[0]
    return first if first in LAYERS else None


def target_of(obj):
    """The target an object is built for: ".../CMakeFiles/<target>.dir/..."."""
    parts = obj.split("/")
    for i, part in enumerate(parts[:-1]):
        if part == "CMakeFiles" and parts[i + 1].endswith(".dir"):
            return parts[i + 1][: -len(".dir")]
    return None


def allowed_layers(obj, source, kit, source_dir):
    """The layers an object's source may include from, or None when it may include from any."""
    layer = layer_of(source, kit)
    target = target_of(obj)
    if layer is None and target and target.startswith("Ridgelark") and target[len("Ridgelark"):] in LAYERS:
        layer = target[len("Ridgelark"):]  # a file generated for a layer's library (moc)
    if layer is not None:
        if source.endswith("Module.cpp"):
            return {"Platform"}
        return set(LAYERS[: LAYERS.index(layer) + 1])
    inside_helpers = not os.path.relpath(source, os.path.join(source_dir, "helpers")).startswith("..")
    if inside_helpers or target in ("ridgelark-calendar", "ridgelark-capture", "ridgelark-fetch"):
        return {"Platform"}
    return None  # the entry point, the tests, the benches and the fuzz targets see every layer


def build_outputs(build_dir, ninja):
    """Every file the build's manifest makes, as ninja names it."""
    out = subprocess.run([ninja, "-C", build_dir, "-t", "targets", "all"], check=True, capture_output=True, text=True).stdout
    return {line.rsplit(": ", 1)[0] for line in out.splitlines() if ": " in line}


def resolve(dep, build_dir, kit):
    """(path, exists) for a dependency path: the real file when it exists; else, for a path inside a
    layer's include tree, the kit's file it stands for (exists False), or None."""
    path = os.path.join(build_dir, dep)
    if os.path.exists(path):
        return os.path.realpath(path), True
    rel = os.path.relpath(os.path.normpath(path), os.path.join(build_dir, "layers"))
    parts = rel.split(os.sep)
    if not rel.startswith("..") and len(parts) > 2:
        standing_for = os.path.join(kit, *parts[1:])
        if os.path.exists(standing_for):
            return os.path.realpath(standing_for), False
    return None, False


def records(build_dir, ninja):
    """(object, [dependency paths]) for every object in the dependency log; the first path is the
    source itself."""
    out = subprocess.run([ninja, "-n", "-C", build_dir, "-t", "deps"], check=True, capture_output=True, text=True).stdout
    current, deps = None, []
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" ") and ": #deps" in line:
            if current is not None:
                yield current, deps
            current, deps = line.split(": #deps", 1)[0], []
        elif current is not None:
            deps.append(line.strip())
    if current is not None:
        yield current, deps


def directives(text):
    """(line number, directive text after '#') for every preprocessing directive of a C++ source, as
    the compiler sees them: line continuations joined first, then comments taken out (string and
    character literals kept whole)."""
    # Line continuations, keeping the number of each logical line's first physical line.
    lines, start, current = [], 1, ""
    for number, raw in enumerate(text.split("\n"), 1):
        if not current:
            start = number
        if raw.endswith("\\"):
            current += raw[:-1]
            continue
        lines.append((start, current + raw))
        current = ""
    if current:
        lines.append((start, current))
    # Comments, across lines for /* */.
    out, in_block = [], False
    for number, line in lines:
        kept, i, quote = [], 0, None
        while i < len(line):
            ch = line[i]
            if in_block:
                if line.startswith("*/", i):
                    in_block = False
                    kept.append(" ")
                    i += 2
                else:
                    i += 1
                continue
            if quote:
                kept.append(ch)
                if ch == "\\" and i + 1 < len(line):
                    kept.append(line[i + 1])
                    i += 2
                    continue
                if ch == quote:
                    quote = None
                i += 1
                continue
            if line.startswith("//", i):
                break
            if line.startswith("/*", i):
                in_block = True
                i += 2
                continue
            if ch in "\"'" and not (ch == "'" and i > 0 and line[i - 1].isalnum()):
                quote = ch
            elif ch == "<" and "".join(kept).strip().startswith("#"):
                # A header name <...> is not a literal, but nothing inside it starts a comment.
                end = line.find(">", i)
                if end > 0:
                    kept.append(line[i : end + 1])
                    i = end + 1
                    continue
            kept.append(ch)
            i += 1
        stripped = "".join(kept).strip()
        if stripped.startswith("#"):
            out.append((number, stripped[1:].strip()))
    return out


def include_of(directive):
    """For an include directive's text after '#': (kind, path), kind '"', '<' or None when its path
    is not written out; None for other directives."""
    for word in ("include_next", "include", "import"):
        if directive.startswith(word) and (len(directive) == len(word) or not (directive[len(word)].isalnum() or directive[len(word)] == "_")):
            rest = directive[len(word):].strip()
            if len(rest) >= 2 and rest[0] == '"' and rest.find('"', 1) == len(rest) - 1:
                return '"', rest[1:-1]
            if len(rest) >= 2 and rest[0] == "<" and rest.find(">", 1) == len(rest) - 1:
                return "<", rest[1:-1]
            return None, rest
    return None


def included_file(kind, path, source, kit):
    """The real file an include names, found as the compiler finds it: beside the including file
    for "...", then through the layers' folders (the kit's root), or the path itself when absolute;
    None when it is none of the kit's (Qt's, the system's, a generated file)."""
    candidates = []
    if os.path.isabs(path):
        candidates.append(path)
    else:
        if kind == '"':
            candidates.append(os.path.join(os.path.dirname(source), path))
        candidates.append(os.path.join(kit, path))
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.realpath(candidate)
    first = path.split("/", 1)[0]
    if not os.path.isabs(path) and first in LAYERS:
        return os.path.join(os.path.realpath(kit), path)  # a kit header that is missing: judged by its path
    return None


def check_text(source_dir):
    kit = os.path.realpath(os.path.join(source_dir, "RidgelarkKit"))
    problems = []
    for root, _dirs, files in os.walk(kit):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            source = os.path.join(root, name)
            layer = layer_of(source, kit)
            if layer is None:
                continue
            allowed = {"Platform"} if name.endswith("Module.cpp") else set(LAYERS[: LAYERS.index(layer) + 1])
            with open(source, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for number, directive in directives(text):
                found = include_of(directive)
                if found is None:
                    continue
                kind, path = found
                where = f"{os.path.relpath(source, source_dir)}:{number}"
                if kind is None:
                    problems.append(f"{where}: error: the include's path is not written out: #{directive}")
                    continue
                header = included_file(kind, path, source, kit)
                target = layer_of(header, kit) if header else None
                if target is not None and target not in allowed:
                    problems.append(f"{where}: error: includes {os.path.relpath(header, source_dir)} of the {target}"
                                    f" layer, above its own: #{directive}")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print("A layer uses only its own folder and the layers below it: " + " < ".join(LAYERS) + "; an include"
              " in the kit names its path literally.", file=sys.stderr)
        return 1
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--text":
        return check_text(os.path.realpath(sys.argv[2]))
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    build_dir, source_dir = (os.path.realpath(a) for a in sys.argv[1:3])
    ninja = sys.argv[3] if len(sys.argv) == 4 else "ninja"
    kit = os.path.join(source_dir, "RidgelarkKit")
    outputs = build_outputs(build_dir, ninja)
    checked, violations, missing = 0, [], []
    for obj, deps in records(build_dir, ninja):
        if not deps or obj not in outputs:
            continue
        source = os.path.realpath(os.path.join(build_dir, deps[0]))
        if not os.path.exists(source):
            continue  # a file removed since its object was built
        allowed = allowed_layers(obj, source, kit, source_dir)
        checked += 1
        if allowed is None:
            continue
        for dep in deps[1:]:
            header, exists = resolve(dep, build_dir, kit)
            layer = layer_of(header, kit) if header else None
            if layer is not None and layer not in allowed:
                note = "" if exists else f" (reached through a link of an include tree: {dep} does not exist)"
                violations.append((source, header, layer, note))
            elif not exists:
                missing.append((source, dep))
    if checked == 0:
        print(f"check-layers: no dependency log in {build_dir}: build first", file=sys.stderr)
        return 2
    for source, header, layer, note in sorted(set(violations)):
        print(
            f"{os.path.relpath(source, source_dir)}: error: includes {os.path.relpath(header, source_dir)}"
            f" of the {layer} layer, above its own{note}",
            file=sys.stderr,
        )
    for source, dep in sorted(set(missing)):
        print(
            f"{os.path.relpath(source, source_dir)}: error: depends on {dep}, which does not exist"
            " (a path that climbed out of an include tree through a link, or a file removed since)",
            file=sys.stderr,
        )
    if violations:
        print("A layer uses only its own folder and the layers below it: " + " < ".join(LAYERS) + ".", file=sys.stderr)
    if violations or missing:
        return 1
    print(f"check-layers: {checked} compiled files include only from their layer and below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
