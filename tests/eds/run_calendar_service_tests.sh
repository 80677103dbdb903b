#!/usr/bin/env bash
# Runs the calendar source against a real, private calendar data server (see lib.sh). A machine
# without the server skips these cases (exit 77), saying so.
set -euo pipefail
bin="${1:?usage: run_calendar_service_tests.sh path/to/ridgelark_calendar_service_tests}"
source "$(dirname "$0")/lib.sh"
if ! eds_available; then
    echo "SKIP: evolution-data-server or dbus-run-session is not installed"
    exit 77
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
       XDG_RUNTIME_DIR="$tmp/runtime" GSETTINGS_BACKEND=memory TZ="${TZ:-Europe/Berlin}"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eds_seed
export RIDGELARK_TEST_TASKS_FILE="$XDG_DATA_HOME/evolution/tasks/system/tasks.ics"
dbus-run-session -- "$bin" --gtest_brief=1
