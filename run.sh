#!/usr/bin/env bash
# Installs what is missing, builds the game and runs its main job. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target game
exec ./build/release/game/game "$@"
