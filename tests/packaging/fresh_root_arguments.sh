#!/usr/bin/env bash
# tools/fresh-root-check.sh as a maintainer meets it, without making a root:
# --help, the releases it knows by name and number, and every wrong use
# refused with status 2 and a message before anything is made.
#
#   fresh_root_arguments.sh <source folder>
set -euo pipefail

SCRIPT="$1/tools/fresh-root-check.sh"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# run ARGS...: the script's status in $status, its output in $T/out. A
# debootstrap stand-in first on PATH records a call and fails, so that a
# case that gets past the checks makes nothing.
mkdir -p "$T/bin"
printf '#!/bin/sh\necho "debootstrap $*" >>"%s/calls"\nexit 1\n' "$T" >"$T/bin/debootstrap"
chmod 755 "$T/bin/debootstrap"
run() {
  set +e
  PATH="$T/bin:$PATH" timeout 60 "$SCRIPT" "$@" >"$T/out" 2>&1
  status=$?
  set -e
}

run --help
[ "$status" = 0 ] || { cat "$T/out"; fail "--help: status $status"; }
for line in "Usage: fresh-root-check.sh" "bookworm, 12" "trixie, 13" "--keep" "--dir DIR"; do
  grep -qF -- "$line" "$T/out" || { cat "$T/out"; fail "--help does not mention '$line'"; }
done
run -h
[ "$status" = 0 ] || fail "-h: status $status"

# Wrong use: arguments, then the message it must give.
CASES=(
  "sid|unknown release 'sid'"
  "14|unknown release '14'"
  "Bookworm|unknown release 'Bookworm'"
  "|which release?"
  "12 13|one release only"
  "--frobnicate 12|unknown option '--frobnicate'"
  "12 --dir|--dir needs a folder"
  "--mirror|--mirror needs a URL"
  "13 --commit no-such-commit-anywhere|no commit 'no-such-commit-anywhere'"
  "12 --dir $T|$T exists already"
)
for c in "${CASES[@]}"; do
  IFS='|' read -r args want <<<"$c"
  read -r -a argv <<<"$args"
  run "${argv[@]}"
  if [ "$(id -u)" -ne 0 ] && grep -q "needs root" "$T/out"; then
    # A release it knows passes the argument checks, then stops for want of root.
    case "$want" in *release*|*option*|*needs*|*"one release"*) ;; *) continue ;; esac
  fi
  [ "$status" = 2 ] || { cat "$T/out"; fail "'$args': status $status, expected 2"; }
  grep -qF -- "$want" "$T/out" || { cat "$T/out"; fail "'$args': the message lacks '$want'"; }
  grep -qF -- "--help" "$T/out" || [ "$(id -u)" -ne 0 ] || { cat "$T/out"; fail "'$args': no pointer to --help"; }
  [ ! -e "$T/calls" ] || fail "'$args': debootstrap was run"
done

# The releases it knows, by name and number, get past the checks (a user
# who is not root is stopped there; root meets the failing debootstrap).
for release in bookworm 12 trixie 13; do
  rm -f "$T/calls"
  run --dir "$T/root-$release" "$release"
  if [ "$(id -u)" -ne 0 ]; then
    grep -q "needs root" "$T/out" || { cat "$T/out"; fail "$release: not refused for want of root"; }
  else
    grep -q "^debootstrap .*--variant=minbase" "$T/calls" 2>/dev/null ||
      { cat "$T/out"; fail "$release: debootstrap was not asked for the root"; }
    case "$release" in 12 | bookworm) codename=bookworm ;; *) codename=trixie ;; esac
    grep -q " $codename $T/root-$release " "$T/calls" || fail "$release: debootstrap was not asked for $codename: $(cat "$T/calls")"
    [ "$status" = 1 ] || { cat "$T/out"; fail "$release: a failed debootstrap gave status $status"; }
    [ ! -e "$T/root-$release" ] || fail "$release: the failed root was left behind"
    grep -q "FAIL: debootstrap" "$T/out" || { cat "$T/out"; fail "$release: the failure is not reported"; }
  fi
done
echo "fresh-root-check.sh: arguments checked"
