#!/usr/bin/env bash
# grid.json at program level: nothing is written on a fresh profile until the first change, an
# overlapping layout is repaired once at start, and an unreadable file is kept aside at the first
# change while the first-run layout is shown.
source "$(dirname "$0")/lib.sh"
e2e_start_x
grid="$XDG_DATA_HOME/Ridgelark/grid.json"
mkdir -p "$XDG_DATA_HOME/Ridgelark" "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
restart() {
    [ -z "$E2E_APP_PID" ] || { kill "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null || true; }
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1 RIDGELARK_TRACE_DETAILS=1
    e2e_wait_line "Debug signal controls ready" 60
}

# 1. A fresh profile has no grid.json, also after expanding and collapsing.
restart
kill -USR1 "$E2E_APP_PID"; e2e_wait_line "EXPANDED"
kill -USR2 "$E2E_APP_PID"; e2e_wait_line "COLLAPSED"
[ ! -e "$grid" ] || fail "fresh profile wrote grid.json"

# 2. Two tiles on one cell: the one of larger order moves to the first free cell, once, at start.
A=11111111-1111-1111-1111-111111111111; B=22222222-2222-2222-2222-222222222222
cat >"$grid" <<JSON
{"instances":[{"id":"$B","kind":"battery","size":"small","order":5,"page":0,"col":0,"row":0},{"id":"$A","kind":"clock","size":"small","order":1,"page":0,"col":0,"row":0}],"pageCount":1}
JSON
restart
repaired_layout() {
    python3 - "$grid" "$A" "$B" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
pos = {i["id"]: (i["col"], i["row"]) for i in d["instances"]}
sys.exit(0 if pos[sys.argv[2]] == (0, 0) and pos[sys.argv[3]] == (1, 0) else 1)
PY
}
end=$((SECONDS + 15))
until repaired_layout; do
    [ $SECONDS -lt $end ] || fail "overlap not repaired: $(cat "$grid")"
    sleep 0.05
done
repaired=$(stat -c %Y.%s "$grid")
# The layout is read and repaired while the program starts, before its debug controls are ready:
# a second write would have happened by the time restart returns.
restart
[ "$(stat -c %Y.%s "$grid")" = "$repaired" ] || fail "a repaired layout was written again at the next start"

# 3. An unknown size: the first-run layout, the file untouched until the first change.
bad='{"instances":[{"id":"'$A'","kind":"clock","size":"gigantic","order":0,"page":0,"col":0,"row":0}],"pageCount":1}'
echo "$bad" >"$grid"
restart
grep -qF "Notch panel ordered front (theme=midnight, widgets=4, pages=1)" "$E2E_STDERR" || fail "not the first-run layout"
[ "$(cat "$grid")" = "$bad" ] || fail "the unreadable file was touched before a change"
[ ! -e "$grid.unreadable" ] || fail "kept aside before a change"
# The first change: a new page from the header's add-page button.
settled_before=$(grep -c "Panel frame settled" "$E2E_STDERR" || true)
xdotool mousemove 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
e2e_wait_geometry "$(e2e_window)" "536 358"
# The window has its open size from the first step; the header's buttons are in place once the
# panel's frame has come to rest.
end=$((SECONDS + 15))
until [ "$(grep -c "Panel frame settled" "$E2E_STDERR" || true)" -gt "$settled_before" ]; do
    [ $SECONDS -lt $end ] || fail "the opened panel did not settle"
    sleep 0.05
done
xdotool mousemove $((692 + 20 + 6 + 6 + 78 + 16 + 8)) 16 click 1
two_pages() {
    [ "$(cat "$grid.unreadable" 2>/dev/null)" = "$bad" ] &&
        python3 -c "import json,sys; d=json.load(open('$grid')); sys.exit(0 if d['pageCount']==2 and len(d['instances'])==4 else 1)" 2>/dev/null
}
end=$((SECONDS + 15))
until two_pages; do
    [ $SECONDS -lt $end ] || break
    sleep 0.05
done
[ "$(cat "$grid.unreadable" 2>/dev/null)" = "$bad" ] || fail "the unreadable file was not kept aside"
python3 -c "import json,sys; d=json.load(open('$grid')); sys.exit(0 if d['pageCount']==2 and len(d['instances'])==4 else 1)" \
    || fail "new grid.json is not the first-run layout with two pages: $(cat "$grid")"
echo "grid file: ok"
