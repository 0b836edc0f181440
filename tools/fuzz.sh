#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for the given
# number of seconds, one after the other, at the lowest CPU priority.
#
#   tools/fuzz.sh [seconds] [target ...]     (default: 60 seconds, all)
#
# Each target starts from its seed corpus tests/fuzz/corpus/<target>/ (and
# its dictionary tests/fuzz/<target>.dict, if there is one) and
# keeps what it learns in build-fuzz/corpus/<target>/ for the next run.  A
# finding (crash, sanitizer report, broken invariant, timeout) is saved as
# build-fuzz/findings/<target>-crash-... and makes the script exit 1; add
# it to the seed corpus once it is fixed.  Executions per target are
# printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
all_targets=(packet config kill_text archive_detect killconv address flood_batch)
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")

CC=${CC_FUZZ:-clang} CXX=${CXX_FUZZ:-clang++} \
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJS_FUZZ=ON \
  -DJS_TESTS=OFF -DJS_BENCH=OFF >/dev/null
nice -n 19 cmake --build build-fuzz --target fuzz -j"${FUZZ_BUILD_JOBS:-2}"

mkdir -p build-fuzz/findings
failed=0
summary=""
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t
  mkdir -p "$work"
  log=build-fuzz/$t.log
  echo "== fuzz_$t: ${seconds}s"
  extra=()
  [ -f tests/fuzz/"$t".dict ] && extra+=(-dict=tests/fuzz/"$t".dict)
  # Configuration files longer than this add lines, not new paths.
  [ "$t" = config ] && extra+=(-max_len=2048)
  status=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    nice -n 19 build-fuzz/tests/fuzz/fuzz_"$t" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/"$t"- "${extra[@]}" \
    "$work" tests/fuzz/corpus/"$t" >"$log" 2>&1 || status=$?
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log" | tail -1)
  summary+=$(printf '%-16s %12s executions' "$t" "${runs:-?}")$'\n'
  if ((status != 0)); then
    failed=1
    echo "!! fuzz_$t found a fault (exit $status); see $log and build-fuzz/findings/"
    grep -E "ERROR|check failed|runtime error|Test unit written" "$log" | head -20 || true
  fi
done
printf '%s' "$summary"
exit "$failed"
