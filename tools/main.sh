#!/usr/bin/env bash
# The main job: builds VqGdi.dll and the demo host, runs the demo under Wine on a virtual
# display and writes its captured frame to out/demo.png.
#   MODE=0|1|3 FRAMES=n tools/main.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
source tools/wine-env.sh
cmake --preset windows
cmake --build --preset windows
mkdir -p out
vq_wine_prefix
cd build/windows/bin
"${VQ_XVFB[@]}" wine VqGdiDemo.exe --mode "${MODE:-3}" --frames "${FRAMES:-60}" \
    --out ../../../out/demo.png --assets assets
