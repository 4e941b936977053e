#!/usr/bin/env bash
# Runs every built fuzz target briefly on a seed corpus of the project's own files: the files
# and folders the "// Seeds:" line of each fuzz/fuzz_*.cpp names (globs relative to the source
# folder). A crash, leak or
# failed property stops with the target's report and a non-zero exit.
#   fuzz/run.sh [build folder] [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/fuzz}"
seconds="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Inputs that failed are kept here to reproduce with: <target> <file>
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
shopt -s nullglob
for src in fuzz/fuzz_*.cpp; do
  name="$(basename "$src" .cpp)"
  bin="$build/fuzz/$name"
  if [ ! -x "$bin" ]; then
    echo "fuzz: $name is not built ($bin)" >&2
    status=1
    continue
  fi
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds="$(sed -n 's|^// Seeds:||p' "$src" | head -n 1)"
  # Globs of files or folders; other words on the line are ignored.
  for pattern in $seeds; do
    pattern="${pattern%[.,;:]}"
    for f in $pattern; do
      if [ -d "$f" ]; then
        find "$f" -maxdepth 1 -type f -exec sh -c 'cp "$1" "$2/$(echo "$1" | tr / _)"' _ {} "$corpus" \;
      elif [ -f "$f" ]; then
        cp "$f" "$corpus/$(echo "$f" | tr '/' '_')"
      fi
    done
  done
  echo "fuzz: $name ($(ls "$corpus" | wc -l) seeds, ${seconds} s)"
  if ! "$bin" -seed=1 -max_total_time="$seconds" -runs=2000000 -timeout=20 -rss_limit_mb=2560 \
      -max_len=65536 -print_final_stats=0 -artifact_prefix="$artifacts/$name-" "$corpus" >"$work/$name.log" 2>&1; then
    echo "fuzz: $name failed:" >&2
    tail -n 60 "$work/$name.log" >&2
    for a in "$artifacts/$name"-*; do
      echo "fuzz: failing input kept in $a" >&2
    done
    status=1
  fi
done
exit $status
