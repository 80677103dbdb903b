#!/usr/bin/env bash
# Builds a release archive from a build folder and signs it.
#
#   scripts/package.sh --build build --key /path/to/release-key.pem [--version 1.2.3] [--out dist]
#
# The archive holds one self-contained install folder "Ridgelark":
#   Ridgelark/bin/ridgelark               the program
#   Ridgelark/bin/ridgelark-fetch         its web helper (the program runs it for web requests)
#   Ridgelark/bin/libridgelark-*.so       its modules, loaded when first needed (calendars, capture)
#   Ridgelark/VERSION                     its version (the project version of the build)
#   Ridgelark/SELF_UPDATING_INSTALL       names the folder an install that may replace itself
#   Ridgelark/README.md                   how to install and run it
# and is written as <out>/Ridgelark-<version>-linux-<arch>.tar.gz, with the detached Ed25519
# signature of the archive's bytes beside it as "<archive>.sig" (64 raw bytes). Publish both files
# as assets of the release. The private key is read from the path given and never copied; keep it
# out of the repository. The matching public key (the value for RIDGELARK_UPDATE_PUBLIC_KEY or the
# setting "ridgelark.update.publicKey") is printed at the end.
#
# A new key: openssl genpkey -algorithm ed25519 -out release-key.pem
set -euo pipefail

build="" key="" version="" out="dist"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --key) key="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "package.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ -n "$build" ] && [ -n "$key" ] || { echo "usage: package.sh --build DIR --key KEY.pem [--version V] [--out DIR]" >&2; exit 2; }
[ -x "$build/ridgelark" ] || { echo "package.sh: no program at $build/ridgelark" >&2; exit 1; }
[ -x "$build/ridgelark-fetch" ] || { echo "package.sh: no web helper at $build/ridgelark-fetch" >&2; exit 1; }
modules=(libridgelark-calendar.so libridgelark-capture.so)
for m in "${modules[@]}"; do
  [ -f "$build/$m" ] || { echo "package.sh: no module at $build/$m" >&2; exit 1; }
done
[ -r "$key" ] || { echo "package.sh: cannot read the key $key" >&2; exit 1; }
if [ -z "$version" ]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
fi
[[ "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]] || { echo "package.sh: no usable version (got '$version')" >&2; exit 1; }

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch="$(uname -m)"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
archive="$out/Ridgelark-$version-linux-$arch.tar.gz"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
root="$stage/Ridgelark"
mkdir -p "$root/bin"
cp "$build/ridgelark" "$root/bin/ridgelark"
cp "$build/ridgelark-fetch" "$root/bin/ridgelark-fetch"
chmod 0755 "$root/bin/ridgelark" "$root/bin/ridgelark-fetch"
# The program looks for its modules beside itself.
for m in "${modules[@]}"; do
  cp "$build/$m" "$root/bin/$m"
  chmod 0755 "$root/bin/$m"
done
printf '%s\n' "$version" > "$root/VERSION"
printf 'This folder is a Ridgelark install that updates itself from signed releases.\n' > "$root/SELF_UPDATING_INSTALL"
[ -f "$here/README.md" ] && cp "$here/README.md" "$root/README.md"

tar --sort=name --owner=0 --group=0 --numeric-owner -C "$stage" -czf "$archive" Ridgelark
openssl pkeyutl -sign -rawin -inkey "$key" -in "$archive" -out "$archive.sig"

echo "$archive"
echo "$archive.sig"
echo "public key: $(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64)"
