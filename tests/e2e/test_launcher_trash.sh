#!/usr/bin/env bash
# The launcher tile starts a pinned Desktop Entry's program on click (through the desktop's
# launcher library, no shell), twice; an entry that does not parse runs nothing. The system
# toggles' Trash item empties a fixture home trash, twice, and only then plays the sound.
source "$(dirname "$0")/lib.sh"
e2e_start_x
mkdir -p "$XDG_DATA_HOME/Ridgelark" "$XDG_CONFIG_HOME/Ridgelark" "$E2E_TMP/apps"
echo '{"ridgelark.onboardingCompleted":{"bool":true}}' >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
cat >"$E2E_TMP/apps/marker.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Marker
Exec=/usr/bin/touch "$E2E_TMP/launched"
ENTRY
cat >"$E2E_TMP/apps/broken.desktop" <<ENTRY
this line breaks the file
[Desktop Entry]
Type=Application
Name=Broken
Exec=/usr/bin/touch "$E2E_TMP/broken-ran"
ENTRY
cat >"$XDG_DATA_HOME/Ridgelark/launcher.json" <<JSON
[{"id":"33333333-3333-4333-8333-333333333333","path":"$E2E_TMP/apps/marker.desktop","name":"Marker"},
 {"id":"44444444-4444-4444-8444-444444444444","path":"$E2E_TMP/apps/broken.desktop","name":"Broken"}]
JSON
cat >"$XDG_DATA_HOME/Ridgelark/grid.json" <<'JSON'
{"instances":[{"id":"11111111-1111-1111-1111-111111111111","kind":"launcher","size":"wide","order":0,"page":0,"col":0,"row":0},
{"id":"22222222-2222-2222-2222-222222222222","kind":"quicktoggles","size":"wide","order":1,"page":0,"col":2,"row":0}],"pageCount":1}
JSON
fill_trash() {
    local t="$XDG_DATA_HOME/Trash"
    mkdir -p "$t/files/folder/inner" "$t/info"
    echo a >"$t/files/a.txt"; echo b >"$t/files/folder/inner/b.txt"
    for n in a.txt folder; do
        printf '[Trash Info]\nPath=/home/u/%s\nDeletionDate=2026-01-01T00:00:00\n' "$n" >"$t/info/$n.trashinfo"
    done
}
trash_count() { find "$XDG_DATA_HOME/Trash/files" "$XDG_DATA_HOME/Trash/info" -mindepth 1 | wc -l; }
fill_trash

e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready"
panel=$(e2e_window)
xdotool mousemove 960 16 click 1
e2e_wait_line "Tap toggle pin -> pinned=true"
sleep 0.8
read -r px py _ _ <<<"$(e2e_geometry "$panel")"
top=$((py + 48))
launcher_left=$((px + 24))
toggles_left=$((px + 16 + 2 * 86 + 8))

for round in 1 2; do
    rm -f "$E2E_TMP/launched"
    xdotool mousemove $((launcher_left + 21)) $((top + 15)) click 1
    for _ in $(seq 100); do [ -e "$E2E_TMP/launched" ] && break; sleep 0.05; done
    [ -e "$E2E_TMP/launched" ] || fail "round $round: the pinned entry did not launch"
    xdotool mousemove $((launcher_left + 50 + 21)) $((top + 15)) click 1
    sleep 0.5
    [ -e "$E2E_TMP/broken-ran" ] && fail "round $round: the broken entry ran"

    [ "$(trash_count)" -gt 0 ] || fail "round $round: the fixture trash is empty before the click"
    sounds=$(grep -c "Sound trash-empty" "$E2E_STDERR" || true)
    xdotool mousemove $((toggles_left + 126)) $((top + 29)) click 1
    for _ in $(seq 100); do [ "$(trash_count)" -eq 0 ] && break; sleep 0.05; done
    [ "$(trash_count)" -eq 0 ] || fail "round $round: the trash still holds $(trash_count) entries"
    for _ in $(seq 40); do [ "$(grep -c "Sound trash-empty" "$E2E_STDERR" || true)" -gt "$sounds" ] && break; sleep 0.05; done
    [ "$(grep -c "Sound trash-empty" "$E2E_STDERR" || true)" -gt "$sounds" ] || fail "round $round: no trash sound after emptying"
    fill_trash
done
echo "launcher and trash: ok"
