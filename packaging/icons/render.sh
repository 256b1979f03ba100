#!/usr/bin/env bash
# Redraws the application icon's PNG sizes from resources/logo.svg. Run it after changing the logo and commit
# the PNGs it writes (NxN/network.vorn.stakeboard.png beside this script): the build installs them as they
# are, so that building the console or its package needs no SVG renderer.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
logo="$here/../../resources/logo.svg"

for size in 16 24 32 48 64 128 256 512; do
  mkdir -p "$here/${size}x${size}"
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "$here/${size}x${size}/network.vorn.stakeboard.png" "$logo"
done
