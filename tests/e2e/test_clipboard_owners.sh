#!/usr/bin/env bash
# The open panel with a clipboard tile goes on answering while the clipboard's owner sends a large
# text slowly, stalls in the middle of it or dies there: a collapse asked for meanwhile comes at
# once, not when the transfer is over or given up. Afterwards a well-behaved owner's texts reach
# the tile's history: a click on the older row puts that text back on the clipboard.
source "$(dirname "$0")/lib.sh"
OWNER_BIN="$(dirname "$E2E_BIN")/tests/clipboard_owner"
[ -x "$OWNER_BIN" ] || fail "no clipboard owner at $OWNER_BIN"
e2e_grid "55555555-5555-5555-5555-555555555555 clipboard large 0 0"
e2e_start_onboarded_app

count() { grep -c "^$1 frame" "$E2E_STDERR" || true; }
wait_count() { # EXPANDED|COLLAPSED n
    for _ in $(seq 200); do [ "$(count "$1")" -ge "$2" ] && return 0; sleep 0.05; done
    fail "no $2th $1 line"
}
expand() { # unless it is open
    local n=$(($(count EXPANDED) + 1))
    [ "$(count EXPANDED)" -gt "$(count COLLAPSED)" ] && return 0
    kill -USR1 "$E2E_APP_PID"
    wait_count EXPANDED "$n"
}
# A tap on the notch pins the panel open: it stays open wherever the pointer is, until a collapse
# is asked for, and opens pinned again.
xdotool mousemove 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
wait_count EXPANDED 1
xdotool mousemove 300 600

OWNER_PID=""
owner() { # name args...: a new owner of the clipboard, its output in $E2E_TMP/<name>.out
    local name="$1"
    shift
    "$OWNER_BIN" "$@" >"$E2E_TMP/$name.out" 2>&1 &
    OWNER_PID=$!
    E2E_PIDS+=("$OWNER_PID")
}
wait_owner() { # name line
    for _ in $(seq 600); do grep -qxF "$2" "$E2E_TMP/$1.out" && return 0; sleep 0.05; done
    fail "the owner $1 never printed '$2': $(cat "$E2E_TMP/$1.out")"
}

# 20 MB in 64 KB pieces: slowly (about six seconds in all), stopping for good after the third
# piece, and dying after the third piece. The panel reads while the tile is on screen; once the
# owner is in the middle of its transfer, the panel is asked to collapse. The bound is loose: a
# panel that waited on any of these owners would collapse five seconds or more later.
for kind in slow stalling dying; do
    case "$kind" in
        slow) extra=(--interval 20) ;;
        stalling) extra=(--stall-after 3) ;;
        dying) extra=(--die-after 3) ;;
    esac
    expand
    owner "$kind" --bytes 20000000 --piece 65536 "${extra[@]}"
    wait_owner "$kind" "PIECE 3"
    n=$(($(count COLLAPSED) + 1))
    start=$(date +%s%3N)
    kill -USR2 "$E2E_APP_PID"
    wait_count COLLAPSED "$n"
    took=$(($(date +%s%3N) - start))
    [ "$took" -le 2000 ] || fail "the collapse came $took ms after it was asked for, while a $kind owner sent its text"
    kill "$OWNER_PID" 2>/dev/null || true
    wait "$OWNER_PID" 2>/dev/null || true
done

# A well-behaved owner copies twice while the tile is on screen; both texts come into the history,
# the newer on the first row. A click on the second row puts the older text back on the clipboard.
expand
owner first --text "first copy"
wait_owner first "SENT UTF8_STRING 10"
owner second --text "second copy"
wait_owner first "LOST"
wait_owner second "SENT UTF8_STRING 11"
# The tile's rows begin at (718, 50), one line of small text each, three points apart.
for _ in $(seq 100); do
    xdotool mousemove 760 80 click 1
    got=$("$OWNER_BIN" --print || true)
    [ "$got" = "first copy" ] && { echo "clipboard owners: ok"; exit 0; }
    sleep 0.1
done
e2e_screenshot history >/dev/null
fail "the second row did not put the first copy back on the clipboard (it holds '$got')"
