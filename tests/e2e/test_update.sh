#!/usr/bin/env bash
# A self-updating install of the real program in a temporary folder, its update address on a local
# release server: "Check Now" on the settings page's update card finds the newer release (twice),
# "Download & Install" fetches the signed archive, checks it against the release key in the
# settings, replaces the install folder (no backup or copy left beside it, nothing left in the
# temporary update folder) and execs the new version, which leaves a mark naming its version.
source "$(dirname "$0")/lib.sh"
for tool in python3 openssl tar; do command -v $tool >/dev/null || { echo "SKIP: $tool missing"; exit 0; }; done
HERE="$(cd "$(dirname "$0")" && pwd)"

# The running install: a copy of the program and its web helper, with the marker and its version.
INSTALL="$E2E_TMP/opt/Ridgelark"
mkdir -p "$INSTALL/bin"
cp "$E2E_BIN" "$INSTALL/bin/ridgelark"
cp "$(dirname "$E2E_BIN")/ridgelark-fetch" "$INSTALL/bin/ridgelark-fetch"
echo "0.0.1" >"$INSTALL/VERSION"
echo "self-updating" >"$INSTALL/SELF_UPDATING_INSTALL"
E2E_BIN="$INSTALL/bin/ridgelark"

# The release: a stand-in program that only leaves its mark, packed and signed by package.sh.
RELEASE="$E2E_TMP/release"
mkdir -p "$RELEASE" "$E2E_TMP/build"
cat >"$E2E_TMP/build/ridgelark" <<'SH'
#!/bin/sh
echo "relaunched $(cat "$(dirname "$0")/../VERSION") $#" >"$RIDGELARK_E2E_MARK"
SH
chmod +x "$E2E_TMP/build/ridgelark"
cp "$INSTALL/bin/ridgelark-fetch" "$E2E_TMP/build/ridgelark-fetch"
: >"$E2E_TMP/build/libridgelark-calendar.so"; : >"$E2E_TMP/build/libridgelark-capture.so"
openssl genpkey -algorithm ed25519 -out "$E2E_TMP/release.pem" 2>/dev/null
bash "$HERE/../../scripts/package.sh" --build "$E2E_TMP/build" --key "$E2E_TMP/release.pem" \
    --version 999.0.0 --out "$RELEASE" >"$E2E_TMP/package.out"
KEY=$(sed -n 's/^public key: //p' "$E2E_TMP/package.out")
ARCHIVE=$(basename "$(ls "$RELEASE"/*.tar.gz)")

LOG="$E2E_TMP/requests.log"
: >"$LOG"
python3 "$HERE/release_server.py" "$RELEASE" "$LOG" >"$E2E_TMP/server.port" 2>"$E2E_TMP/server.err" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true; e2e_cleanup' EXIT
for _ in $(seq 100); do [ -s "$E2E_TMP/server.port" ] && break; sleep 0.05; done
PORT=$(head -n1 "$E2E_TMP/server.port")
[ -n "$PORT" ] || fail "release server did not start"
cat >"$RELEASE/release.json" <<JSON
{"tag_name": "v999.0.0", "body": "Faster panel.\nFixes the <b>clock</b> & more.",
 "assets": [{"name": "$ARCHIVE", "browser_download_url": "http://127.0.0.1:$PORT/dl/$ARCHIVE"},
            {"name": "$ARCHIVE.sig", "browser_download_url": "http://127.0.0.1:$PORT/dl/$ARCHIVE.sig"}]}
JSON

mkdir -p "$XDG_CONFIG_HOME/Ridgelark"
cat >"$XDG_CONFIG_HOME/Ridgelark/defaults.json" <<JSON
{
  "ridgelark.onboardingCompleted": {"bool": true},
  "UpdateAutoCheck": {"bool": false},
  "ridgelark.endpoint.update": {"string": "http://127.0.0.1:$PORT"},
  "ridgelark.update.publicKey": {"string": "$KEY"}
}
JSON

# A temporary folder of this test's own; stale update files in it go at start.
export TMPDIR="$E2E_TMP/tmp"
UPDATE_WORK="$TMPDIR/ridgelark-$(id -u)/update"
mkdir -p "$UPDATE_WORK/unpacked-Ab12Cd/Ridgelark"
chmod 700 "$TMPDIR/ridgelark-$(id -u)"
head -c 100000 /dev/zero >"$UPDATE_WORK/Ridgelark-update.tar.gz"

e2e_start_x
MARK="$E2E_TMP/relaunched"
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1 RIDGELARK_E2E_MARK="$MARK"
e2e_wait_line "Debug signal controls ready"
e2e_window >/dev/null
[ ! -s "$LOG" ] || fail "requests at start-up with automatic checks off: $(cat "$LOG")"

# A tap pins the panel open; the gear opens the settings; the update card is the General tab's
# last card, at the bottom of the scrolled page.
xdotool mousemove 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
sleep 0.6
xdotool mousemove 1196 16 click 1 # the gear at the header's right end
sleep 0.6
scroll_down() { for _ in $(seq 30); do xdotool mousemove 960 250 click 5; done; sleep 0.4; }
scroll_down
e2e_settled_screenshot before >/dev/null
CARD="464x60+724+470" # the card below its version row, at the bottom of the page
crop() { convert "$E2E_SHOTS/$1.png" -crop "$CARD" +repage -format '%#' info:; }
changed() { [ "$(crop before)" != "$(crop "$(basename "$1" .png)")" ]; } # shot

requests() { grep -c "^/api/update$" "$LOG" || true; }
for round in 1 2; do
    xdotool mousemove 1136 438 click 1 # "Check Now"
    end=$((SECONDS + 10))
    while [ $SECONDS -lt $end ] && [ "$(requests)" -lt "$round" ]; do sleep 0.1; done
    [ "$(requests)" -eq "$round" ] || fail "round $round: $(requests) update requests"
    # Taken again until the card has changed and then settled (a loaded machine draws late).
    e2e_shot_until "offer$round" root changed || fail "round $round: the card did not change"
    e2e_settled_screenshot "offer$round" >/dev/null
done
[ "$(crop offer1)" = "$(crop offer2)" ] || fail "the second check shows another card"

scroll_down
e2e_screenshot offer-bottom >/dev/null
xdotool mousemove 1116 411 click 1 # "Download & Install", the page scrolled to its end
end=$((SECONDS + 30))
while [ $SECONDS -lt $end ] && [ ! -s "$MARK" ]; do sleep 0.1; done
[ -s "$MARK" ] || { e2e_screenshot install-failed >/dev/null; fail "the new version did not start; requests: $(cat "$LOG")"; }
[ "$(cat "$MARK")" = "relaunched 999.0.0 0" ] || fail "mark: $(cat "$MARK")"
[ "$(cat "$INSTALL/VERSION")" = "999.0.0" ] || fail "the install folder holds $(cat "$INSTALL/VERSION")"
[ ! -e "$INSTALL.backup" ] && [ ! -e "$INSTALL.new" ] || fail "a copy was left beside the install"
[ -z "$(ls -A "$UPDATE_WORK")" ] || fail "left in the update folder: $(ls -A "$UPDATE_WORK")"
[ -x "$INSTALL/bin/ridgelark-fetch" ] && [ -e "$INSTALL/bin/libridgelark-calendar.so" ] || fail "the new install lacks the web helper or the calendar module"
grep -q "^/dl/$ARCHIVE.sig$" "$LOG" || fail "the signature was not fetched"
echo "update check, install and relaunch: ok"
