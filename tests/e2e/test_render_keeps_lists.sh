#!/usr/bin/env bash
# `--render-widgets` draws the habit and task tiles from the stored lists but writes nothing: a
# habits value that cannot be decoded stays byte for byte as it was, and no task list or
# ".unreadable" copy appears.
source "$(dirname "$0")/lib.sh"
E2E_BIN="$(realpath "$E2E_BIN")"

defaults="$XDG_CONFIG_HOME/Ridgelark/defaults.json"
mkdir -p "$(dirname "$defaults")"
broken=$(printf '[{"id":"not-a-uuid","title":"Read"' | base64 -w0)
printf '{"ridgelark.daily.habits":{"data":"%s"},"ridgelark.daily.habits.date":{"string":"1999-01-01"}}' "$broken" >"$defaults"
before=$(sha256sum "$defaults")

unset DISPLAY
rc=0
"$E2E_BIN" --render-widgets "$E2E_TMP/out" >"$E2E_STDOUT" 2>"$E2E_STDERR" || rc=$?
[ "$rc" -eq 0 ] || fail "render exit status $rc"
for name in daily_habits_small daily_habits_large task_checklist_large; do
    [ -f "$E2E_TMP/out/$name.png" ] || fail "no $name.png"
done
[ "$(sha256sum "$defaults")" = "$before" ] || fail "the defaults changed: $(cat "$defaults")"
echo "render kept the stored lists"
