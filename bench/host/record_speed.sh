#!/usr/bin/env bash
# Speed of a recording: the whole show recorded headless at the default
# settings, as `kalvero --headless --keys Enter@3 --record show.mkv` makes it,
# against real time (the video's length over the wall time), median of runs,
# and the file's size.  With --ssim, also the SSIM of the default recording
# of the tunnel and the plasma against a lossless one of the same stretch,
# both brought to the same 4:2:0 picture.  Pin it to see fewer cores:
#   bench/host/record_speed.sh [--ssim] [path/to/kalvero] [runs]   (runs 0: SSIM only)
#   taskset -c 0,1 bench/host/record_speed.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
ssim=0
if [ "${1:-}" = --ssim ]; then
  ssim=1
  shift
fi
kalvero=${1:-build/default/host/kalvero}
runs=${2:-3}
[ -x "$kalvero" ] || { echo "no $kalvero: build first" >&2; exit 1; }
command -v ffprobe >/dev/null || { echo "needs ffmpeg and ffprobe" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

walls=()
for run in $(seq "$runs"); do
  rm -rf "$work/c" "$work/show.mkv"
  start=$(date +%s.%N)
  "$kalvero" --headless --keys Enter@3 --record "$work/show.mkv" --drive-c "$work/c" \
    >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  end=$(date +%s.%N)
  walls+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')")
done
if [ "$runs" -gt 0 ]; then
  video=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/show.mkv")
  bytes=$(stat -c %s "$work/show.mkv")
  median=$(printf '%s\n' "${walls[@]}" | sort -g | awk '{ w[NR] = $1 } END {
    print (NR % 2) ? w[(NR + 1) / 2] : (w[NR / 2] + w[NR / 2 + 1]) / 2 }')
  awk -v v="$video" -v m="$median" -v b="$bytes" -v runs="$runs" -v all="${walls[*]}" 'BEGIN {
    printf "whole show recorded headless: %.1f s of video in %.2f s (median of %d: %s s): " \
           "%.1f x real time, %.1f MB\n", v, m, runs, all, v / m, b / 1e6 }'
fi

[ "$ssim" = 1 ] || exit 0
# The lossless recording as the shared one's encoder would see it, compared
# frame by frame (an MKV with AAC starts its video after the priming).
reference="scale=640:400:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p"
line="SSIM against lossless (All, Y):"
for part in tunnel:19 plasma:15; do
  name=${part%%:*}
  for kind in shared lossless; do
    rm -rf "$work/c"
    extra=()
    [ "$kind" = lossless ] && extra=(--record-lossless)
    "$kalvero" --headless --part "$name" --until "${part##*:}" --record "$work/$kind.mkv" \
      "${extra[@]}" --drive-c "$work/c" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  done
  figures=$(ffmpeg -hide_banner -nostdin -i "$work/shared.mkv" -i "$work/lossless.mkv" \
    -lavfi "[0:v]setpts=N/(70*TB)[a];[1:v]$reference,setpts=N/(70*TB)[b];[a][b]ssim" \
    -f null - 2>&1 |
    sed -n 's/.*SSIM Y:\([0-9.]*\) .*All:\([0-9.]*\) .*/\2, \1/p')
  line="$line $name $figures;"
done
echo "${line%;}"
