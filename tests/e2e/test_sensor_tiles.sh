#!/usr/bin/env bash
# The first-run temperature and battery tiles on this machine's own sysfs: the temperature tile
# shows a number or the thermal-state word, the battery tile its no-battery state ("—"); neither
# is ever an empty tile. Expanding a second time shows them again.
source "$(dirname "$0")/lib.sh"
e2e_start_onboarded_app

# Pixels of a tile of the first row (column $2) that stand out from its glass: text, symbols and
# tinted marks are bright or saturated, the empty glass is neither.
marks() {
    convert "$1" -crop 74x74+$((710 + 86 * $2))+42 +repage -depth 8 rgb:- | python3 -c '
import sys
d = sys.stdin.buffer.read()
print(sum(1 for i in range(0, len(d), 3) if max(d[i:i+3]) > 110 or max(d[i:i+3]) - min(d[i:i+3]) > 60))'
}
# A tile with nothing in it has no marked pixel; the smallest content, the battery's "—" inside its
# bare ring track, has about two dozen.
both_marked() { # shot: the tiles in columns 4 and 5 both show something
    [ "$(marks "$1" 4)" -ge 15 ] && [ "$(marks "$1" 5)" -ge 15 ]
}
for round in 1 2; do
    xdotool mousemove 960 150
    kill -USR1 "$E2E_APP_PID"
    e2e_wait_line "EXPANDED frame=(692,722 536x358)"
    e2e_shot_until "tiles$round" root both_marked ||
        fail "round $round: a tile is empty ($(marks "$E2E_SHOTS/tiles$round.png" 4) and $(marks "$E2E_SHOTS/tiles$round.png" 5) marked pixels)"
    kill -USR2 "$E2E_APP_PID"
    e2e_wait_line "COLLAPSED"
    : >"$E2E_STDERR"
done
echo "sensor tiles: ok"
