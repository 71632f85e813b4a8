#!/usr/bin/env bash
# Sets everything up and runs the show: in a window when there is a display,
# otherwise recorded headless to build/kalvero-show.mkv.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/kalvero "$@"
fi
echo "No display found: recording the show headless to build/kalvero-show.mkv instead." >&2
exec build/kalvero --headless --keys "Enter@3" --record build/kalvero-show.mkv "$@"
