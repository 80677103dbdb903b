#!/usr/bin/env bash
# The now-playing tile with a media player on a private session bus: it shows the player's track
# (title and artist lines), its play/pause button reaches the player every time it is pressed, and
# when the player leaves the tile falls back to "Nothing playing".
source "$(dirname "$0")/lib.sh"
PLAYER_BIN="$(dirname "$E2E_BIN")/tests/fake_mpris_player"
[ -x "$PLAYER_BIN" ] || fail "no fake player at $PLAYER_BIN"
command -v dbus-daemon >/dev/null || { echo "SKIP: no dbus-daemon"; exit 0; }
e2e_start_x
e2e_start_session_bus
e2e_onboarded_profile
e2e_grid "44444444-4444-4444-4444-444444444444 media wide 0 0"

PLAYER_OUT="$E2E_TMP/player.out"
"$PLAYER_BIN" e2eplayer "Blue Train" "Test Quartet" Playing >"$PLAYER_OUT" 2>&1 &
PLAYER_PID=$!
E2E_PIDS+=($PLAYER_PID)
for _ in $(seq 100); do grep -q READY "$PLAYER_OUT" && break; sleep 0.05; done
grep -q READY "$PLAYER_OUT" || fail "the fake player did not start: $(cat "$PLAYER_OUT")"

e2e_start_debug_app
e2e_open_panel

# Pixels of a region that stand out from the glass (text and symbols are bright or saturated).
marks() { # shot x y w h
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 rgb:- | python3 -c '
import sys
d = sys.stdin.buffer.read()
print(sum(1 for i in range(0, len(d), 3) if max(d[i:i+3]) > 110 or max(d[i:i+3]) - min(d[i:i+3]) > 60))'
}
# The tile's content starts at (718, 50). With a track its two lines (title, then artist) sit
# beside the cover, the title reaching up into the band TOP, and the progress bar lies across
# BAR; "Nothing playing" is one line centred lower down, with no bar.
TOP="758 46 110 9"
BAR="718 80 140 3"
wait_track() { # "shown" or "gone"
    local top bar shot
    for _ in $(seq 40); do
        shot=$(e2e_screenshot "track-$1")
        top=$(marks "$shot" $TOP)
        bar=$(marks "$shot" $BAR)
        [ -n "${E2E_DEBUG:-}" ] && echo "track $1? top=$top bar=$bar" >&2
        if [ "$1" = shown ] && [ "$top" -ge 15 ] && [ "$bar" -ge 20 ]; then return 0; fi
        if [ "$1" = gone ] && [ "$top" -lt 3 ] && [ "$bar" -lt 3 ]; then return 0; fi
        sleep 0.25
    done
    fail "the track is not $1 (title band $top, bar $bar marked pixels)"
}
wait_track shown

# Play/pause twice: both presses reach the player.
for press in 1 2; do
    xdotool mousemove 790 98 click 1
    # Off the tile again (its hover glow would count as marks), still inside the panel.
    xdotool mousemove 1150 300
    for _ in $(seq 40); do
        [ "$(grep -c 'CALL PlayPause' "$PLAYER_OUT")" -ge $press ] && break
        sleep 0.1
    done
    [ "$(grep -c 'CALL PlayPause' "$PLAYER_OUT")" -eq $press ] || fail "press $press: player calls: $(cat "$PLAYER_OUT")"
    sleep 0.5
done

kill "$PLAYER_PID"
wait "$PLAYER_PID" 2>/dev/null || true
wait_track gone
echo "media player: ok"
