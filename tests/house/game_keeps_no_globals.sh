#!/bin/sh
# The game world keeps no state outside itself: the game library's objects
# define no writable data (no global or static variable, no function's static,
# in .data, .bss or thread-local storage; constant tables live in read-only
# sections), and they refer to no writable data of the libraries under them
# (the program's clock, keyboard, generator, sheets... reach a game only
# through the TWorldIo it is given).
#   game_keeps_no_globals.sh GAME_LIBRARY [LIBRARY_BELOW...]
game=$1
shift
[ -f "$game" ] || { echo "no game library at $game"; exit 2; }
command -v objdump >/dev/null && command -v nm >/dev/null || { echo "skipped: no binutils"; exit 77; }
status=0

# Data objects in writable sections; the exception-handling personality's
# reference, which the compiler places in every object that may throw, is not
# the game's.
defined=$(objdump -t -C "$game" |
  grep -E '[[:space:]]O[[:space:]]+\.(data|bss|tdata|tbss)' |
  grep -vE '[[:space:]]O[[:space:]]+\.data\.rel\.ro' |
  grep -v 'DW\.ref\.__gxx_personality_v0' |
  sed -E 's/^.*\t[0-9a-f]+ +//' | sort -u)
if [ -n "$defined" ]; then
  echo "the game library keeps writable state of its own:"
  echo "$defined" | sed 's/^/  /'
  status=1
fi

# Writable data the libraries below define that the game refers to.
if [ $# -gt 0 ]; then
  work=$(mktemp -d) || exit 2
  for lib in "$@"; do nm --defined-only "$lib" 2>/dev/null; done |
    awk '$2 ~ /^[DBGSV]$/ {print $3}' | sort -u > "$work/below"
  nm -u "$game" | awk '{print $2}' | sort -u > "$work/used"
  shared=$(comm -12 "$work/below" "$work/used")
  rm -rf "$work"
  if [ -n "$shared" ]; then
    echo "the game library reads or writes the program's global state:"
    echo "$shared" | c++filt | sed 's/^/  /'
    status=1
  fi
fi
[ $status -eq 0 ] && echo "the game library keeps and touches no global state"
exit $status
