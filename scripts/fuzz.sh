#!/usr/bin/env bash
# Runs the libFuzzer targets in fuzz/ (clang 19, address and undefined-behaviour sanitizers), one at a time and
# at the lowest priority:
#   bash scripts/fuzz.sh [SECONDS] [TARGET]
# SECONDS per target (default 60); TARGET one of the directories in fuzz/corpus (default: every target).
# Each target runs over build-fuzz/corpus/<target>, a copy of its corpus that keeps what the fuzzer adds
# between runs; a crashing input lands in build-fuzz/crashes/<target>/. FUZZ_FLAGS adds libFuzzer flags
# (FUZZ_FLAGS=-runs=10000000 stops a target after that many executions).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
only=${2:-}
build=${STAKEBOARD_FUZZ_BUILD_DIR:-build-fuzz}

bash scripts/install-deps.sh
missing=()
for package in clang-19 libclang-rt-19-dev; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  as_root=()
  [[ $(id -u) -ne 0 ]] && as_root=(sudo)
  "${as_root[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q "${missing[@]}"
fi

CC=clang-19 CXX=clang++-19 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAKEBOARD_FUZZ=ON \
  -DSTAKEBOARD_BUILD_UI=OFF -DSTAKEBOARD_BUILD_TESTS=OFF -DSTAKEBOARD_BUILD_BENCH=OFF >/dev/null
nice -n 19 cmake --build "$build" -j 2 --target fuzz_targets

targets=()
for dir in fuzz/corpus/*/; do
  name=$(basename "$dir")
  [[ -z "$only" || "$only" == "$name" ]] && targets+=("$name")
done
[[ ${#targets[@]} -gt 0 ]] || { echo "no fuzz target named '$only'" >&2; exit 2; }

failed=0
printf '%-20s %12s %8s %10s  %s\n' target executions seconds exec/s result
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  crashes="$build/crashes/$name"
  log="$build/fuzz-$name.log"
  mkdir -p "$corpus" "$crashes"
  cp -n "fuzz/corpus/$name"/* "$corpus/" 2>/dev/null || true  # keeps what earlier runs added
  start=$(date +%s)
  # shellcheck disable=SC2086
  if nice -n 19 "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$crashes/" ${FUZZ_FLAGS:-} "$corpus" >"$log" 2>&1; then
    result=ok
  else
    result="CRASH: $(grep -o "Test unit written to .*" "$log" | tail -1 | sed 's/Test unit written to //') (see $log)"
    failed=1
  fi
  took=$(( $(date +%s) - start ))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf '%-20s %12s %8s %10s  %s\n' "$name" "${runs:-?}" "$took" "${speed:-?}" "$result"
done
exit "$failed"
