#!/bin/sh
# Lays out the C++ sources by .clang-format.
#   tools/format.sh          reformat every tracked .cpp and .h in place
#   tools/format.sh --check  change nothing; list the files that would change
#                            and how many lines, exit 1 if any would
#   tools/format.sh --check --test   the same as the house test runs it
#
# The layout is the one clang-format 14 (Debian 12) and clang-format 19
# (Debian 13) agree on: the check runs with every clang-format of those
# versions installed (clang-format, clang-format-14 ... clang-format-19), so
# a line the two versions lay out differently is found on either release.
# Debian 12 has both (./run-tests installs clang-format-19 beside it); write
# such a line so that both agree (for example "T x = {};" for "struct T x {};").
set -eu
cd "$(dirname "$0")/.."

# The clang-format commands to check with: each version from 14 to 19 once.
formatters() {
  seen=""
  for cf in clang-format clang-format-14 clang-format-15 clang-format-16 clang-format-17 clang-format-18 \
    clang-format-19; do
    command -v "$cf" >/dev/null || continue
    v=$("$cf" --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')
    [ -n "$v" ] && [ "$v" -ge 14 ] && [ "$v" -le 19 ] || continue
    case " $seen " in *" $v "*) continue ;; esac
    seen="$seen $v"
    echo "$cf"
  done
}

if [ "${1:-}" = "--check" ]; then
  list=$(formatters)
  if [ -z "$list" ]; then
    if [ "${2:-}" = "--test" ]; then
      echo "skipped: no clang-format 14 to 19 is installed (apt-get install clang-format)"
      exit 77
    fi
    echo "no clang-format 14 to 19 is installed (apt-get install clang-format)" >&2
    exit 2
  fi
  if [ "${2:-}" = "--test" ]; then
    git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "skipped: not a git checkout"; exit 77; }
  fi
  status=0
  for cf in $list; do
    echo "with $($cf --version | sed 's/^.*clang-format/clang-format/')"
    # One run over every source; each place a reformat would change is one
    # "code should be clang-formatted" line.
    places=$(git ls-files -z '*.cpp' '*.h' | xargs -0 "$cf" --style=file --dry-run 2>&1 |
      sed -n 's/^\(.*\):[0-9]*:[0-9]*: [a-z]*: code should be clang-formatted.*/\1/p' | sort | uniq -c || true)
    files=0 total=0
    while read -r n f; do
      [ -n "$f" ] || continue
      echo "$f: $n places"
      files=$((files + 1)) total=$((total + n))
    done <<EOF2
$places
EOF2
    echo "$files files, $total places to change"
    [ "$files" -eq 0 ] || status=1
  done
  [ "$status" -eq 0 ] || { echo "tools/format.sh lays them out (see above for lines the versions disagree on)"; exit 1; }
else
  cf=$(formatters | head -n 1)
  [ -n "$cf" ] || { echo "clang-format is not installed (apt-get install clang-format)" >&2; exit 2; }
  git ls-files -z '*.cpp' '*.h' | xargs -0 "$cf" --style=file -i
fi
