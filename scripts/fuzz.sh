#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for the given number of seconds
# (default 60), starting from the seed corpus kept in fuzz/corpus/<target>. New inputs go to a
# scratch corpus in the build folder; an input that crashes a target or breaks its round trip is
# saved there as crash-<hash> and the script fails.
#
#   scripts/fuzz.sh [seconds] [target ...]
# RIDGELARK_FUZZ_BUILD names the build folder (default build-fuzz).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="${RIDGELARK_FUZZ_BUILD:-$here/build-fuzz}"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is not installed (scripts/setup.sh installs it)" >&2
    exit 77
fi
if [ ! -f "$build/build.ninja" ]; then
    CXX=clang++ cmake -S "$here/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! ninja -C "$build" -j "${RIDGELARK_FUZZ_JOBS:-4}" >"$build/ninja.log" 2>&1; then
    echo "fuzz: the targets do not build" >&2
    grep -E "error|FAILED|undefined" "$build/ninja.log" | head -n 40 >&2
    exit 1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for dir in "$here"/fuzz/corpus/*/; do
        targets+=("$(basename "$dir")")
    done
fi

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
failed=()
for target in "${targets[@]}"; do
    bin="$build/fuzz_$target"
    [ -x "$bin" ] || { echo "fuzz: no target $target" >&2; exit 2; }
    work="$build/run/$target"
    mkdir -p "$work/corpus"
    log="$work/log"
    # Each input's time limit: the clipboard's capture must take time in proportion to the text's
    # length (it repeats each input to half a million characters), so an input that takes seconds
    # is a fault there.
    case "$target" in
        clipboard) limit=3 ;;
        *) limit=10 ;;
    esac
    if "$bin" -max_total_time="$seconds" -timeout="$limit" -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$work/" -print_final_stats=1 \
        "$work/corpus" "$here/fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: ${runs:-?} inputs in ${seconds}s, no failure"
    else
        echo "fuzz $target: FAILED" >&2
        tail -n 40 "$log" >&2
        ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* 2>/dev/null >&2 || true
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failures in ${failed[*]}" >&2
    exit 1
fi
