#!/usr/bin/env bash
# The window snapper under openbox (an EWMH window manager): with a test window active, each of
# the six snap buttons moves and sizes it to its part of the work area, its frame included; the
# whole round runs twice. Skipped when openbox is not installed.
source "$(dirname "$0")/lib.sh"
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 0; }
e2e_start_x 1920x1080x24
e2e_start_openbox

mkdir -p "$XDG_DATA_HOME/Ridgelark" "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<'JSON'
{"instances":[{"id":"22222222-2222-2222-2222-222222222222","kind":"window_snapper","size":"wide","order":0,"page":0,"col":0,"row":0}],"pageCount":1}
JSON
xmessage -geometry 300x200+100+500 -title snaptarget "snap me" &
E2E_PIDS+=($!)
target=$(e2e_window '^snaptarget$')
# The window manager frames the window a moment after it shows; its frame's extents say so.
frame_extents() { xprop -id "$target" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //; s/,//gp'; }
for _ in $(seq 300); do [ -n "$(frame_extents)" ] && break; sleep 0.05; done
read -r el er et eb <<<"$(frame_extents)"
[ -n "$eb" ] || fail "the window manager states no frame extents"

e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready"
panel=$(e2e_window)
xdotool mousemove 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
sleep 0.8
read -r px py pw ph <<<"$(e2e_geometry "$panel")"
[ -n "${E2E_DEBUG:-}" ] && { echo "panel $px $py $pw $ph"; e2e_screenshot pinned; }
# The tile at column 0, row 0: its cell block starts 16 inside the panel and 40 below its top,
# and its content 8 inside that.
left=$((px + 16 + 8)); top=$((py + 40 + 8)); width=144; height=58

read -r wx wy ww wh <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3, $4}')"

# Expected client geometry "x y w h" of each action, from the work area and the frame.
expect() {
    local fx fy fw fh
    case "$1" in
        0) fx=$wx; fy=$wy; fw=$((ww / 2)); fh=$wh ;;
        1) fx=$((wx + ww / 2)); fy=$wy; fw=$((ww - ww / 2)); fh=$wh ;;
        2) fx=$wx; fy=$wy; fw=$ww; fh=$((wh / 2)) ;;
        3) fx=$wx; fy=$((wy + wh / 2)); fw=$ww; fh=$((wh - wh / 2)) ;;
        4) fx=$wx; fy=$wy; fw=$ww; fh=$wh ;;
        5) fw=$((ww * 3 / 4)); fh=$((wh * 3 / 4)); fx=$((wx + (ww - fw) / 2)); fy=$((wy + (wh - fh) / 2)) ;;
    esac
    echo "$((fx + el)) $((fy + et)) $((fw - el - er)) $((fh - et - eb))"
}

# The six buttons share the row evenly around the tile's centre (3 points between them).
button_x() { # index
    local pw2=$(( (width - 8 - 5 * 3) / 6 ))
    local row=$((6 * pw2 + 5 * 3))
    echo $((left + (width - row) / 2 + $1 * (pw2 + 3) + pw2 / 2))
}

for round in 1 2; do
    for i in 0 1 2 3 4 5; do
        xdotool windowactivate --sync "$target" 2>/dev/null || xdotool windowfocus "$target"
        sleep 0.2
        xdotool mousemove "$(button_x $i)" $((top + height / 2)) click 1
        e2e_wait_geometry "$target" "$(expect $i)" 5
    done
done
# The panel itself never moved.
[ "$(e2e_geometry "$panel")" = "$px $py $pw $ph" ] || fail "the panel moved"
echo "window snapper: ok"
