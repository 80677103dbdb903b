#!/usr/bin/env bash
# The CPU/RAM and network tiles follow the machine: with a busy loop and a transfer running, both
# show other values a few ticks later, twice over. The program runs in a network namespace of its
# own with a veth pair, so the transfer passes interfaces it counts (loopback never counts); where
# user namespaces are not allowed only the CPU part runs, saying so.
source "$(dirname "$0")/lib.sh"
e2e_start_x
mkdir -p "$XDG_DATA_HOME/Ridgelark" "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true},"ridgelark.refreshRate":{"string":"live"}}' \
    >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<'JSON'
{"instances":[{"id":"11111111-1111-1111-1111-111111111111","kind":"system","size":"wide","order":0,"page":0,"col":0,"row":0},{"id":"22222222-2222-2222-2222-222222222222","kind":"network","size":"wide","order":1,"page":0,"col":2,"row":0}],"pageCount":1}
JSON

go="$E2E_TMP/transfer.go"
# Sends UDP datagrams from v0 to v1 (a fixed neighbour entry, so nothing waits for an answer)
# for 40 seconds once $go exists.
transfer='
for _ in $(seq 600); do [ -e "$GO" ] && break; sleep 0.1; done
python3 - <<PY
import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
end = time.time() + 40
while time.time() < end:
    for _ in range(50):
        s.sendto(b"x" * 1200, ("10.77.0.2", 9))
    time.sleep(0.01)
PY
'
network=yes
if unshare -rnm sh -c 'ip link add v0 type veth peer name v1 && mount -t sysfs sysfs /sys' 2>/dev/null; then
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1 GO="$go" unshare -rnm sh -c '
        ip link add v0 type veth peer name v1 &&
        ip link set v0 up && ip link set v1 up &&
        ip addr add 10.77.0.1/24 dev v0 &&
        mount -t sysfs sysfs /sys &&
        ip neigh add 10.77.0.2 lladdr "$(cat /sys/class/net/v1/address)" dev v0 nud permanent || exit 1
        ('"$transfer"') &
        exec "$0"'
else
    network=no
    echo "network part skipped: this machine allows no network namespace of our own"
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
fi
e2e_wait_line "Debug signal controls ready"
e2e_window >/dev/null
xdotool mousemove 960 150
kill -USR1 "$E2E_APP_PID"
e2e_wait_line "EXPANDED frame=(692,722 536x358)"

busy_pid=""
stop_busy() { [ -z "$busy_pid" ] || kill "$busy_pid" 2>/dev/null || true; }
trap 'rc=$?; stop_busy; (exit $rc); e2e_cleanup' EXIT
sh -c 'while :; do :; done' &
busy_pid=$!
touch "$go"

crop() { convert "$E2E_SHOTS/$1.png" -crop "$2" +repage -format '%#' info:; }
system_tile=156x70+710+42
network_tile=156x70+882+42
# Each picture is taken again until the tile differs from the one before (a loaded machine draws
# late), for up to 30 s.
differs() { # tile crop, shot
    [ "$(crop "$prev" "$1")" != "$(convert "$2" -crop "$1" +repage -format '%#' info:)" ]
}
e2e_wait_geometry "$(e2e_window)" "536 358" 30
sleep 1.5
e2e_screenshot first >/dev/null
for round in 1 2; do
    prev=$([ "$round" = 1 ] && echo first || echo round1)
    if ! e2e_shot_until "round$round" root differs $system_tile; then
        # A machine kept fully busy by others shows 100 % throughout; only there is this no fault.
        load=$(cut -d' ' -f1 /proc/loadavg)
        awk -v l="$load" -v n="$(nproc)" 'BEGIN { exit !(l >= n) }' || fail "CPU/RAM tile unchanged (round $round)"
        echo "CPU/RAM tile unchanged in round $round on a saturated machine (load $load, $(nproc) processors)"
    fi
    if [ "$network" = yes ]; then
        differs $network_tile "$E2E_SHOTS/round$round.png" || e2e_shot_until "round$round" root differs $network_tile ||
            fail "network tile unchanged (round $round)"
    fi
done
stop_busy
echo "system tiles: ok (network part: $network)"
