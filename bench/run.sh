#!/usr/bin/env bash
# Throughput benchmark: one whole JUNKSIFT run (reading, rule tests, spam
# archive, packet rewrites, fsyncs included) over a generated corpus of
# packets, against `grep -c -F -i -f phrases.txt` over the same bytes.
#
#   bash bench/run.sh            # 200 MB corpus, seed 1
#   MB=50 SEED=7 bash bench/run.sh
#   CHARSET=CP866 bash bench/run.sh   # every text in one set, rules in UTF-8
#   BENCH_DIR=/some/disk bash bench/run.sh   # where corpus and run live
#
# Prints both throughputs (MB = 10^6 bytes per second of wall time, and per
# second of CPU time, which a busy machine skews less), their ratios, the
# peak memory of the JUNKSIFT run and the speed of the KILLTEXT automaton
# alone, and checks that the run removed exactly the planted spam.  The corpus is kept between runs and
# made again only when MB or SEED change.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
MB=${MB:-200}
SEED=${SEED:-1}
CHARSET=${CHARSET:-}
WORK=${BENCH_DIR:-$ROOT/build-bench/work}
BUILD=$ROOT/build-bench

if [ ! -x /usr/bin/time ]; then
  echo "installing GNU time for the peak-memory figure"
  (apt-get install -y time >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y time >/dev/null; })
fi

echo "== build (Release)"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DJS_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target junksift make_corpus matcher_speed >/dev/null

CORPUS=$WORK/corpus${CHARSET:+-$CHARSET}
STAMP="mb=$MB seed=$SEED${CHARSET:+ charset=$CHARSET}"
if [ "$(cat "$CORPUS/stamp" 2>/dev/null)" != "$STAMP" ]; then
  echo "== corpus ($STAMP)"
  rm -rf "$CORPUS"
  "$BUILD/bench/make_corpus" "$CORPUS" --mb "$MB" --seed "$SEED" ${CHARSET:+--charset "$CHARSET"}
  echo "$STAMP" > "$CORPUS/stamp"
fi
BYTES=$(awk '$1=="bytes"{print $2}' "$CORPUS/expected.txt")
SPAM=$(awk '$1=="spam"{print $2}' "$CORPUS/expected.txt")

echo "== scratch copy"
RUN=$WORK/run
rm -rf "$RUN"
mkdir -p "$RUN/prog" "$RUN/mail"
cp "$BUILD/junksift" "$RUN/prog/"
cp "$CORPUS/JUNKSIFT.CFG" "$RUN/prog/"
cp "$CORPUS"/packets/*.pkt "$RUN/mail/"
sync

now() { date +%s.%N; }

echo "== junksift"
t0=$(now)
(cd "$RUN/prog" && /usr/bin/time -v -o "$RUN/time.txt" ./junksift "$RUN/mail/*.*" \
  </dev/null >"$RUN/junksift.out" 2>&1) || { echo "junksift failed:"; tail -20 "$RUN/junksift.out"; exit 1; }
t1=$(now)

echo "== grep"
t2=$(now)
(LC_ALL=C /usr/bin/time -v -o "$RUN/grep-time.txt" \
  grep -c -F -i -f "$CORPUS/phrases.txt" "$CORPUS"/packets/*.pkt >"$RUN/grep.out") || true
t3=$(now)

echo "== automaton alone"
"$BUILD/bench/matcher_speed" "$CORPUS"

REMOVED=$(grep -c 'Deleted message' "$RUN/prog/JUNKSIFT.LOG" || true)
cpu() { awk -F': ' '/User time|System time/{s += $2} END {print s}' "$1"; }
PEAK_KB=$(awk -F': ' '/Maximum resident set size/{print $2}' "$RUN/time.txt")

echo "== results"
awk -v bytes="$BYTES" -v t0="$t0" -v t1="$t1" -v t2="$t2" -v t3="$t3" \
    -v jscpu="$(cpu "$RUN/time.txt")" -v grcpu="$(cpu "$RUN/grep-time.txt")" \
    -v peak="$PEAK_KB" -v spam="$SPAM" -v removed="$REMOVED" 'BEGIN {
  js = t1 - t0; gr = t3 - t2; mb = bytes / 1e6;
  printf "corpus          %.1f MB\n", mb;
  printf "                   wall      MB/s     CPU (user+sys)   MB/s per CPU second\n";
  printf "junksift        %7.2f s %8.1f   %7.2f s       %8.1f\n", js, mb / js, jscpu, mb / jscpu;
  printf "grep -F -i      %7.2f s %8.1f   %7.2f s       %8.1f\n", gr, mb / gr, grcpu, mb / grcpu;
  printf "ratio (wall)    %.2fx junksift / grep; target >= 1.5\n", gr / js;
  printf "ratio (CPU)     %.2fx\n", grcpu / jscpu;
  printf "peak memory     %.1f MB (junksift; target < 20)\n", peak / 1024;
  printf "spam removed    %d of %d planted\n", removed, spam;
}'
if [ "$REMOVED" != "$SPAM" ]; then
  echo "MISMATCH: the run removed $REMOVED messages, the corpus holds $SPAM spam" >&2
  exit 1
fi
