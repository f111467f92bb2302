#!/bin/sh
# command_lines.sh GAME REPLAY: each case runs a program with a time limit (a
# program that starts instead of answering fails here rather than hanging)
# and checks its exit status, its standard output and its standard error.
set -u
game=$1 replay=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# check NAME STATUS OUT-PATTERN ERR-PATTERN ERR-LINES -- COMMAND...
# A pattern is a grep -E expression the output must match ("" : must be empty);
# ERR-LINES is the exact line count of the standard error ("-": any).
check() {
  name=$1 want=$2 out=$3 err=$4 lines=$5
  shift 6
  (cd "$dir" && timeout 20 "$@" >"$dir/out" 2>"$dir/err")
  status=$?
  ok=1
  [ "$status" = "$want" ] || { echo "$name: exit status $status, not $want"; ok=0; }
  if [ -z "$out" ]; then [ ! -s "$dir/out" ] || { echo "$name: unexpected output"; ok=0; }
  else grep -Eq "$out" "$dir/out" || { echo "$name: output lacks /$out/"; ok=0; }; fi
  if [ -z "$err" ]; then [ ! -s "$dir/err" ] || { echo "$name: unexpected error output"; ok=0; }
  else grep -Eq "$err" "$dir/err" || { echo "$name: error output lacks /$err/"; ok=0; }; fi
  if [ "$lines" != "-" ]; then
    n=$(wc -l <"$dir/err")
    [ "$n" -eq "$lines" ] || { echo "$name: $n lines of error output, not $lines"; ok=0; }
  fi
  if [ $ok = 1 ]; then echo "ok   $name"; else
    echo "---- output:"; cat "$dir/out"; echo "---- error output:"; cat "$dir/err"
    failures=$((failures + 1)); fi
}

nodisplay="env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"
usage='^usage: zephyrion \[RECORD\]'
# Every case runs without a display: an answer must not need one.
check "game --help"          0 "$usage"              ""                     0 -- $nodisplay "$game" --help
check "game -h"              0 "$usage"              ""                     0 -- $nodisplay "$game" -h
check "game --version"       0 '^zephyrion [0-9]+\.' ""                     0 -- $nodisplay "$game" --version
check "game --help --bogus"  0 "$usage"              ""                     0 -- $nodisplay "$game" --help --bogus
check "game --bogus"         2 ""  "unknown option '--bogus'"               - -- $nodisplay "$game" --bogus
check "game --bogus usage"   2 ""  "$usage"                                 - -- $nodisplay "$game" --bogus
check "game -x"              2 ""  "unknown option '-x'"                    - -- $nodisplay "$game" -x
check "game two records"     2 ""  "one record at a time"                   - -- $nodisplay "$game" a.rec b.rec
check "game a record"        1 ""  "^Zephyrion: no display to open"         1 -- $nodisplay "$game" x.rec
check "game no display"      1 ""  "^Zephyrion: no display to open"         1 -- $nodisplay "$game"
check "game offscreen only"  1 ""  "no display to open"                     1 -- env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY= "$game"
check "replay --help"        0 '^usage: zephyrion-replay' ""                0 -- $nodisplay "$replay" --help
check "replay --version"     0 '^zephyrion-replay [0-9]+\.' ""              0 -- $nodisplay "$replay" --version
check "replay --bogus"       2 ""  "unknown option '--bogus'"               - -- $nodisplay "$replay" --bogus
check "replay no record"     2 ""  '^usage: zephyrion-replay'               - -- $nodisplay "$replay"
check "replay missing file"  2 ""  "cannot read"                            1 -- $nodisplay "$replay" missing.rec

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
