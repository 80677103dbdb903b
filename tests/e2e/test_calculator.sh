#!/usr/bin/env bash
# The calculator tile computes from clicked keys and from typed keys: "12 + 30 =" shows the same
# display as the keys "4 2", a cleared display differs from it, and the whole round works again.
source "$(dirname "$0")/lib.sh"
e2e_grid "11111111-1111-1111-1111-111111111111 calculator large 0 0"
e2e_start_onboarded_app
xdotool mousemove 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
sleep 0.6

# The tile at column 0, row 0: its content starts 8 points inside the cell block; the keypad sits
# 4 points inside that, below the 26-point display and a 4-point gap. Rows are 18 high with
# 4-point gaps, keys 31 wide with 4-point gaps; the last row is 0 (left half), "." and "=".
left=$((692 + 16 + 8 + 4)); top=$((32 + 8 + 8 + 4))
key() {
    local col row
    case "$1" in
        C) col=0 row=0 ;; 7) col=0 row=1 ;; 8) col=1 row=1 ;; 9) col=2 row=1 ;; x) col=3 row=1 ;;
        4) col=0 row=2 ;; 5) col=1 row=2 ;; 6) col=2 row=2 ;; -) col=3 row=2 ;;
        1) col=0 row=3 ;; 2) col=1 row=3 ;; 3) col=2 row=3 ;; +) col=3 row=3 ;;
        0) echo "$((left + 33)) $((top + 30 + 4 * 22 + 9))"; return ;;
        =) col=3 row=4 ;;
    esac
    echo "$((left + col * 35 + 15)) $((top + 30 + row * 22 + 9))"
}
press() {
    local k x y
    for k in "$@"; do
        read -r x y <<<"$(key "$k")"
        xdotool mousemove "$x" "$y" click 1
        sleep 0.1
    done
    sleep 0.3
}
display() { # name: the display's area on screen
    import -window root -crop "136x26+$left+$top" +repage "$E2E_SHOTS/$1-display.png"
    echo "$E2E_SHOTS/$1-display.png"
}
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = "0" ]; }
# The display's picture <name>, taken again until two in a row are the same.
settled_display() { # name
    local shot last="$E2E_TMP/last-display.png" end=$((SECONDS + 30))
    shot=$(display "$1")
    while :; do
        sleep 0.3
        cp "$shot" "$last"
        display "$1" >/dev/null
        same "$shot" "$last" || [ $SECONDS -ge $end ] && break
    done
    echo "$shot"
}
# Takes the display's picture <name> again until it is (or, with "not", is not) the reference,
# for up to 30 s: a loaded machine draws late.
display_until() { # name [not] reference
    local name="$1" end=$((SECONDS + 30)) shot
    while :; do
        shot=$(display "$name")
        if [ "$2" = not ]; then ! same "$3" "$shot" && return 0; else same "$2" "$shot" && return 0; fi
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}

for round in 1 2; do
    press C 4 2
    typed=$(settled_display "typed$round")
    press C 1 2 + 3 0 =
    display_until "sum$round" "$typed" || fail "round $round: 12 + 30 = does not show what 4 2 shows"
    press C
    display_until "cleared$round" not "$typed" || fail "round $round: the display did not change after C"
done

# After a click the tile has the keyboard: typed keys compute as well.
press C
xdotool type --delay 80 '7*6='
display_until keyboard "$typed" || fail "typed 7*6= does not show 42"
echo "calculator: ok"
