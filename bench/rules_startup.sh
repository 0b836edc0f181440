#!/usr/bin/env bash
# Start-up cost of a large rule set: a configuration of 20,000 KILLTEXT
# phrases, 5,000 KILLFROM names and 5,000 KILLADDR masks (and, to compare,
# one without rules), run over an empty mail directory: reading the
# configuration, building the rule tables, the automaton and the address
# index, and the run's own start and end.  Prints the median wall time of
# the rounds and the peak memory (GNU time's maximum resident set size).
#
#   bash bench/rules_startup.sh            # 5 rounds
#   ROUNDS=9 bash bench/rules_startup.sh
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${ROUNDS:-5}
BUILD=${BUILD:-$ROOT/build-bench}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

if [ ! -x /usr/bin/time ]; then
  echo "installing GNU time for the peak-memory figure"
  (apt-get install -y time >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y time >/dev/null; })
fi
if [ ! -x "$BUILD/junksift" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DJS_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target junksift >/dev/null
fi

# The large configuration: phrases of three to five words drawn from a
# seeded word list, so they share stems as real lists do.
make_config() {
  awk -v seed=1 'BEGIN {
    srand(seed);
    split("cheap pills viagra casino money fast loan credit offer free win prize " \
          "diploma work home online crypto bitcoin invest profit bonus click here " \
          "unsubscribe limited deal discount pharmacy replica watches dating", w, " ");
    n = length(w);
    print "ADDRESS 2:236/100\r";
    for (i = 1; i <= 20000; i++) {
      words = 3 + int(rand() * 3); p = "";
      for (j = 0; j < words; j++) p = p (j ? " " : "") w[1 + int(rand() * n)];
      printf "KILLTEXT B %s %d\r\n", p, i;
    }
    for (i = 1; i <= 5000; i++) printf "KILLFROM B Spam Sender %d\r\n", i;
    for (i = 1; i <= 5000; i++) printf "KILLADDR B %d:%d/%s\r\n", 1 + i % 6, 100 + i, (i % 3 ? "*" : int(rand() * 9999));
  }'
}

measure() {  # home -> "seconds kilobytes" per round
  local home=$1
  for _ in $(seq "$ROUNDS"); do
    /usr/bin/time -f "%e %M" -o "$WORK/time" "$BUILD/junksift" --quiet --home "$home" "$home/mail/*.pkt" >/dev/null
    cat "$WORK/time"
  done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for name in large empty; do
  mkdir -p "$WORK/$name/mail"
  if [ "$name" = large ]; then make_config >"$WORK/$name/JUNKSIFT.CFG"; else echo "ADDRESS 2:236/100" >"$WORK/$name/JUNKSIFT.CFG"; fi
  "$BUILD/junksift" --home "$WORK/$name" --check | tail -n 13 >"$WORK/$name.check" || true
  measure "$WORK/$name" >"$WORK/$name.times"
done
grep -E '^(KILLTEXT|KILLFROM|KILLADDR) ' "$WORK/large.check"
printf '| configuration | start-up (median of %s) | peak memory |\n|---|---|---|\n' "$ROUNDS"
for name in large empty; do
  secs=$(cut -d' ' -f1 "$WORK/$name.times" | median)
  kb=$(cut -d' ' -f2 "$WORK/$name.times" | sort -n | tail -n 1)
  label=$([ "$name" = large ] && echo "20,000 KILLTEXT + 5,000 KILLFROM + 5,000 KILLADDR" || echo "no rules")
  printf '| %s | %s s | %.1f MB |\n' "$label" "$secs" "$(echo "$kb / 1024" | bc -l)"
done
