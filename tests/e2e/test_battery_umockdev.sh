#!/usr/bin/env bash
# A charging battery at 73 % given to the real program through umockdev: the first-run battery
# tile shows the bolt above the number and a ring filled to 73 % in the accent colour.
source "$(dirname "$0")/lib.sh"
command -v umockdev-run >/dev/null || { echo "SKIP: umockdev-run is not installed"; exit 0; }
device="$(cd "$(dirname "$0")/../fixtures/power_supply" && pwd)/charging-laptop.umockdev"
e2e_start_x
mkdir -p "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
env RIDGELARK_DEBUG_SIGNALS=1 umockdev-run --device "$device" -- "$E2E_BIN" >"$E2E_STDOUT" 2>"$E2E_STDERR" &
E2E_APP_PID=$!
e2e_wait_line "Debug signal controls ready"
e2e_window >/dev/null
kill -USR1 "$E2E_APP_PID"
e2e_wait_line "EXPANDED frame=(692,722 536x358)"
sleep 1.2
shot=$(e2e_screenshot battery)
# The battery tile is the small tile in column 4 of the first row; its ring (40 points, line 6)
# is centred in it. Sample the ring's middle line clockwise from the top: the arc covers 73 %.
python3 - "$shot" <<'PY' || fail "ring or bolt not as expected"
import subprocess, sys, math
shot = sys.argv[1]
x0, y0 = 710 + 86 * 4, 42
cx, cy, r = x0 + 37, y0 + 37, 17
def pixel(x, y):
    out = subprocess.check_output(["convert", shot, "-format", "%[fx:int(255*p{%d,%d}.r)],%[fx:int(255*p{%d,%d}.g)],%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y), "info:"])
    return tuple(int(v) for v in out.decode().split(","))
def at(fraction):
    a = 2 * math.pi * fraction
    return pixel(round(cx + r * math.sin(a)), round(cy - r * math.cos(a)))
arc = [at(f) for f in (0.1, 0.3, 0.5, 0.65)]
track = [at(f) for f in (0.8, 0.9)]
def saturation(c):
    return max(c) - min(c)
# The arc is in the (saturated) accent colour, the track a faint grey.
ok = all(saturation(c) > 60 for c in arc) and all(saturation(c) < 40 for c in track)
# The bolt: accent-coloured pixels in the upper half inside the ring.
bolt = sum(1 for dy in range(-12, -4) for dx in range(-4, 5) if saturation(pixel(cx + dx, cy + dy)) > 60)
print("arc", arc, "track", track, "bolt pixels", bolt)
sys.exit(0 if ok and bolt >= 3 else 1)
PY
echo "battery through umockdev: ok"
