#!/usr/bin/env bash
# The widget gallery opened from the panel's plus button: every card draws the whole glass bed
# under its preview, wherever the card stands in the window.
source "$(dirname "$0")/lib.sh"
e2e_start_onboarded_app
# A tap on the collapsed notch pins and expands the panel; the header's plus opens the gallery.
xdotool mousemove 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
sleep 0.5
xdotool mousemove 1131 16 click 1
sleep 0.5
xdotool mousemove 100 900 # no card hovered

# The first row holds the Clock card (its preview from x 793) and the Analog Clock card 180 to
# its right. Points of the bed away from the faces, in the preview's top-left and lower-left,
# must come out alike on both cards.
pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:; }
alike() { # shot x0 y0 x1 y1
    read -r r0 g0 b0 <<<"$(pixel "$1" "$2" "$3")"; read -r r1 g1 b1 <<<"$(pixel "$1" "$4" "$5")"
    [ "$r0" -gt 20 ] && [ $(( (r0 - r1) ** 2 + (g0 - g1) ** 2 + (b0 - b1) ** 2 )) -le 12 ]
}
beds_alike() { alike "$1" 800 120 980 120 && alike "$1" 800 170 980 170; }
e2e_shot_until gallery root beds_alike \
    || fail "the preview beds differ: clock $(pixel "$E2E_SHOTS/gallery.png" 800 120) / $(pixel "$E2E_SHOTS/gallery.png" 800 170), analog $(pixel "$E2E_SHOTS/gallery.png" 980 120) / $(pixel "$E2E_SHOTS/gallery.png" 980 170)"
echo "gallery cards: ok"
