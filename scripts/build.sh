#!/usr/bin/env bash
# Configures and builds the default preset, then points build/kalvero and
# build/show at what it made.  Extra arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default "$@" >/dev/null
cmake --build --preset default
ln -sfn default/host/kalvero build/kalvero
ln -sfn default/show build/show
