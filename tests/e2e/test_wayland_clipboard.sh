#!/usr/bin/env bash
# The clipboard tile follows what Wayland programs copy, in a nested sway and a nested KWin, with
# the panel a layer surface that has the keyboard only while a text control of it asks and a
# Wayland program's window holding the keys otherwise: a copy made with the panel open and one
# made while it was closed reach the history. The panel goes on answering while a program sends a
# large text slowly or stalls in the middle of it: a collapse asked for then comes before the read
# is over or given up; the slow text is read whole and the stalled one given up. Started anew,
# what was on the clipboard at the start is not read, not even once a text field took the
# keyboard; a copy made after is. What was read shows in the trace's "Clipboard read: N
# characters" lines (each copy here has a length of its own).
# A machine without wl-copy, or without either compositor, skips what it lacks.
source "$(dirname "$0")/lib.sh"

if ! command -v wl-copy >/dev/null; then
    echo "skipped: wl-copy is not installed"
    exit 0
fi
OWNER_BIN="$(dirname "$E2E_BIN")/tests/wayland_clipboard_owner"
[ -x "$OWNER_BIN" ] || fail "no Wayland clipboard owner at $OWNER_BIN"
typing_bin="$(dirname "$E2E_BIN")/tests/typing_window"
[ -x "$typing_bin" ] || fail "no typing window program at $typing_bin"

e2e_start_x
outer="$DISPLAY"
e2e_start_session_bus
e2e_onboarded_profile
# The clipboard tile (large, two cells square) and the checklist beside it, whose field is a text
# control: the open panel is 536 wide at the top centre, its tiles 24 from its left edge and 48
# below its top, 86 apart.
e2e_grid "55555555-5555-5555-5555-555555555555 clipboard large 0 0" \
    "33333333-3333-3333-3333-333333333333 task_checklist wide 2 0"
field_x=$((692 + 24 + 2 * 86 + 34)) field_y=56

pointer() { DISPLAY="$outer" xdotool mousemove "$@"; }
count() { grep -c "^$1" "$E2E_STDERR" || true; }
wait_count() { # line start, at least, message
    for _ in $(seq 600); do [ "$(count "$1")" -ge "$2" ] && return 0; sleep 0.05; done
    fail "$WHERE: $3"
}
read_of() { echo "Clipboard read: $(printf '%s' "$1" | wc -m) characters"; }
settled() { # EXPANDED or COLLAPSED: the panel opened or closed and came to rest
    for _ in $(seq 400); do
        [ "$(grep -E '^(EXPANDED|COLLAPSED) frame|^Panel frame settled' "$E2E_STDERR" | tail -n2 | cut -d' ' -f1 | tr '\n' ' ')" = "$1 Panel " ] && return 0
        sleep 0.05
    done
    fail "$WHERE: the panel did not come to rest after $1"
}
OWNER_PID=""
owner() { # name args...: a new owner of the selection, its output in $E2E_TMP/<name>.out
    local name="$1"
    shift
    "$OWNER_BIN" "$@" >"$E2E_TMP/$name.out" 2>&1 &
    OWNER_PID=$!
    E2E_PIDS+=("$OWNER_PID")
}
wait_owner() { # name line
    for _ in $(seq 600); do grep -qxF "$2" "$E2E_TMP/$1.out" && return 0; sleep 0.05; done
    fail "$WHERE: the owner $1 never printed '$2': $(cat "$E2E_TMP/$1.out")"
}
# The number of the line of standard error that is the nth starting with the text (empty: none).
line_of() { grep -n "^$1" "$E2E_STDERR" | sed -n "${2}p" | cut -d: -f1; }
# Whether the nth line starting with the first text came before any starting with the second.
came_before() { # first n second
    local a b
    a=$(line_of "$1" "$2")
    b=$(line_of "$3" 1)
    [ -n "$a" ] && { [ -z "$b" ] || [ "$a" -lt "$b" ]; }
}
collapse() { # asks for a collapse and waits for it
    local n=$(($(count "COLLAPSED frame") + 1))
    kill -USR2 "$E2E_APP_PID"
    wait_count "COLLAPSED frame" "$n" "no collapse ($1)"
    COLLAPSES=$n
}
expand() {
    kill -USR1 "$E2E_APP_PID"
    settled EXPANDED
}

start_pinned() { # starts the program and pins its panel open with a click on the notch
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1 RIDGELARK_TRACE_DETAILS=1
    e2e_wait_line "Debug signal controls ready" 30
    e2e_wait_line "Layer surface on" 30
    pointer 960 16 click 1
    e2e_wait_line "Tap toggle pin -> pinned=true"
    settled EXPANDED
}
stop_app() {
    kill -0 "$E2E_APP_PID" 2>/dev/null || fail "$WHERE: the program ended"
    kill "$E2E_APP_PID"
    wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=""
}

# The rounds, in the session whose WAYLAND_DISPLAY is set. A Wayland program's window holds the
# keyboard, as a terminal would (it lies under the middle of the screen in both compositors).
clipboard_rounds() {
    local open_text="copied with the panel open and the keys elsewhere" closed_text="copied while the panel was closed"
    local start_text="copied before the start" field_text="copied with a text field holding the keys"
    "$typing_bin" below "$E2E_TMP/typed" >"$E2E_TMP/typing.log" 2>&1 &
    local typing_pid=$!
    E2E_PIDS+=("$typing_pid")
    for _ in $(seq 200); do grep -q READY "$E2E_TMP/typing.log" && break; sleep 0.05; done
    grep -q READY "$E2E_TMP/typing.log" || fail "$WHERE: the window below did not start: $(cat "$E2E_TMP/typing.log")"
    pointer 960 540 click 1

    # The panel pinned open, the keys with the window below; then closed, and opened again.
    start_pinned
    wl-copy "$open_text"
    wait_count "$(read_of "$open_text")" 1 "a copy made with the panel open and the keyboard elsewhere was not read"
    collapse "asked for with the panel pinned"
    wl-copy "$closed_text"
    expand
    wait_count "$(read_of "$closed_text")" 1 "a copy made while the panel was closed was not read once it opened"

    # 20 MB in 64 KB pieces, slowly (some six seconds in all): a collapse asked for in the middle
    # comes before the read is over, and the text is then read whole.
    owner slow --bytes 20000000 --piece 65536 --interval 20
    wait_owner slow "PIECE 3"
    collapse "while a slow owner sent its text"
    came_before "COLLAPSED frame" "$COLLAPSES" "Clipboard read: 20000000 characters" ||
        fail "$WHERE: the collapse asked for during the slow read came after it"
    wait_count "Clipboard read: 20000000 characters" 1 "the slow owner's text was not read whole"
    # An owner that stops after three pieces: a collapse asked for then comes before the reader
    # gives up, which it does.
    expand
    owner stalling --bytes 20000000 --piece 65536 --stall-after 3
    wait_owner stalling "STALLING"
    collapse "while an owner stalled in the middle of its text"
    came_before "COLLAPSED frame" "$COLLAPSES" "Clipboard read failed" ||
        fail "$WHERE: the collapse asked for during a stalled read came only after the read gave up"
    wait_count "Clipboard read failed" 1 "the stalled read was never given up"
    stop_app

    # Started anew over a copy made before: a click into the checklist's field gives the panel
    # the keyboard, and with it Qt's own view of the selection. The tile looks every two seconds
    # while it is shown: the wait gives it looks with the field holding the keys. Only the copy
    # made after is read.
    wl-copy "$start_text"
    start_pinned
    pointer "$field_x" "$field_y" click 1
    sleep 3
    wl-copy "$field_text"
    wait_count "$(read_of "$field_text")" 1 "a copy made with a text field of the panel holding the keys was not read"
    [ "$(count "$(read_of "$start_text")")" = 0 ] ||
        fail "$WHERE: what was on the clipboard at the start was read into the history"
    stop_app
    kill "$typing_pid"
}

unset QT_QPA_PLATFORM DISPLAY
export XDG_SESSION_TYPE=wayland
ran=""

# sway refuses to run with root's rights: as root, a user without them runs it, in a folder of
# its own. Its screen fills the private X server's.
if command -v sway >/dev/null; then
    WHERE=sway
    sway_dir="$E2E_TMP/sway"
    mkdir -p "$sway_dir/runtime"
    chmod 700 "$sway_dir/runtime"
    cat >"$sway_dir/config" <<EOF
output X11-1 resolution 1920x1080 position 0 0
xwayland disable
default_border none
exec sh -c 'printf "%s\n" "\$WAYLAND_DISPLAY" >"$sway_dir/session-env.tmp" && mv "$sway_dir/session-env.tmp" "$sway_dir/session-env"'
EOF
    as_user=()
    if [ "$(id -u)" = 0 ]; then
        chmod 711 "$E2E_TMP"
        chown -R nobody:"$(id -gn nobody)" "$sway_dir"
        as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    fi
    env -i PATH="$PATH" HOME="$sway_dir" DISPLAY="$outer" XDG_RUNTIME_DIR="$sway_dir/runtime" \
        WLR_BACKENDS=x11 WLR_RENDERER=pixman "${as_user[@]}" sway -c "$sway_dir/config" >"$E2E_TMP/sway.log" 2>&1 &
    sway_pid=$!
    E2E_PIDS+=("$sway_pid")
    for _ in $(seq 300); do [ -s "$sway_dir/session-env" ] && break; sleep 0.1; done
    [ -s "$sway_dir/session-env" ] || fail "sway did not start: $(tail -n 20 "$E2E_TMP/sway.log")"
    export WAYLAND_DISPLAY="$sway_dir/runtime/$(sed -n 1p "$sway_dir/session-env")"
    clipboard_rounds
    kill "$sway_pid"
    wait "$sway_pid" 2>/dev/null || true
    ran="$ran sway"
fi

# KWin's compositor, from a copy without the file capability that a container may not raise; it
# starts the given command once it is up, which tells its WAYLAND_DISPLAY.
if command -v kwin_wayland >/dev/null && command -v Xwayland >/dev/null; then
    WHERE=KWin
    : >"$E2E_STDERR"
    cp "$(command -v kwin_wayland)" "$E2E_TMP/kwin_wayland"
    cat >"$E2E_TMP/kwin-env.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$WAYLAND_DISPLAY" >"$E2E_TMP/kwin-env.tmp"
mv "$E2E_TMP/kwin-env.tmp" "$E2E_TMP/kwin-env"
EOF
    chmod +x "$E2E_TMP/kwin-env.sh"
    "$E2E_TMP/kwin_wayland" --x11-display "$outer" --xwayland --socket wayland-ridgelark-clipboard \
        --width 1920 --height 1080 --no-lockscreen --no-global-shortcuts "$E2E_TMP/kwin-env.sh" \
        >"$E2E_TMP/kwin.log" 2>&1 &
    E2E_PIDS+=($!)
    for _ in $(seq 300); do [ -s "$E2E_TMP/kwin-env" ] && break; sleep 0.1; done
    [ -s "$E2E_TMP/kwin-env" ] || fail "kwin_wayland did not start: $(tail -n 20 "$E2E_TMP/kwin.log")"
    export WAYLAND_DISPLAY; WAYLAND_DISPLAY=$(sed -n 1p "$E2E_TMP/kwin-env")
    clipboard_rounds
    ran="$ran KWin"
fi

[ -n "$ran" ] || { echo "skipped: neither sway nor kwin_wayland is installed"; exit 0; }
echo "Wayland clipboard:$ran ok"
