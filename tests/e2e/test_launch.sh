#!/usr/bin/env bash
# The program starts as a small borderless window at the top centre, quiet on standard error
# unless the debug flag is exactly "1".
source "$(dirname "$0")/lib.sh"
e2e_start_x

e2e_start_app RIDGELARK_DEBUG_SIGNALS=yes
win=$(e2e_window)
e2e_wait_geometry "$win" "860 0 200 32"
sleep 1
kill -0 "$E2E_APP_PID" || fail "program ended"
[ ! -s "$E2E_STDERR" ] || fail "unexpected standard error output: $(cat "$E2E_STDERR")"
# No window manager decorations were asked for.
xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "window is in the taskbar"
e2e_screenshot collapsed >/dev/null
kill "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null || true
E2E_APP_PID=""
echo "launch: ok"
