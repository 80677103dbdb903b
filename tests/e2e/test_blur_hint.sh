#!/usr/bin/env bash
# The panel asks the compositor to blur behind its shape only while the root window announces
# that the compositor offers it, and the region asked for follows the shape as it grows and
# shrinks: its rectangles cover exactly the collapsed notch, then the expanded panel. An
# announcement made or withdrawn while the panel rests (a compositor loading or unloading its blur
# effect after the program started) is followed at once, without a change of shape.
source "$(dirname "$0")/lib.sh"
e2e_start_x
mkdir -p "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
xdotool mousemove 300 600

blur=_KDE_NET_WM_BLUR_BEHIND_REGION
announce() { xprop -root -f $blur 32a -set $blur $blur; }
withdraw() { xprop -root -remove $blur; }
# "x y w h" of the union of the rectangles the window asks to blur, in root coordinates (a closed
# panel may keep its larger window, shaped to the notch), or "none".
blur_bounds() {
    local origin
    origin=$(xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
    xprop -id "$win" $blur 2>/dev/null | awk -F' = ' -v origin="$origin" '
        BEGIN { split(origin, o, " ") }
        /= / { n = split($2, v, ", ");
               for (i = 1; i + 3 <= n; i += 4) {
                   x = v[i]; y = v[i + 1]; r = x + v[i + 2]; b = y + v[i + 3];
                   if (!seen || x < minx) minx = x; if (!seen || y < miny) miny = y;
                   if (!seen || r > maxr) maxr = r; if (!seen || b > maxb) maxb = b; seen = 1 } }
        END { if (seen) print o[1] + minx, o[2] + miny, maxr - minx, maxb - miny; else print "none" }'
}
expect_bounds() {
    local want="$1" what="$2" got=""
    for _ in $(seq 60); do
        got=$(blur_bounds)
        [ "$got" = "$want" ] && return 0
        sleep 0.05
    done
    fail "$what: blur region $got, expected $want"
}
# Waits until the trace holds the n-th "EXPANDED frame" or "COLLAPSED frame" line.
wait_count() {
    for _ in $(seq 100); do [ "$(grep -c "^$1 frame" "$E2E_STDERR")" -ge "$2" ] && return 0; sleep 0.05; done
    fail "no $2. $1 line"
}
expand() { xdotool mousemove 960 16; wait_count EXPANDED "$1"; e2e_wait_geometry "$win" "536 358"; }
collapse() { xdotool mousemove 300 600; wait_count COLLAPSED "$1"; e2e_wait_geometry "$win" "200 32"; }

e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Notch panel ordered front"
win=$(e2e_window)

# Nothing announced: no region, collapsed or expanded.
sleep 0.5
expect_bounds none "no announcement, collapsed"
expand 1
expect_bounds none "no announcement, expanded"
collapse 1

# Announced after the start, the panel at rest: it asks for the region without a change of shape.
announce
expect_bounds "860 0 200 32" "announced after the start, collapsed"
# The region is the shape at rest in either state.
expand 2
expect_bounds "692 0 536 358" "announced, expanded"
collapse 2
expect_bounds "860 0 200 32" "announced, collapsed"

# Withdrawn again, the panel at rest: the region goes at once, and stays away.
withdraw
expect_bounds none "withdrawn, collapsed"
expand 3
expect_bounds none "withdrawn, expanded"
echo "blur hint: ok"
