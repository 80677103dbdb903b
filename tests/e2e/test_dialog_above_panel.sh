#!/usr/bin/env bash
# Under openbox and under KWin, with another program active: the panel opened by hover, twice, is
# never marked as demanding attention; pinned, the launcher's plus opens the chooser ("Add app")
# over the panel: the window manager stacks it above the panel, which is always on top, also once
# the panel has raised itself again. A desktop whose window manager is not installed is skipped,
# saying so.
source "$(dirname "$0")/lib.sh"
typing_bin="$(dirname "$E2E_BIN")/tests/typing_window"
[ -x "$typing_bin" ] || fail "no typing window program at $typing_bin"

# Waits up to `seconds` for a command to succeed.
# The clients of the window manager in its stacking order, bottom first.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
above() { # upper lower: the window manager stacks `upper` above `lower`
    stacking | tr ' ' '\n' | awk -v u="$(printf '0x%x' "$1")" -v l="$(printf '0x%x' "$2")" '
        $1 == u {ui = NR} $1 == l {li = NR} END {exit !(ui && li && ui > li)}'
}
demands_attention() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_DEMANDS_ATTENTION; }

mkdir -p "$XDG_CONFIG_HOME/Ridgelark" "$XDG_DATA_HOME/Ridgelark"
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<'JSON'
{"instances":[{"id":"11111111-1111-1111-1111-111111111111","kind":"launcher","size":"wide","order":0,"page":0,"col":0,"row":0}],"pageCount":1}
JSON

start_wm() {
    case "$1" in
    openbox) e2e_start_openbox ;;
    kwin) e2e_start_kwin_x11 ;;
    esac
}

check_on() { # window manager
    local wm="$1" panel x y w h round dialog target=""
    e2e_start_x
    start_wm "$wm"
    # The other program, active before the panel opens.
    "$typing_bin" "Typing target" "$E2E_TMP/typed" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait_for 20 eval 'target=$(xdotool search --onlyvisible --name "^Typing target\$" 2>/dev/null | head -n1); [ -n "$target" ]' ||
        fail "$wm: the other program's window did not come up"
    activate_target() { xdotool windowactivate "$target" 2>/dev/null || true; [ "$(xdotool getactivewindow 2>/dev/null)" = "$target" ]; }
    e2e_wait_for 20 activate_target || fail "$wm: the other program did not become the active window"
    echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
    e2e_wait_line "Debug signal controls ready"
    panel=$(e2e_window)
    placed() { read -r x y w h <<<"$(e2e_geometry "$panel")"; [ "$w" = 200 ] && [ "$h" = 32 ]; }
    e2e_wait_for 30 placed || fail "$wm: the closed panel was not placed"
    for round in 1 2; do
        xdotool mousemove $((x + w / 2)) $((y + h / 2))
        e2e_wait_for 10 eval '[ "$(grep -c "EXPANDED" "$E2E_STDERR")" -ge $round ]' || fail "$wm: hover did not open the panel ($round)"
        sleep 0.5
        ! demands_attention "$panel" || fail "$wm: the open panel demands attention ($round)"
        xdotool mousemove 300 700
        e2e_wait_for 10 eval '[ "$(grep -c "COLLAPSED" "$E2E_STDERR")" -ge $round ]' || fail "$wm: the panel did not close ($round)"
    done
    ! demands_attention "$panel" || fail "$wm: the closed panel demands attention"

    # A tap on the closed notch pins and opens the panel; the launcher's plus is its first cell.
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    e2e_wait_line "Tap toggle pin -> pinned=true"
    e2e_wait_geometry "$panel" "536 358"
    read -r px py _ _ <<<"$(e2e_geometry "$panel")"
    sleep 0.5
    xdotool mousemove $((px + 24 + 21)) $((py + 48 + 15)) click 1
    dialog=$(e2e_window "^Add app\$")
    e2e_wait_for 10 above "$dialog" "$panel" || {
        e2e_screenshot "$wm-chooser" >/dev/null
        fail "$wm: the chooser lies under the panel (stacking: $(stacking), panel $panel, chooser $dialog)"
    }
    # The panel raises itself when covered, and whenever it opens: the chooser stays above it.
    # The opening signal goes only once the panel has closed: two different signals pending at
    # once reach the program lowest number first, so the opening would come before the closing.
    kill -USR2 "$E2E_APP_PID"
    e2e_wait_for 10 eval '[ "$(grep -c "COLLAPSED" "$E2E_STDERR")" -ge 3 ]' || fail "$wm: the panel did not close"
    kill -USR1 "$E2E_APP_PID"
    e2e_wait_for 10 eval '[ "$(grep -c "EXPANDED" "$E2E_STDERR")" -ge 4 ]' || fail "$wm: the panel did not open again"
    sleep 0.5
    above "$dialog" "$panel" || fail "$wm: the panel went over the chooser (stacking: $(stacking))"
    ! demands_attention "$panel" || fail "$wm: the panel demands attention with the chooser open"
    e2e_screenshot "$wm-chooser" >/dev/null

    e2e_stop_session
    echo "$wm: ok"
}

for wm in openbox kwin; do
    case "$wm" in
    openbox) command -v openbox >/dev/null || { echo "SKIP openbox: not installed"; continue; } ;;
    kwin) command -v kwin_x11 >/dev/null || { echo "SKIP kwin: not installed"; continue; } ;;
    esac
    check_on "$wm"
done
echo "dialogs above the panel: ok"
