#!/usr/bin/env bash
# A note typed while its folder cannot be written is said to be unsaved, once, on standard error
# (a plain file takes the folder's place: file modes would not stop a test run as root). Once the
# folder is back, the next change writes the whole note, and that saving works again is said once.
source "$(dirname "$0")/lib.sh"
data="$XDG_DATA_HOME/Ridgelark"
e2e_grid "55555555-5555-5555-5555-555555555555 note large 0 0"
e2e_start_onboarded_app
e2e_open_panel
sleep 0.5
xdotool mousemove 780 120 click 1
sleep 0.3

mv "$data" "$data.away"
: >"$data"
xdotool type --delay 30 "lost "
e2e_wait_line "Ridgelark: changes can't be saved: $data/note.txt could not be written"
xdotool type --delay 30 "twice "
sleep 1 # past the note's save delay: its second write fails too
[ "$(grep -cF "changes can't be saved" "$E2E_STDERR")" -eq 1 ] || fail "the failure was said more than once"

rm "$data"
mv "$data.away" "$data"
xdotool type --delay 30 "kept"
e2e_wait_line "Ridgelark: saving works again"
[ "$(cat "$data/note.txt" 2>/dev/null)" = "lost twice kept" ] || fail "note.txt holds '$(cat "$data/note.txt" 2>/dev/null)'"
[ "$(grep -cF "saving works again" "$E2E_STDERR")" -eq 1 ] || fail "the recovery was said more than once"
echo "unsaved note: ok"
