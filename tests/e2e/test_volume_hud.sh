#!/usr/bin/env bash
# Against a private sound server: a volume change made while the panel is collapsed shows the
# heads-up pill (the speaker symbol, the level bar at the new volume) and grows the panel by 36
# points until 1.5 s after the last change, twice over; the same change while expanded shows
# nothing. An audio visualizer tile whose microphone was enabled shows bars that move with the
# server's sine source, and again by itself after the server went away and came back.
source "$(dirname "$0")/lib.sh"
command -v pulseaudio >/dev/null && command -v pactl >/dev/null ||
    { echo "SKIP: pulseaudio and pactl are not installed"; exit 0; }

pa_pid=""
start_sound_server() {
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --disable-shm --use-pid-file=no \
        -L module-native-protocol-unix -L "module-null-sink sink_name=t_null" \
        -L "module-sine-source source_name=t_sine frequency=440" -L module-always-sink \
        >"$E2E_TMP/pa.log" 2>&1 </dev/null &
    pa_pid=$!
    for _ in $(seq 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
    pactl info >/dev/null 2>&1 || return 1
    pactl set-default-sink t_null
    pactl set-default-source t_sine
}
trap 'rc=$?; [ -z "$pa_pid" ] || kill "$pa_pid" 2>/dev/null || true; (exit $rc); e2e_cleanup' EXIT
start_sound_server || { echo "SKIP: the sound server did not start: $(cat "$E2E_TMP/pa.log")"; exit 0; }
pactl set-sink-volume @DEFAULT_SINK@ 100%

e2e_start_x
mkdir -p "$XDG_DATA_HOME/Ridgelark" "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true},"ridgelark.microphoneConsent":{"bool":true}}' \
    >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<'JSON'
{"instances":[{"id":"33333333-3333-3333-3333-333333333333","kind":"audio","size":"wide","order":0,"page":0,"col":0,"row":0}],"pageCount":1}
JSON
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready"
win=$(e2e_window)
xdotool mousemove 960 700
e2e_wait_geometry "$win" "860 0 200 32"
# Connecting to the server raises nothing.
sleep 1
e2e_wait_geometry "$win" "860 0 200 32" 1

# The pill: 168 x 24 at (16, 38) of the window. Its bar runs from x 48 to 142 (94 points); the
# fill is level × 94 points of the accent colour on the bar's middle line (y 50).
# The pill slides and fades in (and its bar springs to a new level), so the picture is taken
# again until it has settled, for up to 30 s (a loaded machine draws late).
pill_check() { # name, expected fill in points
    local end=$((SECONDS + 30))
    until pill_matches "$1" "$2"; do
        [ $SECONDS -lt $end ] || fail "pill $1 not as expected"
        sleep 0.1
    done
}
pill_matches() { # name, expected fill in points
    local shot
    shot=$(e2e_screenshot "$1" "$win")
    convert "$shot" -crop 168x24+16+38 +repage -depth 8 rgb:"$E2E_TMP/$1.rgb"
    python3 - "$E2E_TMP/$1.rgb" "$2" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
want = float(sys.argv[2])
def px(x, y):
    i = (y * 168 + x) * 3
    return data[i:i + 3]
sat = lambda c: max(c) - min(c)
fill = sum(1 for x in range(32, 126) if sat(px(x, 12)) > 60)
icon = sum(1 for y in range(4, 20) for x in range(10, 24) if sat(px(x, y)) > 60)
text = sum(1 for y in range(4, 20) for x in range(134, 158) if min(px(x, y)) > 150)
print(sys.argv[1].rsplit("/", 1)[-1], "fill", fill, "icon", icon, "text", text)
sys.exit(0 if abs(fill - want) <= 3 and icon >= 8 and text >= 10 else 1)
PY
}

for round in 1 2; do
    pactl set-sink-volume @DEFAULT_SINK@ 50%
    e2e_wait_geometry "$win" "860 0 200 68" 30
    pill_check "pill50-$round" 47
    # A later change keeps the pill up and moves its bar.
    pactl set-sink-volume @DEFAULT_SINK@ 80%
    sleep 0.3
    pill_check "pill80-$round" 75
    cmp -s <(convert "$E2E_SHOTS/pill50-$round.png" -crop 14x16+26+42 rgb:-) \
           <(convert "$E2E_SHOTS/pill80-$round.png" -crop 14x16+26+42 rgb:-) &&
        fail "the speaker symbol did not change between 50 % and 80 %"
    # Gone again after the last change (the unit tests hold the exact 1.5 s with a manual clock).
    e2e_wait_geometry "$win" "860 0 200 32" 30
done

# Expanded, with the audio tile on its page: the same change shows nothing, and the bars move.
# A steady sine gives steady levels (and at full scale every bar is full); the source's volume
# is turned between the two pictures, so the bars must follow it.
pactl set-source-volume t_sine 46%
xdotool mousemove 960 150
kill -USR1 "$E2E_APP_PID"
e2e_wait_line "EXPANDED frame=(692,722 536x358)"
e2e_wait_geometry "$win" "536 358" 30
pactl set-sink-volume @DEFAULT_SINK@ 40%
sleep 0.5
e2e_wait_geometry "$win" "536 358" 1
tile=156x70+18+42
# Accent-coloured pixels of a picture inside a crop.
accent_pixels() { # shot, crop
    convert "$E2E_SHOTS/$1.png" -crop "$2" +repage -depth 8 rgb:- | python3 -c '
import sys
d = sys.stdin.buffer.read()
print(sum(1 for i in range(0, len(d), 3) if max(d[i:i+3]) - min(d[i:i+3]) > 60))'
}
middle_accent() { accent_pixels "$1" 156x1+18+79; }
tile_accent() { accent_pixels "$1" "$tile"; }
# Waits (up to 30 s) until the tile shows bars across its middle line, in the picture <name>.
wait_bars() { # name
    local end=$((SECONDS + 30))
    until e2e_screenshot "$1" "$win" >/dev/null; [ "$(middle_accent "$1")" -gt 60 ]; do
        [ $SECONDS -lt $end ] || return 0 # the caller's check below reports it
        sleep 0.25
    done
}
# The bars rise and fill the tile as the level history fills: the first picture is the one taken
# once the bars stand still (within 2 % of the picture half a second before), else a later, lower
# level can look like no change at all.
steady_accent() { # name
    local older=-1 old=-1 now end=$((SECONDS + 30))
    while :; do
        e2e_screenshot "$1" "$win" >/dev/null
        now=$(tile_accent "$1")
        [ "$older" -ge 0 ] && [ $((now * 50)) -ge $((older * 49)) ] && [ $((now * 49)) -le $((older * 50)) ] && break
        [ $SECONDS -lt $end ] || break
        older=$old old=$now
        sleep 0.25
    done
    echo "$now"
}
wait_bars bars1
a=$(steady_accent bars1)
pactl set-source-volume t_sine 35%
# The server hands recorded sound over with some delay, and a picture taken while the recorded
# sound stalls for a moment shows no bars: look again for a few seconds until the bars have shrunk
# to about half (a 35 % source gives a level near 0.4).
moved=no
for _ in $(seq 120); do
    sleep 0.25
    e2e_screenshot bars2 "$win" >/dev/null
    b=$(tile_accent bars2)
    [ "$b" -gt $((a / 8)) ] && [ "$b" -lt $((a * 3 / 4)) ] && { moved=yes; break; }
done
[ $moved = yes ] || fail "the audio tile's bars did not follow the source (accent pixels $a, then $b)"
# The first picture shows bars, not the button: the bars cross the tile's middle line (row 37 of
# the crop), where the resting look has only the gap between its symbol and its button.
n=$(middle_accent bars1)
[ "$n" -gt 60 ] || fail "no bars across the audio tile in bars1 ($n accent pixels on its middle line)"

# The sound server going away while the tile measures: the program stays, the tile offers its
# button again.
kill "$pa_pid"
wait "$pa_pid" 2>/dev/null || true
sleep 1
kill -0 "$E2E_APP_PID" 2>/dev/null || fail "the program ended when the sound server went away"
rest=no
for _ in $(seq 120); do
    e2e_screenshot after-server "$win" >/dev/null
    [ "$(middle_accent after-server)" -lt 10 ] && { rest=yes; break; }
    sleep 0.25
done
[ $rest = yes ] || fail "the audio tile kept its bars after the sound server went away"
# The server back: the tile measures again by itself (the connection tries again after 1, 2, 4 …
# seconds), twice over.
for round in 1 2; do
    start_sound_server || fail "the sound server did not start again: $(cat "$E2E_TMP/pa.log")"
    wait_bars "server-back$round"
    n=$(middle_accent "server-back$round")
    [ "$n" -gt 60 ] || fail "round $round: no bars after the sound server came back ($n accent pixels)"
    kill "$pa_pid"
    wait "$pa_pid" 2>/dev/null || true
done

# Collapsing shows no pill for the change made while expanded.
kill -USR2 "$E2E_APP_PID"
xdotool mousemove 960 700
e2e_wait_geometry "$win" "860 0 200 32" 30
sleep 0.5
e2e_wait_geometry "$win" "860 0 200 32" 1
echo "volume heads-up display and audio tile: ok"
