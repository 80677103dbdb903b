#!/usr/bin/env bash
# Resting the pointer on the notch expands the panel after the hover delay; leaving it collapses
# the panel again; a short visit does nothing.
source "$(dirname "$0")/lib.sh"
e2e_start_x
mkdir -p "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
xdotool mousemove 300 600
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready"
e2e_window >/dev/null
# A visit shorter than the 0.5 s delay.
xdotool mousemove 960 16; sleep 0.2; xdotool mousemove 300 600; sleep 0.8
! grep -q "^EXPANDED" "$E2E_STDERR" || fail "a short visit expanded the panel"
# Resting on it expands it.
xdotool mousemove 960 16
e2e_wait_line "EXPANDED frame=(692,722 536x358)" 3
# Moving within the expanded panel keeps it open.
xdotool mousemove 800 200; sleep 0.6
! grep -q "^COLLAPSED" "$E2E_STDERR" || fail "collapsed while the pointer was on the panel"
xdotool mousemove 300 600
e2e_wait_line "COLLAPSED frame=(860,1048 200x32)" 3
echo "hover: ok"
