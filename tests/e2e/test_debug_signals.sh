#!/usr/bin/env bash
# With the debug flag on, the trace lines reach standard error and SIGUSR1 / SIGUSR2 drive the
# panel; without it SIGUSR1 ends the process as its default action does.
source "$(dirname "$0")/lib.sh"
e2e_start_x
xdotool mousemove 10 700

e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready (pid=$E2E_APP_PID, SIGUSR1=expand, SIGUSR2=collapse)"
grep -qE '^Repositioned on ".*": hasNotch=false collapsed=200x32 frame=\(860,1048 200x32\)$' "$E2E_STDERR" \
    || fail "no reposition line"
grep -qxF "Notch panel ordered front (theme=midnight, widgets=4, pages=1)" "$E2E_STDERR" || fail "no ordered-front line"
win=$(e2e_window)

# Switching desktops places the panel again.
xprop -root -f _NET_CURRENT_DESKTOP 32c -set _NET_CURRENT_DESKTOP 1
for _ in $(seq 40); do [ "$(grep -c '^Repositioned on' "$E2E_STDERR")" -ge 2 ] && break; sleep 0.05; done
[ "$(grep -c '^Repositioned on' "$E2E_STDERR")" -ge 2 ] || fail "no placement after a desktop switch"

# SIGUSR2 while collapsed prints nothing.
before=$(wc -l <"$E2E_STDERR")
kill -USR2 "$E2E_APP_PID"; sleep 0.5
[ "$(wc -l <"$E2E_STDERR")" = "$before" ] || fail "SIGUSR2 while collapsed printed: $(tail -n +$((before + 1)) "$E2E_STDERR")"

kill -USR1 "$E2E_APP_PID"
e2e_wait_line "EXPANDED frame=(692,780 536x300)" 5
grep -A1 -xF "Ticker active=true interval=1.0" "$E2E_STDERR" | grep -qxF "EXPANDED frame=(692,780 536x300)" \
    || fail "ticker line does not come right before the expansion"
# The pointer rests on the panel while its size is checked (a slow machine might otherwise see
# the collapse begin first), then leaves: the panel collapses by itself about half a second later.
xdotool mousemove 960 100
e2e_wait_geometry "$win" "536 300"
e2e_screenshot expanded >/dev/null
xdotool mousemove 10 700
e2e_wait_line "COLLAPSED frame=(860,1048 200x32)" 5
grep -qxF "Ticker active=false interval=1.0" "$E2E_STDERR" || fail "no ticker stop line"
e2e_wait_geometry "$win" "860 0 200 32"
kill "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null || true

# Without the flag SIGUSR1 ends the process.
e2e_start_app
e2e_window >/dev/null
kill -USR1 "$E2E_APP_PID"
status=0; wait "$E2E_APP_PID" || status=$?
E2E_APP_PID=""
[ "$status" = "$((128 + 10))" ] || fail "SIGUSR1 without the flag gave status $status"
[ ! -s "$E2E_STDERR" ] || fail "standard error without the flag: $(cat "$E2E_STDERR")"
echo "debug signals: ok"
