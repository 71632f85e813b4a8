#!/usr/bin/env bash
# Configures and builds a preset (KALVERO_PRESET, `default` unless set), then
# points build/kalvero and build/show at what it made.  Extra arguments go to
# the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${KALVERO_PRESET:-default}"
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset"
ln -sfn "$preset/host/kalvero" build/kalvero
ln -sfn "$preset/show" build/show
