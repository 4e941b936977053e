#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need. Safe to run twice.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config
  libbullet-dev nlohmann-json3-dev libglm-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libpng-dev
  libopenal-dev libopenal1
  libsdl2-dev
  libimgui-dev libfreetype-dev fonts-dejavu-core
  libenet-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
