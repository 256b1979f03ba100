#!/usr/bin/env bash
# The headless exporter against the simulated network: its CPU, resident memory and the time a scrape of
# /metrics takes, at each fleet size (all peers polled, as `stakeboard --headless` does by default).
#
#   bench/headless_bench.sh [BUILD_DIR] [PEERS...]       e.g. bench/headless_bench.sh build 1000 10000
#
# Environment: SECONDS_MEASURED (default 30) of CPU after every peer is online; SCRAPES (default 20) timed
# scrapes of /metrics, one a second as a fast Prometheus would; BASE_PORT (default 21000) for the simulator's
# nodes. The simulator is pinned to the last CPU and the exporter to the others (with two CPUs or more), so
# the exporter's CPU is its own. Prints one Markdown row per size: online peers, CPU (% of one core over the
# measured seconds), RSS at the end, the page's size and the median and worst scrape time (curl's total time,
# a fresh connection per scrape), and how long SIGTERM takes to end it.
set -euo pipefail

build=${1:-build}
shift || true
sizes=("$@")
[[ ${#sizes[@]} -eq 0 ]] && sizes=(10000)
measured=${SECONDS_MEASURED:-30}
scrapes=${SCRAPES:-20}
base=${BASE_PORT:-21000}
sim=$build/tools/sim/stakeboard-sim
exporter=$build/stakeboard
cpus=$(nproc)
last=$((cpus - 1))
if [[ $cpus -ge 2 ]]; then
  sim_cpus=$last
  exporter_cpus=0-$((last - 1))
else
  sim_cpus=0
  exporter_cpus=0
fi
ticks=$(getconf CLK_TCK)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
metric() { grep -m1 "^$1 " "$work/page" | awk '{print $2}'; }

echo "| peers | online | CPU (% of a core) | RSS (MB) | page (MB) | scrape median (ms) | scrape max (ms) | stop (ms) |"
echo "|---|---|---|---|---|---|---|---|"
for peers in "${sizes[@]}"; do
  port=$((base - 10))
  taskset -c "$sim_cpus" "$sim" --nodes "$peers" --base-port "$base" --stats-port $((base - 1)) \
    --control-port $((base - 2)) --write-profile "$work/profile" >/dev/null 2>"$work/sim.err" &
  sim_pid=$!
  pids+=("$sim_pid")
  config=$work/profile/network.vorn.stakeboard/configure.yaml
  for _ in $(seq 100); do [[ -s $config ]] && break; sleep 0.2; done
  sleep 2
  taskset -c "$exporter_cpus" "$exporter" --headless --config "$config" --listen "127.0.0.1:$port" \
    >/dev/null 2>"$work/exporter.err" &
  exporter_pid=$!
  pids+=("$exporter_pid")
  online=0
  for _ in $(seq 120); do
    sleep 1
    curl -s -o "$work/page" "http://127.0.0.1:$port/metrics" || continue
    online=$(metric stakeboard_online_peers)
    [[ $online -ge $peers ]] && break
  done
  start=$(cpu_ticks "$exporter_pid")
  declare -a times=()
  for _ in $(seq "$scrapes"); do
    times+=("$(curl -s -o "$work/page" -w '%{time_total}' "http://127.0.0.1:$port/metrics")")
    sleep 1
  done
  rest=$((measured - scrapes))
  [[ $rest -gt 0 ]] && sleep "$rest"
  end=$(cpu_ticks "$exporter_pid")
  elapsed=$((scrapes > measured ? scrapes : measured))
  cpu=$(awk -v d=$((end - start)) -v t="$ticks" -v s="$elapsed" 'BEGIN {printf "%.1f", 100 * d / t / s}')
  rss=$(awk '/^VmRSS:/ {printf "%.0f", $2 / 1024}' "/proc/$exporter_pid/status")
  online=$(metric stakeboard_online_peers)
  size=$(stat -c %s "$work/page" | awk '{printf "%.1f", $1 / 1048576}')
  read -r median worst < <(printf '%s\n' "${times[@]}" | sort -g |
    awk '{v[NR] = $1} END {printf "%.1f %.1f\n", 1000 * v[int((NR + 1) / 2)], 1000 * v[NR]}')
  stop_start=$(date +%s%N)
  kill -TERM "$exporter_pid"
  wait "$exporter_pid" || echo "exporter ended with status $?" >&2
  stop=$((($(date +%s%N) - stop_start) / 1000000))
  echo "| $peers | $online | $cpu | $rss | $size | $median | $worst | $stop |"
  kill -TERM "$sim_pid"
  wait "$sim_pid" 2>/dev/null || true
  pids=()
  rm -rf "$work/profile"
done
