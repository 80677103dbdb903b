#!/usr/bin/env bash
# The panel in a Wayland session: KWin's Wayland compositor nested in a private X server (its
# screen is a window there, and the pointer is driven through that server), with XWayland for X
# programs. The program runs as an X program of that session (XDG_SESSION_TYPE=wayland,
# WAYLAND_DISPLAY and DISPLAY set, Qt's X11 platform asked for, as where the compositor offers no
# surface of its own for a panel): a dock kept above at the top centre. XWayland reports nothing
# once the pointer moved inside the panel and went on to a Wayland window, so three rounds go as
# a hand does: hover, move about inside, glide out onto the Wayland window (it closes well before
# the 5 seconds it waits where nothing better can be told), glide back onto the notch (it opens
# every time); a pointer resting on a tile keeps it open, and gliding off it then closes it. It
# closes at once when the pointer goes straight from the notch to another window, and does not
# open again by itself; a click into a text field takes the keyboard whether the pointer glided
# onto it or jumped there from the notch while the panel opened, and keys typed after it closes,
# without a click, reach the Wayland window that had them before; an expansion made while the
# pointer is away closes by itself; the window snapper moves nothing while the Wayland window is
# active, and an X11 program's window once that is active. These rounds run it on X11 as it runs
# where the compositor lacks layer shell; KWin offers it, and left to choose, the program makes the
# panel a layer surface (the last round; there the tray's menu, opened from the status area as the
# first thing after the start, takes the keys and closes on Escape and on a click outside; keys
# typed into the countdown's editor are its, and go to the Wayland window again once the pointer
# glided out onto it; a tile's menu closes on Escape and on a click outside, and opens again at
# the next right-click; the launcher's chooser, opened from a panel that opened on hover, is a
# layer surface over the panel that keeps it open and takes the keys, and once it is gone the
# panel closes and the keys go back to the Wayland window).
# A machine without the compositor skips this test.
source "$(dirname "$0")/lib.sh"

if ! command -v kwin_wayland >/dev/null || ! command -v Xwayland >/dev/null; then
    echo "skipped: kwin_wayland or Xwayland is not installed"
    exit 0
fi
# Qt's Wayland platform, which Qt would pick by itself in this session (setup.sh installs it).
plugin=$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-*.so' 2>/dev/null | head -n1 || true)
[ -n "$plugin" ] || echo "note: Qt's Wayland platform is not installed; Qt would fall back to xcb by itself"

e2e_start_x
outer="$DISPLAY"
e2e_start_session_bus
mkdir -p "$XDG_CONFIG_HOME/Ridgelark"
# The update address is on this machine, where nothing answers: each start's automatic check starts
# the web helper, a program the panel starts.
echo '{"ridgelark.onboardingCompleted":{"bool":true},"ridgelark.endpoint.update":{"string":"http://127.0.0.1:9"}}' \
    >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
defaults="$XDG_CONFIG_HOME/Ridgelark/defaults.json"
e2e_grid "33333333-3333-3333-3333-333333333333 task_checklist wide 0 0" \
    "22222222-2222-2222-2222-222222222222 window_snapper wide 2 0" \
    "44444444-4444-4444-4444-444444444444 countdown wide 4 0" \
    "11111111-1111-1111-1111-111111111111 launcher wide 4 1"
typing_bin="$(dirname "$E2E_BIN")/tests/typing_window"
[ -x "$typing_bin" ] || fail "no typing window program at $typing_bin"
status_bin="$(dirname "$E2E_BIN")/tests/status_area"
[ -x "$status_bin" ] || fail "no status area program at $status_bin"
# The status area that the program's tray item registers with.
"$status_bin" >"$E2E_TMP/status.log" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 200); do grep -q READY "$E2E_TMP/status.log" && break; sleep 0.05; done
grep -q READY "$E2E_TMP/status.log" || fail "the status area did not start: $(cat "$E2E_TMP/status.log")"

# The compositor's file capability cannot be raised in a container that lacks it in its bounding
# set, so a copy without it runs. It starts the given command once XWayland is up, with the
# session's DISPLAY and WAYLAND_DISPLAY, which tells us XWayland's display.
cp "$(command -v kwin_wayland)" "$E2E_TMP/kwin_wayland"
cat >"$E2E_TMP/session-env.sh" <<EOF
#!/bin/sh
printf '%s\n%s\n' "\$DISPLAY" "\$WAYLAND_DISPLAY" >"$E2E_TMP/session-env.tmp"
mv "$E2E_TMP/session-env.tmp" "$E2E_TMP/session-env"
EOF
chmod +x "$E2E_TMP/session-env.sh"
"$E2E_TMP/kwin_wayland" --x11-display "$outer" --xwayland --socket wayland-ridgelark --width 1920 --height 1080 \
    --no-lockscreen --no-global-shortcuts "$E2E_TMP/session-env.sh" >"$E2E_TMP/kwin.log" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 300); do [ -s "$E2E_TMP/session-env" ] && break; sleep 0.1; done
[ -s "$E2E_TMP/session-env" ] || fail "kwin_wayland did not start XWayland: $(tail -n 20 "$E2E_TMP/kwin.log")"
xwayland=$(sed -n 1p "$E2E_TMP/session-env")
wayland=$(sed -n 2p "$E2E_TMP/session-env")
[ -n "$xwayland" ] && [ -n "$wayland" ] || fail "the session has no DISPLAY or WAYLAND_DISPLAY: $(cat "$E2E_TMP/session-env")"

pointer() { DISPLAY="$outer" xdotool mousemove "$@"; }
keys() { DISPLAY="$outer" xdotool type --delay 40 "$1"; }
# Small steps from one point to another, as a hand moves the pointer.
glide() { # x0 y0 x1 y1
    local i
    for i in $(seq 30); do
        pointer $(($1 + ($3 - $1) * i / 30)) $(($2 + ($4 - $2) * i / 30))
        sleep 0.02
    done
}
# Steps that shrink as the pointer comes to rest, as a hand slows down on what it aims at.
settle() { # x0 y0 x1 y1
    local i f
    for i in $(seq 20); do
        f=$((1000 - 1000 * (20 - i) * (20 - i) / 400))
        pointer $(($1 + ($3 - $1) * f / 1000)) $(($2 + ($4 - $2) * f / 1000))
        sleep 0.02
    done
}
ms() { echo $(($(date +%s%N) / 1000000)); }

# Away from the panel: the desktop, where no window is, or the Wayland window, which the
# compositor centres on the screen (400 x 120). XWayland sees the pointer in neither.
desktop_x=1500 desktop_y=800 wayland_x=960 wayland_y=540
away() { pointer "$desktop_x" "$desktop_y"; }
count() { grep -c "^$1 frame" "$E2E_STDERR" || true; }
wait_count() { # what, at least, message
    for _ in $(seq 400); do [ "$(count "$1")" -ge "$2" ] && return 0; sleep 0.05; done
    fail "$3"
}
focus_out() { grep -c '^FOCUS out' "$E2E_TMP/typing.log" || true; }
wait_typed() { # text, message
    for _ in $(seq 200); do [ "$(cat "$E2E_TMP/typed" 2>/dev/null)" = "$1" ] && return 0; sleep 0.05; done
    fail "$2: the Wayland window holds '$(cat "$E2E_TMP/typed" 2>/dev/null)', not '$1'"
}
stored_titles() {
    python3 - "$defaults" <<'PY'
import base64, json, sys
values = json.load(open(sys.argv[1]))
raw = values.get("ridgelark_checklist_tasks", {}).get("data")
for task in json.loads(base64.b64decode(raw)) if raw else []:
    print(task["title"])
PY
}

away
unset QT_QPA_PLATFORM
export DISPLAY="$xwayland" WAYLAND_DISPLAY="$wayland" XDG_SESSION_TYPE=wayland
# An X11 program's window, the one the snapper is to move.
xmessage -geometry 300x200+100+500 -title snaptarget "snap me" >/dev/null 2>&1 &
E2E_PIDS+=($!)
target=$(e2e_window '^snaptarget$')
# A Wayland program's window that takes typed text.
QT_QPA_PLATFORM=wayland "$typing_bin" waytyper "$E2E_TMP/typed" >"$E2E_TMP/typing.log" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 200); do grep -q READY "$E2E_TMP/typing.log" && break; sleep 0.05; done
grep -q READY "$E2E_TMP/typing.log" || fail "the Wayland window did not start: $(cat "$E2E_TMP/typing.log")"
[ -z "$(xdotool search --name '^waytyper$' 2>/dev/null)" ] || fail "the typing window runs through XWayland"
# KWin offers layer shell, which the program takes by itself (see the last round): these rounds
# run it through XWayland as it runs where the compositor lacks layer shell.
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1 RIDGELARK_TRACE_DETAILS=1 QT_QPA_PLATFORM=xcb
e2e_wait_line "Debug signal controls ready" 30
win=$(e2e_window)

# A dock kept above, at the top centre of the screen.
e2e_wait_geometry "$win" "860 0 200 32"
xprop -id "$win" _NET_WM_WINDOW_TYPE | grep -q '_NET_WM_WINDOW_TYPE_DOCK' || fail "not a dock: $(xprop -id "$win" _NET_WM_WINDOW_TYPE)"
xprop -id "$win" _NET_WM_STATE | grep -q '_NET_WM_STATE_ABOVE' || fail "not kept above: $(xprop -id "$win" _NET_WM_STATE)"

# Hover opens it; leaving it closes it. Straight from the notch to the desktop XWayland reports
# the leave. After moving inside it reports none and keeps the last place inside: there the place
# and the last step tell that the pointer went on, and the panel closes well before the 5 seconds
# it waits where nothing can be told. Three rounds: glide onto the notch (it opens every time,
# also right after a close), move about inside, glide out onto the Wayland window or the desktop.
round=0
hover() { # glide onto the notch from where the pointer is, as given
    round=$((round + 1))
    settle "${1:-960}" "${2:-400}" 960 16
    wait_count EXPANDED "$round" "hover $round did not expand the panel"
    e2e_wait_geometry "$win" "$(grep '^EXPANDED frame' "$E2E_STDERR" | tail -n1 | sed 's/.* \([0-9]*\)x\([0-9]*\))$/\1 \2/')"
}
collapsed() { # how it left
    wait_count COLLAPSED "$round" "leaving $round ($1) did not collapse the panel"
    e2e_wait_geometry "$win" "860 0 200 32"
}
# Closes sooner than the 5 seconds that nothing done over it for a while would take.
closed_soon() { # how it left
    local start; start=$(ms)
    for _ in $(seq 60); do [ "$(count COLLAPSED)" -ge "$round" ] && break; sleep 0.05; done
    [ "$(count COLLAPSED)" -ge "$round" ] || fail "leaving $round ($1) did not close the panel within $(($(ms) - start)) ms"
    e2e_wait_geometry "$win" "860 0 200 32"
}
pointer 960 16
round=1
wait_count EXPANDED 1 "hover 1 did not expand the panel"
e2e_screenshot wayland-expanded "$win" >/dev/null
away
collapsed "straight to the desktop"
from_x="$desktop_x" from_y="$desktop_y"
for to in wayland desktop wayland; do
    hover "$from_x" "$from_y"
    glide 960 16 1000 200
    glide 1000 200 900 150
    glide 900 150 1100 250
    case "$to" in
        wayland) glide 1100 250 "$wayland_x" "$wayland_y"; from_x="$wayland_x" from_y="$wayland_y" ;;
        desktop) glide 1100 250 "$desktop_x" "$desktop_y"; from_x="$desktop_x" from_y="$desktop_y" ;;
    esac
    closed_soon "moved inside, then glided onto the $to"
    sleep 0.5
done
# Resting on a tile reads it: the panel stays open; gliding off closes it.
hover "$from_x" "$from_y"
settle 960 16 900 120
sleep 8
[ "$(count COLLAPSED)" -lt "$round" ] || fail "the panel closed under a pointer resting on it"
glide 900 120 "$wayland_x" "$wayland_y"
closed_soon "rested on a tile, then glided onto the Wayland window"
# Not opened again by the place XWayland still reports, with the pointer away.
sleep 2
[ "$(count EXPANDED)" = "$round" ] || fail "the panel opened again by itself"

# Keys: the Wayland window has the keyboard; a click into the checklist's field takes it, and once
# the panel closed the keys go to the Wayland window again, three times. The pointer comes to the
# field in small steps, as a hand moves it, or in one jump from the notch as soon as the panel
# starts to open: the field then lies where the panel's shape has yet to reach, XWayland reports
# a Leave, and the panel must stay open all the same once it has grown under the pointer.
pointer "$wayland_x" "$wayland_y" click 1
keys "ab"
wait_typed "ab" "keys before the panel opened"
typed="ab"
settled() { # EXPANDED or COLLAPSED: the panel opened or closed and came to rest
    for _ in $(seq 400); do
        [ "$(grep -E '^(EXPANDED|COLLAPSED) frame|^Panel frame settled' "$E2E_STDERR" | tail -n2 | cut -d' ' -f1 | tr '\n' ' ')" = "$1 Panel " ] && return 0
        sleep 0.05
    done
    fail "the panel did not come to rest after $1 (round $round): $(grep -E '^(EXPANDED|COLLAPSED) frame' "$E2E_STDERR" | tail -n1)"
}
for task in Milch Brot Eier; do
    if [ "$task" = Milch ]; then
        hover "$wayland_x" "$wayland_y"
        read -r px py _ _ <<<"$(e2e_geometry "$win")"
        glide 960 16 $((px + 24 + 34)) $((py + 56))
        pointer $((px + 24 + 34)) $((py + 56)) click 1
    else
        round=$((round + 1))
        pointer 960 16
        for _ in $(seq 2000); do [ "$(count EXPANDED)" -ge "$round" ] && break; sleep 0.01; done
        [ "$(count EXPANDED)" -ge "$round" ] || fail "hover $round did not expand the panel"
        # The open frame from the trace (y up on the 1080-pixel screen), before the window has it.
        read -r fx fy _ fh <<<"$(grep '^EXPANDED frame' "$E2E_STDERR" | tail -n1 | sed 's/.*(\([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\))$/\1 \2 \3 \4/')"
        px=$fx py=$((1080 - fy - fh))
        pointer $((px + 24 + 34)) $((py + 56))
        settled EXPANDED
        DISPLAY="$outer" xdotool click 1
    fi
    for _ in $(seq 100); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$win" ] && break; sleep 0.05; done
    keys "$task"
    DISPLAY="$outer" xdotool key Return
    for _ in $(seq 200); do stored_titles | grep -qx "$task" && break; sleep 0.05; done
    stored_titles | grep -qx "$task" || fail "the task typed into the panel was not stored: $(stored_titles)"
    glide $((px + 24 + 34)) $((py + 56)) "$wayland_x" "$wayland_y"
    closed_soon "from the checklist onto the Wayland window"
    keys "c$task"
    typed="${typed}c$task"
    wait_typed "$typed" "keys after the panel closed (round $round)"
    # The window went and came back to give the keys away: the window manager restores its states.
    for _ in $(seq 100); do xprop -id "$win" _NET_WM_STATE | grep -q '_NET_WM_STATE_ABOVE' && break; sleep 0.05; done
    xprop -id "$win" _NET_WM_STATE | grep -q '_NET_WM_STATE_ABOVE' || fail "not kept above after giving the keys back"
done

# An expansion while the pointer is away closes by itself.
away
round=$((round + 1))
kill -USR1 "$E2E_APP_PID"
wait_count EXPANDED "$round" "SIGUSR1 did not expand the panel"
collapsed "an expansion with the pointer away"

# A click pins the panel open. With the Wayland window active the snapper's "Left" moves no X11
# window in its place and says so; with the X11 window active it moves that to the left half of
# the screen (the tile's first button: the tile starts 16 + 8 and two cells inside the panel and
# 40 + 8 below its top).
pointer "$wayland_x" "$wayland_y" click 1
read -r tx ty tw th <<<"$(e2e_geometry "$target")"
pointer 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
sleep 0.8
read -r px py _ _ <<<"$(e2e_geometry "$win")"
left=$((px + 24 + 2 * 86)); row=$(( 6 * ((144 - 8 - 15) / 6) + 15 ))
snap_left() { pointer $((left + (144 - row) / 2 + (144 - 8 - 15) / 12)) $((py + 48 + 29)) click 1; }
snap_left
e2e_wait_line "Snap Left: the active window is not an X11 window"
[ "$(e2e_geometry "$target")" = "$tx $ty $tw $th" ] || fail "the X11 window moved while the Wayland window was active"
e2e_screenshot wayland-snap-notice "$win" >/dev/null
xdotool windowactivate "$target" 2>/dev/null || true
# A press on the notice brings the buttons back.
snap_left
snap_left
read -r el er et eb <<<"$(xprop -id "$target" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
[ -n "$eb" ] || fail "the window manager states no frame extents"
e2e_wait_geometry "$target" "$el $et $((960 - el - er)) $((1080 - et - eb))" 5
grep -q "Snap Left: window" "$E2E_STDERR" || fail "no snap line"

# The compositor offers layer shell: started as a program of the session is, with nothing chosen,
# the program runs on Qt's Wayland platform and the panel is a layer surface, hung from the top
# edge in the middle, above every window. The compositor's enter and leave decide the hover: every
# glide onto the notch opens the panel, every glide off it onto the Wayland window closes it, also
# after moving about inside; only the panel's shape takes the pointer; a click into the
# checklist's field takes the keyboard, and once the panel closed the keys go to the Wayland window
# again. Start-up says nothing of platforms that are not there, nor of a tray Qt cannot reach.
layer_shell_round() {
    items=$(grep -c '^ITEM ' "$E2E_TMP/status.log" || true)
    kill "$E2E_APP_PID"
    wait "$E2E_APP_PID" 2>/dev/null || true
    away
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1 RIDGELARK_TRACE_DETAILS=1
    e2e_wait_line "Debug signal controls ready" 30
    e2e_wait_line "Layer surface on" 30
    kill -0 "$E2E_APP_PID" 2>/dev/null || fail "the program ended on the compositor"
    [ -z "$(xdotool search --name '^Ridgelark$' 2>/dev/null)" ] || fail "the panel runs through XWayland though the compositor offers layer shell"
    for noise in 'Could not load the Qt platform plugin' 'No such signal' 'Could not find the Qt platform plugin'; do
        grep -qF "$noise" "$E2E_STDERR" && fail "start-up noise on the compositor: $(grep -F "$noise" "$E2E_STDERR")"
    done

    # The tray's menu, opened from the status area (at its top right) as the first thing after the
    # start: it takes the keyboard from the Wayland window, Escape closes it and gives the keyboard
    # back; opened again, a click outside closes it.
    pointer "$wayland_x" "$wayland_y" click 1
    for _ in $(seq 200); do [ "$(grep -c '^ITEM ' "$E2E_TMP/status.log" || true)" -gt "$items" ] && break; sleep 0.05; done
    [ "$(grep -c '^ITEM ' "$E2E_TMP/status.log" || true)" -gt "$items" ] || fail "the tray item did not register with the status area"
    tray_item=$(grep '^ITEM ' "$E2E_TMP/status.log" | tail -n1 | cut -d' ' -f2)
    keys "t"
    typed="${typed}t"
    wait_typed "$typed" "keys before the tray's menu"
    tray_menu() { # the menus shown so far
        local outs; outs=$(focus_out)
        gdbus call --session --dest "$tray_item" --object-path /StatusNotifierItem \
            --method org.kde.StatusNotifierItem.Activate 1700 10 >/dev/null
        for _ in $(seq 400); do [ "$(grep -c '^Tray menu shown' "$E2E_STDERR" || true)" -gt "$1" ] && break; sleep 0.05; done
        [ "$(grep -c '^Tray menu shown' "$E2E_STDERR" || true)" -gt "$1" ] || fail "click $(($1 + 1)) on the tray item showed no menu"
        for _ in $(seq 200); do [ "$(focus_out)" -gt "$outs" ] && break; sleep 0.05; done
        [ "$(focus_out)" -gt "$outs" ] || fail "the Wayland window kept the keyboard while the tray's menu $(($1 + 1)) showed"
    }
    tray_closed() { # closed so far, how
        for _ in $(seq 400); do [ "$(grep -c '^Tray menu closed' "$E2E_STDERR" || true)" -ge "$1" ] && return 0; sleep 0.05; done
        fail "$2 did not close the tray's menu"
    }
    tray_menu 0
    DISPLAY="$outer" xdotool key Escape
    tray_closed 1 Escape
    keys "u"
    typed="${typed}u"
    wait_typed "$typed" "keys after Escape closed the tray's menu"
    tray_menu 1
    pointer "$desktop_x" "$desktop_y" click 1
    tray_closed 2 "a click outside"
    # What the program set for itself here (Qt's Wayland platform, and the switch that leaves its
    # windows without a shell role) stays its own: the web helper it started for the update check
    # has the session's variables, so a Qt program started from the panel shows its windows.
    helper=""
    for _ in $(seq 200); do
        helper=$(pgrep -x -P "$E2E_APP_PID" ridgelark-fetch || true)
        [ -n "$helper" ] && break
        sleep 0.05
    done
    [ -n "$helper" ] || fail "no web helper was started for the update check"
    helper_env=$(tr '\0' '\n' <"/proc/$helper/environ")
    for own in QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT QT_QPA_PLATFORM; do
        ! grep -q "^$own=" <<<"$helper_env" || fail "the web helper got the program's own $(grep "^$own=" <<<"$helper_env")"
    done
    grep -qx "WAYLAND_DISPLAY=$wayland" <<<"$helper_env" || fail "the web helper lacks the session's WAYLAND_DISPLAY"
    opened=$(count EXPANDED) closed=$(count COLLAPSED) round=0
    # The notch: the closed panel, 200 x 32 at the top centre of the 1920-pixel screen, inside a
    # surface as wide as the open panel (536): beside the notch the pointer meets no panel.
    pointer 760 16
    sleep 1
    [ "$(count EXPANDED)" = "$opened" ] || fail "beside the notch, outside the panel's shape, the panel opened"
    layer_hover() {
        round=$((round + 1))
        pointer 960 16
        wait_count EXPANDED $((opened + round)) "on the layer surface, hover $round did not open the panel"
        settled EXPANDED
    }
    layer_left() { # how it left
        wait_count COLLAPSED $((closed + round)) "on the layer surface, leaving $round ($1) did not close the panel"
        settled COLLAPSED
    }
    layer_hover
    shot=$(DISPLAY="$outer" e2e_screenshot layer-shell-expanded)
    for again in 1 2 3; do
        glide 960 16 1000 200
        glide 1000 200 880 120
        glide 880 120 "$wayland_x" "$wayland_y"
        layer_left "moved about inside, then onto the Wayland window ($again)"
        glide "$wayland_x" "$wayland_y" 960 16
        for _ in $(seq 400); do [ "$(count EXPANDED)" -ge $((opened + round + 1)) ] && break; sleep 0.05; done
        round=$((round + 1))
        [ "$(count EXPANDED)" -ge $((opened + round)) ] || fail "on the layer surface, gliding back onto the notch did not open the panel ($again)"
        settled EXPANDED
    done
    # A pointer resting on a tile, as a reader's does, keeps the panel open: nothing but the
    # compositor's leave closes it.
    glide 960 16 1000 150
    sleep 8
    [ "$(count COLLAPSED)" = $((closed + round - 1)) ] || fail "on the layer surface the panel closed under a resting pointer"
    away
    layer_left "straight to the desktop"

    # Keys: the Wayland window has them; a click into the checklist's field (in the open panel,
    # centred at the top: 692 + 24 + 34, 56) takes them; after the panel closed they go back.
    pointer "$wayland_x" "$wayland_y" click 1
    keys "ab"
    typed="${typed}ab"
    wait_typed "$typed" "keys before the panel opened, on the layer surface"
    for task in Kaffee Tee; do
        layer_hover
        glide 960 16 $((692 + 24 + 34)) 56
        DISPLAY="$outer" xdotool click 1
        keys "$task"
        DISPLAY="$outer" xdotool key Return
        for _ in $(seq 200); do stored_titles | grep -qx "$task" && break; sleep 0.05; done
        stored_titles | grep -qx "$task" || fail "the task typed into the layer surface was not stored: $(stored_titles)"
        glide $((692 + 24 + 34)) 56 "$wayland_x" "$wayland_y"
        layer_left "from the checklist onto the Wayland window"
        keys "c$task"
        typed="${typed}c$task"
        wait_typed "$typed" "keys after the layer surface closed"
    done
    # The countdown's editor, a popover over the panel (its pencil: the tile's top right, four
    # cells in): keys typed into it are its; the pointer glides out onto the Wayland window, the
    # panel closes with the editor, and the keys go to that window again.
    layer_hover
    glide 960 16 1191 58
    popups=$(grep -c '^Layer popup shown' "$E2E_STDERR" || true)
    DISPLAY="$outer" xdotool click 1
    for _ in $(seq 200); do [ "$(grep -c '^Layer popup shown' "$E2E_STDERR" || true)" -gt "$popups" ] && break; sleep 0.05; done
    [ "$(grep -c '^Layer popup shown' "$E2E_STDERR" || true)" -gt "$popups" ] || fail "the pencil opened no editor on the layer surface"
    DISPLAY="$outer" xdotool key ctrl+a
    keys "Gold"
    for _ in $(seq 200); do grep -q '"Gold"' "$defaults" && break; sleep 0.05; done
    grep -q '"Gold"' "$defaults" || fail "the title typed into the countdown's editor was not stored"
    glide 1191 58 "$wayland_x" "$wayland_y"
    layer_left "from the countdown's editor onto the Wayland window"
    keys "cGold"
    typed="${typed}cGold"
    wait_typed "$typed" "keys after the panel closed with the countdown's editor"

    layer_hover
    away
    layer_left "after the keys"

    # The snapper reaches the X11 programs' windows through XWayland: with the Wayland window
    # active it moves nothing and says so; with the X11 window active it moves that one.
    pointer "$wayland_x" "$wayland_y" click 1
    xdotool windowmove "$target" 100 500 2>/dev/null || true
    read -r tx ty tw th <<<"$(e2e_geometry "$target")"
    pointer 960 16 click 1
    for _ in $(seq 100); do [ "$(grep -c 'Tap toggle pin -> pinned=true' "$E2E_STDERR")" -ge 1 ] && break; sleep 0.05; done
    grep -q 'Tap toggle pin -> pinned=true' "$E2E_STDERR" || fail "a click on the layer surface's notch did not pin it"
    settled EXPANDED
    left=$((692 + 24 + 2 * 86)); row=$(( 6 * ((144 - 8 - 15) / 6) + 15 ))
    layer_snap_left() { pointer $((left + (144 - row) / 2 + (144 - 8 - 15) / 12)) $((48 + 29)) click 1; }
    layer_snap_left
    e2e_wait_line "Snap Left: the active window is not an X11 window"
    [ "$(e2e_geometry "$target")" = "$tx $ty $tw $th" ] || fail "on the layer surface the X11 window moved while the Wayland window was active"
    xdotool windowactivate "$target" 2>/dev/null || true
    # KWin gives the panel the keyboard on the click, and XWayland then names no active window:
    # the tile goes by the window it saw active on its once-a-second check before, which it
    # tells once it has seen it.
    in_use() { grep '^Window snapper: the window in use is ' "$E2E_STDERR" | tail -n1 | sed 's/.* //'; }
    for _ in $(seq 600); do [ "$(in_use)" = "$(printf '0x%x' "$target")" ] && break; sleep 0.05; done
    [ "$(in_use)" = "$(printf '0x%x' "$target")" ] ||
        fail "the snapper did not see the X11 window in use: it names $(in_use); the X server names $(xprop -root _NET_ACTIVE_WINDOW)"
    layer_snap_left
    layer_snap_left
    e2e_wait_line "Snap Left: window"
    read -r el er et eb <<<"$(xprop -id "$target" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
    e2e_wait_geometry "$target" "$el $et $((960 - el - er)) $((1080 - et - eb))" 5

    # A tile's menu opens at a right-click and takes the keys: Escape closes it, a second
    # right-click opens it again, and a click outside the program's windows closes it.
    menu_at() { pointer $((692 + 24 + 2 * 86 + 60)) $((48 + 6)) click 3; }
    menu_lines() { # shown or closed, at least, message
        for _ in $(seq 400); do
            [ "$(grep -c "^Tile menu $1: window_snapper" "$E2E_STDERR" || true)" -ge "$2" ] && return 0
            sleep 0.05
        done
        fail "on the layer surface: $3"
    }
    menu_at
    menu_lines shown 1 "a right-click on the tile showed no menu"
    DISPLAY="$outer" xdotool key Escape
    menu_lines closed 1 "Escape did not close the tile's menu"
    menu_at
    menu_lines shown 2 "a second right-click showed no menu"
    pointer "$desktop_x" "$desktop_y" click 1
    menu_lines closed 2 "a click outside did not close the tile's menu"

    # The launcher's chooser, from its plus (the tile's first cell, a row below the countdown) in a
    # panel opened on hover.
    local launcher="$XDG_DATA_HOME/Ridgelark/launcher.json"
    printf '[Desktop Entry]\nType=Application\nName=Pinned Editor\nExec=true\n' >"$E2E_TMP/editor.desktop"
    opened=$(count EXPANDED) closed=$(count COLLAPSED) round=0
    pointer $((692 + 268 + 130)) 16 click 1 # the header's free area: unpins and closes
    wait_count COLLAPSED $((closed + 1)) "on the layer surface, a tap on the header did not close the pinned panel"
    settled COLLAPSED
    pointer "$wayland_x" "$wayland_y" click 1
    DISPLAY="$outer" xdotool key End # the click put the window's text cursor where it landed
    closed=$(count COLLAPSED)
    layer_hover
    pointer $((692 + 24 + 4 * 86 + 21)) $((48 + 86 + 15)) click 1
    e2e_wait_line "Dialog layer surface on" 10
    away
    sleep 3
    DISPLAY="$outer" e2e_screenshot layer-shell-chooser >/dev/null
    [ "$(count COLLAPSED)" = "$closed" ] || fail "on the layer surface, the panel closed under its chooser"
    keys "$E2E_TMP/editor.desktop"
    DISPLAY="$outer" xdotool key Return
    for _ in $(seq 200); do grep -sqF "$E2E_TMP/editor.desktop" "$launcher" && break; sleep 0.05; done
    grep -sqF "$E2E_TMP/editor.desktop" "$launcher" ||
        fail "on the layer surface, the path typed into the chooser pinned nothing (the Wayland window holds '$(cat "$E2E_TMP/typed")')"
    layer_left "once its chooser was gone"
    keys "d"
    typed="${typed}d"
    wait_typed "$typed" "keys after the chooser closed, on the layer surface"
    kill -0 "$E2E_APP_PID" 2>/dev/null || fail "the program ended on the compositor"
}
layer_shell_round
echo "wayland session: ok"
