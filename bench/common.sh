# What bench/run.sh and bench/flood.sh share, sourced by both: settings
# from the environment, the Release build, the corpus, a fresh home for a
# timed run, and the figures' helpers.
#
#   MB, SEED, ROUNDS, BENCH_DIR, CHARSET   see bench/run.sh
#
# Sets ROOT, MB, SEED, CHARSET, ROUNDS, WORK, BUILD; bench_corpus sets
# CORPUS, BYTES, SPAM, MESSAGES.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
MB=${MB:-200}
SEED=${SEED:-1}
CHARSET=${CHARSET:-}
ROUNDS=${ROUNDS:-3}
WORK=${BENCH_DIR:-$ROOT/build-bench/work}
BUILD=$ROOT/build-bench

# GNU time, for the peak-memory figures.
bench_need_time() {
  if [ ! -x /usr/bin/time ]; then
    echo "installing GNU time for the peak-memory figure"
    (apt-get install -y time >/dev/null 2>&1 ||
      { apt-get update >/dev/null && apt-get install -y time >/dev/null; })
  fi
}

# Builds the given targets (Release, no tests) into $BUILD.
bench_build() {
  echo "== build (Release)"
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DJS_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target "$@" >/dev/null
}

# The corpus of MB, SEED (and CHARSET): kept between runs, made again only
# when they change.
bench_corpus() {
  CORPUS=$WORK/corpus${CHARSET:+-$CHARSET}
  local stamp="mb=$MB seed=$SEED${CHARSET:+ charset=$CHARSET}"
  if [ "$(cat "$CORPUS/stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "== corpus ($stamp)"
    rm -rf "$CORPUS"
    "$BUILD/bench/make_corpus" "$CORPUS" --mb "$MB" --seed "$SEED" ${CHARSET:+--charset "$CHARSET"}
    echo "$stamp" > "$CORPUS/stamp"
  fi
  BYTES=$(awk '$1=="bytes"{print $2}' "$CORPUS/expected.txt")
  SPAM=$(awk '$1=="spam"{print $2}' "$CORPUS/expected.txt")
  MESSAGES=$(awk '$1=="messages"{print $2}' "$CORPUS/expected.txt")
}

now() { date +%s.%N; }
load() { cut -d' ' -f1 /proc/loadavg; }

# A fresh home (program and configuration $2) and mail directory under
# $RUN/$1, on disk before anything is timed; "nostore" as $3 makes
# JUNKSIFT.DB unusable (a link into nowhere).
prepare() {
  local dir=$RUN/$1
  rm -rf "$dir"
  mkdir -p "$dir/prog" "$dir/mail"
  cp "$BUILD/junksift" "$dir/prog/"
  cp "$2" "$dir/prog/JUNKSIFT.CFG"
  if [ "${3:-}" = nostore ]; then
    ln -s /nonexistent/junksift/JUNKSIFT.DB "$dir/prog/JUNKSIFT.DB"
  fi
  cp "$CORPUS"/packets/*.pkt "$dir/mail/"
  sync
}

# The seconds between two now() values, to the millisecond.
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", b - a}'; }

median() {  # column $1 of file $2
  awk -v c="$1" '{print $c}' "$2" | sort -g |
    awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
