#!/usr/bin/env bash
# The panel as a layer surface on sway, nested in a private X server (its screen is a window there;
# the pointer and the keys are driven through that server), also with QT_QPA_PLATFORM=wayland
# set as sway users set it: no tiled window. A Wayland program's window below holds the keyboard,
# as a terminal would. The tray's menu, opened from the status area as the first thing after the
# start and again after presses on the panel, takes the keys (Escape closes it, the window below
# sees none of them and has the keyboard again) and closes on a click outside. A tile's menu opens at a right-click and takes the
# keys: Escape closes it and the window below sees none of them, and the keyboard is the window's
# again; a second right-click opens it again, and the arrows and Return choose in it and in its
# submenu (the tile's size); a click outside our windows closes it. The launcher's chooser ("Add
# app"), opened from a panel that opened on hover, is a layer surface over the panel, no tiled
# window: the panel stays open while it shows, with the pointer below it, and the keys typed reach
# the chooser (a path and Return pin the app); once it is gone the panel closes and the keys go to
# the window below again.
# A machine without sway skips this test.
source "$(dirname "$0")/lib.sh"

if ! command -v sway >/dev/null; then
    echo "skipped: sway is not installed"
    exit 0
fi

e2e_start_x
outer="$DISPLAY"
e2e_start_session_bus
e2e_onboarded_profile
e2e_grid "33333333-3333-3333-3333-333333333333 task_checklist wide 0 0" \
    "22222222-2222-2222-2222-222222222222 window_snapper wide 2 0" \
    "11111111-1111-1111-1111-111111111111 launcher wide 4 0"
grid="$XDG_DATA_HOME/Ridgelark/grid.json"
typing_bin="$(dirname "$E2E_BIN")/tests/typing_window"
[ -x "$typing_bin" ] || fail "no typing window program at $typing_bin"
status_bin="$(dirname "$E2E_BIN")/tests/status_area"
[ -x "$status_bin" ] || fail "no status area program at $status_bin"

# sway refuses to run with root's rights: as root, a user without them runs it, in a folder of
# its own. Its screen fills the private X server's, so a place there is the same place in sway.
sway_dir="$E2E_TMP/sway"
mkdir -p "$sway_dir/runtime"
chmod 700 "$sway_dir/runtime"
cat >"$sway_dir/config" <<EOF
output X11-1 resolution 1920x1080 position 0 0
xwayland disable
default_border none
focus_follows_mouse no
exec sh -c 'printf "%s\n%s\n" "\$WAYLAND_DISPLAY" "\$SWAYSOCK" >"$sway_dir/session-env.tmp" && mv "$sway_dir/session-env.tmp" "$sway_dir/session-env"'
EOF
as_user=()
if [ "$(id -u)" = 0 ]; then
    chmod 711 "$E2E_TMP"
    chown -R nobody:"$(id -gn nobody)" "$sway_dir"
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
env -i PATH="$PATH" HOME="$sway_dir" DISPLAY="$outer" XDG_RUNTIME_DIR="$sway_dir/runtime" \
    WLR_BACKENDS=x11 WLR_RENDERER=pixman "${as_user[@]}" sway -c "$sway_dir/config" >"$E2E_TMP/sway.log" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 300); do [ -s "$sway_dir/session-env" ] && break; sleep 0.1; done
[ -s "$sway_dir/session-env" ] || fail "sway did not start: $(tail -n 20 "$E2E_TMP/sway.log")"
wayland="$sway_dir/runtime/$(sed -n 1p "$sway_dir/session-env")"
export SWAYSOCK; SWAYSOCK=$(sed -n 2p "$sway_dir/session-env")

pointer() { DISPLAY="$outer" xdotool mousemove "$@"; }
key() { DISPLAY="$outer" xdotool key "$@"; }
count() { grep -c "^$1" "$E2E_STDERR" || true; }
wait_count() { # line start, at least, message
    for _ in $(seq 400); do [ "$(count "$1")" -ge "$2" ] && return 0; sleep 0.05; done
    fail "$3"
}
keys_below() { grep '^KEY ' "$E2E_TMP/typing.log" | tr '\n' ' ' || true; }
focus_out() { grep -c '^FOCUS out' "$E2E_TMP/typing.log" || true; }
wait_typed() { # text, message
    for _ in $(seq 200); do [ "$(cat "$E2E_TMP/typed" 2>/dev/null)" = "$1" ] && return 0; sleep 0.05; done
    fail "$2: the window below holds '$(cat "$E2E_TMP/typed" 2>/dev/null)', not '$1'"
}
snapper_size() {
    python3 -c 'import json, sys
print(next(i["size"] for i in json.load(open(sys.argv[1]))["instances"] if i["kind"] == "window_snapper"))' "$grid"
}

unset QT_QPA_PLATFORM DISPLAY
export WAYLAND_DISPLAY="$wayland" XDG_SESSION_TYPE=wayland
# The window below, which sway gives the keyboard.
"$typing_bin" below "$E2E_TMP/typed" >"$E2E_TMP/typing.log" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 200); do grep -q READY "$E2E_TMP/typing.log" && break; sleep 0.05; done
grep -q READY "$E2E_TMP/typing.log" || fail "the window below did not start: $(cat "$E2E_TMP/typing.log")"
pointer 960 700
key a
wait_typed a "keys before the panel opened"

# The status area that the program's tray item registers with.
"$status_bin" >"$E2E_TMP/status.log" 2>&1 &
E2E_PIDS+=($!)
for _ in $(seq 200); do grep -q READY "$E2E_TMP/status.log" && break; sleep 0.05; done
grep -q READY "$E2E_TMP/status.log" || fail "the status area did not start: $(cat "$E2E_TMP/status.log")"

# Set as in many sway sessions: the panel is a layer surface all the same, not a tiled window.
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1 RIDGELARK_TRACE_DETAILS=1 QT_QPA_PLATFORM=wayland
e2e_wait_line "Debug signal controls ready" 30
e2e_wait_line "Layer surface on" 30
! swaymsg -t get_tree | grep -qi '"app_id": "ridgelark' || fail "the panel is a window of sway's: $(swaymsg -t get_tree | grep -i ridgelark)"

# The tray's menu, opened by a click in the status area (it says where: the top right), before
# any press on the panel: Escape closes it and no key reaches the window below, which has the
# keyboard again; opened again, a click outside closes it.
for _ in $(seq 200); do grep -q '^ITEM ' "$E2E_TMP/status.log" && break; sleep 0.05; done
tray_item=$(grep '^ITEM ' "$E2E_TMP/status.log" | tail -n1 | cut -d' ' -f2)
[ -n "$tray_item" ] || fail "the tray item did not register with the status area"
tray_click() { # the menus shown so far
    local outs; outs=$(focus_out)
    gdbus call --session --dest "$tray_item" --object-path /StatusNotifierItem \
        --method org.kde.StatusNotifierItem.Activate 1700 10 >/dev/null
    wait_count "Tray menu shown" $(($1 + 1)) "click $(($1 + 1)) on the tray item showed no menu"
    for _ in $(seq 200); do [ "$(focus_out)" -gt "$outs" ] && break; sleep 0.05; done
    [ "$(focus_out)" -gt "$outs" ] || fail "the window below kept the keyboard while the tray's menu $(($1 + 1)) showed"
}
tray_click 0
key Escape
wait_count "Tray menu closed" 1 "Escape did not close the tray's menu (the window below saw: $(keys_below))"
key d
wait_typed ad "keys after the tray's menu closed"
[ -z "$(keys_below | grep -oE 'KEY (Esc|Escape)')" ] || fail "the window below saw the tray menu's Escape: $(keys_below)"
tray_click 1
pointer 960 700 click 1
wait_count "Tray menu closed" 2 "a click outside did not close the tray's menu"
key e
wait_typed ade "keys after a click outside closed the tray's menu"

# A click on the notch opens the panel and pins it (the open panel is 536 wide, centred: its
# tiles start 24 from its left edge and 48 below its top, 86 apart).
pointer 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
for _ in $(seq 400); do
    [ "$(grep -E '^(EXPANDED|COLLAPSED) frame|^Panel frame settled' "$E2E_STDERR" | tail -n2 | cut -d' ' -f1 | tr '\n' ' ')" = "EXPANDED Panel " ] && break
    sleep 0.05
done
snapper_x=$((692 + 24 + 2 * 86 + 60)) snapper_y=$((48 + 6))
# Right-clicks on one place closer than the double-click time are a double click, which closes a
# menu as it opens: each right-click waits that long after the last.
right_click() { sleep 0.5; pointer "$snapper_x" "$snapper_y" click 3; }

# Escape closes the menu; the window below sees no key, and has the keyboard again after.
right_click
wait_count "Tile menu shown: window_snapper" 1 "a right-click on the tile showed no menu"
key Escape
wait_count "Tile menu closed: window_snapper" 1 "Escape did not close the tile's menu (the window below saw: $(keys_below))"
key b
wait_typed adeb "keys after the menu closed"
[ -z "$(keys_below | grep -oE 'KEY (Esc|Escape)')" ] || fail "the window below saw the menu's Escape: $(keys_below)"

# A second right-click opens it again; the arrows go down to "Size", into its submenu, and
# Return picks its first size.
right_click
wait_count "Tile menu shown: window_snapper" 2 "a second right-click showed no menu"
[ "$(snapper_size)" = wide ] || fail "the tile is not wide before the menu chose its size"
key Down
key Right
key Return
wait_count "Tile menu closed: window_snapper" 2 "Return in the submenu did not close the menu (the window below saw: $(keys_below))"
for _ in $(seq 200); do [ "$(snapper_size)" = small ] && break; sleep 0.05; done
[ "$(snapper_size)" = small ] || fail "the menu's arrows and Return did not make the tile small: $(snapper_size); the window below saw: $(keys_below)"
[ -z "$(keys_below | grep -oE 'KEY (Down|Right|Return)')" ] || fail "the window below saw the menu's keys: $(keys_below)"

# A click outside our windows closes the menu.
right_click
wait_count "Tile menu shown: window_snapper" 3 "a third right-click showed no menu"
pointer 960 700 click 1
wait_count "Tile menu closed: window_snapper" 3 "a click on the window below did not close the menu"
key c
wait_typed adebc "keys after a click outside closed the menu"

# After presses on the panel, the tray's menu opened from the status area takes the keys too.
tray_click 2
key Escape
wait_count "Tray menu closed" 3 "after the tile's menus, Escape did not close the tray's menu (the window below saw: $(keys_below))"
key f
wait_typed adebcf "keys after the tray's menu closed"

# The chooser, from the launcher's plus (its first cell) in a panel opened on hover.
launcher="$XDG_DATA_HOME/Ridgelark/launcher.json"
printf '[Desktop Entry]\nType=Application\nName=Pinned Editor\nExec=true\n' >"$E2E_TMP/editor.desktop"
opened=$(count "EXPANDED frame") closed=$(count "COLLAPSED frame")
pointer $((692 + 268 + 130)) 16 click 1 # the header's free area: unpins and closes
wait_count "COLLAPSED frame" $((closed + 1)) "a tap on the header did not close the pinned panel"
pointer 960 700
sleep 0.5
pointer 960 16
wait_count "EXPANDED frame" $((opened + 1)) "hover did not open the panel"
sleep 1
pointer $((692 + 24 + 4 * 86 + 21)) $((48 + 15)) click 1
e2e_wait_line "Dialog layer surface on" 10
closed=$(count "COLLAPSED frame")
pointer 960 1000
sleep 3
DISPLAY="$outer" e2e_screenshot sway-chooser >/dev/null
! swaymsg -t get_tree 2>/dev/null | grep -q '"name": "Add app"' || fail "the chooser is a window of sway's tree: $(swaymsg -t get_tree | grep '"name"')"
[ "$(count "COLLAPSED frame")" = "$closed" ] || fail "the panel closed under its chooser"
DISPLAY="$outer" xdotool type --delay 40 "$E2E_TMP/editor.desktop"
key Return
for _ in $(seq 200); do grep -sqF "$E2E_TMP/editor.desktop" "$launcher" && break; sleep 0.05; done
grep -sqF "$E2E_TMP/editor.desktop" "$launcher" || fail "the path typed into the chooser pinned nothing (the window below saw: $(keys_below))"
wait_count "COLLAPSED frame" $((closed + 1)) "the panel did not close once its chooser was gone"
key g
wait_typed adebcfg "keys after the chooser closed"
kill -0 "$E2E_APP_PID" 2>/dev/null || fail "the program ended"
echo "sway layer surface menus and chooser: ok"
