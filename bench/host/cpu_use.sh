#!/usr/bin/env bash
# CPU use of a real-time run: the test card in a window under Xvfb for 10 s
# (virtual time follows the wall clock), as the share of one core.
#   bench/host/cpu_use.sh [path/to/kalvero] [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
kalvero=${1:-build/default/host/kalvero}
seconds=${2:-10}
[ -x "$kalvero" ] || { echo "no $kalvero: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/show"

SDL_AUDIODRIVER=dummy SDL_RENDER_VSYNC=0 \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  /usr/bin/time -o "$work/time" -f "%U %S %e" \
  "$kalvero" --program testcard --until "$seconds" \
  --show-dir "$work/show" --drive-c "$work/c" >/dev/null

read -r user sys wall <"$work/time"
awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN {
  printf "test card in a window, %.1f s: user %.2f s, system %.2f s: %.1f%% of one core\n",
         w, u, s, 100 * (u + s) / w }'
