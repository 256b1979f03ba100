#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole suite:
#   1. the full build (console, UI tests on Qt's offscreen platform);
#   2. the layers without Qt, built with address and undefined-behaviour sanitizers;
#   3. the transports and pollers, whose threads share the registry, under the thread sanitizer.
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

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTAKEBOARD_BUILD_UI=OFF \
  -DSTAKEBOARD_BUILD_SIM=OFF -DSTAKEBOARD_BUILD_BENCH=OFF -DSANITIZE=thread
cmake --build build-tsan -j "$jobs" --target rpc_tests poll_tests

echo "== transports and pollers, thread sanitizer"
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L 'rpc|poll'
echo "== layers without Qt, sanitized"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
echo "== full build"
ctest --test-dir build --output-on-failure -j "$jobs"
