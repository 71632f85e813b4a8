#!/usr/bin/env bash
# Sets everything up, builds with warnings as errors and runs every test:
# the suite in the default preset, again under the sanitizers, and the
# fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DKALVERO_WERROR=ON
ctest --preset default
if [ "${KALVERO_QUICK:-0}" != 1 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" ctest --preset asan
  scripts/fuzz.sh
fi
