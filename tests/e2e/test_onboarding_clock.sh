#!/usr/bin/env bash
# A fresh profile expands to the onboarding; "Skip" finishes it for good, and the next expansion
# shows the header and the grid, whose first-run clock tile ticks.
source "$(dirname "$0")/lib.sh"
e2e_start_x
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready"
e2e_window >/dev/null
xdotool mousemove 960 150
kill -USR1 "$E2E_APP_PID"
e2e_wait_line "EXPANDED frame=(692,780 536x300)"
# The first step pulses its symbol without end: the picture is kept for the record only.
sleep 0.6
e2e_screenshot onboarding >/dev/null
# "Skip" sits at the bottom left of the first step.
xdotool mousemove 738 249 click 1
completed() { grep -A2 '"ridgelark.onboardingCompleted"' "$XDG_CONFIG_HOME/Ridgelark/defaults.json" 2>/dev/null | grep -q '"bool": true'; }
for _ in $(seq 150); do completed && break; sleep 0.1; done
completed || fail "onboarding not stored as completed"
xdotool mousemove 10 700
e2e_wait_line "COLLAPSED frame=(860,1048 200x32)"
xdotool mousemove 960 150
kill -USR1 "$E2E_APP_PID"
e2e_wait_line "EXPANDED frame=(692,722 536x358)"
# The clock tile (row 0, columns 0-1) shows the seconds advancing: after the expansion, the tile
# changes again. (The whole panel never holds still for long: the seconds tick.)
clock() { convert "$1" -crop 156x70+710+42 +repage -format '%#' info:; }
sleep 0.6
a=$(clock "$(e2e_screenshot tick1)")
advanced() { [ "$(clock "$1")" != "$a" ]; }
e2e_shot_until tick2 root advanced || fail "the clock tile did not change"
echo "onboarding and clock: ok"
