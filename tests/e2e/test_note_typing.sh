#!/usr/bin/env bash
# Text typed into the quick note tile with the keyboard is in note.txt, also after a restart: the
# restarted tile shows the note, and what is typed there is added to it, line break included.
source "$(dirname "$0")/lib.sh"
e2e_start_x
e2e_onboarded_profile
e2e_grid "55555555-5555-5555-5555-555555555555 note large 0 0"
note="$XDG_DATA_HOME/Ridgelark/note.txt"

# Types into the note (at its end, after a Return when the fourth argument says "newline"): the
# first part, a pause longer than the save delay, the second part, and at once a SIGTERM, as a
# desktop session ends its programs. The file must then hold `expected`, every character of it.
type_note() { # first second expected [newline]
    e2e_start_debug_app
    e2e_open_panel
    sleep 0.5
    xdotool mousemove 780 120 click 1
    sleep 0.3
    xdotool key ctrl+End
    [ "${4:-}" = newline ] && xdotool key Return
    xdotool type --delay 30 "$1"
    sleep 1
    xdotool type --delay 30 "$2"
    kill -TERM "$E2E_APP_PID"
    rc=0
    wait "$E2E_APP_PID" 2>/dev/null || rc=$?
    E2E_APP_PID=""
    [ "$rc" -eq 0 ] || fail "the program ended with status $rc on SIGTERM"
    [ "$(cat "$note" 2>/dev/null)" = "$3" ] || fail "note.txt holds '$(cat "$note" 2>/dev/null)', expected '$3'"
}

type_note "Brot " "kaufen" "Brot kaufen"
type_note "Mil" "ch" "$(printf 'Brot kaufen\nMilch')" newline
echo "note typing: ok"
