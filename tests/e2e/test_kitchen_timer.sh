#!/usr/bin/env bash
# A kitchen timer started for one minute on the real wall clock ends at its date while the panel
# stays collapsed, and rings the sound theme's bell (through a private sound server when one is
# installed).
source "$(dirname "$0")/lib.sh"
e2e_start_x
mkdir -p "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
sound=()
if command -v pulseaudio >/dev/null && command -v pactl >/dev/null; then
    socket="$E2E_TMP/pulse-native"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" -L "module-null-sink sink_name=out" \
        >"$E2E_TMP/pulse.log" 2>&1 </dev/null &
    PA_PID=$!
    trap 'kill $PA_PID 2>/dev/null || true; e2e_cleanup' EXIT
    for _ in $(seq 100); do PULSE_SERVER="unix:$socket" pactl info >/dev/null 2>&1 && break; sleep 0.05; done
    PULSE_SERVER="unix:$socket" pactl info >/dev/null 2>&1 && sound=(PULSE_SERVER="unix:$socket")
fi
[ ${#sound[@]} -gt 0 ] || echo "no pulseaudio to run: checking the bell's log line only"
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1 RIDGELARK_DEBUG_TIMER_MINUTES=1 "${sound[@]}"
e2e_wait_line "Debug timer started for 1 min"
end=$(grep -o 'Debug timer started for 1 min, ends .*' "$E2E_STDERR" | sed 's/.*ends //')
end_s=$(date -d "$end" +%s)
e2e_wait_line "Sound bell:" 90
rang=$(date +%s)
[ "$rang" -ge "$end_s" ] || fail "the bell rang at $rang, before the end date $end_s"
if [ ${#sound[@]} -gt 0 ]; then
    grep -qF "Sound bell: played" "$E2E_STDERR" || fail "the bell did not play: $(grep 'Sound bell' "$E2E_STDERR")"
fi
! grep -q "EXPANDED" "$E2E_STDERR" || fail "the panel expanded"
[ "$(grep -c 'Sound bell:' "$E2E_STDERR")" = 1 ] || fail "the bell rang more than once"
echo "kitchen timer: ok"
