#!/usr/bin/env bash
# Installs what is missing, builds the console and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAKEBOARD_BUILD_TESTS=OFF
cmake --build build --target stakeboard -j "$(nproc)"
exec ./build/stakeboard
