#!/usr/bin/env bash
# A profile with devices, pipes and leftovers in place of its files still starts, and one profile
# runs one copy: a second start says so, exits 0 and makes the first open its panel, whatever its
# runtime folder and whatever became of the lock files (links, the administrator's files, files
# the user may only read, deleted ones; as a user without privileges), also ten starts at once.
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
# configuration home), with the same configuration but another data folder (both would write
# defaults.json), and from another network namespace: each says so, exits 0 and opens the first's
# panel.
mkdir -m 700 "$E2E_TMP/other-runtime"
mkdir -p "$HOME/.local" "$E2E_TMP/other-data"
rm -rf "$HOME/.config" "$HOME/.local/share" # the home folder's defaults lead to the profile's folders
ln -s "$XDG_CONFIG_HOME" "$HOME/.config"
ln -s "$XDG_DATA_HOME" "$HOME/.local/share"
ln -s "$HOME" "$E2E_TMP/home-link"
ln -s "$XDG_CONFIG_HOME" "$E2E_TMP/config-link"
# A start in a network namespace of its own cannot reach the running copy's abstract names: the
# lock files keep it out and it asks at the runtime folder's socket.
hows=(same same other-runtime no-runtime home-link config-link other-data)
if unshare -n true 2>/dev/null; then
    hows+=(other-network)
else
    echo "profile: no network namespace of its own here: that start is left out" >&2
fi
round=0
for how in "${hows[@]}"; do
    round=$((round + 1))
    case "$how" in
        same) start=("$E2E_BIN") ;;
        other-network) start=(unshare -n "$E2E_BIN") ;;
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
kill "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null || true
E2E_APP_PID=""

# Ten starts at once on one profile: one runs, and each of the other nine has it open its panel
# (it says so with the running copy's pid) and exits 0, however early it came.
starts="$E2E_TMP/starts"
mkdir "$starts"
start_pids=()
for i in $(seq 10); do
    ( rc=0; RIDGELARK_DEBUG_SIGNALS=1 "$E2E_BIN" >/dev/null 2>"$starts/$i.err" || rc=$?; echo "$rc" >"$starts/$i.rc" ) &
    start_pids+=($!)
done
for _ in $(seq 1200); do
    [ "$(ls "$starts" | grep -c '\.rc$')" -ge 9 ] && break
    sleep 0.05
done
[ "$(ls "$starts" | grep -c '\.rc$')" -eq 9 ] || fail "ten starts at once: $(ls "$starts" | grep -c '\.rc$') ended, not nine"
holder_err=""
for i in $(seq 10); do [ -e "$starts/$i.rc" ] || holder_err="$starts/$i.err"; done
for _ in $(seq 400); do grep -q "Debug signal controls ready (pid=" "$holder_err" && break; sleep 0.05; done
E2E_APP_PID=$(sed -n 's/.*Debug signal controls ready (pid=\([0-9]*\).*/\1/p' "$holder_err")
[ -n "$E2E_APP_PID" ] || fail "ten starts at once: the running copy did not start: $(cat "$holder_err")"
for i in $(seq 10); do
    [ -e "$starts/$i.rc" ] || continue
    [ "$(cat "$starts/$i.rc")" = 0 ] || fail "ten starts at once: start $i exited $(cat "$starts/$i.rc")"
    grep -qxF "Ridgelark is already running on this profile (pid $E2E_APP_PID); asked it to open its panel." "$starts/$i.err" \
        || fail "ten starts at once: start $i said: $(cat "$starts/$i.err")"
done
for _ in $(seq 200); do
    [ "$(grep -c '^Asked by a second start to open the panel$' "$holder_err")" -ge 9 ] && break
    sleep 0.05
done
[ "$(grep -c '^Asked by a second start to open the panel$' "$holder_err")" -eq 9 ] \
    || fail "ten starts at once: the running copy was asked $(grep -c '^Asked by a second start' "$holder_err") times"
[ "$(xdotool search --onlyvisible --name '^Ridgelark$' | wc -l)" -eq 1 ] || fail "ten starts at once: more than one panel"
kill "$E2E_APP_PID"
wait "${start_pids[@]}" 2>/dev/null || true
E2E_APP_PID=""

# As a user without privileges (the administrator opens any file whatever its mode), two copies on
# one profile from two sessions (two runtime folders: ssh, cron, su, a second login), with the lock
# files the administrator left by a run with sudo, the user's own at 0444, dangling links, and
# every lock file deleted while the first runs: the second start finds the first and exits 0.
if [ "$(id -u)" -eq 0 ]; then
    user=65534
    as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)
else
    user=$(id -u)
    as_user=(env)
    echo "profile: not run by the administrator: the administrator's lock files are left out" >&2
fi
"${as_user[@]}" test -x "$E2E_BIN" || fail "the user $user cannot run $E2E_BIN: the build folder must be readable by all"
chmod 711 "$E2E_TMP"
area="$E2E_TMP/user"
mkdir -m 755 "$area"
for round in sudo read-only links deleted; do
    rm -rf "${area:?}"/*
    mkdir -p "$area/home" "$area/config/Ridgelark" "$area/data/Ridgelark" "$area/runtime-a" "$area/runtime-b"
    chmod 700 "$area/runtime-a" "$area/runtime-b"
    [ "$(id -u)" -ne 0 ] || chown -R "$user:$user" "$area"/*
    locks=()
    for folder in "$area/config/Ridgelark" "$area/data/Ridgelark"; do
        locks+=("$folder/org.ridgelark.Ridgelark.lock")
        for runtime in "$area/runtime-a" "$area/runtime-b"; do
            locks+=("$runtime/org.ridgelark.Ridgelark-$(stat -L -c '%d-%i' "$folder").lock")
        done
    done
    case "$round" in
        sudo)
            [ "$(id -u)" -eq 0 ] || continue
            for lock in "${locks[@]}"; do : >"$lock"; chmod 600 "$lock"; done ;;
        read-only) for lock in "${locks[@]}"; do "${as_user[@]}" touch "$lock"; chmod 444 "$lock"; done ;;
        links) for lock in "${locks[@]}"; do "${as_user[@]}" ln -s "$area/nowhere" "$lock"; done ;;
    esac
    as_env=(env HOME="$area/home" XDG_CONFIG_HOME="$area/config" XDG_DATA_HOME="$area/data" XDG_CACHE_HOME="$area/home/.cache")
    "${as_user[@]}" "${as_env[@]}" XDG_RUNTIME_DIR="$area/runtime-a" RIDGELARK_DEBUG_SIGNALS=1 "$E2E_BIN" >/dev/null 2>"$E2E_TMP/user.err" &
    E2E_APP_PID=$!
    for _ in $(seq 400); do grep -q "Debug signal controls ready" "$E2E_TMP/user.err" && break; sleep 0.05; done
    grep -qF "Debug signal controls ready (pid=$E2E_APP_PID" "$E2E_TMP/user.err" \
        || fail "as a user, $round: the first copy did not start: $(cat "$E2E_TMP/user.err")"
    [ "$round" != deleted ] || rm -f "${locks[@]}"
    rc=0
    "${as_user[@]}" "${as_env[@]}" XDG_RUNTIME_DIR="$area/runtime-b" timeout 30 "$E2E_BIN" >/dev/null 2>"$E2E_TMP/second.err" || rc=$?
    [ "$rc" -eq 0 ] || fail "as a user, $round: second start exited $rc: $(cat "$E2E_TMP/second.err")"
    grep -qxF "Ridgelark is already running on this profile (pid $E2E_APP_PID); asked it to open its panel." \
        "$E2E_TMP/second.err" || fail "as a user, $round: second start said: $(cat "$E2E_TMP/second.err")"
    for _ in $(seq 100); do grep -q '^Asked by a second start to open the panel$' "$E2E_TMP/user.err" && break; sleep 0.05; done
    grep -q '^Asked by a second start to open the panel$' "$E2E_TMP/user.err" || fail "as a user, $round: the first copy was not asked"
    [ ! -e "$area/nowhere" ] || fail "as a user, $round: a link at a lock's name was followed"
    [ "$(xdotool search --onlyvisible --name '^Ridgelark$' | wc -l)" -eq 1 ] || fail "as a user, $round: more than one panel"
    kill "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=""
done
echo "profile: ok"
