#!/usr/bin/env bash
# Dragging a tile onto free cells moves it and saves grid.json; onto another tile's cells it shows
# the red highlight and changes nothing.
source "$(dirname "$0")/lib.sh"
e2e_start_onboarded_app
# A tap on the collapsed notch pins and expands the panel.
xdotool mousemove 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
sleep 0.5
grid="$XDG_DATA_HOME/Ridgelark/grid.json"
[ ! -e "$grid" ] || fail "grid.json written before any change"

# Centre of a grid cell on screen: the grid starts 16 points right of the panel and 8 below the notch.
cell() { echo "$((692 + 16 + 86 * $1 + 37)) $((32 + 8 + 86 * $2 + 37))"; }
drag() { # from-col from-row to-col to-row [screenshot-name check...]
    read -r x0 y0 <<<"$(cell "$1" "$2")"; read -r x1 y1 <<<"$(cell "$3" "$4")"
    xdotool mousemove "$x0" "$y0"; sleep 0.2
    xdotool mousedown 1; sleep 0.2
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((x0 + (x1 - x0) * i / 8)) $((y0 + (y1 - y0) * i / 8)); sleep 0.08
    done
    # With a name, the picture is taken again (still dragging) until the check passes on it.
    [ -z "${5:-}" ] || e2e_shot_until "$5" root "${@:6}" || true
    xdotool mouseup 1; sleep 0.5
}

# The first-run battery tile sits at column 4 of row 0; row 1 is free.
drag 4 0 1 1
[ -f "$grid" ] || fail "no grid.json after a move"
python3 - "$grid" <<'PY' || fail "battery tile not at column 1, row 1: $(cat "$grid")"
import json, sys
d = json.load(open(sys.argv[1]))
b = [i for i in d["instances"] if i["kind"] == "battery"][0]
sys.exit(0 if (b["col"], b["row"]) == (1, 1) else 1)
PY
before=$(cat "$grid")
# Onto the clock tile's cells: red highlight, nothing moves.
red() { convert "$1" -crop 172x74+708+40 -fx '(r>0.5 && g<0.4 && b<0.4)?1:0' -format '%[fx:mean]' info:; }
highlighted() { python3 -c "import sys; sys.exit(0 if float('$(red "$1")') > 0.002 else 1)"; }
drag 1 1 0 0 blocked highlighted
[ "$(cat "$grid")" = "$before" ] || fail "a blocked drop changed the layout"
highlighted "$E2E_SHOTS/blocked.png" || fail "no red highlight over the blocked cells ($(red "$E2E_SHOTS/blocked.png"))"
echo "grid drag: ok"
