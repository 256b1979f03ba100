#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole suite:
#   1. the full build (console, UI tests on Qt's offscreen platform);
#   2. the layers without Qt, built with address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DSTAKEBOARD_BUILD_UI=OFF -DSANITIZE=address,undefined
cmake --build build-sanitize -j "$jobs"

echo "== layers without Qt, sanitized"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
echo "== full build"
ctest --test-dir build --output-on-failure -j "$jobs"
