#!/usr/bin/env bash
# Started where no sound server runs, the program loads no sound client library (libpulse and the
# codec libraries it pulls in), neither for the volume it follows nor for the quick toggles' mute
# switch, and waits for the server's socket; once a server starts in the runtime folder it
# connects by itself, and a volume change shows the heads-up pill.
source "$(dirname "$0")/lib.sh"
command -v pulseaudio >/dev/null && command -v pactl >/dev/null ||
    { echo "SKIP: pulseaudio and pactl are not installed"; exit 0; }

pa_pid=""
trap 'rc=$?; [ -z "$pa_pid" ] || kill "$pa_pid" 2>/dev/null || true; (exit $rc); e2e_cleanup' EXIT

e2e_grid "22222222-2222-2222-2222-222222222222 quicktoggles wide 0 0"
e2e_start_onboarded_app
win=$(e2e_window)
xdotool mousemove 960 700
e2e_wait_geometry "$win" "860 0 200 32"
# Open on the quick toggles, which read the output's mute flag when shown, and closed again.
kill -USR1 "$E2E_APP_PID"
e2e_wait_line "EXPANDED"
sleep 1
kill -USR2 "$E2E_APP_PID"
e2e_wait_geometry "$win" "860 0 200 32" 30
! grep -qE "libpulse|libsndfile" "/proc/$E2E_APP_PID/maps" ||
    fail "the sound client library was loaded with no sound server running"

pulseaudio --daemonize=no --exit-idle-time=-1 -n --disable-shm --use-pid-file=no \
    -L module-native-protocol-unix -L "module-null-sink sink_name=t_null" -L module-always-sink \
    >"$E2E_TMP/pa.log" 2>&1 </dev/null &
pa_pid=$!
for _ in $(seq 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || { echo "SKIP: the sound server did not start: $(cat "$E2E_TMP/pa.log")"; exit 0; }
pactl set-default-sink t_null
pactl set-sink-volume @DEFAULT_SINK@ 100%

# The program connects when the socket appears; until it has read the volume, a change may pass
# unseen, so the volume is changed until the pill shows.
end=$((SECONDS + 30))
volume=50
until [ "$(e2e_geometry "$win")" = "860 0 200 68" ]; do
    [ $SECONDS -lt $end ] || fail "no volume pill after the sound server started"
    pactl set-sink-volume @DEFAULT_SINK@ "$volume%"
    volume=$((volume == 50 ? 60 : 50))
    sleep 0.5
done
grep -q "libpulse" "/proc/$E2E_APP_PID/maps" || fail "connected without the sound client library?"
echo "no sound client library without a server, connected once one started: ok"
