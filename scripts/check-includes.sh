#!/usr/bin/env bash
# Refuses an #include whose path has a ".." in it ("../Notch/NotchShape.h", "Kit/../Grid/X.h"):
# such an include leaves its folder and reaches past the include folders its target was given, the
# layers' walls among them. A header of another folder is included by its path from the kit's root
# ("Widgets/Kit/TileText.h"). Run by the build before anything compiles; the arguments are the
# folders to look through (default: every source folder of the repository).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
if [ "$#" -eq 0 ]; then
  set -- RidgelarkKit app helpers tests bench fuzz
fi
found="$(grep -rnE --include='*.cpp' --include='*.h' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*/)?\.\./' "$@" || true)"
if [ -n "$found" ]; then
  while IFS= read -r hit; do
    file="${hit%%:*}"; rest="${hit#*:}"; line="${rest%%:*}"; text="${rest#*:}"
    echo "$file:$line: error: relative include leaves its folder: ${text#"${text%%[![:space:]]*}"}" >&2
  done <<< "$found"
  echo "Include a header by its path from the kit's root (\"Widgets/Kit/TileText.h\"), never through \"..\"." >&2
  exit 1
fi
