#!/usr/bin/env bash
# Installs what is missing, builds the game and runs its main job. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target game
# Without arguments: the water park, headless, for 20 s under its autopilot.
if [ "$#" -eq 0 ]; then
  set -- --level waterpark --headless --seconds 20 --autopilot game/autopilot/waterpark.json --screenshot-every 5 --size 640x360
fi
exec ./build/release/game/game "$@"
