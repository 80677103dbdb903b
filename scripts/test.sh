#!/usr/bin/env bash
# Installs what is missing, builds Ridgelark with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test: the unit suite on Qt's offscreen platform and the end-to-end tests, each of
# which starts its own X server (Xvfb).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
build="${RIDGELARK_TEST_BUILD:-$here/build-ci}"
"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DRIDGELARK_SANITIZE=ON -DRIDGELARK_TESTS=ON -DRIDGELARK_WERROR=ON
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
