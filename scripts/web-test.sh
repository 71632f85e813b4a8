#!/usr/bin/env bash
# The web build and its tests in every browser engine the machine has
# (chromium, firefox-esr, WebKitGTK's MiniBrowser; scripts/web-deps.sh
# installs them, KALVERO_WEB_ENGINES narrows them): builds build/web/ against
# the native preset given (KALVERO_NATIVE_PRESET, default "default"; its
# kalvero program makes the reference pictures and sound), then runs
# tests/web.  scripts/test.sh runs it after the native suite.
set -euo pipefail
cd "$(dirname "$0")/.."
native="${KALVERO_NATIVE_PRESET:-default}"
export KALVERO_NATIVE_PRESET="$native"
scripts/web.sh --no-serve
cmake --build --preset "$native" --target kalvero >/dev/null
cd tests/web
echo "Page tests in: $(node -e 'console.log(require("./engines").available().join(", "))')"
KALVERO_NATIVE_BUILD="$PWD/../../build/$native" node --test sound_progress_test.js page_test.js
