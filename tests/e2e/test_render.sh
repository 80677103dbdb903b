#!/usr/bin/env bash
# `--render-widgets <folder>` writes one PNG per widget kind and allowed size, prints its two
# result lines and exits 0, with no display, with a display that does not answer and under an X
# server alike; a folder that cannot be made fails with RENDER_FAIL and status 1.
source "$(dirname "$0")/lib.sh"
E2E_BIN="$(realpath "$E2E_BIN")"

# Pixel size of the image for a tile size: (frame + 20 points) at scale 2.
image_size() {
    case "$1" in
        small) echo 180x180 ;; tall) echo 180x352 ;; wide) echo 352x180 ;; large) echo 352x352 ;;
        banner) echo 524x180 ;; wideTall) echo 524x352 ;; huge) echo 524x524 ;;
        *) echo "unknown size $1" ;;
    esac
}

# Runs a render into the relative folder "out" below a fresh working folder; $1 names the run.
check_render() {
    local run="$1" work="$E2E_TMP/$1"
    mkdir -p "$work"
    local rc=0
    (cd "$work" && "$E2E_BIN" --render-widgets out >"$work/stdout" 2>"$work/stderr") || rc=$?
    [ "$rc" -eq 0 ] || fail "$run: exit status $rc: $(cat "$work/stderr")"
    [ ! -s "$work/stderr" ] || fail "$run: unexpected standard error: $(cat "$work/stderr")"

    local out="$(cd "$work" && pwd -P)/out"
    local count
    count=$(find "$out" -maxdepth 1 -name '*.png' | wc -l)
    printf 'rendered %s tiles\nRENDER_OK %s\n' "$count" "$out" | diff - "$work/stdout" >/dev/null \
        || fail "$run: standard output was: $(cat "$work/stdout")"
    for name in clock_small clock_wide clock_banner clock_wideTall analogclock_small analogclock_large; do
        [ -f "$out/$name.png" ] || fail "$run: no $name.png"
    done
    for f in "$out"/*.png; do
        local base size expected got corner
        base=$(basename "$f" .png)
        size=${base##*_}
        expected=$(image_size "$size")
        got=$(identify -format '%wx%h' "$f")
        [ "$got" = "$expected" ] || fail "$run: $base.png is $got, not $expected"
        corner=$(convert "$f" -format '%[hex:p{0,0}]' info:)
        [ "${corner:0:6}" = "0A0F1C" ] || fail "$run: $base.png has $corner at (0,0)"
    done
    cp "$out"/*.png "$E2E_SHOTS/" 2>/dev/null || true
    echo "$run: $count tiles"
}

# No display at all.
unset DISPLAY
check_render headless

# A display that is named but does not answer.
dead=900
while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead + 1)); done
DISPLAY=":$dead" check_render unanswered

# Under an X server.
e2e_start_x
check_render xvfb

# A folder below a regular file cannot be made.
touch "$E2E_TMP/plain"
rc=0
"$E2E_BIN" --render-widgets "$E2E_TMP/plain/out" >"$E2E_STDOUT" 2>"$E2E_STDERR" || rc=$?
[ "$rc" -eq 1 ] || fail "below a file: exit status $rc"
[ ! -s "$E2E_STDOUT" ] || fail "below a file: standard output: $(cat "$E2E_STDOUT")"
grep -q '^RENDER_FAIL .' "$E2E_STDERR" || fail "below a file: standard error: $(cat "$E2E_STDERR")"
[ "$(wc -l <"$E2E_STDERR")" -eq 1 ] || fail "below a file: more than one line: $(cat "$E2E_STDERR")"
echo "render: ok"
