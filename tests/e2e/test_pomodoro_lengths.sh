#!/usr/bin/env bash
# A pomodoro tile whose stored lengths are 5 minutes of focus and 5 of break shows the same time
# in the real panel when it opens, after one skip (the break), after a second skip (focus again)
# and after the panel closed and opened again; with the lengths not honoured the first focus
# phase showed 25:00.
source "$(dirname "$0")/lib.sh"
e2e_start_x
mkdir -p "$XDG_CONFIG_HOME/Ridgelark" "$XDG_DATA_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<'JSON'
{"instances":[{"id":"77777777-7777-7777-7777-777777777771","kind":"pomodoro","size":"large","order":0,"page":0,"col":0,"row":0,"settings":{"focus":"5","break":"5"}}],"pageCount":1}
JSON
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1 RIDGELARK_TRACE_DETAILS=1
e2e_wait_line "Debug signal controls ready"
win=$(e2e_window)
count() { grep -c "^$1 frame" "$E2E_STDERR" || true; }
# The last two of the panel's moves and rests, e.g. "EXPANDED Panel " once an opening came to rest.
last_moves() {
    grep -E '^(EXPANDED|COLLAPSED) frame|^Panel frame settled' "$E2E_STDERR" | tail -n2 | cut -d' ' -f1 | tr '\n' ' '
}

expand() { # round
    xdotool mousemove 960 150
    kill -USR1 "$E2E_APP_PID"
    for _ in $(seq 100); do [ "$(count EXPANDED)" -ge "$1" ] && break; sleep 0.05; done
    [ "$(count EXPANDED)" -ge "$1" ] || fail "the panel did not expand ($1)"
    # The opening is traced as it starts: the panel's place is read once its frame has come to
    # rest (a moving panel is shaped to its body on the way, elsewhere and smaller).
    for _ in $(seq 400); do [ "$(last_moves)" = "EXPANDED Panel " ] && break; sleep 0.05; done
    [ "$(last_moves)" = "EXPANDED Panel " ] || fail "the opened panel did not come to rest ($1)"
    read -r ex ey ew eh <<<"$(e2e_geometry "$win")"
    xdotool mousemove $((ex + ew / 2)) $((ey + eh - 30))
    sleep 0.8
}
# The time text in the middle of the tile's dial (above the dots), the tile at the grid's first
# cell (ex + 16, ey + 40): its bright glyphs only, apart from the ring's colour and glow, which
# change with the phase.
time_text() { # name
    import -window root -crop "64x22+$((ex + 16 + 48))+$((ey + 40 + 65))" +repage "$E2E_TMP/$1-shot.png"
    convert "$E2E_TMP/$1-shot.png" -colorspace Gray -threshold 75% "$E2E_TMP/$1.png"
    echo "$E2E_TMP/$1.png"
}
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]; }
# The time shown now is the one first shown, looked at again for up to 10 s (a loaded machine
# may still be drawing).
expect_first_time() { # what
    local end=$((SECONDS + 10))
    while :; do
        same "$first" "$(time_text "$1")" && return 0
        [ $SECONDS -lt $end ] || { e2e_screenshot "$1" >/dev/null; fail "the tile shows another time $1"; }
        sleep 0.2
    done
}
# The skip button: the middle one of the row below the dial; the pointer then leaves the tile
# (for the lower part of the panel) so that the tile's hover light goes.
skip() {
    xdotool mousemove $((ex + 16 + 82)) $((ey + 40 + 133)) click 1
    xdotool mousemove $((ex + ew / 2)) $((ey + eh - 30))
}

expand 1
first=$(e2e_settled_screenshot "pomodoro-opened" >/dev/null; time_text first)
skip
expect_first_time "after one skip"
skip
expect_first_time "after two skips"
kill -USR2 "$E2E_APP_PID"
for _ in $(seq 100); do [ "$(count COLLAPSED)" -ge 1 ] && break; sleep 0.05; done
[ "$(count COLLAPSED)" -ge 1 ] || fail "the panel did not collapse"
sleep 0.5
expand 2
expect_first_time "after the panel opened again"
echo "pomodoro lengths: ok"
