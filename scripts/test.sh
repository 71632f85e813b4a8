#!/usr/bin/env bash
# Sets everything up and runs every check: the format check, the `ci` build
# (warnings as errors, in its own build directory) and the suite, the suite
# again under the sanitizers, and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/format.sh --check
KALVERO_PRESET=ci scripts/build.sh
ctest --preset ci
if [ "${KALVERO_QUICK:-0}" != 1 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" ctest --preset asan
  scripts/fuzz.sh
fi
