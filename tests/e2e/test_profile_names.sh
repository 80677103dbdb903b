#!/usr/bin/env bash
# Anyone may take a profile's abstract socket names (they are listed in /proc/net/unix): another
# user's process that took them first, whether it does not listen, listens or keeps its queue
# full, neither keeps a user's copy from starting nor stalls it, and a second start of the user
# still has the running copy open its panel. Both users are without privileges (the
# administrator may use any file whatever its mode).
source "$(dirname "$0")/lib.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "profile names: needs two users: run as the administrator (skipped)" >&2
    exit 0
fi
e2e_start_x
xdotool mousemove 10 700
owner=65534 other=65533
as_owner=(setpriv --reuid="$owner" --regid="$owner" --clear-groups)
as_other=(setpriv --reuid="$other" --regid="$other" --clear-groups)
"${as_owner[@]}" test -x "$E2E_BIN" || fail "the user $owner cannot run $E2E_BIN: the build folder must be readable by all"
chmod 711 "$E2E_TMP"
cat >"$E2E_TMP/take-names.py" <<'PY'
import signal, socket, sys
how, names, kept = sys.argv[1], sys.argv[2:], []
for name in names:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind("\0" + name)
    if how != "bound":
        s.listen(0 if how == "full" else 8)
    while how == "full":  # connects to itself until its queue takes no more
        c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        c.setblocking(False)
        try:
            c.connect("\0" + name)
        except BlockingIOError:
            break
        kept.append(c)
    kept.append(s)
print("ready", flush=True)
signal.pause()
PY
chmod 644 "$E2E_TMP/take-names.py"
area="$E2E_TMP/user"
mkdir -m 755 "$area"
for how in bound listening full; do
    rm -rf "${area:?}"/*
    mkdir -p "$area/home" "$area/config/Ridgelark" "$area/data/Ridgelark" "$area/runtime"
    chmod 700 "$area/runtime"
    chown -R "$owner:$owner" "$area"/*
    names=()
    for folder in "$area/config/Ridgelark" "$area/data/Ridgelark"; do
        names+=("org.ridgelark.Ridgelark/$(stat -L -c '%d:%i' "$folder")")
    done
    : >"$E2E_TMP/names.out"
    "${as_other[@]}" /usr/bin/python3 "$E2E_TMP/take-names.py" "$how" "${names[@]}" >"$E2E_TMP/names.out" 2>&1 &
    squatter=$!
    E2E_PIDS+=("$squatter")
    for _ in $(seq 200); do grep -q '^ready$' "$E2E_TMP/names.out" && break; sleep 0.05; done
    grep -q '^ready$' "$E2E_TMP/names.out" || fail "$how: the other user could not take the names: $(cat "$E2E_TMP/names.out")"
    for name in "${names[@]}"; do grep -qF "@$name" /proc/net/unix || fail "$how: $name is not taken"; done

    as_env=(env HOME="$area/home" XDG_CONFIG_HOME="$area/config" XDG_DATA_HOME="$area/data"
            XDG_CACHE_HOME="$area/home/.cache" XDG_RUNTIME_DIR="$area/runtime")
    "${as_owner[@]}" "${as_env[@]}" RIDGELARK_DEBUG_SIGNALS=1 "$E2E_BIN" >/dev/null 2>"$E2E_TMP/user.err" &
    E2E_APP_PID=$!
    for _ in $(seq 400); do
        grep -q "Debug signal controls ready" "$E2E_TMP/user.err" && break
        kill -0 "$E2E_APP_PID" 2>/dev/null || break
        sleep 0.05
    done
    grep -qF "Debug signal controls ready (pid=$E2E_APP_PID" "$E2E_TMP/user.err" \
        || fail "$how: the user's copy did not start: $(cat "$E2E_TMP/user.err")"
    e2e_window >/dev/null

    rc=0
    "${as_owner[@]}" "${as_env[@]}" timeout 30 "$E2E_BIN" >/dev/null 2>"$E2E_TMP/second.err" || rc=$?
    [ "$rc" -eq 0 ] || fail "$how: the second start exited $rc: $(cat "$E2E_TMP/second.err")"
    grep -qxF "Ridgelark is already running on this profile (pid $E2E_APP_PID); asked it to open its panel." \
        "$E2E_TMP/second.err" || fail "$how: the second start said: $(cat "$E2E_TMP/second.err")"
    for _ in $(seq 100); do grep -q '^Asked by a second start to open the panel$' "$E2E_TMP/user.err" && break; sleep 0.05; done
    grep -q '^Asked by a second start to open the panel$' "$E2E_TMP/user.err" || fail "$how: the running copy was not asked"
    for _ in $(seq 100); do grep -q '^EXPANDED' "$E2E_TMP/user.err" && break; sleep 0.05; done
    grep -q '^EXPANDED' "$E2E_TMP/user.err" || fail "$how: the panel did not open"
    [ "$(xdotool search --onlyvisible --name '^Ridgelark$' | wc -l)" -eq 1 ] || fail "$how: not one panel"

    kill "$E2E_APP_PID"; wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=""
    kill "$squatter"; wait "$squatter" 2>/dev/null || true
done
echo "profile names: ok"
