#!/usr/bin/env bash
# The console against a simulated network, on a throwaway profile: builds what is missing, starts
# stakeboard-sim with 36 nodes in four groups (two down, three slow, one that never answers), runs the console
# pointed at them, and stops the simulator when the console exits. Your own profile is not touched.
#
#   scripts/demo.sh            (STAKEBOARD_BUILD_DIR picks the build directory, default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${STAKEBOARD_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target stakeboard stakeboard-sim

profile=$(mktemp -d -t stakeboard-demo.XXXXXX)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$profile"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$build/tools/sim/stakeboard-sim" --nodes 36 --write-profile "$profile" \
  --fault down:4,17 --fault slow:7,22:1500 --fault slow:30:400 --fault silent:11 &
sim_pid=$!

# The simulator writes the profile before its nodes answer; wait for it.
for _ in $(seq 50); do
  [ -f "$profile/network.vorn.stakeboard/configure.yaml" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "demo: the simulator did not start" >&2; exit 1; }
  sleep 0.1
done

echo "demo: 36 simulated nodes; open 节点 from the menu and tick 是否开启 on a card to start polling it."
XDG_CONFIG_HOME="$profile" "$build/stakeboard"
