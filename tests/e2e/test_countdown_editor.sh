#!/usr/bin/env bash
# The countdown tile's editor opens from the pencil in the real panel, takes typed text into the
# title (saved at once), closes with "Done" the first time and with Escape (typed into the title
# field) the second, and the panel stays open throughout. An editor left open closes with the
# panel: typing after the collapse changes nothing.
source "$(dirname "$0")/lib.sh"
e2e_start_x
mkdir -p "$XDG_CONFIG_HOME/Ridgelark" "$XDG_DATA_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<JSON
{"instances":[{"id":"33333333-3333-3333-3333-333333333333","kind":"countdown","size":"wide","order":0,"page":0,"col":0,"row":0}],"pageCount":1}
JSON
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready"
panel=$(e2e_window)
# A tap on the collapsed notch pins and expands the panel.
xdotool mousemove 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
sleep 0.6
defaults="$XDG_CONFIG_HOME/Ridgelark/defaults.json"
title() { python3 -c "import json,sys; print(json.load(open(sys.argv[1])).get('ridgelark.countdown.title',{}).get('string',''))" "$defaults"; }
# The first tile of the grid: 16 points right of the panel, 8 below the notch; the pencil sits at
# the top right of its content.
pencil_x=$((692 + 16 + 156 - 2 - 8 - 7)); pencil_y=$((32 + 8 + 2 + 8 + 8))
popover() { xdotool search --onlyvisible --class ridgelark 2>/dev/null | grep -v "^$panel\$" | head -n1 || true; }
for word in Launch Holiday; do
    xdotool mousemove "$pencil_x" "$pencil_y" click 1
    end=$((SECONDS + 5)); pop=""
    while [ $SECONDS -lt $end ] && [ -z "$pop" ]; do pop=$(popover); sleep 0.1; done
    [ -n "$pop" ] || { e2e_screenshot "no-editor-$word" >/dev/null; fail "the editor did not open"; }
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 40 "$word"
    end=$((SECONDS + 5))
    while [ $SECONDS -lt $end ] && [ "$(title)" != "$word" ]; do sleep 0.1; done
    [ "$(title)" = "$word" ] || { e2e_screenshot "typed-$word" >/dev/null; fail "title is '$(title)', expected '$word'"; }
    e2e_screenshot "editor-$word" >/dev/null
    if [ "$word" = Launch ]; then
        read -r x y w h <<<"$(e2e_geometry "$pop")"
        xdotool mousemove $((x + 12 + 12)) $((y + h - 12 - 6)) click 1   # "Done"
        closer=Done
    else
        xdotool key Escape
        closer=Escape
    fi
    end=$((SECONDS + 5))
    while [ $SECONDS -lt $end ] && [ -n "$(popover)" ]; do sleep 0.1; done
    [ -z "$(popover)" ] || fail "$closer did not close the editor"
    ! grep -q "COLLAPSED" "$E2E_STDERR" || fail "the panel collapsed under the editor"
done
grep -q '"ridgelark.countdown.target"' "$defaults" || fail "the target was not written with the title"

# Open once more and close the panel under the editor.
xdotool mousemove "$pencil_x" "$pencil_y" click 1
end=$((SECONDS + 5)); pop=""
while [ $SECONDS -lt $end ] && [ -z "$pop" ]; do pop=$(popover); sleep 0.1; done
[ -n "$pop" ] || fail "the editor did not open a third time"
kill -USR2 "$E2E_APP_PID"
e2e_wait_line "COLLAPSED frame=(860,1048 200x32)" 5
end=$((SECONDS + 5))
while [ $SECONDS -lt $end ] && [ -n "$(popover)" ]; do sleep 0.1; done
[ -z "$(popover)" ] || { e2e_screenshot "editor-after-collapse" >/dev/null; fail "the editor outlived the panel"; }
xdotool type --delay 40 "Leftover"
sleep 0.5 # nothing is to happen: a short look for a late write
[ "$(title)" = Holiday ] || fail "typing after the collapse changed the title to '$(title)'"
echo "countdown editor: ok"
