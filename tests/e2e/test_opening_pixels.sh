#!/usr/bin/env bash
# Every step of an opening puts the pixels of the band it reveals into the window before the
# window's shape grows over that band: the X server carries out the writes first (its own record
# of the requests, tests/e2e/x_requests.py). Openings after the first matter most: the window kept
# from the last opening still holds the open panel there. (The first opening's window moves and
# grows with its first step, which the check takes as a new start.)
source "$(dirname "$0")/lib.sh"
e2e_start_x
e2e_onboarded_profile
xdotool mousemove 300 600
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready"
win=$(e2e_window)
count() { grep -c "^$1 frame" "$E2E_STDERR" || true; }
wait_count() {
    for _ in $(seq 100); do [ "$(count "$1")" -ge "$2" ] && return 0; sleep 0.05; done
    fail "no $2. $1 line"
}
open_panel() { xdotool mousemove 960 16; wait_count EXPANDED "$1"; e2e_wait_geometry "$win" "536 358"; }
close_panel() { xdotool mousemove 300 600; wait_count COLLAPSED "$1"; e2e_wait_geometry "$win" "200 32"; }

log="$E2E_TMP/requests.log"
python3 "$(dirname "$0")/x_requests.py" record "$win" "$log" &
recorder=$!
E2E_PIDS+=("$recorder")
for _ in $(seq 100); do grep -q '^recording' "$log" 2>/dev/null && break; sleep 0.05; done
grep -q '^recording' "$log" || fail "the recorder did not start"
for round in 1 2 3; do
    open_panel $round
    close_panel $round
done
# The recorder marks the stream and ends once the mark comes back: all the steps are in the log.
kill -USR1 "$recorder"
for _ in $(seq 300); do grep -q '^end' "$log" && break; kill -0 "$recorder" 2>/dev/null || break; sleep 0.1; done
grep -q '^end' "$log" || fail "the recorder did not finish"
wait "$recorder" || fail "the recorder failed"
grep -q '^shape ' "$log" || fail "no shape was recorded"
python3 "$(dirname "$0")/x_requests.py" check "$log" || fail "a step's shape reached the server before its pixels"
echo "opening pixels: ok"
