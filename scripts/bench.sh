#!/usr/bin/env bash
# Benchmark: builds the program and a bare Qt reference panel in a release build (no sanitizers) in
# build-bench/, then measures both alternately under private X servers and session buses and prints
# each figure with min/median/max and the ratio to the reference. Arguments go to scripts/bench.py
# (--repeats, --seconds, --cycles, --logs DIR, ...; see --help). Not part of the tests.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${RIDGELARK_BENCH_BUILD:-$here/build-bench}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIDGELARK_SANITIZE=OFF \
    -DRIDGELARK_TESTS=OFF -DRIDGELARK_BENCH=ON -DRIDGELARK_WERROR=ON >/dev/null
cmake --build "$build" -j "${RIDGELARK_BENCH_JOBS:-4}" --target ridgelark ridgelark-fetch bare_panel bench_portal bench_first_frame >/dev/null
exec python3 "$here/scripts/bench.py" "$build/ridgelark" "$build/bench/bare_panel" "$@"
