#!/usr/bin/env bash
# Renders the command pictures: 24 x 24 for the toolbar, 16 x 16 for menus.
set -euo pipefail
cd "$(dirname "$0")"
python3 make_icons.py
for svg in icons/*.svg; do
  name=$(basename "$svg" .svg)
  convert -background none "$svg" -resize 24x24 "PNG32:../icons/${name}_24.png"
  convert -background none "$svg" -resize 16x16 "PNG32:../icons/${name}_16.png"
done
