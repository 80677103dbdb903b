# Shared helpers for end-to-end tests: the real ridgelark binary under its own Xvfb, with a
# temporary HOME and XDG folders. Source it, then call e2e_start_x, e2e_start_app, ...
set -euo pipefail

E2E_BIN="${1:?usage: test_x.sh path/to/ridgelark}"
E2E_TMP="$(mktemp -d)"
E2E_STDERR="$E2E_TMP/stderr.log"
E2E_STDOUT="$E2E_TMP/stdout.log"
E2E_APP_PID=""
E2E_X_PID=""
E2E_PIDS=() # helper processes a test started (session bus, fake services); stopped at the end
export HOME="$E2E_TMP/home" XDG_CONFIG_HOME="$E2E_TMP/config" XDG_DATA_HOME="$E2E_TMP/data" \
       XDG_CACHE_HOME="$E2E_TMP/cache" XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
export E2E_SHOTS="${E2E_SHOTS:-$E2E_TMP/shots}"
mkdir -p "$E2E_SHOTS"

e2e_cleanup() {
    local rc=$?
    [ -n "$E2E_APP_PID" ] && kill "$E2E_APP_PID" 2>/dev/null || true
    [ -n "$E2E_X_PID" ] && kill "$E2E_X_PID" 2>/dev/null || true
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ $rc -ne 0 ]; then
        echo "--- program stderr ---"; cat "$E2E_STDERR" 2>/dev/null || true
    fi
    [ -n "${E2E_KEEP:-}" ] || rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts a private X server (1920x1080 unless given) on a free display number, and waits until it
# answers; a server that does not come up is started again.
e2e_start_x() {
    local size="${1:-1920x1080x24}" fdfile="$E2E_TMP/displayfd" attempt
    for attempt in 1 2 3; do
        : >"$fdfile"
        exec 9>"$fdfile"
        Xvfb -displayfd 9 -screen 0 "$size" -nolisten tcp +extension SHAPE +extension XInputExtension \
            >"$E2E_TMP/xvfb.log" 2>&1 &
        E2E_X_PID=$!
        exec 9>&-
        for _ in $(seq 100); do
            [ -s "$fdfile" ] && break
            sleep 0.05
        done
        if [ -s "$fdfile" ]; then
            export DISPLAY=":$(head -n1 "$fdfile")"
            for _ in $(seq 50); do
                xdpyinfo >/dev/null 2>&1 && return 0
                sleep 0.1
            done
        fi
        kill "$E2E_X_PID" 2>/dev/null || true
        wait "$E2E_X_PID" 2>/dev/null || true
    done
    fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
}

# Starts a private session bus and points DBUS_SESSION_BUS_ADDRESS at it.
e2e_start_session_bus() {
    local file="$E2E_TMP/bus-address"
    dbus-daemon --session --nofork --print-address=3 3>"$file" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    for _ in $(seq 100); do
        [ -s "$file" ] && break
        sleep 0.05
    done
    [ -s "$file" ] || fail "no session bus"
    export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$file")"
}

# Starts the program with the given environment assignments (e.g. RIDGELARK_DEBUG_SIGNALS=1).
# The logs are emptied before it starts: the background start opens them only later, and a wait
# for a line must not find it in what the program started before wrote.
e2e_start_app() {
    : >"$E2E_STDOUT"
    : >"$E2E_STDERR"
    env "$@" "$E2E_BIN" >"$E2E_STDOUT" 2>"$E2E_STDERR" &
    E2E_APP_PID=$!
}

# Writes the user defaults of a profile whose onboarding is done.
e2e_onboarded_profile() {
    mkdir -p "$XDG_CONFIG_HOME/Ridgelark"
    echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
}

# Writes grid.json: one page holding the given tiles in that order, each given as one argument
# "id kind size col row".
e2e_grid() {
    local tile id kind size col row order=0 sep=""
    mkdir -p "$XDG_DATA_HOME/Ridgelark"
    {
        printf '{"instances":['
        for tile in "$@"; do
            read -r id kind size col row <<<"$tile"
            printf '%s{"id":"%s","kind":"%s","size":"%s","order":%d,"page":0,"col":%d,"row":%d}' \
                "$sep" "$id" "$kind" "$size" "$order" "$col" "$row"
            sep=$',\n'
            order=$((order + 1))
        done
        printf '],"pageCount":1}\n'
    } >"$XDG_DATA_HOME/Ridgelark/grid.json"
}

# Starts the program with the debug signals on and waits until its panel is there.
e2e_start_debug_app() {
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
    e2e_wait_line "Debug signal controls ready"
    e2e_window >/dev/null
}

# Starts X and the program with the onboarding already done and the debug signals on, and waits
# until its panel is there.
e2e_start_onboarded_app() {
    e2e_start_x
    e2e_onboarded_profile
    e2e_start_debug_app
}

# Opens the panel with the pointer resting on it, and waits until it is open.
e2e_open_panel() {
    xdotool mousemove 960 150
    kill -USR1 "$E2E_APP_PID"
    e2e_wait_line "EXPANDED"
}

# Waits until standard error holds a line matching the fixed string.
e2e_wait_line() {
    local text="$1" timeout="${2:-15}"
    local end=$((SECONDS + timeout))
    while [ $SECONDS -lt $end ]; do
        grep -qF -- "$text" "$E2E_STDERR" && return 0
        sleep 0.05
    done
    fail "no line '$text' within ${timeout}s"
}

# The X window id of the panel (title "Ridgelark"), or of the visible window whose title matches
# the given pattern.
e2e_window() {
    local name="${1:-^Ridgelark\$}" end=$((SECONDS + 15)) id
    while [ $SECONDS -lt $end ]; do
        id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "no window named $name"
}

# Starts openbox on the test's display and waits until it manages windows (its check window and
# work area published); a loaded machine can take several seconds. An openbox that ends before
# that (on a loaded machine it has been seen failing to open the display) is started again; a
# third failure fails the test with openbox's own output.
e2e_start_openbox() {
    local attempt pid end
    for attempt in 1 2 3; do
        openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
        pid=$!
        end=$((SECONDS + 30))
        while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do
            if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
               xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='; then
                E2E_PIDS+=("$pid")
                return 0
            fi
            sleep 0.05
        done
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        sleep 0.5
    done
    fail "openbox did not come up: $(cat "$E2E_TMP/openbox.log")"
}

# Prints "x y w h" of what a window shows, in root coordinates: the extents of its shape where it
# has one (a closed panel keeps its larger window a while, shaped to the notch; a moving one is
# shaped to its body), else the window.
e2e_geometry() {
    xwininfo -id "$1" -shape | awk '
        /Absolute upper-left X/ {x = $4}
        /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2}
        /Height:/ {h = $2}
        /Window shape extents:/ {split($4, e, /[x+]/); shaped = 1}
        END {if (shaped) print x + e[3], y + e[4], e[1], e[2]; else print x, y, w, h}'
}

# Waits until a window has the geometry "x y w h" (or only "w h" when two numbers are given).
e2e_wait_geometry() {
    local win="$1" want="$2" timeout="${3:-5}" got="" end
    end=$((SECONDS + timeout))
    while [ $SECONDS -lt $end ]; do
        read -r x y w h <<<"$(e2e_geometry "$win")"
        case "$want" in
            *" "*" "*" "*) got="$x $y $w $h" ;;
            *) got="$w $h" ;;
        esac
        [ "$got" = "$want" ] && return 0
        sleep 0.05
    done
    fail "window geometry is $got, expected $want"
}

# Takes a screenshot into $E2E_SHOTS/<name>.png (of the screen, or of a window) again and again
# until the command given after the target passes with the picture's path added as its last
# argument, for up to 30 s: a loaded machine draws late, so a picture taken at a fixed moment may
# catch the state on its way. Returns 1 when the last picture still does not pass.
e2e_shot_until() { # name target command...
    local name="$1" target="$2" end=$((SECONDS + 30)) shot
    shift 2
    while :; do
        shot=$(e2e_screenshot "$name" "$target")
        "$@" "$shot" && return 0
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}

# Takes screenshots into $E2E_SHOTS/<name>.png until two in a row, 0.3 s apart, show the same
# picture (what was drawing has settled), for up to 30 s; prints the path. For pictures with
# nothing that moves by itself.
e2e_settled_screenshot() { # name [target]
    local name="$1" target="${2:-root}" end=$((SECONDS + 30)) last="" now
    while :; do
        e2e_screenshot "$name" "$target" >/dev/null
        now=$(convert "$E2E_SHOTS/$name.png" -depth 8 rgb:- | md5sum)
        [ "$now" = "$last" ] && break
        [ $SECONDS -lt $end ] || fail "the picture $name did not settle"
        last="$now"
        sleep 0.3
    done
    echo "$E2E_SHOTS/$name.png"
}

# Screenshot of the whole screen (or a window) into $E2E_SHOTS/<name>.png.
e2e_screenshot() {
    local name="$1" target="${2:-root}"
    import -window "$target" "$E2E_SHOTS/$name.png"
    echo "$E2E_SHOTS/$name.png"
}

# Waits up to `seconds` for a command to succeed; false when it never did.
e2e_wait_for() { # seconds command...
    local end=$((SECONDS + $1)); shift
    until "$@"; do [ $SECONDS -ge $end ] && return 1; sleep 0.1; done
}

# Starts a session bus and KWin (X11) on the test's display, and waits until it manages windows.
e2e_start_kwin_x11() {
    e2e_start_session_bus
    kwin_x11 --replace >"$E2E_TMP/kwin.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait_for 60 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        fail "KWin did not come up: $(cat "$E2E_TMP/kwin.log")"
}

# Ends the program, every helper process the test started and the X server, for a test that
# goes on with another desktop.
e2e_stop_session() {
    [ -n "$E2E_APP_PID" ] && kill "$E2E_APP_PID" 2>/dev/null || true
    [ -n "$E2E_APP_PID" ] && wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=""
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    E2E_PIDS=()
    kill "$E2E_X_PID" 2>/dev/null || true
    wait "$E2E_X_PID" 2>/dev/null || true
    E2E_X_PID=""
}
