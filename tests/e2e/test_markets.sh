#!/usr/bin/env bash
# The stocks, crypto and currency tiles load from a local server when the panel opens and show the
# fixture quotes (green and red changes, the rates); the stocks editor, typed into with xdotool and
# saved with Return, changes the list (twice); after a restart the tile asks for the saved list.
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

mkdir -p "$XDG_CONFIG_HOME/Ridgelark" "$XDG_DATA_HOME/Ridgelark"
DEFAULTS="$XDG_CONFIG_HOME/Ridgelark/defaults.json"
cat >"$DEFAULTS" <<JSON
{
  "ridgelark.onboardingCompleted": {"bool": true},
  "ridgelark.endpoint.stocks": {"string": "http://127.0.0.1:$PORT"},
  "ridgelark.endpoint.crypto": {"string": "http://127.0.0.1:$PORT"},
  "ridgelark.endpoint.currency": {"string": "http://127.0.0.1:$PORT"}
}
JSON
# Three large tiles side by side on the first page.
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<JSON
{"instances":[
 {"id":"41414141-4141-4141-4141-414141414141","kind":"stocks","size":"large","order":0,"page":0,"col":0,"row":0},
 {"id":"42424242-4242-4242-4242-424242424242","kind":"crypto","size":"large","order":1,"page":0,"col":2,"row":0},
 {"id":"43434343-4343-4343-4343-434343434343","kind":"currency","size":"large","order":2,"page":0,"col":4,"row":0}
],"pageCount":1}
JSON

wait_requests() { # <count> <fixed text>
    local end=$((SECONDS + 15))
    while [ $SECONDS -lt $end ]; do
        [ "$(grep -cF -- "$2" "$LOG")" -ge "$1" ] && return 0
        sleep 0.1
    done
    fail "expected $1 request(s) with '$2', log: $(cat "$LOG")"
}
symbols() { python3 -c "import json,sys; print(' '.join(e['string'] for e in json.load(open(sys.argv[1])).get('ridgelark.stocks.symbols',{}).get('array',[])))" "$DEFAULTS"; }
# Pixels near a colour in a tile's content (the grid starts 16 right of the panel and 8 below
# the notch; large tiles are 160 wide with an inset of 8).
STOCKS="144x144+716+48"; CRYPTO="144x144+888+48"; CURRENCY="144x144+1060+48"
near() { # <shot> <crop> <colour>
    convert "$E2E_SHOTS/$1.png" -crop "$2" +repage -fuzz 18% -fill white -opaque "$3" -fill black +opaque white \
        -format '%[fx:round(mean*w*h)]' info:
}
start() {
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
    e2e_wait_line "Debug signal controls ready"
    panel=$(e2e_window)
    [ ! -s "$LOG" ] || fail "requests before any tile was shown: $(cat "$LOG")"
    xdotool mousemove 960 16 click 1 # pins and expands the panel
    e2e_wait_line "Tap toggle pin -> pinned=true"
}
popover() { xdotool search --onlyvisible --class ridgelark 2>/dev/null | grep -v "^$panel\$" | head -n1 || true; }

e2e_start_x
start
wait_requests 1 "/api/v3/simple/price?ids=bitcoin,ethereum,solana&vs_currencies=usd&include_24hr_change=true"
wait_requests 1 "/v8/finance/chart/NVDA?range=1d&interval=1d"
wait_requests 1 "/v1/latest?from=EUR&to=USD,GBP,CHF"
# AAPL rises and MSFT falls; bitcoin rises and ethereum falls. The picture is taken again until
# the answers are drawn.
loaded() { # shot (the picture "loaded")
    local tile
    for tile in STOCKS CRYPTO; do
        [ "$(near loaded "${!tile}" '#34C759')" -gt 10 ] || { echo "no green change in the $tile tile"; return 1; }
        [ "$(near loaded "${!tile}" '#FF3B30')" -gt 10 ] || { echo "no red change in the $tile tile"; return 1; }
    done
    [ "$(near loaded "$CURRENCY" white)" -gt 60 ] || { echo "no rates in the currency tile"; return 1; }
}
e2e_shot_until loaded root loaded >/dev/null || fail "$(loaded)"

# The stocks editor: the slider button at the top right of the tile's content.
EDIT_X=$((716 + 144 - 7)); EDIT_Y=$((48 + 7))
round=0
for typed in "nvda" "msft, aapl"; do
    round=$((round + 1))
    xdotool mousemove "$EDIT_X" "$EDIT_Y" click 1
    end=$((SECONDS + 5)); pop=""
    while [ $SECONDS -lt $end ] && [ -z "$pop" ]; do pop=$(popover); sleep 0.1; done
    [ -n "$pop" ] || { e2e_screenshot "no-editor-$round" >/dev/null; fail "the editor did not open (round $round)"; }
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 40 "$typed"
    e2e_screenshot "editor-$round" >/dev/null
    xdotool key Return
    end=$((SECONDS + 5))
    while [ $SECONDS -lt $end ] && [ -n "$(popover)" ]; do sleep 0.1; done
    [ -z "$(popover)" ] || fail "Return did not close the editor (round $round)"
done
[ "$(symbols)" = "MSFT AAPL" ] || fail "saved symbols are '$(symbols)'"
wait_requests 2 "/v8/finance/chart/NVDA?"
wait_requests 2 "/v8/finance/chart/AAPL?"
! grep -q "COLLAPSED" "$E2E_STDERR" || fail "the panel collapsed under the editor"

# A restart asks for the saved list, in its order.
kill "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null || true
: >"$LOG"
start
wait_requests 1 "/v8/finance/chart/AAPL?"
[ "$(grep -o '/v8/finance/chart/[A-Z]*' "$LOG" | tr '\n' ' ')" = "/v8/finance/chart/MSFT /v8/finance/chart/AAPL " ] \
    || fail "after the restart: $(cat "$LOG")"
echo "stocks, crypto and currency tiles: ok"
