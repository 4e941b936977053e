#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the whole test suite. Arguments go
# to ctest; --no-install (or WP_NO_INSTALL=1) skips the package check.
set -euo pipefail
cd "$(dirname "$0")"
install=1
[ "${WP_NO_INSTALL:-0}" = "1" ] && install=0
args=()
for a in "$@"; do
  if [ "$a" = "--no-install" ]; then install=0; else args+=("$a"); fi
done
[ "$install" = 1 ] && ./scripts/install-deps.sh
jobs="$(nproc)"
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs" "${args[@]}"
