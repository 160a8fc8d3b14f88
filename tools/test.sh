#!/usr/bin/env bash
# Builds both targets and runs every test: the native suites, the same suites under
# AddressSanitizer and UndefinedBehaviorSanitizer and under ThreadSanitizer, the Windows suites
# against the real DLLs under Wine on a virtual display, and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
source tools/wine-env.sh
JOBS=$(nproc)

step() { printf '\n==== %s\n' "$*"; }
# Every test run's output also goes to one log, whose counts make the closing line.
RUNS=$(mktemp)
trap 'rm -f "$RUNS"' EXIT
counted() { "$@" 2>&1 | tee -a "$RUNS"; }

step "native"
cmake --preset native
cmake --build --preset native
counted ctest --preset native -j "$JOBS"

step "native under sanitizers"
cmake --preset native-asan
cmake --build --preset native-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    counted ctest --preset native-asan -j "$JOBS"

step "native under thread sanitizer"
cmake --preset native-tsan
cmake --build --preset native-tsan
# The suppressions are few and each is explained; show them with the run.
{ grep -v '^#' tests/tsan.supp || true; } | sed '/^$/d;s/^/suppressed: /'
counted ctest --preset native-tsan -j "$JOBS"

step "windows under wine"
cmake --preset windows
cmake --build --preset windows
# One display and one long-lived wine server for all Windows suites.
vq_wine_prefix
counted "${VQ_XVFB[@]}" bash -c 'wineserver -p15; ctest --preset windows -j 2; rc=$?; wineserver -k || true; exit $rc'

if [ -f fuzz/CMakeLists.txt ]; then
  step "fuzz targets"
  cmake --preset fuzz
  cmake --build --preset fuzz --target fuzz_all
  counted tools/run-fuzz.sh "${FUZZ_SECONDS:-60}"
fi
step "all tests passed"
# Reached only when every run passed: ctest's suites of all four builds and each fuzz target.
nSuites=$({ grep -o 'tests failed out of [0-9]*' "$RUNS" || true; } | awk '{n += $5} END {print n + 0}')
nFuzz=$(grep -c '^fuzzing ' "$RUNS" || true)
printf 'tests: %d passed, 0 failed\n' $((nSuites + nFuzz))
