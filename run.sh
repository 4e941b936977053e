#!/usr/bin/env bash
# Builds the game quietly and runs it. Without arguments: the water park, headless, for 20 s under
# its autopilot, with screenshots in out/. Other arguments go to the game; paths in them are taken
# from where run.sh is called. --no-install (or WP_NO_INSTALL=1) skips the package check.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

source "$root/scripts/check-packages.sh" "$@"

mkdir -p "$root/build/release"
log="$root/build/release/build.log"
echo "run.sh: building the game (its output goes to build/release/build.log)"
if ! (cd "$root" && cmake --preset release && cmake --build --preset release -j "$(nproc)" --target game) >"$log" 2>&1; then
  echo "run.sh: the build failed; the end of build/release/build.log:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi

# Without arguments: the water park under its autopilot, with a screenshot of each thing the hero
# does (a slash, mid-stride, climbing, swimming, diving).
if [ ${#args[@]} -eq 0 ]; then
  args=(--level waterpark --headless --seconds 20 --autopilot "$root/game/autopilot/waterpark.json"
        --screenshot-at 1.3,5,10,17.5,19.5 --size 640x360)
fi
exec "$root/build/release/game/game" "${args[@]}"
