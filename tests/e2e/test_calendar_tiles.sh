#!/usr/bin/env bash
# The events and reminders tiles against a real calendar data server on a private session bus:
# nothing of the server starts with the program; after "Allow calendar access" the events tile
# lists today's events, after "Allow access" the reminders tile its open to-dos, and ticking two
# rows off (one after the other) stores them completed and leaves "All clear". Collapsing and
# expanding again reads the calendar again. A machine without the server skips this test.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../eds/lib.sh"
if ! eds_available; then
    echo "SKIP: evolution-data-server or dbus-daemon is not installed"
    exit 77
fi
export GSETTINGS_BACKEND=memory
eds_seed
bus_log="$E2E_TMP/bus.log"
dbus-daemon --session --nofork --print-address=3 3>"$E2E_TMP/bus.address" 2>"$bus_log" &
BUS_PID=$!
trap 'rc=$?; kill $BUS_PID 2>/dev/null || true; (exit $rc); e2e_cleanup' EXIT
for _ in $(seq 100); do [ -s "$E2E_TMP/bus.address" ] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$E2E_TMP/bus.address")"
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "the session bus did not start"

e2e_start_x
mkdir -p "$XDG_DATA_HOME/Ridgelark" "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<'JSON'
{"instances":[{"id":"11111111-1111-1111-1111-111111111111","kind":"events","size":"large","order":0,"page":0,"col":0,"row":0},{"id":"22222222-2222-2222-2222-222222222222","kind":"reminders","size":"large","order":1,"page":0,"col":2,"row":0}],"pageCount":1}
JSON
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready"
e2e_window >/dev/null
sleep 0.5
! grep -q "Activating service" "$bus_log" || fail "a calendar service started with the program: $(cat "$bus_log")"
! grep -q "libecal" "/proc/$E2E_APP_PID/maps" || fail "the calendar client libraries were loaded at start-up"

xdotool mousemove 960 150
kill -USR1 "$E2E_APP_PID"
e2e_wait_line "EXPANDED frame="
e2e_settled_screenshot prompts >/dev/null
! grep -q "Calendar events loaded" "$E2E_STDERR" || fail "the calendar was read before access was allowed"

# The tiles: 156-point squares from (710,42) and (882,42); inside their 8-point padding each
# prompt's button sits 81 to 101 points down the 140-point content.
xdotool mousemove 788 141 click 1
e2e_wait_line "Calendar events loaded: 3" 20
xdotool mousemove 960 141 click 1
e2e_wait_line "Reminders loaded: 2" 20
grep -q "Activating service name='org.gnome.evolution.dataserver.Calendar8'" "$bus_log" ||
    fail "the calendar service was not used"
grep -q "libridgelark-calendar.so" "/proc/$E2E_APP_PID/maps" || fail "the calendar module is not loaded"
crop() { convert "$E2E_SHOTS/$1.png" -crop "$2" +repage -format '%#' info:; }
changed() { # tile crop, shot
    [ "$(crop prompts "$1")" != "$(convert "$2" -crop "$1" +repage -format '%#' info:)" ]
}
e2e_shot_until lists root changed 156x156+710+42 || fail "the events tile did not change"
e2e_shot_until lists root changed 156x156+882+42 || fail "the reminders tile did not change"

# Tick the first row off twice: each time the row that is first then.
for round in 1 2; do
    xdotool mousemove 898 63 click 1
    for _ in $(seq 100); do
        [ "$(grep -c "completed (saved)" "$E2E_STDERR")" -ge "$round" ] && break
        sleep 0.1
    done
    [ "$(grep -c "completed (saved)" "$E2E_STDERR")" -ge "$round" ] || fail "tick $round was not saved"
    sleep 0.3
done
e2e_settled_screenshot cleared >/dev/null
tasks="$XDG_DATA_HOME/evolution/tasks/system/tasks.ics"
for _ in $(seq 100); do
    [ "$(grep -c "^PERCENT-COMPLETE:100" "$tasks")" -ge 2 ] && break
    sleep 0.1
done
[ "$(grep -c "^PERCENT-COMPLETE:100" "$tasks")" -ge 2 ] || fail "the task list does not hold both completions"

# Collapsed and expanded again, the tiles read the store again, without a new tap.
collapsed=$(grep -c "COLLAPSED frame=" "$E2E_STDERR" || true)
kill -USR2 "$E2E_APP_PID"
for _ in $(seq 100); do
    [ "$(grep -c "COLLAPSED frame=" "$E2E_STDERR")" -gt "$collapsed" ] && break
    sleep 0.05
done
xdotool mousemove 960 150
kill -USR1 "$E2E_APP_PID"
for _ in $(seq 100); do
    [ "$(grep -c "Calendar events loaded: 3" "$E2E_STDERR")" -ge 2 ] && grep -q "Reminders loaded: 0" "$E2E_STDERR" && break
    sleep 0.1
done
[ "$(grep -c "Calendar events loaded: 3" "$E2E_STDERR")" -ge 2 ] || fail "the events were not read again"
grep -q "Reminders loaded: 0" "$E2E_STDERR" || fail "the reminders were not read again"
echo "calendar tiles: ok (shots in $E2E_SHOTS)"
