#!/usr/bin/env bash
# Installs the Debian packages the build, the show and the tests need.
# Idempotent and quiet when nothing is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libxmp-dev libpng-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev
  ffmpeg openmpt123 python3-pil
  xvfb xauth xdotool imagemagick x11-xkb-utils
  pulseaudio pulseaudio-utils help2man
  pipewire pipewire-pulse wireplumber dbus-daemon
)
# The Debian package and the desktop files, made and checked.
packages+=(dpkg-dev fakeroot file lintian desktop-file-utils appstream)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
# On a busy machine another apt or dpkg may hold the lock: wait for it.
apt_get() { $sudo apt-get -o DPkg::Lock::Timeout=600 "$@"; }
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
