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
# and prints the median wall time of each, the ratios to "no store", and
# the peak memory of the no-store and flood runs.
# Checks that every run removed exactly the planted spam.
#
#   bash bench/flood.sh
#   MB=50 ROUNDS=5 bash bench/flood.sh
set -euo pipefail

. "$(dirname "$0")/common.sh"

bench_need_time
bench_build junksift make_corpus
bench_corpus

RUN=$WORK/flood
mkdir -p "$RUN"
cp "$CORPUS/JUNKSIFT.CFG" "$RUN/plain.cfg"
{ cat "$CORPUS/JUNKSIFT.CFG"; printf 'FLOODLIMIT 1000000 24\nCROSSPOST 1000000 24\n'; } \
  > "$RUN/flood.cfg"

# Runs JUNKSIFT in $RUN/$1; prints its wall time; checks the removals.
# Its peak memory goes to $RUN/$1/peak.txt (kB).
junksift() {
  local dir=$RUN/$1 t0 t1 n
  t0=$(now)
  (cd "$dir/prog" && /usr/bin/time -f %M -o "$dir/peak.txt" \
     ./junksift "$dir/mail/*.*" </dev/null >"$dir/junksift.out" 2>&1) ||
    { echo "junksift failed:" >&2; tail -20 "$dir/junksift.out" >&2; exit 1; }
  t1=$(now)
  n=$(grep -c 'Deleted message' "$dir/prog/JUNKSIFT.LOG" || true)
  if [ "$n" != "$SPAM" ]; then
    echo "MISMATCH: $1 removed $n messages, the corpus holds $SPAM spam" >&2
    exit 1
  fi
  elapsed "$t0" "$t1"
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
  echo "$t_none $t_store $t_flood $l $(cat "$RUN/nostore/peak.txt") $(cat "$RUN/flood/peak.txt")" \
    >> "$RUN/rounds.txt"
  echo "   no store $t_none s, store $t_store s, flood $t_flood s (load $l)"
done

NONE=$(median 1 "$RUN/rounds.txt")
STORE=$(median 2 "$RUN/rounds.txt")
FLOOD=$(median 3 "$RUN/rounds.txt")
DB=$(stat -c %s "$RUN/flood/prog/JUNKSIFT.DB")
LOADS=$(awk '{printf "%s%s", sep, $4; sep = " "}' "$RUN/rounds.txt")
PEAK_NONE=$(awk '$5 > m {m = $5} END {print m}' "$RUN/rounds.txt")
PEAK_FLOOD=$(awk '$6 > m {m = $6} END {print m}' "$RUN/rounds.txt")
awk -v bytes="$BYTES" -v messages="$MESSAGES" -v spam="$SPAM" -v none="$NONE" \
    -v store="$STORE" -v flood="$FLOOD" -v db="$DB" -v loads="$LOADS" \
    -v peak_none="$PEAK_NONE" -v peak_flood="$PEAK_FLOOD" 'BEGIN {
  mb = bytes / 1e6;
  printf "corpus      %.1f MB, %d messages, %d spam (all removed in every run)\n", mb, messages, spam;
  printf "                                     wall      MB/s   vs no store\n";
  printf "no store (JUNKSIFT.DB unusable)   %6.2f s %8.1f\n", none, mb / none;
  printf "store (run and removal rows)      %6.2f s %8.1f   %+.1f %%\n", store, mb / store, (store / none - 1) * 100;
  printf "FLOODLIMIT + CROSSPOST            %6.2f s %8.1f   %+.1f %%\n", flood, mb / flood, (flood / none - 1) * 100;
  printf "JUNKSIFT.DB after the flood run   %.1f MB\n", db / 1e6;
  printf "peak memory         %.1f MB no store, %.1f MB flood\n", peak_none / 1024, peak_flood / 1024;
  printf "load average        %s (one per round)\n", loads;
}'
