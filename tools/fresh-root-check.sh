#!/usr/bin/env bash
# Proves that README's two commands work on a fresh Debian machine: makes a
# new Debian root of the release asked for with debootstrap (from the Debian
# mirror this machine's apt uses), with nothing in it but sudo and git, clones
# this repository into it, and there, as a user who may use sudo:
#   1. ./play: installs the game's packages, builds and starts the game, which
#      runs under an X display of this machine until its main menu shows;
#   2. ./run-tests: installs the test packages, builds everything and runs
#      the whole suite.
# Then reports each step's time, the test counts and pass or fail, unmounts
# what it mounted and removes the root (kept with --keep).
#
# Runs as root (debootstrap and chroot need it); takes long (the two builds
# start from nothing). See --help.
set -euo pipefail

ROOT_SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PROGRAM="$(basename "$0")"

usage() {
  cat <<EOF
Usage: $PROGRAM [options] RELEASE

Makes a fresh Debian root of RELEASE, clones the project into it and runs
./play (until the game's main menu shows) and ./run-tests there as a user
with sudo, then reports.

RELEASE is one of:
  bookworm, 12    Debian 12
  trixie, 13      Debian 13

Options:
  --dir DIR       make the root in DIR (must not exist; default: a new folder
                  under /var/tmp)
  --mirror URL    the Debian mirror (default: the first one in this machine's
                  /etc/apt/sources.list or /etc/apt/sources.list.d)
  --commit REV    the commit to check (default: HEAD of this clone)
  --keep          keep the root afterwards (default: removed)
  --skip-tests    run ./play only
  -h, --help      this text

Needs root, and debootstrap, Xvfb, xdotool and python3 on this machine.
Exit status: 0 when both commands passed, 1 when one failed, 2 for wrong use.
EOF
}

die_usage() {
  echo "$PROGRAM: $*" >&2
  echo "Try '$PROGRAM --help'." >&2
  exit 2
}

RELEASE="" DIR="" MIRROR="" COMMIT="HEAD" KEEP=0 SKIP_TESTS=0
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --dir) [ $# -ge 2 ] || die_usage "--dir needs a folder"; DIR="$2"; shift 2 ;;
    --mirror) [ $# -ge 2 ] || die_usage "--mirror needs a URL"; MIRROR="$2"; shift 2 ;;
    --commit) [ $# -ge 2 ] || die_usage "--commit needs a revision"; COMMIT="$2"; shift 2 ;;
    --keep) KEEP=1; shift ;;
    --skip-tests) SKIP_TESTS=1; shift ;;
    -*) die_usage "unknown option '$1'" ;;
    *) [ -z "$RELEASE" ] || die_usage "one release only (got '$RELEASE' and '$1')"; RELEASE="$1"; shift ;;
  esac
done
[ -n "$RELEASE" ] || die_usage "which release? (bookworm or 12, trixie or 13)"
case "$RELEASE" in
  bookworm | 12) CODENAME=bookworm VERSION=12 ;;
  trixie | 13) CODENAME=trixie VERSION=13 ;;
  *) die_usage "unknown release '$RELEASE' (known: bookworm or 12, trixie or 13)" ;;
esac

[ "$(id -u)" -eq 0 ] || { echo "$PROGRAM: needs root (debootstrap and chroot); run it with sudo" >&2; exit 2; }
for tool in debootstrap chroot git python3 Xvfb xdotool mount umount findmnt; do
  command -v "$tool" >/dev/null ||
    { echo "$PROGRAM: $tool is missing (apt-get install debootstrap xvfb xdotool python3 git)" >&2; exit 2; }
done
REV="$(git -C "$ROOT_SRC" rev-parse --verify "$COMMIT^{commit}" 2>/dev/null)" ||
  die_usage "no commit '$COMMIT' in $ROOT_SRC"
git -C "$ROOT_SRC" diff --quiet HEAD 2>/dev/null ||
  echo "note: $ROOT_SRC has uncommitted changes; the check uses commit ${REV:0:12} without them"

# The mirror apt already uses ("URIs:" of a deb822 file or a "deb" line).
if [ -z "$MIRROR" ]; then
  MIRROR="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed -n -e 's/^URIs:[[:space:]]*\(\S*\).*/\1/p' -e 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\(\S*\).*/\2/p' |
    grep -E '/debian/?$' | head -n 1 || true)"
  MIRROR="${MIRROR:-http://deb.debian.org/debian}"
fi
MIRROR="${MIRROR%/}"
SECURITY="${MIRROR%/debian}/debian-security"

if [ -z "$DIR" ]; then
  DIR="$(mktemp -d "/var/tmp/zephyrion-fresh-$CODENAME-XXXXXX")"
  rmdir "$DIR"
fi
[ ! -e "$DIR" ] || die_usage "$DIR exists already"
DIR="$(realpath -m "$DIR")"
LOGS="$DIR.logs"
mkdir -p "$LOGS"

USER_NAME=player
MOUNTED=()
PLAY_PID=""
START=$SECONDS

say() { printf '[%4d s] %s\n' $((SECONDS - START)) "$*"; }

# Processes whose root is the new root (a server a test left, gpg-agent) hold
# its mounts: they are ended before the unmount.
end_processes_inside() {
  local p root
  for p in /proc/[0-9]*; do
    root="$(readlink "$p/root" 2>/dev/null || true)"
    [ "$root" = "$DIR" ] && kill -KILL "${p#/proc/}" 2>/dev/null || true
  done
}

cleanup() {
  local status=$?
  set +e
  [ -n "$PLAY_PID" ] && kill -KILL -- "-$PLAY_PID" 2>/dev/null
  end_processes_inside
  local i
  for ((i = ${#MOUNTED[@]} - 1; i >= 0; i--)); do
    umount "${MOUNTED[$i]}" 2>/dev/null || umount -l "${MOUNTED[$i]}"
  done
  if [ $KEEP -eq 0 ] && [ -d "$DIR" ]; then
    if findmnt -rn -o TARGET | grep -q "^$DIR\(/\|$\)"; then
      echo "$PROGRAM: something is still mounted under $DIR; it is left in place" >&2
    else
      rm -rf --one-file-system "$DIR"
    fi
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mount_in() { # mount_in TARGET MOUNT-ARGS...
  local target="$DIR$1"
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  MOUNTED+=("$target")
}

# as_user COMMAND: runs COMMAND in the clone as the user, with a user's plain
# environment (a user's PATH has no sbin folders).
as_user() {
  chroot "$DIR" /usr/sbin/runuser -u "$USER_NAME" -- /usr/bin/env -i HOME="/home/$USER_NAME" USER="$USER_NAME" \
    LOGNAME="$USER_NAME" SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 TERM=dumb \
    ${DISPLAY_NAME:+DISPLAY=$DISPLAY_NAME} /bin/bash -c "cd ~/zephyrion && $1"
}

echo "Fresh Debian $VERSION ($CODENAME) root in $DIR, from $MIRROR; commit ${REV:0:12}; logs in $LOGS"

# --- the root -------------------------------------------------------------------
say "debootstrap $CODENAME (minbase, plus sudo and git)"
T0=$SECONDS
debootstrap --variant=minbase --include=sudo,git,ca-certificates "$CODENAME" "$DIR" "$MIRROR" \
  >"$LOGS/debootstrap.log" 2>&1 || { tail -n 30 "$LOGS/debootstrap.log"; say "FAIL: debootstrap"; exit 1; }
T_DEBOOTSTRAP=$((SECONDS - T0))
{
  echo "deb $MIRROR $CODENAME main"
  echo "deb $MIRROR $CODENAME-updates main"
  echo "deb $SECURITY $CODENAME-security main"
} >"$DIR/etc/apt/sources.list"
cp /etc/resolv.conf "$DIR/etc/resolv.conf" 2>/dev/null || true
echo "zephyrion-fresh" >"$DIR/etc/hostname"
printf '127.0.0.1 localhost %s zephyrion-fresh\n::1 localhost ip6-localhost ip6-loopback\n' "$(hostname)" >"$DIR/etc/hosts"
# Packages' services (PostgreSQL) are not started in the root: the tests start their own.
printf '#!/bin/sh\nexit 101\n' >"$DIR/usr/sbin/policy-rc.d"
chmod 755 "$DIR/usr/sbin/policy-rc.d"

mount_in /proc -t proc proc
mount_in /sys -t sysfs sysfs
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs -o mode=1777 tmpfs
mount_in /run -t tmpfs -o mode=755 tmpfs
mkdir -p "$DIR/run/lock" && chmod 1777 "$DIR/run/lock"

chroot "$DIR" /usr/sbin/useradd -m -s /bin/bash "$USER_NAME"
echo "$USER_NAME ALL=(ALL) NOPASSWD: ALL" >"$DIR/etc/sudoers.d/$USER_NAME"
chmod 440 "$DIR/etc/sudoers.d/$USER_NAME"

say "cloning the project (commit ${REV:0:12})"
git clone -q --no-checkout "$ROOT_SRC" "$DIR/home/$USER_NAME/zephyrion"
git -C "$DIR/home/$USER_NAME/zephyrion" -c advice.detachedHead=false checkout -q "$REV"
chroot "$DIR" chown -R "$USER_NAME:$USER_NAME" "/home/$USER_NAME/zephyrion"

# --- ./play -------------------------------------------------------------------------
# The game shows on a private X display of this machine; X clients in the
# root reach it through its abstract socket (the root shares this machine's
# network). A watcher here waits for the main menu, then ends the game.
say "./play, until the game's main menu shows"
T0=$SECONDS
PLAY_STATUS=0
set +e
python3 - "$DIR" "$USER_NAME" "$LOGS" <<'EOF'
import os, signal, subprocess, sys, time
root, user, logs = sys.argv[1:4]
clone = os.path.join(root, "home", user, "zephyrion")
sys.path.insert(0, os.path.join(clone, "tests", "realrun"))
import realrun
from realrun import Display, Game, Failure, main_menu, wait_until

with Display() as d:
    env = ["env", "-i", "HOME=/home/" + user, "USER=" + user, "LOGNAME=" + user, "SHELL=/bin/bash",
           "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "TERM=dumb", "DISPLAY=" + d.name]
    log = open(os.path.join(logs, "play.log"), "wb")
    proc = subprocess.Popen(["chroot", root, "/usr/sbin/runuser", "-u", user, "--"] + env +
                            ["/bin/bash", "-c", "cd ~/zephyrion && exec ./play"],
                            stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
    t0 = time.monotonic()
    try:
        def alive():
            if proc.poll() is not None:
                raise Failure("./play ended with status %s before the menu showed" % proc.returncode)
        found = wait_until("the game's window", lambda: d.output(
            ["xdotool", "search", "--onlyvisible", "--name", "^Zephyrion$"]), timeout=4 * 3600, interval=1, alive=alive)
        shown = time.monotonic() - t0
        g = Game(d, os.path.join(clone, "build"), os.path.join(logs, "play-shots"))
        g.proc, g.window = proc, int(found.split()[0])
        g.wait_picture("the main menu", lambda s: main_menu(g, s), timeout=120)
        menu = time.monotonic() - t0
        g.save("main-menu", g.wait_still("the main menu at rest", timeout=60))
        print("window after %.0f s, main menu after %.0f s" % (shown, menu))
        status = 0
    except Failure as e:
        print("FAIL: %s" % e)
        status = 1
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        log.close()
sys.exit(status)
EOF
PLAY_STATUS=$?
set -e
T_PLAY=$((SECONDS - T0))
end_processes_inside
ALSA_LINES="$(grep -c 'ALSA lib' "$LOGS/play.log" || true)"
BUILD_WARNINGS="$(grep -c 'warning:' "$LOGS/play.log" || true)"
if [ $PLAY_STATUS -eq 0 ]; then
  say "./play: the main menu showed (${T_PLAY} s; $BUILD_WARNINGS compiler warnings, $ALSA_LINES ALSA lines)"
else
  tail -n 30 "$LOGS/play.log"
  say "FAIL: ./play (${T_PLAY} s, see $LOGS/play.log)"
fi

# --- ./run-tests --------------------------------------------------------------------
TESTS_STATUS=0 T_TESTS=0 SUMMARY="not run"
if [ $SKIP_TESTS -eq 0 ]; then
  say "./run-tests"
  T0=$SECONDS
  set +e
  as_user "./run-tests" >"$LOGS/run-tests.log" 2>&1
  TESTS_STATUS=$?
  set -e
  T_TESTS=$((SECONDS - T0))
  end_processes_inside
  SUMMARY="$(grep -E '^[0-9]+% tests passed' "$LOGS/run-tests.log" | tail -n 1)"
  SUMMARY="${SUMMARY:-no test summary (status $TESTS_STATUS)}"
  SKIPPED="$(grep -c '\*\*\*Skipped\|Not Run' "$LOGS/run-tests.log" || true)"
  TEST_WARNINGS="$(grep -c 'warning:' "$LOGS/run-tests.log" || true)"
  if [ $TESTS_STATUS -eq 0 ]; then
    say "./run-tests: $SUMMARY, $SKIPPED skipped (${T_TESTS} s; $TEST_WARNINGS compiler warnings)"
  else
    grep -E '^\s+[0-9]+ - .*\(' "$LOGS/run-tests.log" | head -n 40
    tail -n 20 "$LOGS/run-tests.log"
    say "FAIL: ./run-tests: $SUMMARY (${T_TESTS} s, see $LOGS/run-tests.log)"
  fi
fi

echo
echo "Debian $VERSION ($CODENAME), commit ${REV:0:12}:"
echo "  debootstrap  ${T_DEBOOTSTRAP} s"
echo "  ./play       ${T_PLAY} s  $([ $PLAY_STATUS -eq 0 ] && echo "pass: main menu shown" || echo FAIL)"
[ $SKIP_TESTS -eq 1 ] ||
  echo "  ./run-tests  ${T_TESTS} s  $([ $TESTS_STATUS -eq 0 ] && echo pass || echo FAIL): $SUMMARY"
echo "  total        $((SECONDS - START)) s; logs in $LOGS"
[ $PLAY_STATUS -eq 0 ] && [ $TESTS_STATUS -eq 0 ]
