#!/usr/bin/env bash
# The panel in a Wayland session: KWin's Wayland compositor nested in a private X server (its
# screen is a window there, and the pointer is driven through that server), with XWayland for X
# programs. The program starts as a program of that session does (XDG_SESSION_TYPE=wayland,
# WAYLAND_DISPLAY and DISPLAY set, no platform chosen), with Qt's Wayland platform installed. It
# must run through XWayland all the same: a dock kept above at the top centre that opens on hover
# and closes when the pointer leaves it for the desktop, twice; an expansion made while the
# pointer is away closes by itself; and the window snapper moves an X11 program's window.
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
mkdir -p "$XDG_DATA_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<'JSON'
{"instances":[{"id":"22222222-2222-2222-2222-222222222222","kind":"window_snapper","size":"wide","order":0,"page":0,"col":0,"row":0}],"pageCount":1}
JSON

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

# Away from the panel: the desktop, where no X window is and XWayland does not see the pointer.
away() { pointer 1500 800; }
count() { grep -c "^$1 frame" "$E2E_STDERR" || true; }
wait_count() { # what, at least, message
    for _ in $(seq 200); do [ "$(count "$1")" -ge "$2" ] && return 0; sleep 0.05; done
    fail "$3"
}

away
unset QT_QPA_PLATFORM
export DISPLAY="$xwayland" WAYLAND_DISPLAY="$wayland" XDG_SESSION_TYPE=wayland
# An X11 program's window, the one the snapper is to move.
xmessage -geometry 300x200+100+500 -title snaptarget "snap me" >/dev/null 2>&1 &
E2E_PIDS+=($!)
target=$(e2e_window '^snaptarget$')
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready" 30
grep -qF 'Could not find the Qt platform plugin' "$E2E_STDERR" && fail "Qt looked for its Wayland platform"
win=$(e2e_window)

# A dock kept above, at the top centre of the screen.
e2e_wait_geometry "$win" "860 0 200 32"
xprop -id "$win" _NET_WM_WINDOW_TYPE | grep -q '_NET_WM_WINDOW_TYPE_DOCK' || fail "not a dock: $(xprop -id "$win" _NET_WM_WINDOW_TYPE)"
xprop -id "$win" _NET_WM_STATE | grep -q '_NET_WM_STATE_ABOVE' || fail "not kept above: $(xprop -id "$win" _NET_WM_STATE)"

# Hover opens it; leaving it for the desktop (where XWayland no longer sees the pointer) closes it.
for round in 1 2; do
    pointer 960 16
    wait_count EXPANDED "$round" "hover $round did not expand the panel"
    e2e_wait_geometry "$win" "$(grep '^EXPANDED frame' "$E2E_STDERR" | tail -n1 | sed 's/.* \([0-9]*\)x\([0-9]*\))$/\1 \2/')"
    [ "$round" = 1 ] && e2e_screenshot wayland-expanded "$win" >/dev/null
    away
    wait_count COLLAPSED "$round" "leaving $round did not collapse the panel"
    e2e_wait_geometry "$win" "860 0 200 32"
done

# An expansion while the pointer is away closes by itself.
kill -USR1 "$E2E_APP_PID"
wait_count EXPANDED 3 "SIGUSR1 did not expand the panel"
wait_count COLLAPSED 3 "the expansion with the pointer away did not collapse"
e2e_wait_geometry "$win" "860 0 200 32"

# A click pins the panel open; the snapper's "Left" moves the X11 window to the left half of the
# screen (the tile's first button: the tile starts 16 + 8 inside the panel and 40 + 8 below its top).
xdotool windowactivate "$target" 2>/dev/null || true
pointer 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
sleep 0.8
read -r px py _ _ <<<"$(e2e_geometry "$win")"
left=$((px + 24)); row=$(( 6 * ((144 - 8 - 15) / 6) + 15 ))
pointer $((left + (144 - row) / 2 + (144 - 8 - 15) / 12)) $((py + 48 + 29)) click 1
read -r el er et eb <<<"$(xprop -id "$target" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
[ -n "$eb" ] || fail "the window manager states no frame extents"
e2e_wait_geometry "$target" "$el $et $((960 - el - er)) $((1080 - et - eb))" 5
grep -q "Snap Left: window" "$E2E_STDERR" || fail "no snap line"
echo "wayland session: ok"
