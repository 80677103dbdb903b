#!/usr/bin/env bash
# The collapsed notch answers the pointer after every collapse as it did the first time: hover and
# leave three times, a tap that pins and one that unpins, and the secondary-click menu afterwards.
source "$(dirname "$0")/lib.sh"
e2e_start_x
mkdir -p "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
xdotool mousemove 300 600
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready"
win=$(e2e_window)
count() { grep -c "^$1 frame" "$E2E_STDERR" || true; }

for round in 1 2 3; do
    xdotool mousemove 960 16
    for _ in $(seq 60); do [ "$(count EXPANDED)" -ge "$round" ] && break; sleep 0.05; done
    [ "$(count EXPANDED)" -ge "$round" ] || fail "hover $round did not expand the panel"
    xdotool mousemove 300 600
    for _ in $(seq 60); do [ "$(count COLLAPSED)" -ge "$round" ] && break; sleep 0.05; done
    [ "$(count COLLAPSED)" -ge "$round" ] || fail "leave $round did not collapse the panel"
    e2e_wait_geometry "$win" "200 32"
    sleep 0.3
done

# A tap on the collapsed notch pins and expands the panel; the pin control unpins and collapses it.
# Twice, so the second tap lands on a notch that has collapsed before.
for round in 1 2; do
    xdotool mousemove 960 16 click 1
    [ "$(grep -c "Tap toggle pin -> pinned=true" "$E2E_STDERR")" -ge "$round" ] || sleep 1
    [ "$(grep -c "Tap toggle pin -> pinned=true" "$E2E_STDERR")" -ge "$round" ] || fail "tap $round did not pin"
    e2e_wait_geometry "$win" "536 358"
    xdotool mousemove 300 600; sleep 0.8
    e2e_wait_geometry "$win" "536 358"
    xdotool mousemove 1163 16 click 1
    for _ in $(seq 40); do [ "$(grep -c "Tap toggle pin -> pinned=false" "$E2E_STDERR")" -ge "$round" ] && break; sleep 0.05; done
    [ "$(grep -c "Tap toggle pin -> pinned=false" "$E2E_STDERR")" -ge "$round" ] || fail "the pin control did not unpin ($round)"
    xdotool mousemove 300 600
    e2e_wait_geometry "$win" "200 32"
    sleep 0.3
done

# Without a tray, the menu opens from a secondary click on the collapsed notch.
xdotool mousemove 960 16 click 3
for _ in $(seq 60); do
    xdotool search --onlyvisible --class ridgelark 2>/dev/null | while read -r id; do
        [ "$id" != "$win" ] && echo menu
    done | grep -q menu && { echo "collapse repeat: ok"; exit 0; }
    sleep 0.05
done
fail "the secondary click after collapses opened no menu"
