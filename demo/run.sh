#!/usr/bin/env bash
# Builds JUNKSIFT and runs it over a fresh copy of the demo mail directory:
# demo-run/prog holds the program with JUNKSIFT.CFG, demo-run/mail the mail.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
for p in g++ cmake make zip unzip; do command -v "$p" >/dev/null || need+=("$p"); done
if ((${#need[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq g++ cmake make zip unzip >/dev/null
fi

cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DJS_TESTS=OFF -DJS_BENCH=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" --target junksift >/dev/null

rm -rf demo-run
mkdir -p demo-run/prog demo-run/netmail demo-run/inbound
cp build-demo/junksift demo/JUNKSIFT.CFG demo/JUNKSIFT.TXT demo-run/prog/
cp -r demo/mail demo-run/mail

demo-run/prog/junksift "$PWD/demo-run/mail/*.*"

echo
echo "Left behind in demo-run/:"
find demo-run -path demo-run/prog/junksift -prune -o -type f -print | sort
