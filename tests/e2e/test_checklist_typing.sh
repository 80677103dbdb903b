#!/usr/bin/env bash
# A task typed into the checklist tile with the keyboard is kept: after a restart the stored list
# still holds it, and a second task typed in the restarted program joins it.
source "$(dirname "$0")/lib.sh"
e2e_start_x
mkdir -p "$XDG_DATA_HOME/Ridgelark" "$XDG_CONFIG_HOME/Ridgelark"
defaults="$XDG_CONFIG_HOME/Ridgelark/defaults.json"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$defaults"
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<'JSON'
{"instances":[{"id":"33333333-3333-3333-3333-333333333333","kind":"task_checklist","size":"wide","order":0,"page":0,"col":0,"row":0}],"pageCount":1}
JSON

# The task titles in the stored list, one a line.
stored_titles() {
    python3 - "$defaults" <<'PY'
import base64, json, sys
values = json.load(open(sys.argv[1]))
raw = values.get("ridgelark_checklist_tasks", {}).get("data")
for task in json.loads(base64.b64decode(raw)) if raw else []:
    print(task["title"])
PY
}

type_task() {
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
    e2e_wait_line "Debug signal controls ready"
    local window
    window=$(e2e_window)
    xdotool mousemove 960 150
    kill -USR1 "$E2E_APP_PID"
    e2e_wait_line "EXPANDED"
    sleep 0.5
    # The entry field sits at the top left of the tile at (710, 42).
    xdotool mousemove 750 56 click 1
    # Typing starts once the panel holds the keyboard (slow machines take a moment).
    for _ in $(seq 100); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break
        sleep 0.05
    done
    xdotool type --delay 30 "$1"
    xdotool key Return
    local end=$((SECONDS + 15))
    while [ $SECONDS -lt $end ]; do
        stored_titles | grep -qx -- "$1" && break
        sleep 0.2
    done
    kill "$E2E_APP_PID"
    wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=""
}

type_task "Brot kaufen"
stored_titles | grep -qx "Brot kaufen" || fail "first task not stored: $(stored_titles)"
type_task "Milch"
titles=$(stored_titles)
[ "$(echo "$titles" | tail -n2)" = "$(printf 'Brot kaufen\nMilch')" ] || fail "stored tasks after restart: $titles"
echo "checklist typing: ok"
