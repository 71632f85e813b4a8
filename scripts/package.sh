#!/usr/bin/env bash
# Builds a preset (KALVERO_PRESET, `default` unless set) and makes the Debian
# package of it with CPack: build/kalvero_VERSION_ARCH.deb, which
# `apt-get install ./build/kalvero_*.deb` installs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
preset="${KALVERO_PRESET:-default}"
scripts/build.sh
out="$PWD/build"
rm -rf "$out/package"
(cd "build/$preset" && cpack -B "$out/package" >/dev/null)
for deb in "$out"/package/kalvero_*.deb; do
  mv -f "$deb" "$out/"
  echo "$out/$(basename "$deb")"
done
rm -rf "$out/package"
