#!/usr/bin/env bash
# What JUNKSIFT.DB and the flood rules cost: whole runs over the corpus of
# bench/run.sh (same MB, SEED, ROUNDS, BENCH_DIR), files in the page cache,
# each round timing
#
#   no store    the corpus configuration, JUNKSIFT.DB unusable (a link
#               into nowhere): the run goes on without it, as before it
#   store       the corpus configuration: run and removal rows written
#               after each commit (every run does this)
#   flood       plus FLOODLIMIT 1000000 24 and CROSSPOST 1000000 24: every
#               echomail message counted, its text keyed and recorded;
#               the limits are never reached, so the same spam goes
#
# and prints the median wall time of each and the ratios to "no store".
# Checks that every run removed exactly the planted spam.
#
#   bash bench/flood.sh
#   MB=50 ROUNDS=5 bash bench/flood.sh
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
MB=${MB:-200}
SEED=${SEED:-1}
ROUNDS=${ROUNDS:-3}
WORK=${BENCH_DIR:-$ROOT/build-bench/work}
BUILD=$ROOT/build-bench

echo "== build (Release)"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DJS_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target junksift make_corpus >/dev/null

CORPUS=$WORK/corpus
STAMP="mb=$MB seed=$SEED"
if [ "$(cat "$CORPUS/stamp" 2>/dev/null)" != "$STAMP" ]; then
  echo "== corpus ($STAMP)"
  rm -rf "$CORPUS"
  "$BUILD/bench/make_corpus" "$CORPUS" --mb "$MB" --seed "$SEED"
  echo "$STAMP" > "$CORPUS/stamp"
fi
BYTES=$(awk '$1=="bytes"{print $2}' "$CORPUS/expected.txt")
SPAM=$(awk '$1=="spam"{print $2}' "$CORPUS/expected.txt")
MESSAGES=$(awk '$1=="messages"{print $2}' "$CORPUS/expected.txt")

RUN=$WORK/flood
mkdir -p "$RUN"
cp "$CORPUS/JUNKSIFT.CFG" "$RUN/plain.cfg"
{ cat "$CORPUS/JUNKSIFT.CFG"; printf 'FLOODLIMIT 1000000 24\nCROSSPOST 1000000 24\n'; } \
  > "$RUN/flood.cfg"

now() { date +%s.%N; }
load() { cut -d' ' -f1 /proc/loadavg; }

# A fresh home and mail directory under $RUN/$1 (configuration $2; "nostore"
# as $3 makes JUNKSIFT.DB unusable), on disk before anything is timed.
prepare() {
  local dir=$RUN/$1
  rm -rf "$dir"
  mkdir -p "$dir/prog" "$dir/mail"
  cp "$BUILD/junksift" "$dir/prog/"
  cp "$2" "$dir/prog/JUNKSIFT.CFG"
  [ "${3:-}" = nostore ] && ln -s /nonexistent/junksift/JUNKSIFT.DB "$dir/prog/JUNKSIFT.DB"
  cp "$CORPUS"/packets/*.pkt "$dir/mail/"
  sync
}

# Runs JUNKSIFT in $RUN/$1; prints its wall time; checks the removals.
junksift() {
  local dir=$RUN/$1 t0 t1 n
  t0=$(now)
  (cd "$dir/prog" && ./junksift "$dir/mail/*.*" </dev/null >"$dir/junksift.out" 2>&1) ||
    { echo "junksift failed:" >&2; tail -20 "$dir/junksift.out" >&2; exit 1; }
  t1=$(now)
  n=$(grep -c 'Deleted message' "$dir/prog/JUNKSIFT.LOG" || true)
  if [ "$n" != "$SPAM" ]; then
    echo "MISMATCH: $1 removed $n messages, the corpus holds $SPAM spam" >&2
    exit 1
  fi
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f", b - a}'
}

: > "$RUN/rounds.txt"
for round in $(seq 1 "$ROUNDS"); do
  echo "== round $round of $ROUNDS"
  prepare nostore "$RUN/plain.cfg" nostore
  l=$(load)
  t_none=$(junksift nostore)
  prepare store "$RUN/plain.cfg"
  t_store=$(junksift store)
  prepare flood "$RUN/flood.cfg"
  t_flood=$(junksift flood)
  echo "$t_none $t_store $t_flood $l" >> "$RUN/rounds.txt"
  echo "   no store $t_none s, store $t_store s, flood $t_flood s (load $l)"
done

median() {  # column $1 of file $2
  awk -v c="$1" '{print $c}' "$2" | sort -g |
    awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
NONE=$(median 1 "$RUN/rounds.txt")
STORE=$(median 2 "$RUN/rounds.txt")
FLOOD=$(median 3 "$RUN/rounds.txt")
DB=$(stat -c %s "$RUN/flood/prog/JUNKSIFT.DB")
LOADS=$(awk '{printf "%s%s", sep, $4; sep = " "}' "$RUN/rounds.txt")
awk -v bytes="$BYTES" -v messages="$MESSAGES" -v spam="$SPAM" -v none="$NONE" \
    -v store="$STORE" -v flood="$FLOOD" -v db="$DB" -v loads="$LOADS" 'BEGIN {
  mb = bytes / 1e6;
  printf "corpus      %.1f MB, %d messages, %d spam (all removed in every run)\n", mb, messages, spam;
  printf "                                     wall      MB/s   vs no store\n";
  printf "no store (JUNKSIFT.DB unusable)   %6.2f s %8.1f\n", none, mb / none;
  printf "store (run and removal rows)      %6.2f s %8.1f   %+.1f %%\n", store, mb / store, (store / none - 1) * 100;
  printf "FLOODLIMIT + CROSSPOST            %6.2f s %8.1f   %+.1f %%\n", flood, mb / flood, (flood / none - 1) * 100;
  printf "JUNKSIFT.DB after the flood run   %.1f MB\n", db / 1e6;
  printf "load average        %s (one per round)\n", loads;
}'
