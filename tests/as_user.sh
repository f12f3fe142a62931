#!/bin/sh
# Runs a test command as a user without privileges: the superuser passes every permission
# check, so a test of read-only files, folders that take no new file or a save by a file's
# owner shows nothing when run as root (as CI runs the suite). Run by such a user already,
# the command runs as it is. Run by root, it runs as the system user tallowin-test (made with
# useradd when missing) with a home of its own for the run, so the build tree must be
# readable by other users (as a checkout is by default).
set -eu
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
user=tallowin-test
if ! id -u "$user" >/dev/null 2>&1; then
  # CTest runs tests side by side: one of them makes the user.
  flock /tmp/.tallowin-test-user.lock sh -c "id -u $user >/dev/null 2>&1 ||
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
            --shell /usr/sbin/nologin $user"
fi
as_user() {
  setpriv --reuid="$user" --regid="$user" --init-groups -- "$@"
}
case "$1" in
  */*) program=$1 ;;
  *) program=$(command -v "$1") ;;
esac
if ! as_user test -x "$program"; then
  echo "as_user.sh: the user $user cannot run $1; make the build tree readable by others" >&2
  exit 1
fi
home=$(mktemp -d /tmp/tallowin-test-home.XXXXXX)
chown "$user:" "$home"
chmod 700 "$home"
status=0
HOME=$home XDG_RUNTIME_DIR=$home as_user "$@" || status=$?
rm -rf "$home"
exit "$status"
