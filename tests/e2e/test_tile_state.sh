#!/usr/bin/env bash
# A tile's state outlives the panel's collapses and a restart: glasses added to the hydration tile
# before a collapse are still counted after it (the panel builds its tiles again on every
# expansion), and the day's count is read back after the program starts again.
source "$(dirname "$0")/lib.sh"
e2e_start_x
mkdir -p "$XDG_CONFIG_HOME/Ridgelark" "$XDG_DATA_HOME/Ridgelark"
defaults="$XDG_CONFIG_HOME/Ridgelark/defaults.json"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$defaults"
id=44444444-4444-4444-4444-444444444444
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<JSON
{"instances":[{"id":"$id","kind":"hydration","size":"small","order":0,"page":0,"col":0,"row":0}],"pageCount":1}
JSON
count() { grep -c "^$1 frame" "$E2E_STDERR" || true; }
glasses() {
    python3 - "$defaults" "ridgelark.hydration.$id" <<'PY'
import json, sys
entry = json.load(open(sys.argv[1])).get(sys.argv[2], {}).get("dictionary", {})
print(int(entry.get("glasses", {}).get("number", 0)))
PY
}

# Expands the panel by hovering, taps the small tile (a tap adds a glass) and leaves again.
add_glass() {
    local round=$1
    xdotool mousemove 960 16
    for _ in $(seq 80); do [ "$(count EXPANDED)" -ge "$round" ] && break; sleep 0.05; done
    [ "$(count EXPANDED)" -ge "$round" ] || fail "hover $round did not expand the panel"
    e2e_wait_geometry "$win" "536 358"
    sleep 0.4
    xdotool mousemove 745 79 click 1
    sleep 0.3
    xdotool mousemove 300 600
    for _ in $(seq 80); do [ "$(count COLLAPSED)" -ge "$round" ] && break; sleep 0.05; done
    [ "$(count COLLAPSED)" -ge "$round" ] || fail "leave $round did not collapse the panel"
    e2e_wait_geometry "$win" "200 32"
}

start() {
    xdotool mousemove 300 600
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
    e2e_wait_line "Debug signal controls ready"
    win=$(e2e_window)
}

start
for round in 1 2 3; do add_glass "$round"; done
[ "$(glasses)" = 3 ] || fail "after three expansions with a glass each the count is $(glasses), expected 3"
kill "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null || true; E2E_APP_PID=""

start
add_glass 1
shot=$(e2e_screenshot tile-state)
[ "$(glasses)" = 4 ] || fail "after a restart and one more glass the count is $(glasses), expected 4"
echo "tile state: ok"
