#!/usr/bin/env bash
# A start tidies beside a self-updating install only what an update left there: a folder of the
# user's named Ridgelark.backup or Ridgelark.new stays whole, a folder mounted inside a backup that
# an update left is not emptied (the rest of the backup goes), and a whole copy at Ridgelark.new
# that the program was started from stays whole while the program runs from it.
source "$(dirname "$0")/lib.sh"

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
UPDATE_WORK="$TMPDIR/ridgelark-$(id -u)/update"
mkdir -p "$UPDATE_WORK"
chmod 700 "$TMPDIR/ridgelark-$(id -u)"

# Every file under the folders with its content, to compare before and after a start.
contents() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); }

# Starts the program at $1 and waits until its start-up tidy is done: it empties the temporary
# update folder after tidying beside the install, so a file left there marks the end.
start_and_tidy() {
    : >"$UPDATE_WORK/stale-archive.tar.gz"
    E2E_BIN="$1"
    e2e_start_app RIDGELARK_DEBUG_SIGNALS=1
    local end=$((SECONDS + 30))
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
