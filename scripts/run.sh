#!/usr/bin/env bash
# Installs what is missing, builds Ridgelark and runs it; arguments pass through to the program.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build-release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIDGELARK_TESTS=OFF >&2
exec "$here/build-release/ridgelark" "$@"
