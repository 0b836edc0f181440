#!/usr/bin/env bash
# junksift --explain against a real run over the benchmark corpus, in two
# passes from the same generator and seed:
#
#   bench       the corpus and configuration of bench/run.sh (KILLTEXT,
#               KILLFROM, KILLTO, KILLSUBJECT; the run tests its packets
#               on the read-ahead's thread);
#   every-kind  the same with the rules of every other kind added
#               (make_corpus --every-kind: AREAKILL, KILLKLUDGE, KILLADDR,
#               KILLTOADDR, KEEPFROM, KEEPADDR, KEEPAREA, mail robots;
#               every message is decided on the filter's thread).
#
# In each, three of every eight packets are packed into bundles (ZIP and
# ARJ in turn), the others stay plain packets.  Then:
#
#   1. --explain over every packet and bundle of the mail directory; the
#      mail directory must be the same bytes afterwards;
#   2. the real run over the same mail directory;
#   3. per message (packet name and number): every message the run's log
#      names in a removal block ("Deleted message", "Kept message" with
#      its Keyword and Action lines) is explained with the same decision
#      and the same rules, and every message --explain says is removed or
#      kept by a rule is in the log so.  Messages neither names are "no
#      rule" or "not tested: KEEPAREA" to --explain, and the run says
#      nothing of them.  The counts must also match the corpus's own
#      (messages, spam) and the spam archive (one packet per removed or
#      robot's message), and every kind of rule must have removed some.
#
# The flood rules (FLOODLIMIT, CROSSPOST) are left out: they decide by
# what runs saw before and by the mail a run met before a message, which
# --explain does not apply.
#
#   bash bench/explain_agrees.sh                  # 200 MB corpus, seed 1
#   MB=5 SEED=7 bash bench/explain_agrees.sh
#   CHARSET=CP866 bash bench/explain_agrees.sh    # as bench/run.sh: one set
#   BUILD=build MB=1 WORK_DIR=/tmp/x bash bench/explain_agrees.sh  # a built tree
#
# Exit status 0 when they agree, 1 when not, 77 when an archiver is missing.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
MB=${MB:-200}
SEED=${SEED:-1}
CHARSET=${CHARSET:-}

for tool in zip unzip arj; do
  command -v "$tool" >/dev/null || { echo "explain_agrees: $tool is not installed" >&2; exit 77; }
done

if [ -z "${BUILD:-}" ]; then
  BUILD=$ROOT/build-bench
  echo "== build (Release)"
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DJS_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target junksift make_corpus >/dev/null
fi
WORK=${WORK_DIR:-$BUILD/explain-agrees}
mkdir -p "$WORK"

# One pass: KIND names it, EVERY_KIND (set or empty) adds the other rules.
compare() {
  local KIND=$1 EVERY_KIND=$2
  PASS=$WORK/$KIND
  CORPUS=$PASS/corpus
  STAMP="mb=$MB seed=$SEED charset=$CHARSET $KIND $(cksum < "$BUILD/bench/make_corpus")"
  if [ "$(cat "$CORPUS/stamp" 2>/dev/null)" != "$STAMP" ]; then
    echo "== $KIND: corpus (mb=$MB seed=$SEED${CHARSET:+ charset=$CHARSET})"
    rm -rf "$CORPUS"
    "$BUILD/bench/make_corpus" "$CORPUS" --mb "$MB" --seed "$SEED" ${CHARSET:+--charset "$CHARSET"} \
      ${EVERY_KIND:+--every-kind} >/dev/null
    echo "$STAMP" > "$CORPUS/stamp"
  fi
  MESSAGES=$(awk '$1=="messages"{print $2}' "$CORPUS/expected.txt")
  SPAM=$(awk '$1=="spam"{print $2}' "$CORPUS/expected.txt")

  # The home and the mail directory: the 4th to 6th packets of every 8 go
  # into one bundle (ZIP and ARJ in turn), the others stay plain packets.
  HOME_DIR=$PASS/prog
  MAIL=$PASS/mail
  rm -rf "$HOME_DIR" "$MAIL"
  mkdir -p "$HOME_DIR" "$MAIL"
  cp "$BUILD/junksift" "$HOME_DIR/"
  {
    cat "$CORPUS/JUNKSIFT.CFG"
    printf 'UNPACK ZIP unzip -oCj\r\nPACKER ZIP zip -jq\r\n'
    printf 'UNPACK ARJ sh -c '\''arj e -y "$@" "*.pkt"'\'' sh\r\nPACKER ARJ arj a -y\r\n'
  } > "$HOME_DIR/JUNKSIFT.CFG"
  mapfile -t packets < <(cd "$CORPUS/packets" && ls)
  days=(mo tu we th fr sa su)
  bundles=0
  for ((i = 0; i < ${#packets[@]}; i += 8)); do
    for ((j = i; j < i + 8 && j < ${#packets[@]}; ++j)); do
      ((j - i >= 3 && j - i <= 5)) || cp "$CORPUS/packets/${packets[j]}" "$MAIL/"
    done
    group=("${packets[@]:i+3:3}")
    [ ${#group[@]} -gt 0 ] || continue
    name=$MAIL/${group[0]%.pkt}.${days[bundles % 7]}$((bundles % 10))
    if ((bundles % 2 == 0)); then
      (cd "$CORPUS/packets" && rm -f "$PASS/b.zip" && zip -jq "$PASS/b.zip" "${group[@]}")
      mv "$PASS/b.zip" "$name"
    else
      (cd "$CORPUS/packets" && rm -f "$PASS/b.arj" && arj a -y "$PASS/b.arj" "${group[@]}" >/dev/null)
      mv "$PASS/b.arj" "$name"
    fi
    bundles=$((bundles + 1))
  done
  PLAIN=$(find "$MAIL" -name '*.pkt' | wc -l)

  echo "== $KIND: --explain over $PLAIN packets and $bundles bundles"
  digest() { (cd "$MAIL" && find . -type f -print0 | sort -z | xargs -0 md5sum); }
  before=$(digest)
  status=0
  (cd "$HOME_DIR" && ./junksift --explain "$MAIL"/* >"$PASS/explain.out" 2>&1) || status=$?
  if [ "$status" != 0 ] || grep -q '^!' "$PASS/explain.out"; then
    echo "DISAGREE: --explain ended with status $status:" >&2
    grep '^!' "$PASS/explain.out" | head -5 >&2
    return 1
  fi
  if [ "$(digest)" != "$before" ]; then
    echo "DISAGREE: --explain changed the mail directory" >&2
    return 1
  fi

  echo "== $KIND: the real run"
  (cd "$HOME_DIR" && ./junksift "$MAIL/*.*" </dev/null >"$PASS/run.out" 2>&1) || {
    echo "DISAGREE: the run failed:" >&2
    tail -20 "$PASS/run.out" >&2
    return 1
  }

  # Every message --explain names: "packet:number<TAB>decision", the packet
  # being the file's own name or, in a bundle, the name after "BUNDLE: ".
  LC_ALL=C awk '
    index($0, " | ") == 0 {
      name = $0; sub(/.*: /, "", name); sub(/.*\//, "", name); packet = tolower(name); next
    }
    {
      n = $0; sub(/ \|.*/, "", n); gsub(/ /, "", n)
      verdict = $0; sub(/.* \| /, "", verdict)
      print packet ":" n "\t" verdict
    }' "$PASS/explain.out" | LC_ALL=C sort > "$PASS/explained.tsv"

  # Every message the log names in a removal block, with its decision as
  # --explain words it.
  LC_ALL=C awk '
    function flush() {
      if (key == "") return
      if (action == "removed") print key "\tremoved: " rules
      else if (action == "protected") print key "\tkept: protected sender, " rules
      else if (action != "") print key "\tkept by " action
      else print key "\tKEPT WITHOUT ACTION LINE"
      key = ""
    }
    / : (Deleted|Kept) message [0-9]+/ {
      flush()
      line = $0; sub(/ : (Deleted|Kept) message .*/, "", line); sub(/.*[ \/]/, "", line)
      n = $0; sub(/.* message /, "", n); sub(/[^0-9].*/, "", n)
      key = tolower(line) ":" n; rules = ""; in_keywords = 1
      action = $0 ~ / : Deleted message / ? "removed" : ""
      next
    }
    key != "" && in_keywords && index($0, "  Keyword      : ") {
      rule = substr($0, index($0, "  Keyword      : ") + 17); sub(/\r$/, "", rule)
      rules = rules (rules == "" ? "" : ", ") rule; next
    }
    key != "" && index($0, "  Area         : ") { in_keywords = 0; next }
    key != "" && index($0, "  Action       : Kept by ") {
      action = substr($0, index($0, "  Action       : Kept by ") + 25); sub(/\r$/, "", action); next
    }
    key != "" && index($0, "  Action       : Kept, protected sender") { action = "protected"; next }
    END { flush() }' "$HOME_DIR/JUNKSIFT.LOG" | LC_ALL=C sort > "$PASS/logged.tsv"

  count() { grep -c -- "$1" "$PASS/explained.tsv" || true; }
  explained=$(wc -l < "$PASS/explained.tsv")
  removed=$(count $'\tremoved: ')
  kept_allow=$(count $'\tkept by ')
  kept_robot=$(count $'\tkept: protected sender')
  not_tested=$(count $'\tnot tested: KEEPAREA')
  no_rule=$(count $'\tno rule$')
  deleted=$(LC_ALL=C grep -c ' : Deleted message ' "$HOME_DIR/JUNKSIFT.LOG" || true)
  filed=$(find "$HOME_DIR/SPAMMED" -iname '*.pkt' | wc -l)

  LC_ALL=C grep -v -e $'\tno rule$' -e $'\tnot tested: KEEPAREA$' "$PASS/explained.tsv" > "$PASS/decided.tsv" || true
  faults=0
  if ! diff "$PASS/decided.tsv" "$PASS/logged.tsv" > "$PASS/disagree.diff"; then
    echo "DISAGREE: --explain (<) and the run's log (>) differ on $(grep -a -c '^[<>]' "$PASS/disagree.diff") lines:" >&2
    grep -a '^[<>]' "$PASS/disagree.diff" | head -20 >&2
    faults=1
  fi
  check() {  # what, got, expected
    if [ "$2" != "$3" ]; then
      echo "DISAGREE: $1: $2, expected $3" >&2
      faults=1
    fi
  }
  check "messages explained" "$explained" "$MESSAGES"
  check "removed by --explain" "$removed" "$SPAM"
  check "deleted in the run's log" "$deleted" "$removed"
  check "packets in the spam archive" "$filed" "$((removed + kept_robot))"
  check "messages the run logged" "$(wc -l < "$PASS/logged.tsv")" "$((removed + kept_allow + kept_robot))"

  # The corpus must meet every kind of rule and decision, or agreeing says
  # little.
  KINDS="KILLTEXT KILLFROM KILLTO KILLSUBJECT"
  [ -z "$EVERY_KIND" ] || KINDS="$KINDS AREAKILL KLUDGEKILL KILLADDR KILLTOADDR"
  for kind in $KINDS; do
    LC_ALL=C grep -q -E $'\tremoved: (.*, )?'"$kind"'( |,|$)' "$PASS/explained.tsv" ||
      { echo "DISAGREE: no message removed by $kind" >&2; faults=1; }
  done
  if [ -n "$EVERY_KIND" ]; then
    for kind in KEEPFROM KEEPADDR; do
      LC_ALL=C grep -q $'\tkept by '"$kind" "$PASS/explained.tsv" ||
        { echo "DISAGREE: no message kept by $kind" >&2; faults=1; }
    done
    for n in "$kept_robot" "$not_tested"; do
      [ "$n" -gt 0 ] || { echo "DISAGREE: no robot's message or none in a KEEPAREA area" >&2; faults=1; }
    done
  fi

  echo "$KIND corpus: $MB MB, seed $SEED: $PLAIN packets and $bundles bundles, $MESSAGES messages"
  echo "  compared $explained messages: $removed removed, $kept_allow kept by an allow rule," \
       "$kept_robot kept as a robot's, $not_tested not tested (KEEPAREA), $no_rule no rule"
  if [ "$faults" != 0 ]; then
    echo "  result: --explain and the run DISAGREE (see $PASS)"
    return 1
  fi
  echo "  result: --explain and the run agree on every message and rule"
}

result=0
compare bench "" || result=1
compare every-kind yes || result=1
exit $result
