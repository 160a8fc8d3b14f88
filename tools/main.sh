#!/usr/bin/env bash
# The main job: builds VqGdi.dll and the demo host, plays the game scene through the DLL under
# Wine (in a real window when there is a display, on a virtual one otherwise) and leaves in
# out/: the captures (out/frames), the contact sheet, the video and the summary.
#   MODE=0|1|3 FRAMES=n CAPTURE=LIST LIVE=1 tools/main.sh [more demo options, e.g. --movie F]
# LIVE=1 keeps the window open at the movie's frame rate until it is closed (real display only).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
source tools/wine-env.sh
cmake --preset windows
cmake --build --preset windows
rm -rf out
mkdir -p out
vq_wine_prefix

args=(--mode "${MODE:-3}" --frames "${FRAMES:-300}" --out ../../../out --assets assets)
[ -n "${CAPTURE:-}" ] && args+=(--capture "$CAPTURE")
display=()
if [ -n "${DISPLAY:-}" ] && { ! command -v xdpyinfo >/dev/null || xdpyinfo >/dev/null 2>&1; }; then
  [ "${LIVE:-0}" = 1 ] && args+=(--live)
else
  display=("${VQ_XVFB[@]}")
fi
# Waiting for the Wine server to end lets a virtual display close cleanly.
(cd build/windows/bin &&
  "${display[@]}" bash -c 'wine VqGdiDemo.exe "$@"; rc=$?; wineserver -w; exit $rc' demo "${args[@]}" "$@")

# The Windows program cannot start the machine's ffmpeg: make the video here instead.
if [ ! -f out/run.mp4 ]; then
  if command -v ffmpeg >/dev/null; then
    case "${MODE:-3}" in 0) size=640:480 ;; 3) size=1344:700 ;; *) size=800:600 ;; esac
    ffmpeg -y -loglevel error -framerate 10 -pattern_type glob -i 'out/frames/frame-*.png' \
      -vf "scale=$size:force_original_aspect_ratio=decrease,pad=$size:(ow-iw)/2:(oh-ih)/2,format=yuv420p" \
      out/run.mp4 && echo "video: out/run.mp4"
  else
    echo "no video: ffmpeg is not installed (the captures are in out/frames)"
  fi
fi
echo "in out/: frames/ (captures), contact-sheet.png, run.mp4, summary.txt"
