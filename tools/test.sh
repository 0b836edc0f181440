#!/usr/bin/env bash
# Installs what the tests need (Debian 12 packages), builds JUNKSIFT and
# KILLCONV twice (plain, and with AddressSanitizer/UBSan) and runs the
# whole test suite in both builds; then runs every fuzz target for a short
# while (FUZZ_SECONDS, default 30, each) under ASan/UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make libgtest-dev libbenchmark-dev libsqlite3-dev time adduser systemd util-linux binutils dpkg-dev lintian
          crashmail binkd zip unzip arj arc lhasa jlha-utils p7zip-full unrar-free unace
          clang libclang-rt-14-dev clang-format)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

bash tools/check_layers.sh
bash tools/check_format.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJS_TESTS=ON -DJS_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
# JS_PACKAGE_TEST=1: the package test installs and purges the .deb here.
JS_PACKAGE_TEST=1 ctest --test-dir build -j"$jobs" --output-on-failure

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DJS_SANITIZE=ON -DJS_BENCH=OFF -DJS_TESTS=ON -DJS_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure

# ThreadSanitizer over the tests whose code starts threads: the read-ahead,
# the background sync (PendingTest) and close (renames over a file, the
# host's end), the helper threads, and runs of the instrumented program
# (the run lock, stop signals).  A parameterised test's name starts with
# its instantiation's.  HostRunProcess starts no thread and stays out: TSan
# runs a signal handler only at its own points, not during waitpid, so the
# second Ctrl-C of CtrlCStopsTheRunNotTheArchiver comes too late there.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJS_TSAN=ON -DJS_BENCH=OFF -DJS_TESTS=ON \
  -DJS_WERROR=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target run_tests platform_tests driver_tests e2e_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan -j"$jobs" --output-on-failure \
  -R '^(ReadAhead|FloodReadAhead|PendingTest|QuietThread|HostRename|HostFindFiles|HostFiles|DryRunHost|FatalStop|SpamIndexTest|RunLock|RunSignal|SameOrOtherProgramDir/RunLockGivesUp|OriginAreaNumbers)'

FUZZ_BUILD_JOBS="$jobs" bash tools/fuzz.sh "${FUZZ_SECONDS:-30}"
