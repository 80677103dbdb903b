#!/usr/bin/env bash
# Under openbox and under KWin: when the window manager marks the panel as demanding attention
# (here because another client asks it to, as it marks by itself a dock mapped beside the active
# window), the mark goes away again by itself, and stays away through an opening by hover. A
# desktop whose window manager is not installed is skipped, saying so.
source "$(dirname "$0")/lib.sh"
command -v wmctrl >/dev/null || fail "wmctrl is not installed (scripts/setup.sh installs it)"

demands_attention() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_DEMANDS_ATTENTION; }

start_wm() {
    case "$1" in
    openbox) e2e_start_openbox ;;
    kwin) e2e_start_kwin_x11 ;;
    esac
}

check_on() { # window manager
    local wm="$1" panel x y w h before
    e2e_start_x
    start_wm "$wm"
    e2e_onboarded_profile
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
    e2e_wait_line "Debug signal controls ready" 60
    panel=$(e2e_window)
    placed() { read -r x y w h <<<"$(e2e_geometry "$panel")"; [ "$w" = 200 ] && [ "$h" = 32 ]; }
    e2e_wait_for 30 placed || fail "$wm: the closed panel was not placed"

    # Every state the window manager gives the panel, as it gives them.
    xprop -spy -id "$panel" _NET_WM_STATE >"$E2E_TMP/states-$wm" 2>&1 &
    E2E_PIDS+=($!)
    for round in 1 2; do
        e2e_wait_for 10 eval '[ -s "$E2E_TMP/states-$wm" ]' || fail "$wm: xprop does not follow the panel's states"
        before=$(wc -l <"$E2E_TMP/states-$wm")
        wmctrl -i -r "$panel" -b add,demands_attention
        # The window manager marks it (a change of the states: the panel may have taken the mark
        # away again before xprop reads them); the panel takes the mark away.
        marked() { [ "$(wc -l <"$E2E_TMP/states-$wm")" -gt "$before" ]; }
        e2e_wait_for 10 marked || fail "$wm: the window manager did not mark the panel ($round): $(cat "$E2E_TMP/states-$wm")"
        e2e_wait_for 10 eval '! demands_attention "$panel"' || fail "$wm: the panel still demands attention ($round)"
        xdotool mousemove $((x + w / 2)) $((y + h / 2))
        e2e_wait_for 10 eval '[ "$(grep -c "EXPANDED" "$E2E_STDERR")" -ge $round ]' || fail "$wm: hover did not open the panel ($round)"
        sleep 0.5
        ! demands_attention "$panel" || fail "$wm: the open panel demands attention ($round)"
        xdotool mousemove 300 700
        e2e_wait_for 10 eval '[ "$(grep -c "COLLAPSED" "$E2E_STDERR")" -ge $round ]' || fail "$wm: the panel did not close ($round)"
    done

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
echo "no attention mark: ok"
