#!/usr/bin/env bash
# Machines given to the real program through umockdev; the first-run battery tile shows each one's
# level as a ring in the accent colour, with the bolt above the number while it charges:
#   charging-laptop   one battery charging at 73 %
#   two-batteries     a full small battery and a charging large one: 61 % together, charging
#   overfull-battery  energy-now above energy-full: "100" on a full ring (light while fully charged)
#                     and no bolt
source "$(dirname "$0")/lib.sh"
command -v umockdev-run >/dev/null || { echo "SKIP: umockdev-run is not installed"; exit 0; }
fixtures="$(cd "$(dirname "$0")/../fixtures/power_supply" && pwd)"
e2e_start_x
mkdir -p "$XDG_CONFIG_HOME/Ridgelark"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# machine | ring fractions in the arc | ring fractions on the track | bolt shown
cases=(
    "charging-laptop|0.1 0.3 0.5 0.65|0.8 0.9|1"
    "two-batteries|0.1 0.3 0.5 0.57|0.75 0.9|1"
    "overfull-battery|0.1 0.3 0.5 0.65 0.8 0.9||0"
)
for row in "${cases[@]}"; do
    IFS='|' read -r machine arc track bolt <<<"$row"
    echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
    : >"$E2E_STDERR"
    env RIDGELARK_DEBUG_SIGNALS=1 umockdev-run --device "$fixtures/$machine.umockdev" -- "$E2E_BIN" \
        >"$E2E_STDOUT" 2>"$E2E_STDERR" &
    E2E_APP_PID=$!
    e2e_wait_line "Debug signal controls ready"
    # Signals go to the program itself, not to umockdev-run around it.
    app=$(sed -n 's/.*Debug signal controls ready (pid=\([0-9]*\).*/\1/p' "$E2E_STDERR" | head -n1)
    e2e_window >/dev/null
    xdotool mousemove 960 150
    kill -USR1 "$app"
    e2e_wait_line "EXPANDED frame=(692,722 536x358)"
    # The battery tile is the small tile in column 4 of the first row; its ring (40 points,
    # line 6) is centred in it. Sample the ring's middle line clockwise from the top, until the
    # ring has settled.
    battery_ok() { # shot
        convert "$1" -crop 74x74+$((710 + 86 * 4))+42 +repage -depth 8 rgb:"$E2E_TMP/tile.rgb"
        python3 - "$E2E_TMP/tile.rgb" "$arc" "$track" "$bolt" <<'PY'
import math, sys
data = open(sys.argv[1], "rb").read()
arc_at = [float(f) for f in sys.argv[2].split()]
track_at = [float(f) for f in sys.argv[3].split()]
bolt_wanted = sys.argv[4] == "1"
def pixel(x, y):
    i = (y * 74 + x) * 3
    return tuple(data[i:i + 3])
def saturation(c):
    return max(c) - min(c)
cx, cy, r = 37, 37, 17
def at(fraction):
    a = 2 * math.pi * fraction
    return pixel(round(cx + r * math.sin(a)), round(cy - r * math.cos(a)))
arc = [at(f) for f in arc_at]
track = [at(f) for f in track_at]
# The arc is in the (saturated) accent colour, or light when fully charged; the rest of the ring
# is a faint, dark track.
def lit(c):
    return saturation(c) > 60 or min(c) > 85
ring_ok = all(lit(c) for c in arc) and all(saturation(c) < 40 and max(c) < 85 for c in track)
# The bolt: accent-tinted pixels above the number, inside the ring (it pulses down to 35 %).
bolt = sum(1 for y in range(cy - 13, cy - 4) for x in range(cx - 4, cx + 5) if saturation(pixel(x, y)) > 30)
print("arc", arc, "track", track, "bolt pixels", bolt)
sys.exit(0 if ring_ok and (bolt >= 3) == bolt_wanted else 1)
PY
    }
    e2e_shot_until "battery-$machine" root battery_ok || fail "$machine: ring or bolt not as expected"
    kill "$app" 2>/dev/null || true
    wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=""
done
echo "battery through umockdev: ok"
