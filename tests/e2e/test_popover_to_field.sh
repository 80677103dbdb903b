#!/usr/bin/env bash
# Under a window manager, with another program's entry active before the panel opened: the
# countdown editor and the stocks editor are each open when one click lands in the note; that
# click closes the editor and what is typed next goes into the note, not to the other program.
# An editor opened while the note has the keyboard gets what is typed; nothing asks to activate
# the panel, which takes no activation. The currency editor, opened from the tile at the panel's
# right edge, stays inside the panel. Once the panel is closed, the keys reach the other program
# again.
source "$(dirname "$0")/lib.sh"
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 0; }
typing_bin="$(dirname "$E2E_BIN")/tests/typing_window"
[ -x "$typing_bin" ] || fail "no typing window program at $typing_bin"

e2e_start_x
e2e_start_openbox

# Waits up to `seconds` for a command to succeed.
wait_for() { # seconds command...
    local end=$((SECONDS + $1)); shift
    until "$@"; do [ $SECONDS -ge $end ] && return 1; sleep 0.1; done
}

# The other program: an entry whose text is written to a file as it changes.
typed="$E2E_TMP/typed"
: >"$typed"
"$typing_bin" "Typing target" "$typed" >/dev/null 2>&1 &
E2E_PIDS+=($!)
target=""
wait_for 10 eval 'target=$(xdotool search --onlyvisible --name "^Typing target\$" 2>/dev/null | head -n1); [ -n "$target" ]' ||
    fail "the typing target's window did not come up"
activate_target() { xdotool windowactivate "$target" 2>/dev/null || true; [ "$(xdotool getactivewindow 2>/dev/null)" = "$target" ]; }
wait_for 10 activate_target || fail "the typing target did not become the active window"

mkdir -p "$XDG_CONFIG_HOME/Ridgelark" "$XDG_DATA_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
tile() { printf '{"id":"%s","kind":"%s","size":"%s","order":%s,"page":0,"col":%s,"row":%s}' "$@"; }
echo "{\"instances\":[$(tile 66666666-6666-6666-6666-666666666661 note large 0 2 0),$(
    tile 66666666-6666-6666-6666-666666666662 countdown wide 1 0 2),$(
    tile 66666666-6666-6666-6666-666666666663 stocks wide 2 2 2),$(
    tile 66666666-6666-6666-6666-666666666664 currency wide 3 4 2)],\"pageCount\":1}" \
    >"$XDG_DATA_HOME/Ridgelark/grid.json"
note="$XDG_DATA_HOME/Ridgelark/note.txt"

# The toolkit's warnings go to standard error too: none is to say that the panel was asked to activate.
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1 QT_FORCE_STDERR_LOGGING=1
e2e_wait_line "Debug signal controls ready"
panel=$(e2e_window)
placed() { read -r x y w h <<<"$(e2e_geometry "$panel")"; [ "$y" = 0 ] && [ "$w" = 200 ]; }
wait_for 30 placed || fail "the collapsed panel was not placed"
# A tap on the collapsed notch pins and expands the panel.
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
e2e_wait_geometry "$panel" "536 444"
read -r ex ey ew eh <<<"$(e2e_geometry "$panel")"
sleep 0.8
# Cell (c, r) of the open panel's grid starts at (ex + 16 + 86 c, ey + 40 + 86 r).
cell_x() { echo $((ex + 16 + 86 * $1)); }
cell_y() { echo $((ey + 40 + 86 * $1)); }
our_windows() { xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null | sort || true; }
known=$(our_windows)
popover() { comm -13 <(echo "$known") <(our_windows) | head -n1; }

# Opens an editor from the button at x y, clicks once into the note and types.
editor_then_note() { # name x y text
    xdotool mousemove "$2" "$3" click 1
    wait_for 5 eval '[ -n "$(popover)" ]' || { e2e_screenshot "no-$1" >/dev/null; fail "the $1 did not open"; }
    sleep 0.3
    e2e_screenshot "$1-open" >/dev/null
    xdotool mousemove $(($(cell_x 2) + 80)) $(($(cell_y 0) + 80)) click 1
    wait_for 5 eval '[ -z "$(popover)" ]' || fail "a click into the note did not close the $1"
    sleep 0.3
    xdotool key ctrl+End
    xdotool type --delay 30 "$4"
    wait_for 10 grep -sqF -- "$4" "$note" || {
        e2e_screenshot "$1-typed" >/dev/null
        fail "typed after the $1 closed, the note holds '$(cat "$note" 2>/dev/null)'; the other program got '$(cat "$typed")' (focus: $(xdotool getwindowfocus getwindowname 2>/dev/null))"
    }
    ! grep -qF -- "$4" "$typed" || fail "keys typed into the note after the $1 reached the other program"
}
editor_then_note "countdown editor" $(($(cell_x 0) + 143)) $(($(cell_y 2) + 18)) " after countdown"
editor_then_note "stocks editor" $(($(cell_x 2) + 143)) $(($(cell_y 2) + 17)) " after stocks"

# Opened while the note has the keyboard, the countdown editor gets what is typed (its title is
# saved as it changes).
defaults="$XDG_CONFIG_HOME/Ridgelark/defaults.json"
title() { python3 -c "import json,sys; print(json.load(open(sys.argv[1])).get('ridgelark.countdown.title',{}).get('string',''))" "$defaults"; }
xdotool mousemove $(($(cell_x 0) + 143)) $(($(cell_y 2) + 18)) click 1
wait_for 5 eval '[ -n "$(popover)" ]' || fail "the countdown editor did not open over the note"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 "Trip"
wait_for 10 eval '[ "$(title)" = Trip ]' || {
    e2e_screenshot "editor-over-note" >/dev/null
    fail "typed into the editor over the note, the title is '$(title)' and the note holds '$(cat "$note")'"
}
! grep -qF -- "Trip" "$note" || fail "keys typed into the editor reached the note"
xdotool key Escape
wait_for 5 eval '[ -z "$(popover)" ]' || fail "Escape did not close the countdown editor"

# The currency editor, from the tile at the right edge, stays inside the panel.
xdotool mousemove $(($(cell_x 4) + 143)) $(($(cell_y 2) + 17)) click 1
wait_for 5 eval '[ -n "$(popover)" ]' || { e2e_screenshot "no-currency-editor" >/dev/null; fail "the currency editor did not open"; }
sleep 0.3
e2e_screenshot "currency-editor" >/dev/null
read -r px py pw ph <<<"$(e2e_geometry "$(popover)")"
[ "$px" -ge "$ex" ] && [ $((px + pw)) -le $((ex + ew)) ] ||
    fail "the currency editor spans x $px to $((px + pw)), the panel $ex to $((ex + ew))"
xdotool key Escape
wait_for 5 eval '[ -z "$(popover)" ]' || fail "Escape did not close the currency editor"

# A tap on the header's free area closes the panel: the keys go to the other program again.
xdotool mousemove $((ex + ew / 2 + 130)) $((ey + 16)) click 1
e2e_wait_geometry "$panel" "200 32"
xdotool mousemove 300 600
sleep 0.3
xdotool type --delay 30 "back again"
wait_for 10 grep -sqF "back again" "$typed" || {
    e2e_screenshot "keys-after-close" >/dev/null
    fail "keys typed after the panel closed did not reach the other program: '$(cat "$typed")'"
}
! grep -F "requestActivate" "$E2E_STDERR" || fail "the panel, which takes no activation, was asked to activate"
echo "popover to field: ok"
