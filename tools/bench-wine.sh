#!/bin/bash
# Times the real VqGdi.dll under Wine on a virtual display and prints the table:
#   tools/bench-wine.sh [--mode 0|1|3] [--samples N] [--sample-us N] [--scene-frames N]
# Builds the windows preset first if needed. CPU=n pins the program to core n (taskset);
# WINEPREFIX picks the Wine prefix (Wine's default one when it is not set).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/wine-env.sh
[ -f build/windows/build.ninja ] || cmake --preset windows >/dev/null
cmake --build --preset windows -j"${JOBS:-4}" --target bench_wine >/dev/null
vq_wine_prefix
PIN=()
if [ -n "${CPU:-}" ]; then
  PIN=(taskset -c "$CPU")
fi
# The server outlives the program by 15 seconds and then ends by itself: nothing here
# stops a server that other programs in the same prefix may be using. Wine's own desktop
# process outlives the display and says so; that one line is dropped.
"${VQ_XVFB[@]}" bash -c 'wineserver -p15; exec "$@"' bench-wine \
  timeout 600 "${PIN[@]}" wine build/windows/bin/bench_wine.exe "$@" \
  2> >(grep -v '^X connection to .* broken' >&2)
