#!/usr/bin/env bash
# The panel under real desktops: each window manager with its own top bar, started here under a
# private X server and session bus. In each, the collapsed panel is visible against the desktop,
# hovering the top centre expands it, leaving collapses it, and hovering again expands it again;
# a task typed into the checklist tile's field is stored (the dock window takes the keyboard).
# Each round starts with a click on the desktop's bar (which restacks a dock bar over the panel:
# the panel must come back on top) and ends with keys typed into another program's window, which
# had the keyboard before the panel opened and must have it again once the panel is closed. The
# first round closes the panel by leaving it, the second by a tap on the header's free area.
# Under openbox and Xfce two more rounds, with the panel pinned open over another program's
# active entry, click into every control that takes text (the note, the habit field, the unit
# converter, the countdown and stocks editors, the calculator, the city search, the repository
# form and the script name dialog), type and find what was typed stored or shown; hovering the
# gear shows its tooltip; after the panel closed the keys reach the other program again.
# The panel sits at the very top over the desktop's bar, except where the window manager draws a
# bar of its own above every window (GNOME Shell): there it hangs from the bar's lower edge.
# A desktop whose programs are not installed, or that does not start here, is skipped and named.
source "$(dirname "$0")/lib.sh"

desktop_pids=()
stop_desktop() {
    [ -n "$E2E_APP_PID" ] && kill "$E2E_APP_PID" 2>/dev/null || true
    [ -n "$typing_pid" ] && kill "$typing_pid" 2>/dev/null || true
    typing_pid=""
    for p in "${desktop_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "$E2E_X_PID" ] && kill "$E2E_X_PID" 2>/dev/null || true
    # A program that is slow to end (or ignores the request) on a loaded machine is given ten
    # seconds, then killed, so that the wait below cannot hang the test.
    local deadline=$((SECONDS + 10))
    while [ -n "$(jobs -pr)" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    for p in $(jobs -pr); do
        echo "stop_desktop: killing $(ps -o comm= -p "$p" 2>/dev/null || echo "$p"), still running" >&2
        kill -9 "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    desktop_pids=()
    E2E_APP_PID=""
    E2E_X_PID=""
    unset DBUS_SYSTEM_BUS_ADDRESS
}

# GNOME Shell also wants a system bus: a private one, which nothing else uses.
start_system_bus() {
    cat >"$E2E_TMP/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:dir=$E2E_TMP</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$E2E_TMP/system-bus.conf" --fork --print-address=1 --print-pid=1 >"$E2E_TMP/system-bus"
    export DBUS_SYSTEM_BUS_ADDRESS="$(sed -n 1p "$E2E_TMP/system-bus")"
    desktop_pids+=("$(sed -n 2p "$E2E_TMP/system-bus")")
}

start_session_bus() {
    dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$E2E_TMP/bus"
    export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p "$E2E_TMP/bus")"
    desktop_pids+=("$(sed -n 2p "$E2E_TMP/bus")")
}

# tint2 as users run it: its taskbar and its system tray, where the program's tray icon sits.
tint2_top() {
    cat >"$E2E_TMP/tint2rc" <<'RC'
rounded = 0
border_width = 0
background_color = #3a5f8a 100
border_color = #3a5f8a 100
disable_transparency = 1
panel_items = TS
systray_padding = 4 2 4
systray_icon_size = 22
panel_position = top center horizontal
panel_size = 100% 30
panel_layer = top
panel_background_id = 1
RC
    tint2 -c "$E2E_TMP/tint2rc" >/dev/null 2>&1 &
    desktop_pids+=($!)
}

start_desktop() {
    case "$1" in
    openbox)
        openbox --sm-disable >/dev/null 2>&1 & desktop_pids+=($!)
        tint2_top ;;
    xfce)
        mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
        cp /etc/xdg/xfce4/panel/default.xml "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"
        xfwm4 --replace >/dev/null 2>&1 & desktop_pids+=($!)
        sleep 1
        xfce4-panel >/dev/null 2>&1 & desktop_pids+=($!) ;;
    kwin)
        kwin_x11 --replace >/dev/null 2>&1 & desktop_pids+=($!)
        sleep 2
        tint2_top ;;
    gnome)
        start_system_bus
        # As root the shell greets with a banner at the top centre, over where the panel goes.
        gsettings set org.gnome.desktop.notifications show-banners false
        gnome-shell --x11 --replace --sm-disable >"$E2E_TMP/gnome-shell.log" 2>&1 & desktop_pids+=($!) ;;
    esac
}

needs() {
    case "$1" in
    openbox) command -v openbox && command -v tint2 ;;
    xfce) command -v xfwm4 && command -v xfce4-panel && [ -f /etc/xdg/xfce4/panel/default.xml ] ;;
    kwin) command -v kwin_x11 && command -v tint2 ;;
    gnome) command -v gnome-shell && command -v gsettings ;;
    esac >/dev/null 2>&1
}

# The top of the work area (_NET_WORKAREA), empty while no window manager publishes one.
workarea_top() { xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= [0-9]*, \([0-9]*\),.*/\1/p'; }

# GNOME Shell starts in its overview, which hides the top bar's room: Escape leaves it, and the
# shell is up once the work area starts below its bar.
wait_gnome() {
    for _ in $(seq 60); do
        xdotool key Escape 2>/dev/null || true
        top=$(workarea_top)
        [ -n "$top" ] && [ "$top" -gt 0 ] && return 0
        sleep 0.5
    done
    return 1
}

# Waits until the top 20 rows at the left of the screen show something other than black (the
# bar is up).
wait_bar() {
    for _ in $(seq 300); do
        import -window root -crop 200x20+20+5 "$E2E_TMP/bar.png" 2>/dev/null || true
        [ -s "$E2E_TMP/bar.png" ] && [ "$(convert "$E2E_TMP/bar.png" -format '%[fx:mean>0.02]' info:)" = 1 ] && return 0
        sleep 0.1
    done
    return 1
}

count() { grep -c "^$1 frame" "$E2E_STDERR" || true; }

# tint2's tray holds the program's tray icon: a window of the program's (class Ridgelark) among
# the descendants of tint2's windows.
tray_icon_in_bar() {
    local bar
    for bar in $(xdotool search --class tint2 2>/dev/null); do
        xwininfo -tree -id "$bar" 2>/dev/null | grep -E '^\s+0x' | grep -qi '"ridgelark")' && return 0
    done
    return 1
}
# The panel lies above tint2's bar in the window manager's stacking order (bottom first).
panel_above_bar() {
    local stack bars w seen_bar="" seen_panel=""
    stack=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*# //; s/,//g')
    bars=$(for b in $(xdotool search --class tint2 2>/dev/null); do printf '0x%x\n' "$b"; done)
    for w in $stack; do
        w=$(printf '0x%x' "$w")
        [ "$w" = "$(printf '0x%x' "$win")" ] && seen_panel=1
        grep -qx "$w" <<<"$bars" && { seen_bar=1; seen_panel=""; }
    done
    [ -n "$seen_bar" ] && [ -n "$seen_panel" ]
}

# Another program's window that takes typing: an entry dialog that prints what was typed into it
# when Return is pressed. It is made the active window, as a user clicking into it would.
typing_pid=""
start_typing_target() {
    : >"$E2E_TMP/typed"
    zenity --entry --title "Typing target" --text "Type here" >"$E2E_TMP/typed" 2>/dev/null &
    typing_pid=$!
    local w=""
    for _ in $(seq 100); do
        w=$(xdotool search --onlyvisible --name '^Typing target$' 2>/dev/null | head -n1 || true)
        [ -n "$w" ] && break
        sleep 0.1
    done
    [ -n "$w" ] || fail "$desktop: the typing target's window did not come up"
    # A window manager still starting may not announce _NET_ACTIVE_WINDOW yet: ask again.
    for _ in $(seq 100); do
        xdotool windowactivate "$w" 2>/dev/null || true
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ] && return 0
        sleep 0.1
    done
    fail "$desktop: the typing target did not become the active window"
}
# Types `text` and Return where the keyboard is now; the typing target must have got them.
expect_typed_into_target() {
    local text="$1" shot="$2"
    sleep 0.3
    xdotool type --delay 20 "$text"
    xdotool key Return
    for _ in $(seq 50); do grep -qxF -- "$text" "$E2E_TMP/typed" && break; sleep 0.1; done
    grep -qxF -- "$text" "$E2E_TMP/typed" || {
        e2e_screenshot "$shot" >/dev/null
        fail "$desktop: keys typed after the panel closed did not reach the other window (focus: $(xdotool getwindowfocus getwindowname 2>/dev/null))"
    }
    wait "$typing_pid" 2>/dev/null || true
    typing_pid=""
}

defaults="$XDG_CONFIG_HOME/Ridgelark/defaults.json"
# The stored checklist as its JSON text (the value is kept base64-encoded in the defaults).
stored_tasks() {
    tr -d ' \n' <"$defaults" | grep -o '"ridgelark_checklist_tasks":{"data":"[^"]*"' |
        sed 's/.*"data":"//; s/"$//' | base64 -d 2>/dev/null || true
}

# The value stored under a key of the defaults as text: a string as it is, data decoded, the
# items of an array or dictionary one a line.
stored_value() {
    python3 - "$defaults" "$1" <<'PY'
import base64, json, sys
def text(v):
    (kind, value), = v.items()
    if kind == "data": return base64.b64decode(value).decode("utf-8", "replace")
    if kind == "array": return "\n".join(text(e) for e in value)
    if kind == "dictionary": return "\n".join(text(e) for e in value.values())
    return str(value)
try: values = json.load(open(sys.argv[1]))
except Exception: values = {}
if sys.argv[2] in values: print(text(values[sys.argv[2]]))
PY
}
# Waits up to `seconds` for a command to succeed.
wait_for() { # seconds command...
    local end=$((SECONDS + $1)); shift
    until "$@"; do [ $SECONDS -ge $end ] && return 1; sleep 0.1; done
}
# Whether a window of the program holds the keyboard.
ours_focused() { [ "$(xdotool getwindowfocus getwindowpid 2>/dev/null)" = "$E2E_APP_PID" ]; }
# The program's visible windows; a window it opened since `known` was taken (a popover or dialog).
our_windows() { xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null | sort || true; }
popover() { comm -13 <(echo "$known") <(our_windows) | head -n1; }
# Clicks the control named `what` at x y, waits until the program holds the keyboard and types.
# A popover (a popup window) holds it by a grab from when it opens, the input focus stays.
click_and_type() { # what x y text [popup]
    xdotool mousemove "$2" "$3" click 1
    [ "${5:-}" = popup ] || wait_for 5 ours_focused || {
        e2e_screenshot "$desktop-$1" >/dev/null
        fail "$desktop: a click on the $1 did not give the panel the keyboard (focus: $(xdotool getwindowfocus getwindowname 2>/dev/null))"
    }
    xdotool key ctrl+a
    xdotool type --delay 20 "$4"
}
# The program's tooltip window while one is shown.
tooltip_window() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && { echo "$id"; return 0; }
    done
    return 1
}
gear_from_right=30
# Picture of a part of the screen.
crop() { import -window root -crop "$1" +repage "$E2E_TMP/$2.png" 2>/dev/null; echo "$E2E_TMP/$2.png"; }
differs() { [ "$(compare -metric AE "$1" "$(crop "$2" "$3")" null: 2>&1 || true)" != 0 ]; }
# Waits until the program opened a window besides the panel.
wait_popover() { # what
    wait_for 5 eval '[ -n "$(popover)" ]' || { e2e_screenshot "$desktop-$1" >/dev/null; fail "$desktop: the $1 did not open"; }
    pop=$(popover)
    read -r px py pw ph <<<"$(e2e_geometry "$pop")"
}

# The first grid: the checklist the rounds type into, with the note, habits, unit converter,
# countdown and stocks tiles around it; the second: the calculator, weather, repository and
# scripts tiles. Cell (c, r) of the open panel's grid starts at (ex + 16 + 86 c, ey + 40 + 86 r).
tile() { printf '{"id":"%s","kind":"%s","size":"%s","order":%s,"page":0,"col":%s,"row":%s}' "$@"; }
grid_a="{\"instances\":[$(tile 33333333-3333-3333-3333-333333333333 task_checklist wide 0 0 0),$(
    tile 33333333-3333-3333-3333-333333333334 note large 1 2 0),$(
    tile 33333333-3333-3333-3333-333333333335 daily_habits large 2 4 0),$(
    tile 33333333-3333-3333-3333-333333333336 unit_converter wide 3 0 1),$(
    tile 33333333-3333-3333-3333-333333333337 countdown wide 4 0 2),$(
    tile 33333333-3333-3333-3333-333333333338 stocks wide 5 2 2)],\"pageCount\":1}"
grid_b="{\"instances\":[$(tile 44444444-4444-4444-4444-444444444441 calculator large 0 0 0),$(
    tile 44444444-4444-4444-4444-444444444442 weather wide 1 2 0),$(
    tile 44444444-4444-4444-4444-444444444443 github wide 2 2 1),$(
    tile 44444444-4444-4444-4444-444444444444 shortcuts large 3 4 0)],\"pageCount\":1}"
# The open panel's size for each: it grows with the grid's rows (three, two).
open_a="536 444" open_b="536 358"
cell_x() { echo $((ex + 16 + 86 * $1)); }
cell_y() { echo $((ey + 40 + 86 * $1)); }

# Opens the panel pinned (a click on the collapsed notch) with another program's entry active,
# clicks into each text control of the grid `grid`, types and finds what was typed stored; the
# panel then closes with a tap on its header and the keys go back to the other program.
text_controls() { # grid
    local n
    n=$(grep -c "Tap toggle pin -> pinned=true" "$E2E_STDERR" || true)
    start_typing_target
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    wait_for 5 eval '[ "$(grep -c "Tap toggle pin -> pinned=true" "$E2E_STDERR")" -gt "$n" ]' || fail "$desktop: a tap did not pin the panel"
    if [ "$1" = a ]; then e2e_wait_geometry "$win" "$open_a"; else e2e_wait_geometry "$win" "$open_b"; fi
    read -r ex ey ew eh <<<"$(e2e_geometry "$win")"
    sleep 0.8
    known=$(our_windows)
    if [ "$1" = a ]; then
        text_controls_a
        # Hovering the gear shows its tooltip, though the panel is never the active window.
        xdotool mousemove $((ex + ew - gear_from_right)) $((ey + 16))
        wait_for 10 tooltip_window >/dev/null || {
            e2e_screenshot "$desktop-no-tooltip" >/dev/null
            fail "$desktop: hovering the gear shows no tooltip"
        }
        read -r tx ty tw th <<<"$(e2e_geometry "$(tooltip_window)")"
        [ "$tw" -gt 30 ] && [ "$ty" -gt "$ey" ] && [ "$ty" -lt $((ey + 80)) ] ||
            fail "$desktop: the gear's tooltip is ${tw}x$th at $tx,$ty"
    else
        text_controls_b
    fi
    local closed
    closed=$(count COLLAPSED)
    xdotool mousemove $((ex + ew / 2 + 130)) $((ey + 16)) click 1
    wait_for 5 eval '[ "$(count COLLAPSED)" -gt "$closed" ]' || fail "$desktop: a tap on the header did not close the panel"
    e2e_wait_geometry "$win" "200 32"
    xdotool mousemove 300 600
    expect_typed_into_target "$desktop keys $1" "$desktop-keys-$1"
}

text_controls_a() {
    local note="$XDG_DATA_HOME/Ridgelark/note.txt" shot
    # The note, in the middle of its tile.
    click_and_type "note" $(($(cell_x 2) + 80)) $(($(cell_y 0) + 80)) "$desktop note"
    wait_for 10 grep -sqF "$desktop note" "$note" || fail "$desktop: the typed note was not stored: '$(cat "$note" 2>/dev/null)'"
    # The habits' entry field, at the foot of their tile.
    click_and_type "habit field" $(($(cell_x 4) + 56)) $(($(cell_y 1) + 49)) "$desktop habit"
    xdotool key Return
    wait_for 10 eval 'stored_value ridgelark.daily.habits | grep -qF "$desktop habit"' ||
        fail "$desktop: the typed habit was not stored: $(stored_value ridgelark.daily.habits)"
    # The unit converter's input: what is typed shows in it (nothing of it is stored).
    local input="60x20+$(($(cell_x 0) + 12))+$(($(cell_y 1) + 30))"
    shot=$(crop "$input" converter-before)
    click_and_type "unit converter" $(($(cell_x 0) + 30)) $(($(cell_y 1) + 41)) "98765"
    wait_for 5 differs "$shot" "$input" converter-after || fail "$desktop: the unit converter shows no typed number"
    # The countdown's editor, from the pencil at the top right of its tile: its title.
    xdotool mousemove $(($(cell_x 0) + 143)) $(($(cell_y 2) + 18)) click 1
    wait_popover "countdown editor"
    click_and_type "countdown title" $((px + 40)) $((py + 30)) "$desktop day" popup
    wait_for 5 eval '[ "$(stored_value ridgelark.countdown.title)" = "$desktop day" ]' ||
        fail "$desktop: the typed countdown title was not stored: $(stored_value ridgelark.countdown.title)"
    xdotool key Escape
    wait_for 5 eval '[ -z "$(popover)" ]' || fail "$desktop: Escape did not close the countdown editor"
    # The stocks' list editor, from the button right of the tile's title: its symbols.
    xdotool mousemove $(($(cell_x 2) + 143)) $(($(cell_y 2) + 17)) click 1
    wait_popover "stocks editor"
    click_and_type "stock symbols" $((px + 40)) $((py + 40)) "ZZTOP" popup
    xdotool key Return
    wait_for 5 eval 'stored_value ridgelark.stocks.symbols | grep -qF ZZTOP' ||
        fail "$desktop: the typed symbols were not stored: $(stored_value ridgelark.stocks.symbols)"
}

text_controls_b() {
    local display shot
    # The calculator: a click on it (on its display, which changes nothing) lets its keys be typed.
    display="130x26+$(($(cell_x 0) + 14))+$(($(cell_y 0) + 14))"
    shot=$(crop "$display" calculator-before)
    click_and_type "calculator" $(($(cell_x 0) + 60)) $(($(cell_y 0) + 25)) "12*3"
    wait_for 5 differs "$shot" "$display" calculator-after || fail "$desktop: the calculator shows no typed number"
    # The weather's city search, opened by a tap on the tile: what is typed is looked for.
    xdotool mousemove $(($(cell_x 2) + 84)) $(($(cell_y 0) + 40)) click 1
    wait_popover "city search"
    shot=$(crop "${pw}x${ph}+$px+$py" search-before)
    click_and_type "city search" $((px + 60)) $((py + 20)) "Tromso" popup
    wait_for 5 differs "$shot" "${pw}x${ph}+$px+$py" search-after || fail "$desktop: the city search shows no typed text"
    xdotool key Escape
    wait_for 5 eval '[ -z "$(popover)" ]' || fail "$desktop: Escape did not close the city search"
    # The repository form, from the pencil at the top right of the tile.
    xdotool mousemove $(($(cell_x 2) + 143)) $(($(cell_y 1) + 18)) click 1
    sleep 0.5
    click_and_type "repository field" $(($(cell_x 2) + 60)) $(($(cell_y 1) + 40)) "octo/$desktop"
    xdotool key Return
    wait_for 5 eval '[ "$(stored_value ridgelark.github.repo)" = "octo/$desktop" ]' ||
        fail "$desktop: the typed repository was not stored: $(stored_value ridgelark.github.repo)"
    # A script's name, in the dialog the scripts tile's "add" row opens.
    xdotool mousemove $(($(cell_x 4) + 60)) $(($(cell_y 0) + 21)) click 1
    wait_popover "script name dialog"
    click_and_type "script name" $((px + pw / 2)) $((py + ph / 2)) "$desktop-script"
    xdotool key Return
    wait_for 5 grep -sqF "$desktop-script" "$XDG_DATA_HOME/Ridgelark/shortcuts.json" ||
        fail "$desktop: the typed script name was not stored"
}

ran=0
# E2E_DESKTOPS="kwin gnome" tries only those.
for desktop in ${E2E_DESKTOPS:-openbox xfce kwin gnome}; do
    if ! needs "$desktop"; then
        echo "SKIP $desktop: not installed"
        continue
    fi
    : >"$E2E_STDERR"
    e2e_start_x 1920x1080x24
    start_session_bus
    xsetroot -solid '#6a8f3a' 2>/dev/null || true
    start_desktop "$desktop"
    if [ "$desktop" = gnome ]; then
        if ! wait_gnome; then
            echo "SKIP gnome: gnome-shell did not start here:"; tail -n 5 "$E2E_TMP/gnome-shell.log"
            stop_desktop
            continue
        fi
    elif ! wait_bar; then
        echo "SKIP $desktop: its bar did not come up"
        stop_desktop
        continue
    fi
    mkdir -p "$XDG_CONFIG_HOME/Ridgelark" "$XDG_DATA_HOME/Ridgelark"
    echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$defaults"
    echo "$grid_a" >"$XDG_DATA_HOME/Ridgelark/grid.json"
    xdotool mousemove 300 600
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
    e2e_wait_line "Notch panel ordered front"
    win=$(e2e_window)
    # Over the bar at the very top, or just below a bar the window manager keeps above everything
    # (looked at again until the window manager has placed it, for up to 30 s).
    want_y=0
    [ "$desktop" = gnome ] && want_y=$(workarea_top)
    placed() { read -r x y w h <<<"$(e2e_geometry "$win")"; [ "$y" = "$want_y" ]; }
    for _ in $(seq 150); do placed && break; sleep 0.2; done
    placed || fail "$desktop: collapsed panel at $x,$y, expected y=$want_y"
    # Visible: the middle of the collapsed panel is black, the desktop beside it is not.
    visible() { # shot
        cx=$((x + w / 2)); cy=$((y + h / 2))
        inside=$(convert "$1" -format "%[fx:p{$cx,$cy}.r+p{$cx,$cy}.g+p{$cx,$cy}.b]" info:)
        beside=$(convert "$1" -format "%[fx:p{$((x - 60)),$cy}.r+p{$((x - 60)),$cy}.g+p{$((x - 60)),$cy}.b]" info:)
        awk -v i="$inside" -v b="$beside" 'BEGIN { exit !(i < 0.05 && b > 0.1) }'
    }
    e2e_shot_until "$desktop-collapsed" root visible ||
        fail "$desktop: collapsed panel at $x,$y ${w}x$h not visible (inside $inside, beside $beside)"
    # Where the compositor announces blur behind windows (KDE's, with its blur effect on), the
    # panel asks for it over its shape; elsewhere it asks for none.
    if xprop -root _KDE_NET_WM_BLUR_BEHIND_REGION 2>/dev/null | grep -q ' = '; then
        xprop -id "$win" _KDE_NET_WM_BLUR_BEHIND_REGION | grep -q ' = 0, 0, ' ||
            fail "$desktop: the compositor offers blur, the panel asks for none"
        echo "desktop $desktop: blur behind the panel"
    else
        ! xprop -id "$win" _KDE_NET_WM_BLUR_BEHIND_REGION | grep -q ' = ' ||
            fail "$desktop: the panel asks for blur the compositor does not offer"
    fi
    if [ "$desktop" = openbox ] || [ "$desktop" = kwin ]; then
        for _ in $(seq 150); do tray_icon_in_bar && break; sleep 0.2; done
        tray_icon_in_bar || fail "$desktop: the program's tray icon is not in tint2's tray"
    fi
    for round in 1 2; do
        # A click on the bar's empty part, left of the panel. A bar holding the program's tray
        # icon is another program's window all the same: the panel goes back above it.
        xdotool mousemove 600 10 click 1
        if [ "$desktop" = openbox ] || [ "$desktop" = kwin ]; then
            for _ in $(seq 100); do panel_above_bar && break; sleep 0.1; done
            panel_above_bar || {
                e2e_screenshot "$desktop-bar-clicked-$round" >/dev/null
                fail "$desktop: a click on the bar left it above the panel"
            }
        fi
        sleep 0.5
        start_typing_target
        xdotool mousemove $((x + w / 2)) $((y + h / 2))
        for _ in $(seq 80); do [ "$(count EXPANDED)" -ge "$round" ] && break; sleep 0.05; done
        [ "$(count EXPANDED)" -ge "$round" ] || {
            e2e_screenshot "$desktop-bar-clicked-$round" >/dev/null
            fail "$desktop: hover $round after a click on the bar did not expand the panel (window at $x,$y)"
        }
        e2e_wait_geometry "$win" "$open_a"
        e2e_screenshot "$desktop-expanded-$round" >/dev/null
        # Inside the lower part of the expanded panel it stays open.
        read -r ex ey ew eh <<<"$(e2e_geometry "$win")"
        xdotool mousemove $((ex + ew / 2)) $((ey + eh - 30)); sleep 0.8
        [ "$(count COLLAPSED)" -lt "$round" ] || fail "$desktop: collapsed with the pointer inside the panel"
        # The checklist's entry field, at the top left of the first tile, takes typed keys.
        task="$desktop task $round"
        xdotool mousemove $((ex + 58)) $((ey + 56)) click 1
        sleep 0.3
        xdotool type --delay 20 "$task"
        xdotool key Return
        for _ in $(seq 50); do stored_tasks | grep -qF -- "\"$task\"" && break; sleep 0.1; done
        stored_tasks | grep -qF -- "\"$task\"" || {
            e2e_screenshot "$desktop-typed-$round" >/dev/null
            fail "$desktop: typed task $round not stored: $(stored_tasks)"
        }
        if [ "$round" = 1 ]; then
            xdotool mousemove 300 600
        else
            # The header's free area, between the page dots and the buttons, right of the notch.
            xdotool mousemove $((ex + ew / 2 + 130)) $((ey + 16)) click 1
        fi
        for _ in $(seq 80); do [ "$(count COLLAPSED)" -ge "$round" ] && break; sleep 0.05; done
        [ "$(count COLLAPSED)" -ge "$round" ] || fail "$desktop: leave $round did not collapse the panel"
        e2e_wait_geometry "$win" "200 32"
        xdotool mousemove 300 600
        expect_typed_into_target "$desktop keys $round" "$desktop-keys-$round"
    done
    # Every text control takes the keyboard on a click (on two desktops: the others share how).
    case "$desktop" in
    openbox | xfce)
        text_controls a
        kill "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null || true
        echo "$grid_b" >"$XDG_DATA_HOME/Ridgelark/grid.json"
        rm -f "$XDG_DATA_HOME/Ridgelark/shortcuts.json" # the scripts tile lists none: its first row adds one
        e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
        e2e_wait_line "Debug signal controls ready"
        win=$(e2e_window)
        wait_for 30 placed || fail "$desktop: the restarted panel was not placed"
        text_controls b ;;
    esac
    echo "desktop $desktop: ok (panel at $x,$y, ${SECONDS}s into the run)"
    ran=$((ran + 1))
    stop_desktop
done
echo "desktops: $ran ran"
