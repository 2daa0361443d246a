#!/usr/bin/env bash
# Runs a test program on a private Xvfb display with a tray host (trayer),
# so the tray icon has somewhere to live. Without Xvfb or trayer the program
# runs on the offscreen platform, where tray tests skip themselves.
set -u
if ! command -v Xvfb >/dev/null || ! command -v trayer >/dev/null; then
  QT_QPA_PLATFORM=offscreen exec "$@"
fi
for n in $(seq 120 160); do
  [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
tray=
trap 'kill $tray $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
if [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then
  # No display came up: run where the tray tests skip themselves.
  QT_QPA_PLATFORM=offscreen exec "$@"
fi
DISPLAY=$display trayer --edge bottom --align right --width 10 --height 24 --SetDockType true \
  --transparent false >/dev/null 2>&1 &
tray=$!
sleep 1
DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
