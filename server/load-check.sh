#!/bin/sh
# Load checks of the score server (not tests: they print figures). Each starts
# a server on a free loopback port with a fresh table.
#   server/load-check.sh [BUILD_DIR] [COUNT] [CLIENTS]
# 1. COUNT results (default 1,000) from CLIENTS parallel players (default 16),
#    then every result is checked as stored exactly once;
# 2. honest players' version-plus-result round trips while 64 silent
#    connections and a flood of 10,000 version requests from other addresses
#    run beside them: round trips a second, median and 99th percentile times,
#    none lost (goal: 99th percentile at most 50 ms);
# 3. BURST players (default 200) finishing at the same moment, each sending
#    the version request, the result and the record of a game of its own:
#    every answer, every record verified (goal: within a minute), and the
#    records checked a second with every core working;
# 4. on a table of ROWS results (default 1,000,000, made first: a few
#    minutes): honest players sending version, result and record while 2,000
#    slow connections from 125 addresses trickle a byte every 5 s, a flood of
#    20,000 version requests and 40 name searches a second run beside them;
#    then every acknowledged result is checked as stored once. The honest
#    players start once the slow connections are held and go on for 12 s;
#    it runs twice, the refused slow connections opened again 100 ms after
#    each refusal, then at once.
#   BURST=200 ROWS=1000000 server/load-check.sh [BUILD_DIR] [COUNT] [CLIENTS]
# ONLY=million runs the last check alone; TABLE=FILE starts it from a copy of
# a table made before (FILE is kept as it is) instead of making one.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
COUNT=${2:-1000}
CLIENTS=${3:-16}
SERVER=$BUILD/server/zephyrion-scores
LOAD=$BUILD/server/zephyrion-scores-load
[ -x "$SERVER" ] && [ -x "$LOAD" ] || { echo "build the targets zephyrion-scores and zephyrion-scores-load first" >&2; exit 2; }

DIR=$(mktemp -d)
PID=
cleanup() { [ -n "$PID" ] && kill "$PID" 2>/dev/null; rm -rf "$DIR"; }
trap cleanup EXIT

BURST=${BURST:-200}
ROWS=${ROWS:-1000000}
# Thousands of connections at once.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

start() {
  : >"$DIR/$1.out"
  "$SERVER" --port 0 --db "$DIR/$1.db" >"$DIR/$1.out" 2>&1 &
  PID=$!
  PORT=
  for _ in $(seq 600); do
    PORT=$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$DIR/$1.out")
    [ -n "$PORT" ] && return 0
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "the server did not start:" >&2; cat "$DIR/$1.out" >&2; exit 1
}
stop() { kill "$PID"; wait "$PID" || true; PID=; }

status=0
if [ "${ONLY:-}" != million ]; then
echo "== $COUNT results from $CLIENTS players at once"
start load
"$LOAD" --port "$PORT" --count "$COUNT" --clients "$CLIENTS" || status=1
stop
"$LOAD" --verify "$DIR/load.db" --count "$COUNT" || status=1

echo "== honest players beside silent connections and a flood"
start abuse
"$LOAD" --abuse --port "$PORT" --idle 64 --flood 10000 --clients 4 || status=1
stop

echo "== $BURST players finishing at the same moment, each with its game's record"
start burst
"$LOAD" --burst "$BURST" --port "$PORT" || status=1
stop

fi

TABLE=${TABLE:-}
if [ -z "$TABLE" ]; then
  TABLE=$DIR/filled.db
  "$LOAD" --fill "$ROWS" --db "$TABLE" || status=1
fi
# Twice on the same table: the slow connections the server will not hold
# opened again 100 ms after each refusal, then at once (a flood of
# connections of its own, on the same two cores as the server).
for again in 100 0; do
  echo "== a table of $ROWS results: honest players for 12 s beside slow connections (refused ones opened again after $again ms), a flood and name searches"
  cp "$TABLE" "$DIR/million.db"
  start million
  "$LOAD" --abuse --port "$PORT" --slow 2000 --slow-addresses 125 --again-ms "$again" --seconds 12 --flood 20000 \
    --searches 40 --with-records --clients 4 --save-acknowledged "$DIR/acknowledged" || status=1
  stop
  "$LOAD" --verify-acknowledged "$DIR/acknowledged" --db "$DIR/million.db" || status=1
  rm -f "$DIR/million.db"*
done
exit $status
