#!/usr/bin/env bash
# Throughput benchmark over a generated corpus of packets.  Each round
# times, over the same bytes, files in the page cache:
#
#   scan-only   JUNKSIFT with every rule made unmatchable (last character
#               replaced): reads, indexes and tests every message, writes
#               nothing but its log
#   whole run   JUNKSIFT as configured: removes the planted spam, files it,
#               rewrites the packets and makes everything durable
#   grep        LC_ALL=C grep -c -F -i -f phrases.txt
#   floor       cp -r of the corpus + sync -f of the copy: every byte
#               written once and brought to disk
#
# and prints the median of the rounds for each (wall time, MB/s), the
# ratios, the peak memory of the whole run, and where the whole run's time
# went by phase (JUNKSIFT_PHASES=1).  The machine's load average is shown
# with every round: figures from a busy machine swing.
#
#   bash bench/run.sh                # 200 MB corpus, seed 1, 3 rounds
#   MB=50 SEED=7 ROUNDS=5 bash bench/run.sh
#   CHARSET=CP866 bash bench/run.sh   # every text in one set, rules in UTF-8
#   BENCH_DIR=/some/disk bash bench/run.sh   # where corpus and runs live
#
# Checks that the whole run removed exactly the planted spam and the
# scan-only run nothing.  The corpus is kept between runs and made again
# only when MB or SEED change.
set -euo pipefail

. "$(dirname "$0")/common.sh"

bench_need_time

bench_build junksift make_corpus matcher_speed
bench_corpus
PACKETS=$(find "$CORPUS/packets" -name '*.pkt' | wc -l)

# The rules of the scan-only run: the same texts with their last ASCII
# character replaced, so the automaton keeps its shape but nothing matches.
RUN=$WORK/run
mkdir -p "$RUN"
LC_ALL=C sed -E 's/^((KILL[A-Z]*|AREAKILL)[[:space:]]+[^[:space:]]+[[:space:]].*)[ -~]([^ -~]*)$/\1}\3/' \
  "$CORPUS/JUNKSIFT.CFG" > "$RUN/scan.cfg"

# Runs JUNKSIFT in $RUN/$1; prints its wall time.
junksift() {
  local dir=$RUN/$1 t0 t1
  t0=$(now)
  (cd "$dir/prog" && JUNKSIFT_PHASES=1 /usr/bin/time -v -o "$dir/time.txt" \
     ./junksift "$dir/mail/*.*" </dev/null >"$dir/junksift.out" 2>"$dir/junksift.err") ||
    { echo "junksift failed:" >&2; tail -20 "$dir/junksift.out" "$dir/junksift.err" >&2; exit 1; }
  t1=$(now)
  elapsed "$t0" "$t1"
}

removed() { grep -c 'Deleted message' "$RUN/$1/prog/JUNKSIFT.LOG" || true; }

: > "$RUN/rounds.txt"
: > "$RUN/phases.txt"
PEAK_KB=0
for round in $(seq 1 "$ROUNDS"); do
  echo "== round $round of $ROUNDS"
  prepare whole "$CORPUS/JUNKSIFT.CFG"
  load_whole=$(load)
  t_whole=$(junksift whole)
  grep '^phases ' "$RUN/whole/junksift.err" >> "$RUN/phases.txt"
  kb=$(awk -F': ' '/Maximum resident set size/{print $2}' "$RUN/whole/time.txt")
  [ "$kb" -gt "$PEAK_KB" ] && PEAK_KB=$kb
  n=$(removed whole)
  if [ "$n" != "$SPAM" ]; then
    echo "MISMATCH: the whole run removed $n messages, the corpus holds $SPAM spam" >&2
    exit 1
  fi

  prepare scan "$RUN/scan.cfg"
  t_scan=$(junksift scan)
  n=$(removed scan)
  if [ "$n" != "0" ]; then
    echo "MISMATCH: the scan-only run removed $n messages" >&2
    exit 1
  fi

  t0=$(now)
  LC_ALL=C grep -c -F -i -f "$CORPUS/phrases.txt" "$CORPUS"/packets/*.pkt >"$RUN/grep.out" || true
  t1=$(now)
  t_grep=$(elapsed "$t0" "$t1")

  rm -rf "$RUN/floor"
  sync
  t0=$(now)
  cp -r "$CORPUS/packets" "$RUN/floor"
  sync -f "$RUN/floor"
  t1=$(now)
  t_floor=$(elapsed "$t0" "$t1")
  rm -rf "$RUN/floor"

  echo "$t_scan $t_whole $t_grep $t_floor $load_whole" >> "$RUN/rounds.txt"
  echo "   scan-only $t_scan s, whole run $t_whole s, grep $t_grep s, floor $t_floor s" \
       "(load $load_whole)"
done

echo "== automaton alone"
"$BUILD/bench/matcher_speed" "$CORPUS"

echo "== results (median of $ROUNDS rounds)"
SCAN=$(median 1 "$RUN/rounds.txt")
WHOLE=$(median 2 "$RUN/rounds.txt")
GREP=$(median 3 "$RUN/rounds.txt")
FLOOR=$(median 4 "$RUN/rounds.txt")
PHASES=""
for i in $(seq 2 2 20); do
  name=$(awk -v i="$i" 'NR == 1 {print $i}' "$RUN/phases.txt")
  [ -n "$name" ] || break
  PHASES="$PHASES $name $(median $((i + 1)) "$RUN/phases.txt")"
done
LOADS=$(awk '{printf "%s%s", sep, $5; sep = " "}' "$RUN/rounds.txt")

awk -v bytes="$BYTES" -v packets="$PACKETS" -v messages="$MESSAGES" -v spam="$SPAM" \
    -v scan="$SCAN" -v whole="$WHOLE" -v grp="$GREP" -v floor="$FLOOR" \
    -v peak="$PEAK_KB" -v phases="$PHASES" -v loads="$LOADS" 'BEGIN {
  mb = bytes / 1e6;
  printf "corpus      %.1f MB, %d packets, %d messages, %d spam (all removed)\n", mb, packets, messages, spam;
  printf "                                 wall      MB/s\n";
  printf "scan-only (rules unmatchable) %6.2f s %8.1f\n", scan, mb / scan;
  printf "whole run                     %6.2f s %8.1f\n", whole, mb / whole;
  printf "grep -c -F -i -f phrases      %6.2f s %8.1f\n", grp, mb / grp;
  printf "floor: cp -r + sync -f        %6.2f s %8.1f\n", floor, mb / floor;
  printf "scan-only / grep    %.1fx faster\n", grp / scan;
  printf "whole run / grep    %.1fx faster\n", grp / whole;
  printf "whole run / floor   %.2f (goal <= 2.0)\n", whole / floor;
  printf "peak memory         %.1f MB (whole run)\n", peak / 1024;
  n = split(phases, p, " ");
  line = "";
  for (i = 1; i < n; i += 2) line = line sprintf(" %s %.3f", p[i], p[i + 1]);
  printf "whole run by phase (s):%s\n", line;
  printf "load average        %s (one per round, at the whole run)\n", loads;
}'
