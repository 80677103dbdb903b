#!/usr/bin/env bash
# Tasks typed into the checklist tile with the keyboard are kept: two typed with Return between
# them at once both land (the field keeps the keyboard after Return), after a restart the stored
# list still holds them, and a task typed in the restarted program joins them.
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
    local title
    for title in "$@"; do
        xdotool type --delay 30 "$title"
        xdotool key Return
    done
    local end=$((SECONDS + 15))
    while [ $SECONDS -lt $end ]; do
        stored_titles | grep -qx -- "${!#}" && break
        sleep 0.2
    done
    kill "$E2E_APP_PID"
    wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=""
}

type_task "Milch" "Brot"
[ "$(stored_titles | tail -n2)" = "$(printf 'Milch\nBrot')" ] || fail "tasks typed in a row not stored: $(stored_titles)"
type_task "Brot kaufen"
titles=$(stored_titles)
[ "$(echo "$titles" | tail -n3)" = "$(printf 'Milch\nBrot\nBrot kaufen')" ] || fail "stored tasks after restart: $titles"
echo "checklist typing: ok"
