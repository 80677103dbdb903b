#!/usr/bin/env bash
# Measures the collapsed, idle program under Xvfb: CPU share of one core, context switches per
# second (wake-ups) and resident memory. Usage: scripts/bench_idle.sh [path/to/ridgelark] [seconds]
# [expanded]; with "expanded" the panel is opened and pinned first (the first-run tiles at 1 s).
set -euo pipefail
bin="${1:-$(dirname "$0")/../build-release/ridgelark}"
secs="${2:-20}"
tmp="$(mktemp -d)"; trap 'kill $app $x 2>/dev/null || true; rm -rf "$tmp"' EXIT
exec 9>"$tmp/d"; Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & x=$!; exec 9>&-
for _ in $(seq 100); do [ -s "$tmp/d" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$tmp/d")" HOME="$tmp" XDG_CONFIG_HOME="$tmp/c" XDG_DATA_HOME="$tmp/d2" QT_QPA_PLATFORM=xcb
mkdir -p "$tmp/c/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$tmp/c/Ridgelark/defaults.json"
"$bin" >/dev/null 2>&1 & app=$!
sleep 3
if [ "${3:-}" = expanded ]; then
    xdotool mousemove 960 16 click 1
    sleep 2
fi
ticks() { awk '{print $14 + $15}' /proc/$app/stat; }
switches() { awk '/ctxt_switches/ {s += $2} END {print s}' /proc/$app/status; }
hz=$(getconf CLK_TCK)
t0=$(ticks); s0=$(switches)
sleep "$secs"
t1=$(ticks); s1=$(switches)
rss=$(awk '/VmRSS/ {print $2}' /proc/$app/status)
awk -v t=$((t1 - t0)) -v hz="$hz" -v s="$secs" -v w=$((s1 - s0)) -v rss="$rss" 'BEGIN {
  printf "cpu %.3f %% of a core, %.1f wake-ups/s, rss %.1f MiB\n", 100 * t / hz / s, w / s, rss / 1024 }'
