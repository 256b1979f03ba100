#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole suite:
#   1. the full build (console, UI tests on Qt's offscreen platform);
#   2. the layers without Qt, built with address and undefined-behaviour sanitizers;
#   3. the transports, pollers and the store, whose threads share the registry or the store's queue, under the
#      thread sanitizer;
#   4. the layers without Qt and their tests built with clang 19's thread-safety analysis as errors (the lock
#      rules of core/thread_safety.h), and a planted read without the lock that must not compile.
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
cmake --build build-tsan -j "$jobs" --target rpc_tests poll_tests store_tests store_child

echo "== lock rules: clang 19 thread-safety analysis"
cmake -S . -B build-locks -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-19 \
  -DSTAKEBOARD_BUILD_UI=OFF -DSTAKEBOARD_BUILD_SIM=OFF -DSTAKEBOARD_BUILD_BENCH=OFF -DSTAKEBOARD_THREAD_SAFETY=ON
cmake --build build-locks -j "$jobs" --target core_tests rpc_tests poll_tests store_tests
if clang++-19 -std=c++23 -fsyntax-only -Wthread-safety -Werror=thread-safety -Isrc tests/lint/unguarded_read.cpp \
  2>/dev/null; then
  echo "tests/lint/unguarded_read.cpp compiled: the thread-safety analysis is not checking the registry lock"
  exit 1
fi

echo "== transports, pollers and the store, thread sanitizer"
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L 'rpc|poll|store'
echo "== layers without Qt, sanitized"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
echo "== full build"
ctest --test-dir build --output-on-failure -j "$jobs"
