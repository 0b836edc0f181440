#!/usr/bin/env bash
# Checks that every #include of ours points down the layer table: a
# directory of src/ may include only itself and the directories below it.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(driver bundles filter run rules ftn config swapexec support platform)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
# KILLCONV stands beside the filter and uses only support and platform.
allowed_killconv="killconv support platform"

bad=0
while IFS=: read -r file _ line; do
  from=${file#src/}; from=${from%%/*}
  to=$(sed -n 's|.*#include "\([a-z_]*\)/.*|\1|p' <<<"$line")
  [ -n "$to" ] || continue
  if [ "$from" = killconv ]; then
    [[ " $allowed_killconv " == *" $to "* ]] && continue
  elif [ -n "${rank[$to]+x}" ] && [ -n "${rank[$from]+x}" ] && ((rank[$to] >= rank[$from])); then
    continue
  fi
  echo "layer violation: $file includes $to/ ($line)"
  bad=1
done < <(grep -rn '#include "' src)
exit $bad
