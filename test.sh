#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the whole test suite. Arguments go
# to ctest; --no-install (or WP_NO_INSTALL=1) skips the package check.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/check-packages.sh "$@"
jobs="$(nproc)"
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs" "${args[@]}"
