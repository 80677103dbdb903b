#!/usr/bin/env bash
# `--render-widgets` draws the habit and task tiles from the stored lists but writes nothing: a
# habits value that cannot be decoded stays byte for byte as it was, and no task list or
# ".unreadable" copy appears. A grid.json whose placements need repair, and the temporary files an
# interrupted save leaves beside each stored file, stay too: no file of the user's folders
# changes, none appears or goes.
source "$(dirname "$0")/lib.sh"
E2E_BIN="$(realpath "$E2E_BIN")"

defaults="$XDG_CONFIG_HOME/Ridgelark/defaults.json"
mkdir -p "$(dirname "$defaults")"
broken=$(printf '[{"id":"not-a-uuid","title":"Read"' | base64 -w0)
printf '{"ridgelark.daily.habits":{"data":"%s"},"ridgelark.daily.habits.date":{"string":"1999-01-01"}}' "$broken" >"$defaults"
before=$(sha256sum "$defaults")
grid="$XDG_DATA_HOME/Ridgelark/grid.json"
mkdir -p "$(dirname "$grid")"
A=11111111-1111-1111-1111-111111111111; B=22222222-2222-2222-2222-222222222222
cat >"$grid" <<JSON
{"instances":[{"id":"$B","kind":"battery","size":"small","order":5,"page":0,"col":0,"row":0},{"id":"$A","kind":"clock","size":"small","order":1,"page":0,"col":0,"row":0}],"pageCount":1}
JSON
for name in grid.json theme.json shelf.json launcher.json note.txt shortcuts.json; do
    echo half >"$(dirname "$grid")/$name.Ab12cD"
done
snapshot() {
    find "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" -printf '%p %s %T@\n' | sort
    find "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" -type f -exec sha256sum {} + | sort
}
files_before=$(snapshot)

unset DISPLAY
rc=0
"$E2E_BIN" --render-widgets "$E2E_TMP/out" >"$E2E_STDOUT" 2>"$E2E_STDERR" || rc=$?
[ "$rc" -eq 0 ] || fail "render exit status $rc"
for name in daily_habits_small daily_habits_large task_checklist_large; do
    [ -f "$E2E_TMP/out/$name.png" ] || fail "no $name.png"
done
[ "$(sha256sum "$defaults")" = "$before" ] || fail "the defaults changed: $(cat "$defaults")"
files_after=$(snapshot)
[ "$files_after" = "$files_before" ] || fail "the user's files changed: $(diff <(echo "$files_before") <(echo "$files_after"))"

# A fresh profile gains nothing either: no folder, no file.
fresh="$E2E_TMP/fresh"
mkdir -p "$fresh/config" "$fresh/data"
XDG_CONFIG_HOME="$fresh/config" XDG_DATA_HOME="$fresh/data" "$E2E_BIN" --render-widgets "$E2E_TMP/out2" \
    >"$E2E_STDOUT" 2>"$E2E_STDERR" || fail "render on a fresh profile failed"
[ -z "$(find "$fresh" -mindepth 2)" ] || fail "a fresh profile gained: $(find "$fresh" -mindepth 2)"
echo "render kept the stored lists"
