#!/usr/bin/env bash
# Checks that the C++ lines changed since the house style was set down
# (the commit that added .clang-format) follow it.  Lines older than that
# are left as they were written; a file is reformatted whole only when it
# is rewritten anyway.
#
#   bash tools/check_format.sh          # check; exit 1 with the diff
#   bash tools/check_format.sh --fix    # format the changed lines in place
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v git-clang-format >/dev/null || ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "check_format: git-clang-format or the git history is missing; not checked"
  exit 0
fi
base=$(git log --diff-filter=A --format=%H -- .clang-format | tail -n 1)
if [ -z "$base" ] || ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  echo "check_format: the commit that set the style is not in this clone; not checked"
  exit 0
fi
if [ "${1:-}" = "--fix" ]; then
  git clang-format --force --extensions cpp,h "$base" -- src tests bench || true
  exit 0
fi
out=$(git clang-format --diff --extensions cpp,h "$base" -- src tests bench 2>&1 || true)
case "$out" in
  "" | *"no modified files to format"* | *"did not modify any files"*)
    echo "check_format: changed lines follow .clang-format"
    ;;
  *)
    echo "$out"
    echo "check_format: the lines above do not follow .clang-format (bash tools/check_format.sh --fix)"
    exit 1
    ;;
esac
