#!/usr/bin/env bash
# Runs a program under Xvfb and saves a screenshot of the whole screen.
#   scripts/screenshot.sh OUTPUT.png PROGRAM [ARGS...]
# The program should quit by itself after a few seconds. With SHOT_TRAY=1 a
# tray host (trayer) runs on the display too.
set -euo pipefail
out=$1; shift
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
tray=
if [ -n "${SHOT_TRAY:-}" ]; then
  DISPLAY=$display trayer --edge bottom --align right --width 10 --height 24 --SetDockType true \
    --transparent false >/dev/null 2>&1 &
  tray=$!
  trap 'kill $tray $xvfb 2>/dev/null || true' EXIT
  sleep 1
fi
DISPLAY=$display QT_QPA_PLATFORM=xcb "$@" &
app=$!
sleep "${SHOT_DELAY:-4}"
DISPLAY=$display import -window root "PNG24:$out"
wait $app || true
echo "saved $out"
