#!/usr/bin/env bash
# Under openbox and under KWin: when the window manager marks the panel as demanding attention
# (here through the urgency hint another client sets on it, as a window manager marks a dock
# mapped beside the active window), the mark goes away again by itself, and stays away through
# an opening by hover. A desktop whose window manager is not installed is skipped, saying so.
source "$(dirname "$0")/lib.sh"

wait_for() { # seconds command...
    local end=$((SECONDS + $1)); shift
    until "$@"; do [ $SECONDS -ge $end ] && return 1; sleep 0.1; done
}
demands_attention() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_DEMANDS_ATTENTION; }

start_wm() {
    case "$1" in
    openbox) e2e_start_openbox ;;
    kwin)
        e2e_start_session_bus
        kwin_x11 --replace >"$E2E_TMP/kwin.log" 2>&1 &
        E2E_PIDS+=($!)
        wait_for 60 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
            fail "KWin did not come up: $(cat "$E2E_TMP/kwin.log")" ;;
    esac
}

check_on() { # window manager
    local wm="$1" panel x y w h seen=""
    e2e_start_x
    start_wm "$wm"
    e2e_onboarded_profile
    e2e_start_debug_app
    panel=$(e2e_window)
    placed() { read -r x y w h <<<"$(e2e_geometry "$panel")"; [ "$w" = 200 ] && [ "$h" = 32 ]; }
    wait_for 30 placed || fail "$wm: the closed panel was not placed"

    for round in 1 2; do
        xdotool set_window --urgency 1 "$panel"
        # The window manager marks it; the panel takes the mark away.
        wait_for 10 eval 'demands_attention "$panel" && seen=1; [ -n "$seen" ] && ! demands_attention "$panel"' ||
            fail "$wm: the panel still demands attention ($round; marked: ${seen:-never})"
        xdotool set_window --urgency 0 "$panel"
        xdotool mousemove $((x + w / 2)) $((y + h / 2))
        wait_for 10 eval '[ "$(grep -c "EXPANDED" "$E2E_STDERR")" -ge $round ]' || fail "$wm: hover did not open the panel ($round)"
        sleep 0.5
        ! demands_attention "$panel" || fail "$wm: the open panel demands attention ($round)"
        xdotool mousemove 300 700
        wait_for 10 eval '[ "$(grep -c "COLLAPSED" "$E2E_STDERR")" -ge $round ]' || fail "$wm: the panel did not close ($round)"
        seen=""
    done

    kill "$E2E_APP_PID"
    wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=""
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    E2E_PIDS=()
    kill "$E2E_X_PID" 2>/dev/null || true
    wait "$E2E_X_PID" 2>/dev/null || true
    E2E_X_PID=""
    echo "$wm: ok"
}

for wm in openbox kwin; do
    case "$wm" in
    openbox) command -v openbox >/dev/null || { echo "SKIP openbox: not installed"; continue; } ;;
    kwin) command -v kwin_x11 >/dev/null || { echo "SKIP kwin: not installed"; continue; } ;;
    esac
    check_on "$wm"
done
echo "no attention mark: ok"
