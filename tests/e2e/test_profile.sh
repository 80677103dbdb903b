#!/usr/bin/env bash
# A profile with devices, pipes and leftovers in place of its files still starts, and one profile
# runs one copy: a second start says so, exits 0 and makes the first open its panel, whatever its
# runtime folder, also with links at the lock files' names.
source "$(dirname "$0")/lib.sh"
e2e_start_x
xdotool mousemove 10 700
data="$XDG_DATA_HOME/Ridgelark"; config="$XDG_CONFIG_HOME/Ridgelark"; autostart="$XDG_CONFIG_HOME/autostart"
mkdir -p "$data" "$config" "$autostart"

# Endless devices and pipes where files belong (the autostart folder is shared with others).
ln -s /dev/zero "$data/grid.json"
mkfifo "$E2E_TMP/fifo"
ln -s "$E2E_TMP/fifo" "$data/shelf.json"
mkfifo "$data/theme.json"
ln -s "$E2E_TMP/fifo" "$config/defaults.json"
ln -s /dev/zero "$autostart/org.ridgelark.Ridgelark.desktop"
# What an interrupted save leaves behind, and files of the same look that are not ours.
head -c 100000 /dev/urandom >"$data/grid.json.Xy12Ab"
echo keep >"$data/grid.json.bak"
echo keep >"$data/notes.json.Xy12Ab"

e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready (pid=$E2E_APP_PID" 20
grep -qF "Notch panel ordered front (theme=midnight, widgets=4, pages=1)" "$E2E_STDERR" || fail "not the first-run layout"
e2e_window >/dev/null
[ ! -e "$data/grid.json.Xy12Ab" ] || fail "stale temporary file left"
[ -e "$data/grid.json.bak" ] && [ -e "$data/notes.json.Xy12Ab" ] || fail "removed a file that is not ours"
[ -L "$data/grid.json" ] && [ -p "$data/theme.json" ] || fail "a file was replaced before any change"

# A second start on the same profile, from this session (twice), from another session's runtime
# folder and from none (cron, ssh, su), through links to its folders (the home folder, the
# configuration home), and with the same configuration but another data folder (both would write
# defaults.json): each says so, exits 0 and opens the first's panel.
mkdir -m 700 "$E2E_TMP/other-runtime"
mkdir -p "$HOME/.local" "$E2E_TMP/other-data"
rm -rf "$HOME/.config" "$HOME/.local/share" # the home folder's defaults lead to the profile's folders
ln -s "$XDG_CONFIG_HOME" "$HOME/.config"
ln -s "$XDG_DATA_HOME" "$HOME/.local/share"
ln -s "$HOME" "$E2E_TMP/home-link"
ln -s "$XDG_CONFIG_HOME" "$E2E_TMP/config-link"
round=0
for how in same same other-runtime no-runtime home-link config-link other-data; do
    round=$((round + 1))
    case "$how" in
        same) start=("$E2E_BIN") ;;
        other-runtime) start=(env XDG_RUNTIME_DIR="$E2E_TMP/other-runtime" "$E2E_BIN") ;;
        no-runtime) start=(env -u XDG_RUNTIME_DIR "$E2E_BIN") ;;
        home-link) start=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$E2E_TMP/home-link" "$E2E_BIN") ;;
        config-link) start=(env XDG_CONFIG_HOME="$E2E_TMP/config-link" "$E2E_BIN") ;;
        other-data) start=(env XDG_DATA_HOME="$E2E_TMP/other-data" "$E2E_BIN") ;;
    esac
    rc=0
    timeout 20 "${start[@]}" >"$E2E_TMP/second.out" 2>"$E2E_TMP/second.err" || rc=$?
    [ "$rc" -eq 0 ] || fail "round $round ($how): second start exited $rc: $(cat "$E2E_TMP/second.err")"
    grep -qxF "Ridgelark is already running on this profile (pid $E2E_APP_PID); asked it to open its panel." \
        "$E2E_TMP/second.err" || fail "round $round ($how): second start said: $(cat "$E2E_TMP/second.err")"
    for _ in $(seq 100); do
        [ "$(grep -c '^Asked by a second start to open the panel$' "$E2E_STDERR")" -ge "$round" ] && break
        sleep 0.05
    done
    [ "$(grep -c '^Asked by a second start to open the panel$' "$E2E_STDERR")" -eq "$round" ] \
        || fail "round $round: the first copy was not asked"
    for _ in $(seq 100); do
        [ "$(grep -c '^EXPANDED' "$E2E_STDERR")" -ge "$round" ] && break
        sleep 0.05
    done
    [ "$(grep -c '^EXPANDED' "$E2E_STDERR")" -ge "$round" ] || fail "round $round: the panel did not open"
    # It opened pinned (the pointer is away): it stays until it is closed.
    kill -USR2 "$E2E_APP_PID"
    for _ in $(seq 100); do
        [ "$(grep -c '^COLLAPSED' "$E2E_STDERR")" -ge "$round" ] && break
        sleep 0.05
    done
    [ "$(grep -c '^COLLAPSED' "$E2E_STDERR")" -eq "$round" ] || fail "round $round: the panel closed by itself or not at all"
done
[ "$(xdotool search --onlyvisible --name '^Ridgelark$' | wc -l)" -eq 1 ] || fail "more than one panel"

# Another profile runs beside it.
other="$E2E_TMP/other"
mkdir -p "$other/config" "$other/data"
XDG_CONFIG_HOME="$other/config" XDG_DATA_HOME="$other/data" RIDGELARK_DEBUG_SIGNALS=1 "$E2E_BIN" \
    >/dev/null 2>"$E2E_TMP/other.err" &
other_pid=$!
for _ in $(seq 200); do grep -qF "Debug signal controls ready" "$E2E_TMP/other.err" && break; sleep 0.05; done
kill -0 "$other_pid" 2>/dev/null || fail "a copy on another profile did not run: $(cat "$E2E_TMP/other.err")"
kill "$other_pid"; wait "$other_pid" 2>/dev/null || true

# Once the first copy has been killed, the next start runs.
kill -KILL "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null || true
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready (pid=$E2E_APP_PID" 20

# Dangling links in place of both lock files (never followed) let no second copy in either: the
# folders' locks in the runtime folder hold.
kill -KILL "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null || true
for lock in "$config/org.ridgelark.Ridgelark.lock" "$data/org.ridgelark.Ridgelark.lock"; do
    rm -f "$lock"
    ln -s "$E2E_TMP/nowhere" "$lock"
done
e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
e2e_wait_line "Debug signal controls ready (pid=$E2E_APP_PID" 20
rc=0
timeout 20 "$E2E_BIN" >"$E2E_TMP/second.out" 2>"$E2E_TMP/second.err" || rc=$?
[ "$rc" -eq 0 ] || fail "links at the locks: second start exited $rc: $(cat "$E2E_TMP/second.err")"
grep -qxF "Ridgelark is already running on this profile (pid $E2E_APP_PID); asked it to open its panel." \
    "$E2E_TMP/second.err" || fail "links at the locks: second start said: $(cat "$E2E_TMP/second.err")"
[ ! -e "$E2E_TMP/nowhere" ] || fail "a link at a lock's name was followed"
[ "$(xdotool search --onlyvisible --name '^Ridgelark$' | wc -l)" -eq 1 ] || fail "more than one panel"
echo "profile: ok"
