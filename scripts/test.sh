#!/usr/bin/env bash
# Sets everything up and runs every check: the format check, the `ci` build
# (warnings as errors, in its own build directory) and the suite, the web
# page and its tests in headless Chromium, the suite again under the
# sanitizers, and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/format.sh --check
KALVERO_PRESET=ci scripts/build.sh
ctest --preset ci
# The page: the web build and its tests in headless Chromium, against this
# native build (KALVERO_WEB=0 leaves them out).
if [ "${KALVERO_WEB:-1}" != 0 ]; then
  KALVERO_NATIVE_PRESET=ci scripts/web-test.sh
fi
if [ "${KALVERO_QUICK:-0}" != 1 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" ctest --preset asan
  scripts/fuzz.sh
fi
