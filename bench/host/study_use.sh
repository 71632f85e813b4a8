#!/usr/bin/env bash
# The study view's costs: a seek to the last second of the whole show (a
# headless, unpaced run from power-on to that frame, as a seek runs it), and
# the CPU use of a real-time window run with the view open against one
# without, the tunnel under a scripted player for 10 s under Xvfb.
#   bench/host/study_use.sh [path/to/kalvero] [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
kalvero=${1:-build/default/host/kalvero}
seconds=${2:-10}
[ -x "$kalvero" ] || { echo "no $kalvero: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

end=$("$kalvero" --timeline 2>/dev/null | awk 'END { print $1 }')
last=$(awk -v e="$end" 'BEGIN { printf "%.3f", e - 1 }')
/usr/bin/time -o "$work/seek" -f "%e" "$kalvero" --headless --timeline --until "$last" >/dev/null 2>&1 || true
echo "seek to the show's last second ($last s of $end s): $(cat "$work/seek") s"

cpu() {
  SDL_AUDIODRIVER=dummy SDL_RENDER_VSYNC=0 xvfb-run -a -s "-screen 0 1280x1024x24" \
    /usr/bin/time -o "$work/time" -f "%U %S %e" \
    "$kalvero" --program KALVERO.003 --sync 3=1@9999 --until "$seconds" "$@" \
    --drive-c "$work/c" >/dev/null 2>&1
  awk '{ printf "%.1f%% of one core", 100 * ($1 + $2) / $3 }' "$work/time"
}
echo "tunnel in a window, ${seconds} s: $(cpu); with the study view open: $(cpu --study)"
