#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need. Safe to run twice.
# Without root and without sudo it names what is missing and stops; ./run.sh --no-install (or
# WP_NO_INSTALL=1) skips this check altogether.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config
  clang-14 libclang-rt-14-dev
  libbullet-dev nlohmann-json3-dev libglm-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libpng-dev
  libopenal-dev libopenal1
  libsdl2-dev
  libimgui-dev libfreetype-dev fonts-dejavu-core
  libenet-dev
)

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps.sh: this is not a Debian system (no dpkg-query); install these yourself:" >&2
  echo "  ${packages[*]}" >&2
  echo "install-deps.sh: then run with --no-install (or WP_NO_INSTALL=1) to skip this check" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: ${#missing[@]} packages are missing, and installing them needs root (there is no sudo here):" >&2
    echo "  apt-get install ${missing[*]}" >&2
    echo "install-deps.sh: run that as root, or skip this check with --no-install (or WP_NO_INSTALL=1)" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
echo "install-deps.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
