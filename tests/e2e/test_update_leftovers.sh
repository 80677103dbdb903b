#!/usr/bin/env bash
# A start tidies beside a self-updating install only what an update left there: a folder of the
# user's named Ridgelark.backup or Ridgelark.new stays whole, a folder mounted inside a backup that
# an update left is not emptied (the rest of the backup goes), and a whole copy at Ridgelark.new
# that the program was started from stays whole while the program runs from it. Started from a
# whole Ridgelark.backup while Ridgelark is a folder of the user's, it leaves that folder where it
# is; and a link swapped in at Ridgelark.backup again and again while the start removes the backup
# never costs the user's files. The program runs as an unprivileged user, since root ignores file
# modes and owners: the install and the user's folders are that user's, root only mounts.
source "$(dirname "$0")/lib.sh"

RUN_UID=65534
RUN_GID=65534
chmod 711 "$E2E_TMP"

OPT="$E2E_TMP/opt"
INSTALL="$OPT/Ridgelark"
BUILT="$E2E_BIN"
install_copy() {
    mkdir -p "$1/bin"
    cp "$BUILT" "$1/bin/ridgelark"
    cp "$(dirname "$BUILT")/ridgelark-fetch" "$1/bin/ridgelark-fetch"
    echo "0.0.1" >"$1/VERSION"
    echo "self-updating" >"$1/SELF_UPDATING_INSTALL"
}
install_copy "$INSTALL"

MOUNTED=""
# The mount goes before the test's folder is removed, whatever ends the test; the clean-up then
# sees the test's status (errexit is off for that, or the status would end the handler).
trap 'rc=$?; set +e; [ -z "$MOUNTED" ] || umount "$MOUNTED" 2>/dev/null; (exit $rc); e2e_cleanup' EXIT

mkdir -p "$XDG_CONFIG_HOME/Ridgelark"
echo '{"ridgelark.onboardingCompleted":{"bool":true},"UpdateAutoCheck":{"bool":false}}' \
    >"$XDG_CONFIG_HOME/Ridgelark/defaults.json"
export TMPDIR="$E2E_TMP/tmp"
UPDATE_WORK="$TMPDIR/ridgelark-$RUN_UID/update"
mkdir -p "$UPDATE_WORK"
chmod 700 "$TMPDIR/ridgelark-$RUN_UID"

# Every file under the folders with its content, to compare before and after a start.
contents() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); }

# The install, the profile and the temporary folder become the unprivileged user's.
own_all() {
    chown -R "$RUN_UID:$RUN_GID" "$OPT" "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" \
        "$XDG_RUNTIME_DIR" "$TMPDIR"
}
start_and_tidy() {
    own_all
    launch_and_tidy "$1"
}
# Starts the program at $1 as the unprivileged user and waits until its start-up tidy is done: it
# empties the temporary update folder after tidying beside the install, so a file left there
# marks the end.
launch_and_tidy() {
    : >"$UPDATE_WORK/stale-archive.tar.gz"
    chown "$RUN_UID:$RUN_GID" "$UPDATE_WORK/stale-archive.tar.gz"
    : >"$E2E_STDOUT"
    : >"$E2E_STDERR"
    setpriv --reuid="$RUN_UID" --regid="$RUN_GID" --clear-groups env RIDGELARK_DEBUG_SIGNALS=1 "$1" \
        >"$E2E_STDOUT" 2>"$E2E_STDERR" &
    E2E_APP_PID=$!
    local end=$((SECONDS + 60))
    while [ $SECONDS -lt $end ] && [ -e "$UPDATE_WORK/stale-archive.tar.gz" ]; do sleep 0.1; done
    [ ! -e "$UPDATE_WORK/stale-archive.tar.gz" ] || fail "the start-up tidy did not run"
    kill -0 "$E2E_APP_PID" 2>/dev/null || fail "the program ended after its start"
}
stop_app() {
    kill "$E2E_APP_PID"
    wait "$E2E_APP_PID" 2>/dev/null || true
    E2E_APP_PID=""
}

e2e_start_x

# 1. Folders of the user's at the two names stay whole.
for name in backup new; do
    mkdir -p "$INSTALL.$name/photos"
    echo "mine $name" >"$INSTALL.$name/notes.txt"
    echo "photo $name" >"$INSTALL.$name/photos/a.jpg"
done
before_backup=$(contents "$INSTALL.backup")
before_new=$(contents "$INSTALL.new")
start_and_tidy "$INSTALL/bin/ridgelark"
[ "$(contents "$INSTALL.backup")" = "$before_backup" ] || fail "a folder of the user's at Ridgelark.backup changed"
[ "$(contents "$INSTALL.new")" = "$before_new" ] || fail "a folder of the user's at Ridgelark.new changed"
stop_app
rm -rf "$INSTALL.backup" "$INSTALL.new"
echo "folders of the user's beside the install stay: ok"

# 2. A backup an update left goes, but not a folder mounted inside it.
install_copy "$INSTALL.backup"
mkdir -p "$E2E_TMP/elsewhere" "$INSTALL.backup/share/mounted"
echo "mine" >"$E2E_TMP/elsewhere/notes.txt"
chown -R "$RUN_UID:$RUN_GID" "$E2E_TMP/elsewhere"
if mount --bind "$E2E_TMP/elsewhere" "$INSTALL.backup/share/mounted" 2>"$E2E_TMP/mount.err"; then
    MOUNTED="$INSTALL.backup/share/mounted"
    start_and_tidy "$INSTALL/bin/ridgelark"
    [ "$(cat "$E2E_TMP/elsewhere/notes.txt" 2>/dev/null)" = "mine" ] || fail "the folder mounted inside the backup was emptied"
    [ ! -e "$INSTALL.backup/bin" ] || fail "the backup an update left was not removed"
    umount "$MOUNTED"
    MOUNTED=""
    stop_app
    echo "a mounted folder inside a backup stays: ok"
else
    echo "SKIP (mounting is not permitted here: $(cat "$E2E_TMP/mount.err")); the backup alone"
    rmdir "$INSTALL.backup/share/mounted"
    start_and_tidy "$INSTALL/bin/ridgelark"
    [ ! -e "$INSTALL.backup" ] || fail "the backup an update left was not removed"
    stop_app
fi
rm -rf "$INSTALL.backup"

# 3. Started from a whole copy at Ridgelark.new while Ridgelark is whole: the copy it runs from
# stays, with its web helper, and its panel comes up.
install_copy "$INSTALL.new"
before_new=$(contents "$INSTALL.new")
start_and_tidy "$INSTALL.new/bin/ridgelark"
e2e_wait_line "Debug signal controls ready"
e2e_window >/dev/null
[ "$(contents "$INSTALL.new")" = "$before_new" ] || fail "the folder the program runs from changed"
[ "$(contents "$INSTALL")" = "$(contents "$INSTALL.new")" ] || fail "the install folder changed"
echo "the folder the program runs from stays: ok"
stop_app
rm -rf "$INSTALL.new"

# 4. Started from a whole backup while Ridgelark is a folder of the user's (no install marker):
# that folder stays where it is, nothing takes the name Ridgelark.new, and the program runs from
# the backup.
mv "$INSTALL" "$INSTALL.backup"
mkdir -p "$INSTALL/photos"
echo "mine" >"$INSTALL/notes.txt"
echo "photo" >"$INSTALL/photos/a.jpg"
before_user=$(contents "$INSTALL")
before_backup=$(contents "$INSTALL.backup")
start_and_tidy "$INSTALL.backup/bin/ridgelark"
[ "$(contents "$INSTALL")" = "$before_user" ] || fail "the user's folder at Ridgelark was moved or changed"
[ ! -e "$INSTALL.new" ] || fail "the user's folder at Ridgelark was moved aside to Ridgelark.new"
[ "$(contents "$INSTALL.backup")" = "$before_backup" ] || fail "the backup the program runs from changed"
stop_app
rm -rf "$INSTALL"
mv "$INSTALL.backup" "$INSTALL"
echo "a folder of the user's at the install's name stays: ok"

# 5. While the start removes a backup an update left, a link to a folder of the user's is swapped
# with the backup's name as fast as it goes: the user's files stay, whatever the start met there.
# The user's files have the names of the backup's, so that a removal by name through the link
# would meet them.
USER_FILES="$E2E_TMP/user-files"
mkdir -p "$USER_FILES/photos"
echo "photo" >"$USER_FILES/photos/a.jpg"
for n in $(seq 10 40); do echo "mine" >"$USER_FILES/file-$n"; done
chown -R "$RUN_UID:$RUN_GID" "$USER_FILES"
before_user=$(contents "$USER_FILES")
for try in 1 2 3 4; do
    rm -rf "$INSTALL.backup" "$OPT/swap" "$OPT"/.ridgelark-removing-*
    mkdir -p "$INSTALL.backup/bin"
    echo "0.0.1" >"$INSTALL.backup/VERSION"
    echo "self-updating" >"$INSTALL.backup/SELF_UPDATING_INSTALL"
    : >"$INSTALL.backup/bin/ridgelark"
    for n in $(seq 10 40); do echo "$n" >"$INSTALL.backup/file-$n"; done
    ln -s "$USER_FILES" "$OPT/swap"
    rm -f "$E2E_TMP/stop-swapping"
    own_all
    python3 - "$INSTALL.backup" "$OPT/swap" "$E2E_TMP/stop-swapping" <<'PYEOF' &
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
a, b = (p.encode() for p in sys.argv[1:3])
stop = sys.argv[3]
while not os.path.exists(stop):
    for _ in range(200):
        libc.renameat2(-100, a, -100, b, 2)  # AT_FDCWD, RENAME_EXCHANGE
PYEOF
    swapper=$!
    E2E_PIDS+=("$swapper")
    launch_and_tidy "$INSTALL/bin/ridgelark"
    : >"$E2E_TMP/stop-swapping"
    wait "$swapper" 2>/dev/null || true
    stop_app
    [ "$(contents "$USER_FILES")" = "$before_user" ] || fail "the user's files went in try $try"
done
rm -rf "$INSTALL.backup" "$OPT/swap"
echo "a link swapped in at the backup's name loses nothing: ok"
