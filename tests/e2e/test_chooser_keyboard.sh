#!/usr/bin/env bash
# The launcher's chooser ("Add app") of a panel that opened on hover, under click-to-focus window
# managers (openbox, xfwm4, KWin, GNOME Shell) with another program's entry active: its lower part
# lies below the panel, and the pointer resting there keeps the panel open and the keyboard with
# the chooser. Escape closes it in the first round; in the second a path typed there and Return
# pin the app, and the other program sees none of the keys. Once the chooser is closed the panel
# behaves as after a menu closed: the pointer is outside, so it closes, and keys reach the other
# program again.
# A window manager that is not installed, or does not start here, is skipped, saying so.
source "$(dirname "$0")/lib.sh"
typing_bin="$(dirname "$E2E_BIN")/tests/typing_window"
[ -x "$typing_bin" ] || fail "no typing window program at $typing_bin"

wait_for() { # seconds command...
    local end=$((SECONDS + $1)); shift
    until "$@"; do [ $SECONDS -ge $end ] && return 1; sleep 0.1; done
}
count() { grep -c "^$1 frame" "$E2E_STDERR" || true; }
typed() { cat "$E2E_TMP/typed" 2>/dev/null || true; }
workarea_top() { xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= [0-9]*, \([0-9]*\),.*/\1/p'; }

e2e_grid "11111111-1111-1111-1111-111111111111 launcher wide 0 0"
launcher="$XDG_DATA_HOME/Ridgelark/launcher.json"
mkdir -p "$E2E_TMP/apps"
printf '[Desktop Entry]\nType=Application\nName=Pinned Editor\nExec=true\n' >"$E2E_TMP/apps/editor.desktop"

# GNOME Shell wants a system bus as well: a private one, which nothing else uses.
start_system_bus() {
    cat >"$E2E_TMP/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:dir=$E2E_TMP</listen><auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$E2E_TMP/system-bus.conf" --fork --print-address=1 --print-pid=1 >"$E2E_TMP/system-bus"
    export DBUS_SYSTEM_BUS_ADDRESS="$(sed -n 1p "$E2E_TMP/system-bus")"
    E2E_PIDS+=("$(sed -n 2p "$E2E_TMP/system-bus")")
}

# Starts the window manager; false when it does not come up here.
start_wm() {
    case "$1" in
    openbox) e2e_start_openbox ;;
    xfwm4) xfwm4 --replace >"$E2E_TMP/wm.log" 2>&1 & E2E_PIDS+=($!) ;;
    kwin) kwin_x11 --replace >"$E2E_TMP/wm.log" 2>&1 & E2E_PIDS+=($!) ;;
    gnome)
        start_system_bus
        gsettings set org.gnome.desktop.notifications show-banners false 2>/dev/null || true
        gnome-shell --x11 --replace --sm-disable >"$E2E_TMP/wm.log" 2>&1 & E2E_PIDS+=($!)
        # It starts in its overview: Escape leaves it, and it is up once the work area starts
        # below its bar.
        local top
        for _ in $(seq 60); do
            xdotool key Escape 2>/dev/null || true
            top=$(workarea_top)
            [ -n "$top" ] && [ "$top" -gt 0 ] && return 0
            sleep 0.5
        done
        return 1 ;;
    esac
    wait_for 60 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
}

stop_session() {
    kill "$E2E_APP_PID" 2>/dev/null || true
    wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=""
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    E2E_PIDS=()
    kill "$E2E_X_PID" 2>/dev/null || true
    wait "$E2E_X_PID" 2>/dev/null || true
    E2E_X_PID=""
    unset DBUS_SYSTEM_BUS_ADDRESS
}

check_on() { # window manager
    local wm="$1" panel target="" x y w h px py pw ph dialog cx cy cw ch round want=""
    e2e_start_x
    e2e_start_session_bus
    start_wm "$wm" || { echo "SKIP $wm: it did not start here: $(tail -n 3 "$E2E_TMP/wm.log" 2>/dev/null)"; stop_session; return 0; }
    rm -f "$launcher" "$E2E_TMP/typed"
    "$typing_bin" "Typing target" "$E2E_TMP/typed" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_for 20 eval 'target=$(xdotool search --onlyvisible --name "^Typing target\$" 2>/dev/null | head -n1); [ -n "$target" ]' ||
        fail "$wm: the other program's window did not come up"
    xdotool windowmove "$target" 100 700 2>/dev/null || true
    e2e_onboarded_profile
    xdotool mousemove 1500 900
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
    e2e_wait_line "Debug signal controls ready" 30
    panel=$(e2e_window)
    placed() { read -r x y w h <<<"$(e2e_geometry "$panel")"; [ "$w" = 200 ] && [ "$h" = 32 ]; }
    wait_for 30 placed || fail "$wm: the closed panel was not placed"
    sleep 1 # a window manager still placing the panel may move it once more
    wait_for 10 placed || fail "$wm: the closed panel moved away"
    local nx=$((x + w / 2)) ny=$((y + h / 2)) # the notch's middle

    for round in cancel accept; do # the plus stays the first cell until the app is pinned
        activate_target() { xdotool windowactivate "$target" 2>/dev/null || true; [ "$(xdotool getactivewindow 2>/dev/null)" = "$target" ]; }
        wait_for 20 activate_target || fail "$wm: the other program did not become the active window"
        local opened closed
        opened=$(count EXPANDED) closed=$(count COLLAPSED)
        xdotool mousemove "$nx" "$ny"
        wait_for 10 eval '[ "$(count EXPANDED)" -gt "$opened" ]' || fail "$wm ($round): hover did not open the panel"
        e2e_wait_geometry "$panel" "536 358"
        read -r px py pw ph <<<"$(e2e_geometry "$panel")"
        sleep 0.5
        # The launcher's plus, its first cell.
        xdotool mousemove $((px + 24 + 21)) $((py + 48 + 15)) click 1
        dialog=$(e2e_window "^Add app\$")
        wait_for 10 eval 'read -r cx cy cw ch <<<"$(e2e_geometry "$dialog")"; [ "$cw" -gt 1 ]'
        # Onto the chooser's part below the panel (its buttons' row), where the pointer rests.
        [ $((cy + ch - 20)) -gt $((py + ph + 10)) ] || fail "$wm: the chooser ($cx,$cy ${cw}x$ch) lies inside the panel"
        xdotool mousemove $((cx + cw / 2)) $((cy + ch - 20))
        sleep 1.5
        e2e_screenshot "$wm-$round-chooser" >/dev/null
        [ "$(count COLLAPSED)" = "$closed" ] || fail "$wm ($round): the panel closed under its chooser"
        if [ "$round" = accept ]; then
            xdotool type --delay 20 "$E2E_TMP/apps/editor.desktop"
            xdotool key Return
            wait_for 10 grep -sqF "$E2E_TMP/apps/editor.desktop" "$launcher" || {
                e2e_screenshot "$wm-typed" >/dev/null
                fail "$wm: the path typed into the chooser pinned nothing; the other program got '$(typed)'"
            }
        else
            xdotool key Escape
        fi
        wait_for 10 eval '! xdotool search --onlyvisible --name "^Add app\$" >/dev/null 2>&1' ||
            fail "$wm ($round): the chooser stayed open; the other program got '$(typed)'"
        [ "$(typed)" = "$want" ] || fail "$wm ($round): keys meant for the chooser reached the other program: '$(typed)'"
        # As after a menu: the pointer is outside, the panel closes and the keys go back.
        wait_for 10 eval '[ "$(count COLLAPSED)" -gt "$closed" ]' || fail "$wm ($round): the panel did not close after its chooser"
        sleep 0.5
        xdotool type --delay 20 "$round"
        want="$want$round"
        wait_for 10 eval '[ "$(typed)" = "$want" ]' ||
            fail "$wm ($round): keys after the chooser closed did not reach the other program: '$(typed)' (focus: $(xdotool getwindowfocus getwindowname 2>/dev/null))"
    done
    stop_session
    echo "$wm: ok"
}

for wm in ${E2E_WMS:-openbox xfwm4 kwin gnome}; do
    case "$wm" in
    kwin) bin=kwin_x11 ;;
    gnome) bin=gnome-shell ;;
    *) bin="$wm" ;;
    esac
    command -v "$bin" >/dev/null || { echo "SKIP $wm: not installed"; continue; }
    check_on "$wm"
done
echo "chooser keyboard: ok"
