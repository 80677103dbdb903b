#!/usr/bin/env bash
# The weather tile of the first-run layout loads from a local forecast server; the city search
# popover, typed into with xdotool, finds "Berlin" and makes a hit the place (twice, the second
# time from a reopened popover). In the pinned panel the search closes on a press elsewhere and on
# Escape, and opens again above the panel; when the server then answers 500 or stops, the tile
# keeps its values.
# The requests run in the web helper process, never loading the network libraries into the program.
source "$(dirname "$0")/lib.sh"
command -v python3 >/dev/null || { echo "SKIP: python3 missing"; exit 0; }

FIXTURES="$(cd "$(dirname "$0")/../fixtures" && pwd)"
MODE="$E2E_TMP/server-mode"
LOG="$E2E_TMP/server-requests.log"
: >"$LOG"
python3 "$(dirname "$0")/fixture_server.py" "$FIXTURES" "$MODE" "$LOG" >"$E2E_TMP/server.port" 2>"$E2E_TMP/server.err" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true; e2e_cleanup' EXIT
for _ in $(seq 100); do [ -s "$E2E_TMP/server.port" ] && break; sleep 0.05; done
PORT=$(head -n1 "$E2E_TMP/server.port")
[ -n "$PORT" ] || fail "fixture server did not start"

# Onboarding done, both services pointed at the local server.
mkdir -p "$XDG_CONFIG_HOME/Ridgelark"
cat >"$XDG_CONFIG_HOME/Ridgelark/defaults.json" <<JSON
{
  "ridgelark.onboardingCompleted": {"bool": true},
  "ridgelark.endpoint.forecast": {"string": "http://127.0.0.1:$PORT"},
  "ridgelark.endpoint.geocoding": {"string": "http://127.0.0.1:$PORT"}
}
JSON

e2e_start_x
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready"
e2e_window >/dev/null
[ ! -s "$LOG" ] || fail "requests before any tile was shown: $(cat "$LOG")"

# The weather tile sits at row 0, columns 2-3 of the grid; its texts right of the breathing symbol.
TEXTS="110x60+928+47"
crop() { convert "$E2E_SHOTS/$1.png" -crop "$TEXTS" +repage -format '%#' info:; }
# Screenshots until two in a row, 0.3 s apart, show the tile's texts alike: only the tile is
# compared, as the first-run layout's clock rolls its seconds between two pictures of a loaded
# machine.
settled_tile() { # name
    local end=$((SECONDS + 30)) last="" now
    while :; do
        e2e_screenshot "$1" >/dev/null
        now=$(crop "$1")
        [ "$now" = "$last" ] && return 0
        [ $SECONDS -lt $end ] || fail "the tile did not settle in $1"
        last="$now"
        sleep 0.3
    done
}
wait_count() { # <count> <fixed text>: standard error holds the line at least <count> times
    local end=$((SECONDS + 15))
    while [ $SECONDS -lt $end ]; do
        [ "$(grep -cF -- "$2" "$E2E_STDERR")" -ge "$1" ] && return 0
        sleep 0.05
    done
    fail "no $1 line(s) '$2' within 15s"
}
EXPANSIONS=0
COLLAPSES=0
wait_requests() { # <count> <fixed text>
    local end=$((SECONDS + 10))
    while [ $SECONDS -lt $end ]; do
        [ "$(grep -cF -- "$2" "$LOG")" -ge "$1" ] && return 0
        sleep 0.1
    done
    fail "expected $1 request(s) with '$2', log: $(cat "$LOG")"
}
expand() {
    EXPANSIONS=$((EXPANSIONS + 1))
    xdotool mousemove 960 150
    kill -USR1 "$E2E_APP_PID"
    wait_count "$EXPANSIONS" "EXPANDED frame=(692,722 536x358)"
}
collapse() {
    COLLAPSES=$((COLLAPSES + 1))
    xdotool mousemove 10 700
    wait_count "$COLLAPSES" "COLLAPSED frame=(860,1048 200x32)"
}

echo 500 >"$MODE" # the first answer fails: the tile shows no values yet
expand
wait_requests 1 "/v1/forecast?latitude=52.52&longitude=13.405&current="
settled_tile failed
grep -qF "WeatherStore: load error: Wetterdienst antwortet mit HTTP 500" "$E2E_STDOUT" || fail "no load error line"
# The request ran in the web helper: the program itself loads no network library it does not link.
if ! ldd "$E2E_BIN" | grep -q libQt6Network; then
    ! grep -qE "libQt6Network|libssl" "/proc/$E2E_APP_PID/maps" || fail "the program loaded the network libraries"
fi
pgrep -x -P "$E2E_APP_PID" ridgelark-fetch >/dev/null || fail "no web helper beside the program"

rm -f "$MODE" # the next appearance loads again (nothing was loaded) and gets the fixture
collapse
expand
wait_requests 2 "/v1/forecast?latitude=52.52&"
# Pictures are taken again until they show what is checked (a loaded machine draws late).
differs_from() { [ "$(crop "$1")" != "$(crop "$(basename "$2" .png)")" ]; } # reference name, shot
same_as() { [ "$(crop "$1")" = "$(crop "$(basename "$2" .png)")" ]; }
e2e_shot_until loaded root differs_from failed || fail "the tile did not change after a good answer"

choose_berlin() { # <round>
    xdotool mousemove 962 79 click 1 # a tap on a wide tile opens the search
    sleep 0.6
    xdotool type --delay 60 "Berlin"
    wait_requests "$1" "/v1/search?name=Berlin&count=6&language=en&format=json"
    sleep 0.5
    e2e_screenshot "search$1" >/dev/null
    # The first hit, below the field of the popover under the tile.
    xdotool mousemove 900 168 click 1
    sleep 0.5
}
choose_berlin 1
saved_berlin() {
    python3 - "$XDG_CONFIG_HOME/Ridgelark/defaults.json" <<'PY'
import base64, json, sys
entry = json.load(open(sys.argv[1]))["ridgelark.weather.place"]["data"]
place = json.loads(base64.b64decode(entry))
assert place["name"] == "Berlin" and place["region"] == "Land Berlin", place
PY
}
for _ in $(seq 100); do saved_berlin 2>/dev/null && break; sleep 0.1; done
saved_berlin || fail "the chosen place was not saved"
wait_requests 1 "/v1/forecast?latitude=52.52437&longitude=13.41053&"
choose_berlin 2 # reopened: the same search and choice work again
wait_requests 2 "/v1/forecast?latitude=52.52437&longitude=13.41053&"
# The reference for the checks below is the tile alone: the rest of the panel never holds still.
settled_tile chosen

# In the pinned panel the search is a popover over the panel: a press elsewhere in the panel
# closes it and leaves the panel open, Escape closes it, and each tap after that opens it again,
# above the panel, with the keys in its field.
collapse
xdotool mousemove 960 16 click 1 # a tap on the closed notch pins and opens the panel
e2e_wait_line "Tap toggle pin -> pinned=true"
EXPANSIONS=$((EXPANSIONS + 1))
wait_count "$EXPANSIONS" "EXPANDED frame=(692,722 536x358)"
panel=$(e2e_window)
e2e_wait_geometry "$panel" "536 358"
sleep 0.5
wait_for() { # seconds command...
    local end=$((SECONDS + $1)); shift
    until "$@"; do [ $SECONDS -ge $end ] && return 1; sleep 0.1; done
}
our_windows() { xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null | sort || true; }
known=$(our_windows)
popover() { comm -13 <(echo "$known") <(our_windows) | head -n1; }
# Whether the window lies above the panel in the server's stacking order (xwininfo lists the
# root's children top first; no window manager here reparents them).
above_panel() { # window
    xwininfo -root -children | awk -v p="$(printf '0x%x' "$panel")" -v w="$(printf '0x%x' "$1")" '
        $1 == p {pi = NR} $1 == w {wi = NR} END {exit !(pi && wi && wi < pi)}'
}
open_search() { # name
    xdotool mousemove 962 79 click 1
    wait_for 5 eval '[ -n "$(popover)" ]' || { e2e_screenshot "no-search-$1" >/dev/null; fail "the $1 tap did not open the search"; }
    search=$(popover)
    above_panel "$search" || { e2e_screenshot "search-under-$1" >/dev/null; fail "the search lies under the panel after the $1 tap"; }
}
still_open() { # what happened
    [ "$(grep -cF "COLLAPSED" "$E2E_STDERR")" -eq "$COLLAPSES" ] || fail "the panel closed after $1"
    read -r _ _ w h <<<"$(e2e_geometry "$panel")"
    [ "$w $h" = "536 358" ] || fail "the panel is ${w}x$h after $1"
}
open_search first
xdotool mousemove 760 70 click 1 # the clock tile, in the panel
wait_for 5 eval '[ -z "$(popover)" ]' || { e2e_screenshot "search-after-press" >/dev/null; fail "a press in the panel did not close the search"; }
still_open "a press that closed the search"
open_search second
xdotool type --delay 60 "Pari"
wait_requests 1 "/v1/search?name=Pari&count=6&language=en&format=json" # the keys reach its field
xdotool key Escape
wait_for 5 eval '[ -z "$(popover)" ]' || fail "Escape did not close the search"
still_open "Escape closed the search"
open_search third
xdotool type --delay 60 "Rom"
wait_requests 1 "/v1/search?name=Rom&count=6&language=en&format=json"
xdotool key Escape
wait_for 5 eval '[ -z "$(popover)" ]' || fail "Escape did not close the search the second time"
# A tap on the header's free area closes the pinned panel.
xdotool mousemove $((692 + 536 / 2 + 130)) 16 click 1
COLLAPSES=$((COLLAPSES + 1))
wait_count "$COLLAPSES" "COLLAPSED frame=(860,1048 200x32)"
expand

# Errors and a vanished server keep the last good values.
echo 500 >"$MODE"
for round in 1 2; do
    collapse
    expand
    e2e_shot_until "kept$round" root same_as chosen || fail "the tile lost its values (round $round)"
    kill "$SERVER_PID" 2>/dev/null || true
done
echo "weather tile and city search: ok"
