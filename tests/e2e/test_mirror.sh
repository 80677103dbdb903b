#!/usr/bin/env bash
# On a machine without a camera the mirror tile stays in its off state: the start button keeps
# its play symbol on the accent colour after taps, and nothing breaks.
source "$(dirname "$0")/lib.sh"
if compgen -G "/dev/video*" >/dev/null; then
    echo "SKIP: this machine has a camera (/dev/video*)"
    exit 0
fi
e2e_start_x
mkdir -p "$XDG_DATA_HOME/Ridgelark" "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<'JSON'
{"instances":[{"id":"22222222-2222-2222-2222-222222222222","kind":"mirror","size":"large","order":0,"page":0,"col":0,"row":0}],"pageCount":1}
JSON
# Qt's multimedia log shows when the capture backend is loaded: at the first tap, not before.
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1 QT_LOGGING_RULES="qt.multimedia.plugin.debug=true"
e2e_wait_line "Debug signal controls ready"
e2e_window >/dev/null
xdotool mousemove 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
sleep 0.6

# The tile's content: 144 x 144 points from 8 points inside the cell block at column 0, row 0.
ox=$((692 + 16 + 8)); oy=$((32 + 8 + 8))
# Red pixels (the stop button's colour) and accent-coloured pixels of the controls row.
controls() {
    import -window root -crop "144x30+$ox+$((oy + 106))" +repage "$E2E_SHOTS/$1-controls.png"
    convert "$E2E_SHOTS/$1-controls.png" -fx '(r>0.7 && g<0.4 && b<0.4)?1:0' -format '%[fx:mean]' info:
}
grep -q "qt.multimedia.plugin" "$E2E_STDERR" && fail "the capture backend was loaded before any tap"
before=$(controls before)
python3 -c "import sys; sys.exit(0 if float('$before') == 0 else 1)" || fail "red in the controls before any tap"
for round in 1 2; do
    # The placeholder ("Tap to start") and then the play button below it.
    xdotool mousemove $((ox + 72)) $((oy + 60)) click 1
    sleep 0.5
    e2e_wait_line "qt.multimedia.plugin" 5
    red=$(controls "placeholder$round")
    python3 -c "import sys; sys.exit(0 if float('$red') == 0 else 1)" || fail "round $round: the tile turned on without a camera"
    xdotool mousemove $((ox + 72)) $((oy + 121)) click 1
    sleep 0.5
    red=$(controls "button$round")
    python3 -c "import sys; sys.exit(0 if float('$red') == 0 else 1)" || fail "round $round: the start button turned to stop"
    kill -0 "$E2E_APP_PID" || fail "the program ended"
done
echo "mirror without a camera: ok"
