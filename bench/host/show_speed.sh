#!/usr/bin/env bash
# The whole show headless on one core, as `kalvero --headless --keys Enter@3`
# runs it with nothing looking at the picture: how many times faster than
# real time each part runs, and what share of a real-time frame (1/70.086 s)
# one of its frames takes.  Each figure is a median of RUNS runs (default 5)
# to each part's end; a part's time is the difference to the run before it.
#   bench/host/show_speed.sh [build/kalvero]     CORE=3 RUNS=5
set -euo pipefail
cd "$(dirname "$0")/../.."
kalvero="$(realpath "${1:-build/kalvero}")"
runs="${RUNS:-5}"
core="${CORE:-2}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -rL build/show "$work/show"

# Where each part starts, and where the last one ends (virtual seconds).
"$kalvero" --timeline --show-dir "$work/show" --drive-c "$work/c" >"$work/timeline" 2>/dev/null
mapfile -t names < <(awk '$2 == "start" && $3 ~ /^KALVERO\.00[1-8]$/ { print $3 " " $4 }' "$work/timeline")
mapfile -t bounds < <(awk '$2 == "start" && $3 ~ /^KALVERO\.00[1-8]$/ { print $1 }
  $2 == "end" && $3 == "KALVERO.008" { print $1 }' "$work/timeline")

run_to() {  # median wall seconds of a headless run powered off at $1
  local until="$1" times=()
  for ((r = 0; r < runs; ++r)); do
    rm -rf "$work/run" && mkdir "$work/run" && cp -r "$work/show" "$work/run/show"
    local start="$EPOCHREALTIME"
    (cd "$work/run" && ULTRASND= BLASTER= taskset -c "$core" "$kalvero" --headless \
      --show-dir show --drive-c c --keys Enter@3 --until "$until" >/dev/null)
    times+=("$(echo "$EPOCHREALTIME - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

walls=()
for b in "${bounds[@]}"; do walls+=("$(run_to "$b")"); done
printf '%-24s %9s %9s %10s %14s\n' part virtual_s wall_s x_realtime frame_budget
for ((i = 0; i < ${#names[@]}; ++i)); do
  virtual=$(echo "${bounds[i + 1]} - ${bounds[i]}" | bc -l)
  wall=$(echo "${walls[i + 1]} - ${walls[i]}" | bc -l)
  awk -v n="${names[i]}" -v v="$virtual" -v w="$wall" 'BEGIN {
    printf "%-24s %9.2f %9.3f %10.0f %13.2f%%\n", n, v, w, v / w, 100 * w / v }'
done
awk -v v="${bounds[${#bounds[@]} - 1]}" -v w="${walls[${#walls[@]} - 1]}" 'BEGIN {
  printf "%-24s %9.2f %9.3f %10.0f %13.2f%%\n", "whole show (power-on on)", v, w, v / w, 100 * w / v }'
