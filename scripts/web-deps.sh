#!/usr/bin/env bash
# Sets up what the web build needs, all from Debian's packages (and the
# browser test driver from the npm registry):
#   - emscripten, apt's tools to fetch a source package, and the three
#     browser engines the page is tested in: chromium, firefox-esr, and
#     WebKitGTK's MiniBrowser with its WebDriver (run under Xvfb), with
#     pulseaudio as their sound output where there is no sound card;
#   - libxmp built for wasm from its Debian source package into
#     build/web-deps/prefix (fetched with apt-get source, never kept in the
#     repository), the same release the native build links;
#   - the test driver's node packages, from tests/web/package-lock.json.
# Idempotent: what is already there is left alone.  KALVERO_JOBS sets how
# many jobs the build of libxmp runs (default: the cores, at most 8).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
prefix=$deps/prefix

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# On a busy machine another apt or dpkg may hold the lock: wait for it.
apt_get() { $sudo apt-get -o DPkg::Lock::Timeout=600 "$@"; }

packages=(emscripten chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb pulseaudio
          dpkg-dev nodejs npm cmake ninja-build)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# A node from elsewhere (not Debian's) is fine as long as npm is there too.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs/}")
  missing=("${missing[@]/npm/}")
fi
read -r -a missing <<<"${missing[*]}"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# emscripten's JS tools need Debian's node modules (acorn) on node's path.
export NODE_PATH=/usr/share/nodejs

if [ ! -f "$prefix/lib/libxmp.a" ]; then
  # apt-get source needs a deb-src entry; Debian's own mirror is added if none.
  if ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "Adding Debian's source package list (deb-src, $codename) to apt, for libxmp's source:" \
      "/etc/apt/sources.list.d/kalvero-deb-src.sources"
    $sudo tee /etc/apt/sources.list.d/kalvero-deb-src.sources >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt_get update -qq
  fi
  # The release the native build links, so that both play the same samples.
  version=$(dpkg-query -W -f='${Version}' libxmp-dev 2>/dev/null || true)
  rm -rf "$deps/src"
  mkdir -p "$deps/src"
  # apt fetches as its own user where it can write.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$deps/src"; fi
  (cd "$deps/src" && apt-get source -qq libxmp${version:+=$version} >/dev/null)
  src=$(find "$deps/src" -maxdepth 1 -mindepth 1 -type d -name 'libxmp-*' | head -n1)
  echo "Building $(basename "$src") for wasm"
  jobs="${KALVERO_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
  # Debian builds it with its own makefiles (autoconf); emconfigure points
  # them at emscripten's compiler.  A copy, so the unpacked source stays clean.
  rm -rf "$deps/libxmp-build"
  cp -a "$src" "$deps/libxmp-build"
  (cd "$deps/libxmp-build" &&
    emconfigure ./configure -q --host=wasm32-unknown-emscripten --prefix="$prefix" --enable-static --disable-shared \
      CFLAGS="-O2" >/dev/null &&
    emmake make -s -j"$jobs" >/dev/null &&
    emmake make -s install >/dev/null)
fi

# The drivers only: the browsers are Debian's, none is downloaded.
if [ ! -d tests/web/node_modules/playwright-core ] || [ ! -d tests/web/node_modules/puppeteer-core ]; then
  (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 \
    npm ci --no-audit --no-fund --silent)
fi
